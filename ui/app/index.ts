// Public face of the app shell: the page's entry and the tabs' shared API.
export { bootstrapUi } from "./bootstrap";
export { useShell, type QuranTarget, type TabId } from "./AppShell";

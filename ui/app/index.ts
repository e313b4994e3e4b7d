export { bootstrapUi } from "./bootstrap";
export { AppShell, TABS, useShell, type QuranTarget, type TabId } from "./AppShell";
export { AdhanOverlay } from "../alerts/AdhanOverlay";
export { Icon, ICON_NAMES, type IconName } from "../widgets/Icon";
export { Page } from "../widgets/Page";
export type { Nav, PageId } from "../widgets/nav";
export { BACKGROUND_PHOTOS, OWN_PHOTO_SOURCE, choosePhoto, type BackgroundPhoto } from "../times/photos";
export { DEFAULT_PLACE, SKY_THEMES } from "../times/sky";

export { bootstrapUi } from "./bootstrap";
export { AppShell, TABS, useShell, type QuranTarget, type TabId } from "./AppShell";
export { AdhanOverlay } from "./AdhanOverlay";
export { Icon, ICON_NAMES, type IconName } from "./Icon";
export { Page } from "./Page";
export type { Nav, PageId } from "./nav";
export { BACKGROUND_PHOTOS, OWN_PHOTO_SOURCE, choosePhoto, type BackgroundPhoto } from "./photos";
export { DEFAULT_PLACE, SKY_THEMES } from "./sky";
export { trayTooltipText } from "./tray";

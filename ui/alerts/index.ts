// Public face of the alarms: the host schedule sync, the adhan overlay and the tray tooltip.
export { resolveSound } from "./schedule";
export { startScheduleSync } from "./sync";
export { AdhanOverlay, listenAdhanEvents } from "./AdhanOverlay";
export { trayTooltipText } from "./tray";

// Public face of the settings screen.
export { SettingsScreen } from "./SettingsScreen";

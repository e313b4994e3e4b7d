// Public face of the Qibla screen.
export { QiblaScreen } from "./QiblaScreen";

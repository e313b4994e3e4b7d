// Public face of the update feature: the overlay that offers, downloads and installs a newer release.
export {
  SHELL_UPDATE_SERVICES,
  UPDATE_CHECK_INTERVAL_MS,
  UPDATE_FIRST_CHECK_DELAY_MS,
  UpdateOverlay,
  type UpdateServices,
} from "./UpdateOverlay";
export { APP_VERSION, runUpdateCheck, updateCheckStore, type UpdateCheck } from "./checks";

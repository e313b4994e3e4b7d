// Public face of the prayer-times screen and its background pictures.
export { MainScreen } from "./MainScreen";
export { BACKGROUND_PHOTOS, OWN_PHOTO_SOURCE, isOwnPhoto } from "./photos";

// Public face of the credits page.
export { CreditsPage } from "./CreditsPage";

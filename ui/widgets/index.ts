// Public face of the small shared components.
export { Icon, type IconName } from "./Icon";
export { Page } from "./Page";
export { Stepper } from "./Stepper";
export { popPage, pushPage, type Nav, type PageId } from "./nav";
export { NOUNS, countPhrase, type CountedNoun } from "./countPhrase";
export { IsolatedList } from "./Isolated";

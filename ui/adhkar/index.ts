export { AdhkarTab } from "./AdhkarTab";
export { ADHKAR_COLLECTIONS, collectionById, type AdhkarCollection, type Zikr } from "./collections";
export { adhkarViewStore, collectionOfLink, listenAdhkarLinks, openAdhkarCollection } from "./view";

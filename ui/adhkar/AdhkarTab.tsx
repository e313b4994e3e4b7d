import { useStore } from "../state";
import { AdhkarCollectionPage } from "./AdhkarCollectionPage";
import { AdhkarListPage } from "./AdhkarListPage";
import { collectionById } from "./collections";
import { adhkarViewStore } from "./view";

/** The adhkar tab: the list, or the open collection. */
export function AdhkarTab() {
  const { open } = useStore(adhkarViewStore);
  const collection = open ? collectionById(open) : undefined;
  if (!collection) return <AdhkarListPage onOpen={(id) => adhkarViewStore.set({ open: id })} />;
  return (
    <AdhkarCollectionPage
      key={collection.id}
      collection={collection}
      onBack={() => adhkarViewStore.set({ open: null })}
    />
  );
}

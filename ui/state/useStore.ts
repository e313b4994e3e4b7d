import { useSyncExternalStore } from "react";
import type { Store } from "./store";

/** The store's current record; the component draws again after every `set`. */
export function useStore<T>(store: Store<T>): T {
  return useSyncExternalStore(store.subscribe, store.get, store.get);
}

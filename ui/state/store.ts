export type Listener = () => void;
/** Top-level fields to lay over the record, or a function of the current record giving them. */
export type Patch<T> = Partial<T> | ((current: T) => Partial<T>);

/** The part of the web view's key-value storage that persisted stores use. */
export interface KeyValueStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

/** An observable record: shallow patches, synchronous notification in subscription order. */
export interface Store<T> {
  get(): T;
  set(patch: Patch<T>): void;
  subscribe(listener: Listener): () => void;
}

export function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

export class MemoryStore<T extends object> implements Store<T> {
  private record: T;
  // One entry per subscription, so the same function subscribed twice is called twice
  // and each unsubscribe removes only its own entry.
  private entries: { listener: Listener; active: boolean }[] = [];

  constructor(initial: T) {
    this.record = initial;
  }

  // Arrow properties so `get` and `subscribe` can be handed around unbound (useSyncExternalStore).
  readonly get = (): T => this.record;

  readonly set = (patch: Patch<T>): void => {
    const fields = typeof patch === "function" ? patch(this.record) : patch;
    this.record = { ...this.record, ...fields };
    this.changed(this.record);
    // A listener may call `set` again; it then notifies everyone before we go on, and the
    // remaining listeners of this round read the newest record through `get`.
    for (const entry of [...this.entries]) {
      if (entry.active) entry.listener();
    }
  };

  readonly subscribe = (listener: Listener): (() => void) => {
    const entry = { listener, active: true };
    this.entries.push(entry);
    return () => {
      entry.active = false;
      this.entries = this.entries.filter((e) => e !== entry);
    };
  };

  /** Called with each new record before the subscribers. */
  protected changed(_record: T): void {}
}

function browserStorage(): KeyValueStorage | null {
  try {
    return (globalThis as { localStorage?: KeyValueStorage }).localStorage ?? null;
  } catch (error) {
    console.warn("storage is disabled; settings hold for this run only:", error);
    return null;
  }
}

export interface PersistedStoreOptions<T> {
  /** Where the record lives; the web view's local storage when not given. */
  storage?: KeyValueStorage | null;
  /** Builds the record from the defaults and the stored record; may throw to keep the defaults. */
  merge?: (defaults: T, stored: Record<string, unknown>) => T;
}

function layOver<T>(defaults: T, stored: Record<string, unknown>): T {
  return { ...defaults, ...stored };
}

/** Keys of the persisted stores whose last save failed (a full disk, a storage quota). */
export const unsavedStore = new MemoryStore<{ keys: string[] }>({ keys: [] });

// Per unsaved key, a fresh attempt at writing its current record.
const retries = new Map<string, () => void>();

function markSaved(key: string, saved: boolean): void {
  const keys = unsavedStore.get().keys;
  if (keys.includes(key) === !saved) return;
  unsavedStore.set({ keys: saved ? keys.filter((k) => k !== key) : [...keys, key] });
}

/** A store whose whole record is kept as JSON text under a fixed key. */
export class PersistedStore<T extends object> extends MemoryStore<T> {
  private readonly storage: KeyValueStorage | null;

  constructor(
    readonly key: string,
    defaults: T,
    options: PersistedStoreOptions<T> = {},
  ) {
    const storage = options.storage === undefined ? browserStorage() : options.storage;
    super(loadRecord(storage, key, defaults, options.merge ?? layOver));
    this.storage = storage;
  }

  protected override changed(record: T): void {
    this.save(record);
    // Space may have come free since: whatever could not be saved before is tried again now.
    for (const [key, retry] of [...retries]) if (key !== this.key) retry();
  }

  private save(record: T): void {
    if (!this.storage) return;
    try {
      this.storage.setItem(this.key, JSON.stringify(record));
      retries.delete(this.key);
      markSaved(this.key, true);
    } catch (error) {
      // Full storage: the change holds in memory, the user is told, and the next change of
      // any persisted store tries again.
      console.warn(`saving ${this.key} failed:`, error);
      retries.set(this.key, () => this.save(this.get()));
      markSaved(this.key, false);
    }
  }
}

function loadRecord<T>(
  storage: KeyValueStorage | null,
  key: string,
  defaults: T,
  merge: (defaults: T, stored: Record<string, unknown>) => T,
): T {
  try {
    const text = storage?.getItem(key);
    if (!text) return defaults;
    const stored: unknown = JSON.parse(text);
    if (isRecord(stored)) return merge(defaults, stored);
    console.warn(`stored ${key} is not a record; using the defaults`);
    return defaults;
  } catch (error) {
    console.warn(`stored ${key} could not be read; using the defaults:`, error);
    return defaults;
  }
}

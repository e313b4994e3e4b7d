import type { QuranData } from "./data";

/** The part of the data that search reads. */
type SearchLines = Pick<QuranData, "search" | "spellings">;
import { prepareAyahSearch, searchAyahText, type TextSearchResult } from "./search";

/** What the page sends the search worker: the lines once, then queries. */
export type SearchMessage =
  | { kind: "lines"; plain: readonly string[]; spellings: readonly string[] }
  | { kind: "search"; id: number; query: string; limit: number };

export interface SearchReply {
  id: number;
  result: TextSearchResult;
}

let lines: { plain: readonly string[]; spellings: readonly string[] } | null = null;

/** The worker's side: keeps the lines (joining them at once) and answers each query. */
export function answerSearch(message: SearchMessage): SearchReply | null {
  if (message.kind === "lines") {
    lines = { plain: message.plain, spellings: message.spellings };
    const step = prepareAyahSearch(lines.plain, lines.spellings);
    while (step());
    return null;
  }
  if (!lines) throw new Error("search asked before its lines were given");
  return { id: message.id, result: searchAyahText(lines.plain, message.query, message.limit, lines.spellings) };
}

/** Text search over one data: on the page's thread where no worker can run. */
export interface AyahSearcher {
  search(query: string, limit: number): Promise<TextSearchResult>;
  /** The answer at once, when this searcher runs on the page's thread. */
  now?(query: string, limit: number): TextSearchResult;
}

function pageThreadSearcher(data: SearchLines): AyahSearcher {
  const now = (query: string, limit: number) => searchAyahText(data.search, query, limit, data.spellings);
  return { now, search: (query, limit) => Promise.resolve(now(query, limit)) };
}

function workerSearcher(data: SearchLines, worker: Worker): AyahSearcher {
  const waiting = new Map<number, { query: string; limit: number; resolve(result: TextSearchResult): void }>();
  let nextId = 0;
  let fallback: AyahSearcher | null = null;
  worker.onmessage = (event: MessageEvent<SearchReply>) => {
    const { id, result } = event.data;
    waiting.get(id)?.resolve(result);
    waiting.delete(id);
  };
  // A worker that cannot start or fails: search goes on in the page, as without one.
  worker.onerror = (event) => {
    event.preventDefault();
    console.warn("Quran search worker failed; searching in the page", event.message);
    worker.terminate();
    const page = pageThreadSearcher(data);
    fallback = page;
    for (const { query, limit, resolve } of waiting.values()) void page.search(query, limit).then(resolve);
    waiting.clear();
  };
  worker.postMessage({ kind: "lines", plain: data.search, spellings: data.spellings } satisfies SearchMessage);
  return {
    search(query, limit) {
      if (fallback) return fallback.search(query, limit);
      const id = ++nextId;
      return new Promise((resolve) => {
        waiting.set(id, { query, limit, resolve });
        worker.postMessage({ kind: "search", id, query, limit } satisfies SearchMessage);
      });
    },
  };
}

const searchers = new WeakMap<SearchLines, AyahSearcher>();

/**
 * The searcher of `data`, made at the first query: a worker that builds its lines at once, where
 * one can run. A reader who never searches does not pay for its memory.
 */
export function ayahSearcher(data: SearchLines): AyahSearcher {
  let searcher = searchers.get(data);
  if (!searcher) {
    searcher =
      typeof Worker === "undefined"
        ? pageThreadSearcher(data)
        : workerSearcher(data, new Worker(new URL("./searchWorker.ts", import.meta.url), { type: "module" }));
    searchers.set(data, searcher);
  }
  return searcher;
}

import { readFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, describe, expect, it, vi } from "vitest";
import { answerSearch, ayahSearcher, type SearchMessage } from "./ayahSearch";
import { SEARCH_DISPLAY_LIMIT, searchAyahText } from "./search";

const asset = (file: string) => readFileSync(join(__dirname, "../../data/quran", file), "utf8").split("\n");
const search = asset("search-index.txt");
const spellings = asset("search-spellings.txt");

// Typed, pasted from the reader, in the standard spelling, words together, several words apart.
const QUERIES = ["من", "زنجبيلا", "ذَٰلِكَ ٱلۡكِتَٰبُ", "السموات والارض", "الحمدلله", "رحيم الله غفور", "xq"];

/** Stands in for the browser's worker: runs the worker's side on a later task, as a thread would. */
class FakeWorker {
  static instances: FakeWorker[] = [];
  onmessage: ((event: MessageEvent) => void) | null = null;
  onerror: ((event: ErrorEvent) => void) | null = null;
  failing = false;
  received: SearchMessage["kind"][] = [];
  constructor(readonly url: URL) {
    FakeWorker.instances.push(this);
  }
  postMessage(message: SearchMessage) {
    this.received.push(message.kind);
    setTimeout(() => {
      if (this.failing) return;
      const reply = answerSearch(structuredClone(message));
      if (reply) this.onmessage?.({ data: reply } as MessageEvent);
    }, 0);
  }
  fail() {
    this.failing = true;
    this.onerror?.({ message: "worker gone", preventDefault() {} } as ErrorEvent);
  }
  terminate() {
    this.failing = true;
  }
}

afterEach(() => {
  vi.unstubAllGlobals();
  FakeWorker.instances = [];
});

describe("the search worker's answers", () => {
  it.each(QUERIES)("%s: the same ayahs as searching in the page", (query) => {
    answerSearch({ kind: "lines", plain: search, spellings });
    const reply = answerSearch({ kind: "search", id: 7, query, limit: SEARCH_DISPLAY_LIMIT });
    expect(reply).toEqual({ id: 7, result: searchAyahText(search, query, SEARCH_DISPLAY_LIMIT, spellings) });
  });
});

describe("ayahSearcher", () => {
  it("answers on the page's thread at once where no worker runs", () => {
    vi.stubGlobal("Worker", undefined);
    const searcher = ayahSearcher({ search, spellings });
    expect(searcher.now?.("زنجبيلا", 10)).toEqual(searchAyahText(search, "زنجبيلا", 10, spellings));
  });

  it("sends the lines to one worker once and matches each answer to its query", async () => {
    vi.stubGlobal("Worker", FakeWorker);
    const data = { search, spellings };
    const searcher = ayahSearcher(data);
    expect(searcher.now).toBeUndefined();
    expect(ayahSearcher(data)).toBe(searcher);
    // asked together, answered each with its own result
    const answers = await Promise.all(QUERIES.map((q) => searcher.search(q, SEARCH_DISPLAY_LIMIT)));
    expect(answers).toEqual(QUERIES.map((q) => searchAyahText(search, q, SEARCH_DISPLAY_LIMIT, spellings)));
    expect(FakeWorker.instances).toHaveLength(1);
    expect(FakeWorker.instances[0].received.filter((k) => k === "lines")).toHaveLength(1);
  });

  it("searches in the page when the worker fails, answering the queries it held", async () => {
    vi.stubGlobal("Worker", FakeWorker);
    const searcher = ayahSearcher({ search, spellings });
    const worker = FakeWorker.instances[0];
    worker.failing = true; // it never answers what it was asked
    const held = searcher.search("زنجبيلا", SEARCH_DISPLAY_LIMIT);
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    worker.fail();
    const expected = searchAyahText(search, "زنجبيلا", SEARCH_DISPLAY_LIMIT, spellings);
    expect(expected.total).toBeGreaterThan(0);
    await expect(held).resolves.toEqual(expected);
    await expect(searcher.search("الحمدلله", 5)).resolves.toEqual(searchAyahText(search, "الحمدلله", 5, spellings));
    expect(worker.received.filter((k) => k === "search")).toHaveLength(1);
  });
});

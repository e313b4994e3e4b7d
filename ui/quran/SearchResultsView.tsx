import { memo, useEffect, useLayoutEffect, useMemo, useRef, useState, type RefObject } from "react";
import { Icon } from "../widgets/Icon";
import { searchAyahNames } from "./ayahNames";
import type { QuranData } from "./data";
import { scrollerOf, watchQuranGlyphs } from "./glyphs";
import { SurahRow, useNumerals } from "./parts";
import { ayahSearcher, type AyahSearcher } from "./ayahSearch";
import { SEARCH_DISPLAY_LIMIT, parseAyahReference, searchSurahNames, type TextSearchResult } from "./search";
import { SURAHS, ayahAt, surahInfo, type AyahRef } from "./surahs";

const SURAHS_SHOWN = 10;
// Ayah rows are drawn a few at a time as the list is scrolled: laying out all 150 rows of Quran
// text at once held a keystroke for a third of a second.
export const AYAH_ROWS_STEP = 8;
// Three lines at the widest window hold fewer words than this; the rest would be shaped only to
// be clipped.
const PREVIEW_WORDS = 48;

/** The start of a long ayah for a three-line preview; a short one whole. */
export function previewText(line: string): string {
  const words = line.split(" ");
  return words.length <= PREVIEW_WORDS ? line : `${words.slice(0, PREVIEW_WORDS).join(" ")} …`;
}

/** Adds rows while the marker after the last one comes near the visible area. */
function useGrowingCount(total: number, reset: unknown, marker: RefObject<HTMLElement | null>): number {
  const [count, setCount] = useState(AYAH_ROWS_STEP);
  const [seen, setSeen] = useState(reset);
  if (seen !== reset) {
    setSeen(reset);
    setCount(AYAH_ROWS_STEP);
  }
  const shown = typeof IntersectionObserver === "undefined" ? total : Math.min(total, count);
  useEffect(() => {
    const el = marker.current;
    if (!el || shown >= total) return;
    const watch = new IntersectionObserver(
      (entries) => {
        if (entries.some((e) => e.isIntersecting)) setCount((n) => n + AYAH_ROWS_STEP);
      },
      { root: scrollerOf(el), rootMargin: "600px 0px" },
    );
    watch.observe(el);
    return () => watch.disconnect();
  }, [marker, shown, total]);
  return shown;
}

const NO_AYAHS: TextSearchResult = { indexes: [], total: 0 };

/**
 * The ayahs matching `query`, searched off the page's thread where a worker runs; until its
 * answer comes the last answer stays, and `pending` says so.
 */
function useAyahResults(data: QuranData, query: string): { ayahs: TextSearchResult; pending: boolean } {
  const searcher = ayahSearcher(data);
  const immediate = useMemo(() => searcher.now?.(query, SEARCH_DISPLAY_LIMIT) ?? null, [searcher, query]);
  const [answer, setAnswer] = useState<{ searcher: AyahSearcher; query: string; result: TextSearchResult } | null>(
    null,
  );
  useEffect(() => {
    if (searcher.now) return;
    let current = true;
    void searcher.search(query, SEARCH_DISPLAY_LIMIT).then((result) => {
      if (current) setAnswer({ searcher, query, result });
    });
    return () => {
      current = false;
    };
  }, [searcher, query]);
  if (immediate) return { ayahs: immediate, pending: false };
  const fresh = answer?.searcher === searcher && answer.query === query;
  return { ayahs: answer?.searcher === searcher ? answer.result : NO_AYAHS, pending: !fresh };
}

/** Results for a non-empty query: the reference, named ayahs, matching surahs, then matching ayahs. */
export const SearchResultsView = memo(function SearchResultsView({
  query,
  data,
  onOpen,
}: {
  query: string;
  data: QuranData;
  onOpen(target: AyahRef): void;
}) {
  const num = useNumerals();
  const reference = useMemo(() => parseAyahReference(query, SURAHS), [query]);
  const surahs = useMemo(() => searchSurahNames(query, SURAHS).slice(0, SURAHS_SHOWN), [query]);
  const named = useMemo(() => searchAyahNames(query), [query]);
  const { ayahs, pending } = useAyahResults(data, query);
  const results = useRef<HTMLDivElement>(null);
  const more = useRef<HTMLDivElement>(null);
  const shown = useGrowingCount(ayahs.indexes.length, ayahs, more);
  useLayoutEffect(() => {
    const el = results.current;
    if (!el) return;
    return watchQuranGlyphs(el, ".quran-text", scrollerOf(el));
  }, [ayahs, data, shown]);

  if (!reference && named.length === 0 && surahs.length === 0 && ayahs.total === 0) {
    if (pending) return null;
    return (
      <p className="quran-status">
        {query.length < 2 ? "اكتب حرفين على الأقل" : "لا توجد نتائج. جرّب كلمة أخرى أو جزءاً من الآية."}
      </p>
    );
  }
  return (
    <div className="search-results" ref={results}>
      {reference && (
        <button type="button" className="continue-card reference-card" onClick={() => onOpen(reference)}>
          <Icon name="book" size={20} />
          <span className="row-label">
            الانتقال إلى {surahInfo(reference.surah).name}: الآية {num(reference.ayah)}
          </span>
          <Icon name="chevron" size={18} />
        </button>
      )}
      {named.map((n) => (
        <button
          type="button"
          key={n.name}
          className="continue-card reference-card named-ayah"
          onClick={() => onOpen({ surah: n.surah, ayah: n.from })}
        >
          <Icon name="book" size={20} />
          <span className="row-label">
            <b>{n.name}</b>
            <span className="small">
              {surahInfo(n.surah).name}: {n.to > n.from ? `${num(n.from)}–${num(n.to)}` : num(n.from)}
            </span>
          </span>
          <Icon name="chevron" size={18} />
        </button>
      ))}
      {surahs.length > 0 && (
        <>
          <div className="section-title">السور</div>
          <div className="section">
            {surahs.map((s) => (
              <SurahRow key={s.number} surah={s} onOpen={onOpen} />
            ))}
          </div>
        </>
      )}
      {ayahs.total > 0 && (
        <>
          <div className="section-title">
            {ayahs.total > ayahs.indexes.length
              ? `الآيات (أول ${num(SEARCH_DISPLAY_LIMIT)} من ${num(ayahs.total)})`
              : `الآيات (${num(ayahs.total)})`}
          </div>
          <div className="section">
            {ayahs.indexes.slice(0, shown).map((i) => {
              const ref = ayahAt(i);
              return (
                <button type="button" key={i} className="row ayah-result" onClick={() => onOpen(ref)}>
                  <span className="row-label">
                    <span className="quran-text result-text">{previewText(data.text.verses[i])}</span>
                    <span className="small">
                      {surahInfo(ref.surah).name} · الآية {num(ref.ayah)}
                    </span>
                  </span>
                </button>
              );
            })}
            {shown < ayahs.indexes.length && <div className="more-results" ref={more} aria-hidden="true" />}
          </div>
        </>
      )}
    </div>
  );
});

import { useDeferredValue, useLayoutEffect, useRef, useState, type RefObject } from "react";
import { quranStore, useStore } from "../state";
import { Icon } from "../widgets/Icon";
import { Page } from "../widgets/Page";
import { quranData } from "./data";
import { scrollerOf, watchQuranGlyphs } from "./glyphs";
import { KhatmahCard } from "./KhatmahCard";
import { DataStatus, SurahRow, useNumerals } from "./parts";
import { removeBookmark } from "./reading";
import { SearchResultsView } from "./SearchResultsView";
import { JUZ_STARTS, SURAHS, surahInfo, type AyahRef } from "./surahs";

const BOOKMARKS_FOLDED = 4;

/** The Quran tab's first page: search, continue reading, bookmarks, and the surah and juz lists. */
export function QuranHomePage({
  onOpen,
  searchField,
}: {
  onOpen(target: AyahRef): void;
  /** The search field, for the tab's Ctrl+F. */
  searchField?: RefObject<HTMLInputElement | null>;
}) {
  const [field, setField] = useState("");
  const [list, setList] = useState<"surahs" | "juz">("surahs");
  const [allBookmarks, setAllBookmarks] = useState(false);
  // Typing stays fluent: the results follow the field with low priority.
  const query = useDeferredValue(field.trim());
  const { data, error } = useStore(quranData.state);
  const { lastRead, bookmarks } = useStore(quranStore);
  const num = useNumerals();

  const shownBookmarks = allBookmarks ? bookmarks : bookmarks.slice(0, BOOKMARKS_FOLDED);
  const bookmarkList = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const el = bookmarkList.current;
    if (!el || !data) return;
    return watchQuranGlyphs(el, ".quran-text", scrollerOf(el));
  }, [shownBookmarks, data]);

  return (
    <Page title="المصحف الشريف" className="quran-home">
      <label className="quran-search">
        <Icon name="search" size={18} />
        <input
          ref={searchField}
          type="search"
          value={field}
          placeholder="ابحث في الآيات أو اكتب اسم سورة أو ٢:٢٥٥"
          onChange={(e) => setField(e.target.value)}
        />
        {field !== "" && (
          <button type="button" className="icon-btn" aria-label="مسح" onClick={() => setField("")}>
            <Icon name="close" size={16} />
          </button>
        )}
      </label>
      {query !== "" ? (
        data ? (
          <SearchResultsView query={query} data={data} onOpen={onOpen} />
        ) : (
          <DataStatus />
        )
      ) : (
        <>
          {error && <DataStatus />}
          {lastRead ? (
            <button type="button" className="continue-card" onClick={() => onOpen(lastRead)}>
              <span className="accent-circle">
                <Icon name="book" size={20} />
              </span>
              <span className="row-label">
                <b className="accent">أكمل من حيث توقفت</b>
                <span className="small">
                  سورة {surahInfo(lastRead.surah).name} · الآية {num(lastRead.ayah)}
                </span>
              </span>
              <Icon name="chevron" size={18} />
            </button>
          ) : (
            <p className="muted-box">ابدأ القراءة من أي سورة، وسيُحفظ موضعك تلقائياً لتكمل منه لاحقاً.</p>
          )}
          <KhatmahCard onOpen={onOpen} />
          {bookmarks.length > 0 && (
            <>
              <div className="section-title bookmarks-title">
                <Icon name="bookmark-filled" size={16} className="accent" />
                <b>العلامات المرجعية ({num(bookmarks.length)})</b>
                {bookmarks.length > BOOKMARKS_FOLDED && (
                  <button type="button" className="link" onClick={() => setAllBookmarks((v) => !v)}>
                    {allBookmarks ? "عرض أقل" : "عرض الكل"}
                  </button>
                )}
              </div>
              <div className="section" ref={bookmarkList}>
                {shownBookmarks.map((b) => (
                  <div key={`${b.surah}:${b.ayah}`} className="row bookmark-row">
                    <button type="button" className="row-label bookmark-open" onClick={() => onOpen(b)}>
                      <span>
                        {surahInfo(b.surah).name} · الآية {num(b.ayah)}
                      </span>
                      {data && <span className="quran-text bookmark-text">{data.text.ayahText(b)}</span>}
                    </button>
                    <button
                      type="button"
                      className="icon-btn"
                      aria-label="حذف العلامة"
                      onClick={() => removeBookmark(b.surah, b.ayah)}
                    >
                      <Icon name="trash" size={16} />
                    </button>
                  </div>
                ))}
              </div>
            </>
          )}
          <div className="switch" role="tablist">
            <button type="button" role="tab" aria-selected={list === "surahs"} onClick={() => setList("surahs")}>
              السور
            </button>
            <button type="button" role="tab" aria-selected={list === "juz"} onClick={() => setList("juz")}>
              الأجزاء
            </button>
          </div>
          <div className="section">
            {list === "surahs"
              ? SURAHS.map((s) => <SurahRow key={s.number} surah={s} onOpen={onOpen} />)
              : JUZ_STARTS.map((j) => (
                  <button
                    type="button"
                    key={j.juz}
                    className="row quran-row"
                    data-juz={j.juz}
                    onClick={() => onOpen(j)}
                  >
                    <span className="badge">
                      <span>{num(j.juz)}</span>
                    </span>
                    <span className="row-label">
                      <b>الجزء {num(j.juz)}</b>
                      <span className="small">
                        يبدأ من {surahInfo(j.surah).name} · الآية {num(j.ayah)}
                      </span>
                    </span>
                    <Icon name="chevron" size={18} />
                  </button>
                ))}
          </div>
        </>
      )}
    </Page>
  );
}

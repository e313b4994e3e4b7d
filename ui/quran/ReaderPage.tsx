import {
  memo,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type ClipboardEvent,
  type KeyboardEvent,
  type MouseEvent,
} from "react";
import { quranStore, settingsStore, useStore } from "../state";
import { toNumerals } from "../timetable";
import { Icon } from "../widgets/Icon";
import { copyText, quranData } from "./data";
import { watchQuranGlyphs } from "./glyphs";
import { DataStatus, useAyahCount, useNumerals } from "./parts";
import { recitationHooks, recitationPlayerStore, recitedAyah } from "./playback";
import { JumpSheet } from "./JumpSheet";
import { dayNumber, recordKhatmahReading } from "./khatmah";
import { pageOf, quarterLabel, quarterOf } from "./mushaf";
import { isBookmarked, saveLastRead, setQuranFontSize, toggleBookmark } from "./reading";
import { PLACE_LABELS, ayahIndex, hasBismillah, juzOf, stripAyahNumber, surahInfo, type AyahRef } from "./surahs";

export const FLASH_MS = 2500;
export const SAVE_DELAY_MS = 800;
const FONT_STEP = 2;

/**
 * The clipboard text for ayahs `first`, `first + 1`, … of a surah, given in standard Unicode: the
 * text in ornate brackets, each ayah but the last followed by its number, then the reference,
 * always in Arabic-Indic digits, on a line of its own: «﴿…﴾↵[البقرة: ٢٥٥]», «﴿… (٢٥٥) …﴾↵[البقرة: ٢٥٥–٢٥٦]».
 */
export function ayahCopyText(texts: readonly string[], surahName: string, first: number): string {
  const digits = (n: number) => toNumerals(n, "arab");
  const last = first + texts.length - 1;
  const body = texts.map((text, i) => (i < texts.length - 1 ? `${text} (${digits(first + i)})` : text)).join(" ");
  const ayahs = last > first ? `${digits(first)}–${digits(last)}` : digits(first);
  return `﴿${body}﴾\n[${surahName}: ${ayahs}]`;
}

const spaced = (text: string) => text.replace(/\s+/g, " ").trim();

/**
 * The ayahs a selection in the reader covers, first and last, or null when it covers none, or
 * only part of one ayah: a few words copy as they were selected.
 */
export function selectedAyahs(selection: Selection | null, root: HTMLElement): { from: number; to: number } | null {
  if (!selection || selection.isCollapsed || selection.rangeCount === 0) return null;
  const range = selection.getRangeAt(0);
  const touched = [...root.querySelectorAll<HTMLElement>(".ayah")].filter((block) => range.intersectsNode(block));
  if (touched.length === 0) return null;
  const from = Number(touched[0].dataset.ayah);
  const to = Number(touched[touched.length - 1].dataset.ayah);
  if (from === to) {
    const whole = stripAyahNumber(touched[0].querySelector(".quran-text")?.textContent ?? "");
    if (!spaced(selection.toString()).includes(spaced(whole))) return null;
  }
  return { from, to };
}

interface AyahBlockProps {
  surah: number;
  ayah: number;
  line: string;
  lit: boolean;
  bookmarked: boolean;
  menuOpen: boolean;
  canPlay: boolean;
  onToggleMenu(ayah: number): void;
  onPlay(ayah: number): void;
  onCopy(ayah: number): void;
}

const AyahBlock = memo(function AyahBlock(p: AyahBlockProps) {
  const menuRef = useRef<HTMLDivElement>(null);
  // An opened menu takes the focus, so its actions are one Tab or Enter away.
  useEffect(() => {
    if (p.menuOpen) menuRef.current?.querySelector<HTMLButtonElement>("button:not(:disabled)")?.focus();
  }, [p.menuOpen]);
  const toggle = () => {
    // A click that ends a text selection is not a request for the menu.
    if (window.getSelection()?.toString()) return;
    p.onToggleMenu(p.ayah);
  };
  const inMenu = (action: () => void) => (e: MouseEvent) => {
    e.stopPropagation();
    action();
    p.onToggleMenu(p.ayah);
  };
  return (
    <div
      className={p.lit ? "ayah lit" : "ayah"}
      data-ayah={p.ayah}
      tabIndex={0}
      aria-expanded={p.menuOpen}
      onClick={toggle}
      onKeyDown={(e) => {
        // Enter on the ayah itself, not on a button of its menu
        if (e.key !== "Enter" || e.target !== e.currentTarget) return;
        e.preventDefault();
        p.onToggleMenu(p.ayah);
      }}
    >
      {p.bookmarked && <Icon name="bookmark-filled" size={14} className="ayah-mark" />}
      <p className="quran-text">{p.line}</p>
      {p.menuOpen && (
        <div className="ayah-menu" ref={menuRef} onClick={(e) => e.stopPropagation()}>
          <button type="button" disabled={!p.canPlay} onClick={inMenu(() => p.onPlay(p.ayah))}>
            <Icon name="play" size={16} /> تشغيل التلاوة من هذه الآية
          </button>
          <button type="button" onClick={inMenu(() => toggleBookmark(p.surah, p.ayah))}>
            <Icon name={p.bookmarked ? "bookmark-filled" : "bookmark"} size={16} />{" "}
            {p.bookmarked ? "إزالة العلامة المرجعية" : "إضافة علامة مرجعية"}
          </button>
          <button type="button" onClick={inMenu(() => p.onCopy(p.ayah))}>
            <Icon name="check" size={16} /> نسخ الآية
          </button>
        </div>
      )}
    </div>
  );
});

/** Scrolls `body` so that `block` sits at `where` of the visible area; answers how far it was off. */
function scrollBlock(body: HTMLElement, block: Element, where: "top" | "middle", smooth = false): number {
  const b = block.getBoundingClientRect();
  const v = body.getBoundingClientRect();
  const offset = b.top - v.top - (where === "middle" ? (v.height - b.height) / 2 : 0);
  if (Math.abs(offset) >= 1) body.scrollTo({ top: body.scrollTop + offset, behavior: smooth ? "smooth" : "auto" });
  return offset;
}

/** One surah, ayah by ayah, opened at a position. */
export function ReaderPage({
  target,
  onOpen,
  onBack,
}: {
  target: AyahRef;
  onOpen(target: AyahRef): void;
  onBack(): void;
}) {
  const { surah } = target;
  const info = surahInfo(surah);
  const num = useNumerals();
  const ayahCount = useAyahCount();
  const { data } = useStore(quranData.state);
  const { fontSize, bookmarks, followPlayback } = useStore(quranStore);
  const player = useStore(recitationPlayerStore);
  const { playFrom, PlayerBar } = useStore(recitationHooks);
  const lines = useMemo(() => data?.text.surahVerses(surah) ?? null, [data, surah]);

  const [current, setCurrent] = useState(target.ayah);
  const [flashed, setFlashed] = useState<number | null>(null);
  const [menu, setMenu] = useState<number | null>(null);
  const [jumping, setJumping] = useState(false);
  const body = useRef<HTMLDivElement>(null);
  // Whether the body has shown a surah yet: a new one is at its top already, and setting its
  // position would only force a layout of all the text in the middle of the opening.
  const shown = useRef(false);
  const recited = recitedAyah(player, surah);

  const blockOf = (ayah: number) => body.current?.querySelector(`.ayah[data-ayah="${ayah}"]`) ?? null;
  // The ayah being read and how far its top is from the view's top, kept through every change
  // of layout (window size, text size, the font arriving, the shaped drawing): those scroll the
  // view back to it, and only the reader's own scrolling moves it.
  const anchor = useRef<{ ayah: number; offset: number } | null>(null);
  // The scroll position the reader itself set last, so its scroll event is not taken for the user's.
  const ownScroll = useRef<number | null>(null);
  // Whether the view rests at the end of the surah: then the last ayah is the one being read.
  const atEnd = useRef(false);

  // Opening: a fresh target object every time, so opening the same position again counts.
  useLayoutEffect(() => {
    setCurrent(target.ayah);
    // The page keys (PageDown, PageUp, Home, End) scroll the text at once, without a click first.
    body.current?.focus({ preventScroll: true });
    // Opened at its start, the surah stays at its top (title and basmala in view).
    anchor.current = target.ayah > 1 ? { ayah: target.ayah, offset: 0 } : null;
    atEnd.current = false;
    setMenu(null);
    setFlashed(target.ayah > 1 ? target.ayah : null);
    const timer = window.setTimeout(() => setFlashed(null), FLASH_MS);
    return () => window.clearTimeout(timer);
  }, [target]);

  useLayoutEffect(() => {
    const view = body.current;
    if (!view || !lines) return;
    const block = target.ayah > 1 ? blockOf(target.ayah) : null;
    const fresh = !shown.current;
    shown.current = true;
    if (!block) {
      if (!fresh) view.scrollTop = 0;
      return;
    }
    // The Quran font may arrive after the first layout and change every height: align again
    // on the next frames until the block stays at the top.
    let frame = 0;
    let settled = 0;
    const align = (attempt: number) => {
      const offset = scrollBlock(view, block, "top");
      ownScroll.current = view.scrollTop;
      settled = Math.abs(offset) < 1 ? settled + 1 : 0;
      if (settled < 2 && attempt < 30) frame = requestAnimationFrame(() => align(attempt + 1));
    };
    align(0);
    return () => cancelAnimationFrame(frame);
  }, [target, lines]);

  useLayoutEffect(() => {
    const view = body.current;
    if (!view || !lines) return;
    return watchQuranGlyphs(view);
  }, [lines, fontSize]);

  // The topmost ayah that is at least partly in view is the one being read.
  useEffect(() => {
    const view = body.current;
    if (!view || !lines || typeof IntersectionObserver === "undefined") return;
    const visible = new Map<number, boolean>();
    const watch = new IntersectionObserver(
      (entries) => {
        for (const e of entries) visible.set(Number((e.target as HTMLElement).dataset.ayah), e.isIntersecting);
        if (atEnd.current) return;
        let top = Infinity;
        for (const [ayah, shown] of visible) if (shown && ayah < top) top = ayah;
        if (top !== Infinity) setCurrent(top);
      },
      // The block just above one scrolled to the top touches the edge; that does not count as seen.
      { root: view, rootMargin: "-2px 0px 0px 0px", threshold: [0, 0.6] },
    );
    view.querySelectorAll(".ayah").forEach((el) => watch.observe(el));
    return () => watch.disconnect();
  }, [lines, fontSize]);

  useLayoutEffect(() => {
    const view = body.current;
    const content = view?.querySelector(".ayahs");
    if (!view || !content || !lines || typeof ResizeObserver === "undefined") return;
    const blocks = [...view.querySelectorAll<HTMLElement>(".ayah")];
    const viewTop = () => view.getBoundingClientRect().top;
    // The first block whose bottom is below the view's top edge, found by halving.
    const topmost = () => {
      const top = viewTop() + 2;
      let lo = 0;
      let hi = blocks.length - 1;
      while (lo < hi) {
        const mid = (lo + hi) >> 1;
        if (blocks[mid].getBoundingClientRect().bottom <= top) lo = mid + 1;
        else hi = mid;
      }
      return blocks[lo];
    };
    // A scroll that comes with new sizes is the engine clamping or shifting the view after a
    // change of layout, not the reader: it only brings the anchor back.
    const sizes = () => `${view.clientWidth}x${view.clientHeight}x${content.getBoundingClientRect().height}`;
    let laidOut = sizes();
    const onScroll = () => {
      if (sizes() !== laidOut) {
        restore();
        return;
      }
      if (ownScroll.current !== null && Math.abs(view.scrollTop - ownScroll.current) < 1) return;
      ownScroll.current = null;
      const block = topmost();
      if (!block) return;
      const ayah = Number(block.dataset.ayah);
      anchor.current = { ayah, offset: block.getBoundingClientRect().top - viewTop() };
      const last = blocks[blocks.length - 1];
      const end =
        view.scrollTop + view.clientHeight >= view.scrollHeight - 2 &&
        last.getBoundingClientRect().bottom <= view.getBoundingClientRect().bottom + 1;
      if (end) setCurrent(blocks.length);
      else if (atEnd.current) setCurrent(ayah);
      atEnd.current = end;
    };
    const restore = () => {
      laidOut = sizes();
      const a = anchor.current;
      const block = a && blocks[a.ayah - 1];
      if (!a || !block) return;
      const off = block.getBoundingClientRect().top - viewTop() - a.offset;
      if (Math.abs(off) >= 1) {
        view.scrollTop += off;
        ownScroll.current = view.scrollTop;
      }
    };
    const resizes = new ResizeObserver(restore);
    resizes.observe(view);
    resizes.observe(content);
    view.addEventListener("scroll", onScroll, { passive: true });
    return () => {
      resizes.disconnect();
      view.removeEventListener("scroll", onScroll);
    };
  }, [lines]);

  const timeZone = useStore(settingsStore).location?.timeZone;
  useEffect(() => {
    const timer = window.setTimeout(() => {
      saveLastRead(surah, current);
      recordKhatmahReading({ surah, ayah: current }, dayNumber(Date.now(), timeZone));
    }, SAVE_DELAY_MS);
    return () => window.clearTimeout(timer);
  }, [surah, current, timeZone]);

  useEffect(() => {
    const view = body.current;
    if (!followPlayback || !view || recited === null || recited < 1) return;
    const block = blockOf(recited);
    if (block) scrollBlock(view, block, "middle", true);
  }, [recited, followPlayback]);

  const onToggleMenu = useMemo(() => (ayah: number) => setMenu((open) => (open === ayah ? null : ayah)), []);
  const onPlay = useMemo(() => (ayah: number) => playFrom?.(surah, ayah), [playFrom, surah]);
  // The standard text the clipboard gets is fetched with the first surah opened.
  useEffect(() => void copyText.load().catch(() => undefined), []);
  const onCopy = useMemo(
    () => (ayah: number) => {
      copyText
        .load()
        .then((standard) =>
          navigator.clipboard?.writeText(ayahCopyText([standard[ayahIndex({ surah, ayah })]], info.name, ayah)),
        )
        .catch(() => undefined);
    },
    [surah, info.name],
  );
  // A selection over whole ayahs copies them as «نسخ الآية» does, in the standard text.
  const onCopySelection = (e: ClipboardEvent<HTMLElement>) => {
    const standard = copyText.current();
    const ayahs = body.current && selectedAyahs(window.getSelection(), body.current);
    if (!standard || !ayahs) return;
    const first = ayahIndex({ surah, ayah: ayahs.from });
    e.preventDefault();
    e.clipboardData.setData(
      "text/plain",
      ayahCopyText(standard.slice(first, first + ayahs.to - ayahs.from + 1), info.name, ayahs.from),
    );
  };

  // The list does not depend on the ayah being read, which changes all through a scroll: the same
  // elements let React pass over all 286 blocks then.
  const ayahBlocks = useMemo(
    () =>
      lines?.map((line, i) => {
        const ayah = i + 1;
        return (
          <AyahBlock
            key={ayah}
            surah={surah}
            ayah={ayah}
            line={line}
            lit={ayah === flashed || ayah === menu || ayah === recited}
            bookmarked={isBookmarked(bookmarks, surah, ayah)}
            menuOpen={ayah === menu}
            canPlay={playFrom !== null}
            onToggleMenu={onToggleMenu}
            onPlay={onPlay}
            onCopy={onCopy}
          />
        );
      }),
    [lines, surah, flashed, menu, recited, bookmarks, playFrom, onToggleMenu, onPlay, onCopy],
  );

  const place = { surah, ayah: Math.min(current, info.ayahs) };
  const counter = recited !== null ? Math.max(1, recited) : current;
  const next = surah < 114 ? surahInfo(surah + 1) : null;
  const previous = surah > 1 ? surahInfo(surah - 1) : null;

  // Keys anywhere in the reader: Escape closes an open menu, else goes back.
  const onKeyDown = (e: KeyboardEvent<HTMLElement>) => {
    if (e.key !== "Escape" || e.defaultPrevented) return;
    e.preventDefault();
    if (menu !== null) {
      const ayah = menu;
      setMenu(null);
      body.current?.querySelector<HTMLElement>(`.ayah[data-ayah="${ayah}"]`)?.focus({ preventScroll: true });
    } else onBack();
  };

  return (
    <section className="page reader" onKeyDown={onKeyDown}>
      <header className="page-head">
        <button type="button" className="back-btn" onClick={onBack}>
          <Icon name="back" size={18} />
          <span>رجوع</span>
        </button>
        <h1>سورة {info.name}</h1>
        <span className="font-buttons">
          <button
            type="button"
            className="icon-btn"
            aria-label="تصغير الخط"
            onClick={() => setQuranFontSize(fontSize - FONT_STEP)}
          >
            أ−
          </button>
          <button
            type="button"
            className="icon-btn"
            aria-label="تكبير الخط"
            onClick={() => setQuranFontSize(fontSize + FONT_STEP)}
          >
            <b>أ+</b>
          </button>
        </span>
      </header>
      <div className="reader-place">
        <span className="place-label">
          الجزء {num(juzOf(place))} · {quarterLabel(quarterOf(place), num)} · ص {num(pageOf(place))}
        </span>
        <button type="button" className="btn secondary jump-btn" onClick={() => setJumping(true)}>
          انتقال
        </button>
      </div>
      <div className="page-body reader-body" ref={body} tabIndex={-1} onCopy={onCopySelection}>
        <div className="surah-title">
          <b className="accent">سورة {info.name}</b>
          <span className="small">
            {PLACE_LABELS[info.place]} · {ayahCount(info.ayahs)} · الجزء {num(juzOf({ surah, ayah: 1 }))}
          </span>
        </div>
        {!lines || !data ? (
          <DataStatus />
        ) : (
          <div className="ayahs" style={{ fontSize: `${fontSize}px` }}>
            {hasBismillah(surah) && <p className="quran-text basmala">{data.text.bismillah}</p>}
            {ayahBlocks}
            <div className="surah-nav">
              {next && (
                <button type="button" className="btn secondary" onClick={() => onOpen({ surah: surah + 1, ayah: 1 })}>
                  السورة التالية: {next.name}
                  <Icon name="chevron" size={16} />
                </button>
              )}
              {previous && (
                <button type="button" className="btn secondary" onClick={() => onOpen({ surah: surah - 1, ayah: 1 })}>
                  السورة السابقة: {previous.name}
                  <Icon name="back" size={16} />
                </button>
              )}
            </div>
          </div>
        )}
      </div>
      <div className="reader-counter">
        الآية {num(counter)} من {num(info.ayahs)}
      </div>
      {PlayerBar && <PlayerBar surah={surah} ayah={current} open={onOpen} />}
      {jumping && (
        <JumpSheet
          onJump={onOpen}
          onClose={() => {
            setJumping(false);
            body.current?.focus({ preventScroll: true });
          }}
        />
      )}
    </section>
  );
}

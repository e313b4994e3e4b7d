import { useEffect, useRef, useState } from "react";
import { loadQuranData } from "./data";
import { loadQuranFont } from "./font";
import { dayNumber, todayPortion } from "./khatmah";
import { quranStore, settingsStore } from "../state";
import { QuranHomePage } from "./QuranHomePage";
import { ReaderPage } from "./ReaderPage";
import type { AyahRef } from "./surahs";

export interface QuranTabProps {
  /** Whether the tab is shown; nothing is drawn or loaded before it first is. */
  active: boolean;
  /** The position open in the reader, or null for the home page. */
  target: AyahRef | null;
  onOpen(target: AyahRef): void;
  onBack(): void;
  /** Counts requests to open the khatmah's portion for today (a clicked reminder). */
  khatmahRequests?: number;
}

/** The Quran tab: the home page, and over it the reader while a position is open. */
export function QuranTab({ active, target, onOpen, onBack, khatmahRequests = 0 }: QuranTabProps) {
  const [opened, setOpened] = useState(active);
  useEffect(() => {
    if (active) setOpened(true);
  }, [active]);
  useEffect(() => {
    if (!opened) return;
    void loadQuranFont();
    loadQuranData().catch(() => undefined); // the failure is shown by the pages, with a retry
  }, [opened]);

  // Ctrl+F searches the Quran, from the reader too.
  const searchField = useRef<HTMLInputElement>(null);
  const [findAsked, setFindAsked] = useState(0);
  useEffect(() => {
    if (!active) return;
    const onKey = (e: KeyboardEvent) => {
      if (!(e.ctrlKey || e.metaKey) || e.altKey || e.key.toLowerCase() !== "f") return;
      e.preventDefault();
      if (target) onBack();
      setFindAsked((n) => n + 1);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [active, target, onBack]);
  useEffect(() => {
    if (findAsked === 0 || target) return;
    searchField.current?.focus();
    searchField.current?.select();
  }, [findAsked, target]);

  // A clicked reminder opens where today's reading goes on, or the home page's card without a plan.
  const handled = useRef(0);
  useEffect(() => {
    if (khatmahRequests <= handled.current) return;
    handled.current = khatmahRequests;
    const plan = quranStore.get().khatmah;
    if (!plan) onBack();
    else onOpen(todayPortion(plan, dayNumber(Date.now(), settingsStore.get().location?.timeZone)).next);
  }, [khatmahRequests, onOpen, onBack]);

  if (!opened && !active) return null;
  return (
    <>
      {/* Kept mounted under the reader so its query and lists survive a visit to a surah. */}
      <div className="quran-layer" hidden={target !== null}>
        <QuranHomePage onOpen={onOpen} searchField={searchField} />
      </div>
      {target && <ReaderPage target={target} onOpen={onOpen} onBack={onBack} />}
    </>
  );
}

import type { KeyboardEvent, MouseEvent } from "react";
import { toNumerals, type Numerals } from "../timetable";
import { Icon } from "../widgets/Icon";
import type { Zikr } from "./collections";
import "./adhkar.css";

/** One remembrance as a card; a tap (or Space / Enter when focused) counts one recitation. */
export function ZikrCard({
  zikr,
  counted,
  fontSize,
  numerals,
  onCount,
}: {
  zikr: Zikr;
  counted: number;
  fontSize: number;
  numerals: Numerals;
  onCount: () => void;
}) {
  const remaining = zikr.count - counted;
  const done = remaining <= 0;

  const click = (e: MouseEvent<HTMLDivElement>) => {
    // Selecting part of the text to copy it is not a recitation.
    const selection = window.getSelection();
    if (selection && !selection.isCollapsed && e.currentTarget.contains(selection.anchorNode)) return;
    if (!done) onCount();
  };
  const key = (e: KeyboardEvent<HTMLDivElement>) => {
    if (e.key !== " " && e.key !== "Enter") return;
    e.preventDefault();
    // A held key counts once.
    if (!e.repeat && !done) onCount();
  };

  return (
    <div
      className={done ? "zikr-card done" : "zikr-card"}
      role="button"
      tabIndex={0}
      title="اضغط للعدّ"
      data-zikr={zikr.id}
      aria-disabled={done}
      onClick={click}
      onKeyDown={key}
    >
      {zikr.note && <div className="zikr-note">{zikr.note}</div>}
      <p className="zikr-text" style={{ fontSize }}>
        {zikr.text}
      </p>
      <div className="zikr-foot">
        <span className="zikr-source">{toNumerals(zikr.source, numerals)}</span>
        <span className="zikr-counter">{done ? <Icon name="check" size={20} /> : toNumerals(remaining, numerals)}</span>
      </div>
    </div>
  );
}

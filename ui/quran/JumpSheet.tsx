import { useEffect, useRef, useState, type FormEvent, type KeyboardEvent } from "react";
import { JUZ_STARTS, SURAHS, type AyahRef } from "./surahs";
import { PAGE_COUNT, pageStart } from "./mushaf";
import { normalizeSearchText, parseAyahReference, searchSurahNames } from "./search";
import { useNumerals } from "./parts";

/** A whole number typed in any digits, or nothing. */
function typedNumber(text: string): number | null {
  const n = normalizeSearchText(text);
  return /^[0-9]{1,4}$/.test(n) ? Number(n) : null;
}

/** «٢:٢٥٥», «البقرة ٢٥٥», or a surah alone by name or number (its first ayah). */
export function typedAyah(text: string): AyahRef | null {
  const ref = parseAyahReference(text, SURAHS);
  if (ref) return ref;
  const n = normalizeSearchText(text).replace(/^سوره\s*/, "");
  const named = searchSurahNames(text, SURAHS).find((s) => normalizeSearchText(s.name) === n || String(s.number) === n);
  return named ? { surah: named.number, ayah: 1 } : null;
}

interface JumpRowProps {
  label: string;
  placeholder: string;
  /** The position the text names, or the reason it names none. */
  resolve(text: string): AyahRef | string;
  onJump(target: AyahRef): void;
  autoFocus?: boolean;
}

function JumpRow({ label, placeholder, resolve, onJump, autoFocus }: JumpRowProps) {
  const [text, setText] = useState("");
  const [error, setError] = useState<string | null>(null);
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (autoFocus) field.current?.focus();
  }, [autoFocus]);
  const submit = (e: FormEvent) => {
    e.preventDefault();
    if (text.trim() === "") {
      field.current?.focus();
      return;
    }
    const found = resolve(text);
    if (typeof found === "string") setError(found);
    else onJump(found);
  };
  return (
    <form className="sheet-row jump-row" onSubmit={submit}>
      <label className="row-label">
        <span>{label}</span>
        <input
          ref={field}
          type="text"
          inputMode="numeric"
          value={text}
          placeholder={placeholder}
          aria-invalid={error !== null}
          onChange={(e) => {
            setText(e.target.value);
            setError(null);
          }}
        />
        {error && (
          <span className="small jump-error" role="alert">
            {error}
          </span>
        )}
      </label>
      <button type="submit" className="btn secondary">
        اذهب
      </button>
    </form>
  );
}

/** «انتقال»: to an ayah, a page of the mushaf or a juz. */
export function JumpSheet({ onJump, onClose }: { onJump(target: AyahRef): void; onClose(): void }) {
  const num = useNumerals();
  // Escape closes the sheet only, not the reader under it.
  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key !== "Escape") return;
    e.preventDefault();
    onClose();
  };
  const jump = (target: AyahRef) => {
    onClose();
    onJump(target);
  };
  return (
    <div className="sheet-backdrop" onClick={onClose} onKeyDown={onKeyDown}>
      <div className="sheet jump-sheet" role="dialog" aria-label="انتقال" onClick={(e) => e.stopPropagation()}>
        <b className="sheet-title">انتقال</b>
        <JumpRow
          label="إلى آية"
          placeholder={`${num(2)}:${num(255)} أو البقرة ${num(255)}`}
          resolve={(text) => typedAyah(text) ?? "لا توجد آية بهذا الرقم"}
          onJump={jump}
          autoFocus
        />
        <JumpRow
          label="إلى صفحة"
          placeholder={`${num(1)} – ${num(PAGE_COUNT)}`}
          resolve={(text) => {
            const page = typedNumber(text);
            return page !== null && page >= 1 && page <= PAGE_COUNT
              ? pageStart(page)
              : `الصفحات من ${num(1)} إلى ${num(PAGE_COUNT)}`;
          }}
          onJump={jump}
        />
        <JumpRow
          label="إلى جزء"
          placeholder={`${num(1)} – ${num(JUZ_STARTS.length)}`}
          resolve={(text) => {
            const juz = typedNumber(text);
            const start = juz !== null ? JUZ_STARTS[juz - 1] : undefined;
            return start
              ? { surah: start.surah, ayah: start.ayah }
              : `الأجزاء من ${num(1)} إلى ${num(JUZ_STARTS.length)}`;
          }}
          onJump={jump}
        />
      </div>
    </div>
  );
}

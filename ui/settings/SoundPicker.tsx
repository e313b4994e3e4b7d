import { useRef } from "react";
import { pickAudioFile, warnFailure } from "../bridge";
import { ADHAN_SOUND_CATALOGUE, catalogueSoundRef, type SoundRef } from "../state";

export const FAJR_PHRASE_MARK = " (فيه الصلاة خير من النوم)";

/** The drop-down entry that shows a stored reference. */
export function soundChoice(ref: SoundRef | null): string {
  if (ref === null) return "same";
  if (ref.kind === "bundled") return `bundled:${ref.id ?? ""}`;
  if (ref.kind === "file") return "file";
  return "system";
}

/** The file's name: the part after the last "/" or "\". */
export function fileNameOf(path: string): string {
  return path.split(/[\\/]/).pop() ?? path;
}

export interface SoundOption {
  value: string;
  label: string;
}

export function soundOptions(current: SoundRef | null, allowSame: boolean): SoundOption[] {
  const options: SoundOption[] = [];
  if (allowSame) options.push({ value: "same", label: "نفس صوت الأذان" });
  for (const sound of ADHAN_SOUND_CATALOGUE.items) {
    options.push({
      value: `bundled:${sound.id}`,
      label: allowSame && sound.hasFajrPhrase ? sound.title + FAJR_PHRASE_MARK : sound.title,
    });
  }
  const value = soundChoice(current);
  // A stored reference that matches no entry still shows what it is instead of a wrong entry.
  if (current?.kind === "bundled" && !options.some((o) => o.value === value)) {
    options.push({ value, label: current.name || current.id || "" });
  }
  if (current?.kind === "file") options.push({ value: "file", label: current.name || fileNameOf(current.uri ?? "") });
  if (current?.kind === "system") options.push({ value: "system", label: "الصوت الافتراضي" });
  options.push({ value: "pick", label: "اختيار ملف من الجهاز…" });
  return options;
}

export function SoundPicker({
  value,
  allowSame,
  label,
  onChange,
}: {
  value: SoundRef | null;
  allowSame: boolean;
  label: string;
  /** Called with the new reference (null for "same"); not called when the dialog is cancelled. */
  onChange: (ref: SoundRef | null) => void;
}) {
  const select = useRef<HTMLSelectElement>(null);
  const selected = soundChoice(value);

  const choose = async (choice: string) => {
    if (choice === "same") {
      onChange(null);
    } else if (choice.startsWith("bundled:")) {
      const ref = catalogueSoundRef(choice.slice("bundled:".length));
      if (ref) onChange(ref);
    } else if (choice === "pick") {
      const path = await pickAudioFile().catch((error) => (warnFailure("file dialog")(error), null));
      if (path) {
        onChange({ kind: "file", uri: path, name: fileNameOf(path) });
      } else if (select.current) {
        select.current.value = selected; // cancelled: keep showing the stored choice
      }
    }
  };

  return (
    <select ref={select} aria-label={label} value={selected} onChange={(e) => void choose(e.target.value)}>
      {soundOptions(value, allowSame).map((o) => (
        <option key={o.value} value={o.value}>
          {o.label}
        </option>
      ))}
    </select>
  );
}

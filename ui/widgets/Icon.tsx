import type { ReactElement } from "react";
import "./widgets.css";

export type IconName =
  | "pin"
  | "settings"
  | "back"
  | "play"
  | "stop"
  | "check"
  | "pause"
  | "clock"
  | "book"
  | "beads"
  | "search"
  | "close"
  | "bookmark"
  | "bookmark-filled"
  | "download"
  | "downloaded"
  | "next"
  | "prev"
  | "headphones"
  | "chevron"
  | "trash"
  | "reset"
  | "calendar"
  | "compass"
  | "print"
  | "export";

const r2 = (n: number) => Math.round(n * 100) / 100;

// Eight-toothed gear outline, computed once so the teeth stay evenly spaced.
function gearPath(): string {
  const teeth = 8;
  const outer = 9.2;
  const inner = 6.9;
  const pts: string[] = [];
  for (let i = 0; i < teeth; i++) {
    const base = (i / teeth) * Math.PI * 2;
    const step = (Math.PI * 2) / teeth;
    const angles: Array<[number, number]> = [
      [base - step * 0.32, inner],
      [base - step * 0.18, outer],
      [base + step * 0.18, outer],
      [base + step * 0.32, inner],
    ];
    for (const [a, rad] of angles) {
      pts.push(`${r2(12 + rad * Math.cos(a))} ${r2(12 + rad * Math.sin(a))}`);
    }
  }
  return `M${pts.join("L")}Z`;
}

// A string of prayer beads: a loop of small beads, one larger bead and a tassel below.
function beadCircles(): Array<[number, number]> {
  const out: Array<[number, number]> = [];
  const count = 8;
  const gap = 1.3; // radians left open at the bottom of the loop
  for (let i = 0; i < count; i++) {
    const a = Math.PI / 2 + gap / 2 + (i / (count - 1)) * (Math.PI * 2 - gap);
    out.push([r2(12 + 6.6 * Math.cos(a)), r2(9 + 6.6 * Math.sin(a))]);
  }
  return out;
}

const GEAR = gearPath();
const BEADS = beadCircles();

const DRAWINGS: Record<IconName, ReactElement> = {
  pin: (
    <>
      <path d="M12 21.2s-6.6-5.7-6.6-11.1a6.6 6.6 0 0 1 13.2 0c0 5.4-6.6 11.1-6.6 11.1z" />
      <circle cx="12" cy="10" r="2.4" />
    </>
  ),
  settings: (
    <>
      <path d={GEAR} />
      <circle cx="12" cy="12" r="2.9" />
    </>
  ),
  back: (
    <>
      <path d="M4.5 12h15" />
      <path d="M13.5 6l6 6-6 6" />
    </>
  ),
  play: <path d="M8 5.2v13.6L18.8 12z" />,
  stop: <rect x="6" y="6" width="12" height="12" rx="2" />,
  check: <path d="M4.8 12.6l4.6 4.6L19.2 7.4" />,
  pause: (
    <>
      <path d="M9 5.5v13" />
      <path d="M15 5.5v13" />
    </>
  ),
  clock: (
    <>
      <circle cx="12" cy="12" r="8.8" />
      <path d="M12 7.2V12l3.4 2.1" />
    </>
  ),
  book: (
    <>
      <path d="M12 6.6C10 5.1 7 4.6 3.4 5v13.2c3.6-.4 6.6.1 8.6 1.6 2-1.5 5-2 8.6-1.6V5C17 4.6 14 5.1 12 6.6z" />
      <path d="M12 6.6v13.2" />
    </>
  ),
  beads: (
    <>
      {BEADS.map(([cx, cy], i) => (
        <circle key={i} cx={cx} cy={cy} r="1.15" />
      ))}
      <circle cx="12" cy="16.6" r="1.5" />
      <path d="M12 18.1v1.5" />
      <path d="M10.5 21.8l1.5-2.2 1.5 2.2" />
    </>
  ),
  search: (
    <>
      <circle cx="10.4" cy="10.4" r="6" />
      <path d="M14.8 14.8l5 5" />
    </>
  ),
  close: (
    <>
      <path d="M6.2 6.2l11.6 11.6" />
      <path d="M17.8 6.2L6.2 17.8" />
    </>
  ),
  bookmark: <path d="M7 3.8h10a1 1 0 0 1 1 1v15.4l-6-4.2-6 4.2V4.8a1 1 0 0 1 1-1z" />,
  "bookmark-filled": <path d="M7 3.8h10a1 1 0 0 1 1 1v15.4l-6-4.2-6 4.2V4.8a1 1 0 0 1 1-1z" fill="currentColor" />,
  download: (
    <>
      <path d="M12 4v11" />
      <path d="M7.2 10.4l4.8 4.8 4.8-4.8" />
      <path d="M5 19.6h14" />
    </>
  ),
  downloaded: (
    <>
      <path d="M6.6 10.8l3.6 3.6 7.2-7.6" />
      <path d="M5 19.6h14" />
    </>
  ),
  next: (
    <>
      <path d="M6 6.2l8.4 5.8L6 17.8z" />
      <path d="M17.8 6v12" />
    </>
  ),
  prev: (
    <>
      <path d="M18 6.2L9.6 12l8.4 5.8z" />
      <path d="M6.2 6v12" />
    </>
  ),
  headphones: (
    <>
      <path d="M4.2 15.5V12a7.8 7.8 0 0 1 15.6 0v3.5" />
      <path d="M4.2 14.6h3.2v5.4H5.2a1 1 0 0 1-1-1z" />
      <path d="M19.8 14.6h-3.2v5.4h2.2a1 1 0 0 0 1-1z" />
    </>
  ),
  chevron: <path d="M14.8 5.8L8.6 12l6.2 6.2" />,
  trash: (
    <>
      <path d="M4.4 7h15.2" />
      <path d="M9.4 7V4.4h5.2V7" />
      <path d="M6.4 7l1 13h9.2l1-13" />
      <path d="M10.2 10.8v5.6" />
      <path d="M13.8 10.8v5.6" />
    </>
  ),
  reset: (
    <>
      <path d="M4.6 12a7.4 7.4 0 1 0 2.2-5.3" />
      <path d="M4.6 4.2v4.4H9" />
    </>
  ),
  calendar: (
    <>
      <rect x="4" y="5.6" width="16" height="14.4" rx="2" />
      <path d="M4 10h16" />
      <path d="M8.4 3.6v4" />
      <path d="M15.6 3.6v4" />
      <path d="M8 13.6h2M14 13.6h2M8 16.8h2" />
    </>
  ),
  compass: (
    <>
      <circle cx="12" cy="12" r="8.8" />
      <path d="M14.9 9.1l-1.6 4.2-4.2 1.6 1.6-4.2z" />
    </>
  ),
  print: (
    <>
      <path d="M7 8.4V4h10v4.4" />
      <path d="M7 16.6H5a1.2 1.2 0 0 1-1.2-1.2V9.6A1.2 1.2 0 0 1 5 8.4h14a1.2 1.2 0 0 1 1.2 1.2v5.8a1.2 1.2 0 0 1-1.2 1.2h-2" />
      <path d="M7 13.4h10V20H7z" />
    </>
  ),
  export: (
    <>
      <path d="M12 14.6V4" />
      <path d="M7.4 8.6L12 4l4.6 4.6" />
      <path d="M5 13.4v5.4a1 1 0 0 0 1 1h12a1 1 0 0 0 1-1v-5.4" />
    </>
  ),
};

export const ICON_NAMES = Object.keys(DRAWINGS) as IconName[];

export function Icon({ name, size = 20, className }: { name: IconName; size?: number; className?: string }) {
  return (
    <svg
      className={className ? `icon ${className}` : "icon"}
      data-icon={name}
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth={1.8}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
    >
      {DRAWINGS[name]}
    </svg>
  );
}

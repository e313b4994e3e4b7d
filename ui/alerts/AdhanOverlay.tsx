import { useEffect, useRef } from "react";
import { listenEvent, releaseAlwaysOnTop, stopAdhan, type HostAlarm } from "../bridge";
import { MemoryStore, useStore } from "../state";
import "./alerts.css";

interface OverlayState {
  payload: HostAlarm | null;
  playing: boolean;
}

// Lives outside React so that events arriving before the first render are kept.
const overlayStore = new MemoryStore<OverlayState>({ payload: null, playing: false });

let subscribed: Promise<void> | null = null;

/** Subscribes the overlay to the host's adhan events, once per page; resolves when both are in place. */
export function listenAdhanEvents(): Promise<void> {
  if (!subscribed) {
    subscribed = Promise.all([
      listenEvent<HostAlarm>("adhan", (payload) => {
        overlayStore.set({ payload: payload && typeof payload === "object" ? payload : null });
      }),
      listenEvent<boolean>("adhan-state", (playing) => {
        if (playing === true) {
          overlayStore.set({ playing: true });
        } else {
          overlayStore.set({ payload: null, playing: false });
          releaseAlwaysOnTop().catch(() => undefined);
        }
      }),
    ]).then(
      () => undefined,
      () => undefined,
    );
  }
  return subscribed;
}

function stop(): void {
  stopAdhan().catch(() => undefined);
}

export function AdhanOverlay() {
  const { payload, playing } = useStore(overlayStore);
  const button = useRef<HTMLButtonElement>(null);
  const shown = playing && payload !== null;

  // Esc stops the adhan from anywhere in the window, but only while it plays.
  useEffect(() => {
    if (!playing) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") {
        e.preventDefault();
        stop();
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [playing]);

  useEffect(() => {
    if (shown) button.current?.focus();
  }, [shown]);

  if (!shown) return null;
  return (
    <div
      className="adhan-overlay"
      role="alertdialog"
      aria-modal="true"
      aria-labelledby="adhan-title"
      aria-describedby="adhan-body"
    >
      <div className="crescent" aria-hidden="true">
        ☾
      </div>
      <h2 id="adhan-title">{payload.title}</h2>
      <p id="adhan-body">{payload.body}</p>
      <button ref={button} type="button" className="btn" onClick={stop} autoFocus>
        إيقاف الأذان
      </button>
      <div className="esc-hint">أو اضغط Esc</div>
    </div>
  );
}

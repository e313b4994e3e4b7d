import type { CalcSettings } from "../engine";
import { settingsStore, type AlertSettings, type FivePrayer, type PrayerAlert } from "../state";

export const patchAlerts = (patch: Partial<AlertSettings>) =>
  settingsStore.set((s) => ({ alerts: { ...s.alerts, ...patch } }));
export const patchCalc = (patch: Partial<CalcSettings>) =>
  settingsStore.set((s) => ({ calc: { ...s.calc, ...patch } }));

export function setPrayer(prayer: FivePrayer, patch: Partial<PrayerAlert>): void {
  settingsStore.set((s) => ({
    alerts: {
      ...s.alerts,
      prayers: { ...s.alerts.prayers, [prayer]: { ...s.alerts.prayers[prayer], ...patch } },
    },
  }));
}

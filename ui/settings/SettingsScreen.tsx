import { settingsStore, useStore, type Settings } from "../state";
import { Page, type Nav } from "../widgets";
import { AlertsSection } from "./AlertsSection";
import { CalculationSection } from "./CalculationSection";
import { CitySection } from "./CitySection";
import { DisplaySection } from "./DisplaySection";
import { RhythmSection } from "./RhythmSection";
import { SoundSection } from "./SoundSection";
import { StartupSection } from "./StartupSection";
import "./settings.css";

export function SettingsScreen({ nav }: { nav: Nav }) {
  const s: Settings = useStore(settingsStore);
  return (
    <Page title="الإعدادات" onBack={nav.back} className="settings">
      <CitySection s={s} nav={nav} />
      <AlertsSection s={s} />
      <RhythmSection s={s} />
      <SoundSection s={s} />
      <StartupSection s={s} />
      <CalculationSection s={s} />
      <DisplaySection s={s} nav={nav} />
    </Page>
  );
}

import {
  Suspense,
  createContext,
  lazy,
  useCallback,
  useContext,
  useEffect,
  useMemo,
  useState,
  type ReactNode,
} from "react";
import { AdhkarTab, adhkarViewStore } from "../adhkar";
import { AdhanOverlay } from "../alerts";
import { isShellAvailable } from "../bridge";
import { useStore } from "../state";
import { kahfRequestStore } from "./kahfLink";
import { MainScreen } from "../times";
import { khatmahLinkStore } from "./quranLinks";
import { SaveWarning } from "./SaveWarning";
import { Icon, popPage, pushPage, type IconName, type Nav, type PageId } from "../widgets";

// Every screen but the first loads its code on first use.
const SettingsScreen = lazy(() => import("../settings").then((m) => ({ default: m.SettingsScreen })));
const CityPicker = lazy(() => import("../places").then((m) => ({ default: m.CityPicker })));
const CreditsPage = lazy(() => import("../credits").then((m) => ({ default: m.CreditsPage })));
const MonthScreen = lazy(() => import("../month").then((m) => ({ default: m.MonthScreen })));
const QiblaScreen = lazy(() => import("../qibla").then((m) => ({ default: m.QiblaScreen })));
// The recitation player serves only the Quran reader: it starts with the tab.
const QuranTab = lazy(() =>
  Promise.all([import("../quran"), import("../recitation")]).then(([quran, recitation]) => {
    recitation.startRecitationPlayer();
    return { default: quran.QuranTab };
  }),
);

export type TabId = "times" | "quran" | "azkar";

export const TABS: ReadonlyArray<{ id: TabId; label: string; icon: IconName }> = [
  { id: "times", label: "المواقيت", icon: "clock" },
  { id: "quran", label: "المصحف", icon: "book" },
  { id: "azkar", label: "الأذكار", icon: "beads" },
];

/** A position in the Quran that the quran tab opens at. */
export interface QuranTarget {
  surah: number;
  ayah: number;
}

interface ShellApi {
  /** Shows the quran tab at a position; every call counts as a new opening. */
  openQuran(target: QuranTarget): void;
  /** Returns the quran tab to its list. */
  closeQuran(): void;
  quranTarget: QuranTarget | null;
}

// Its own chunk, fetched only inside the application: its first check is seconds away.
const UpdateOverlay = lazy(() => import("../update").then((m) => ({ default: m.UpdateOverlay })));

const ShellContext = createContext<ShellApi | null>(null);

export function useShell(): ShellApi {
  const api = useContext(ShellContext);
  if (!api) throw new Error("useShell outside AppShell");
  return api;
}

function TimesTab() {
  const [stack, setStack] = useState<PageId[]>(["home"]);
  const nav: Nav = useMemo(
    () => ({
      open: (page) => setStack((s) => pushPage(s, page)),
      back: () => setStack((s) => popPage(s)),
    }),
    [],
  );
  const top = stack[stack.length - 1];
  switch (top) {
    case "settings":
      return (
        <Suspense>
          <SettingsScreen nav={nav} />
        </Suspense>
      );
    case "city":
      return (
        <Suspense>
          <CityPicker nav={nav} />
        </Suspense>
      );
    case "credits":
      return (
        <Suspense>
          <CreditsPage nav={nav} />
        </Suspense>
      );
    case "month":
      return (
        <Suspense>
          <MonthScreen nav={nav} />
        </Suspense>
      );
    case "qibla":
      return (
        <Suspense>
          <QiblaScreen nav={nav} />
        </Suspense>
      );
    default:
      return <MainScreen nav={nav} />;
  }
}

/** A tab's content is mounted at its first showing, then stays mounted. */
function TabPanel({ id, active, children }: { id: TabId; active: boolean; children: ReactNode }) {
  const [shown, setShown] = useState(active);
  if (active && !shown) setShown(true);
  return (
    <div className="tab-content" data-tab={id} hidden={!active} role="tabpanel">
      {shown && <Suspense>{children}</Suspense>}
    </div>
  );
}

export function AppShell() {
  const [tab, setTab] = useState<TabId>("times");
  const [quranTarget, setQuranTarget] = useState<QuranTarget | null>(null);

  const openQuran = useCallback((target: QuranTarget) => {
    setQuranTarget({ surah: target.surah, ayah: target.ayah });
    setTab("quran");
  }, []);
  const closeQuran = useCallback(() => setQuranTarget(null), []);
  const api = useMemo(() => ({ openQuran, closeQuran, quranTarget }), [openQuran, closeQuran, quranTarget]);
  // A collection opened from outside (a reminder's link) brings its tab forward.
  const adhkarRequests = useStore(adhkarViewStore).requests;
  useEffect(() => {
    if (adhkarRequests > 0) setTab("azkar");
  }, [adhkarRequests]);
  // A clicked al-Kahf reminder opens the reader.
  const kahf = useStore(kahfRequestStore);
  useEffect(() => {
    if (kahf.target) openQuran(kahf.target);
  }, [kahf, openQuran]);
  // So does a khatmah reminder, with today's portion.
  const khatmahRequests = useStore(khatmahLinkStore).requests;
  useEffect(() => {
    if (khatmahRequests > 0) setTab("quran");
  }, [khatmahRequests]);

  return (
    <ShellContext.Provider value={api}>
      <div className="shell">
        <SaveWarning />
        {/* Every tab stays mounted once shown, so each keeps its place while another is shown. */}
        <TabPanel id="times" active={tab === "times"}>
          <TimesTab />
        </TabPanel>
        <TabPanel id="quran" active={tab === "quran"}>
          <QuranTab
            active={tab === "quran"}
            target={quranTarget}
            onOpen={openQuran}
            onBack={closeQuran}
            khatmahRequests={khatmahRequests}
          />
        </TabPanel>
        <TabPanel id="azkar" active={tab === "azkar"}>
          <AdhkarTab />
        </TabPanel>
        <nav className="tabbar" role="tablist">
          {TABS.map((t) => (
            <button
              key={t.id}
              type="button"
              role="tab"
              aria-selected={tab === t.id}
              className={tab === t.id ? "on" : undefined}
              onClick={() => setTab(t.id)}
            >
              <Icon name={t.icon} size={22} />
              <span>{t.label}</span>
            </button>
          ))}
        </nav>
        <AdhanOverlay />
        {isShellAvailable() && (
          <Suspense fallback={null}>
            <UpdateOverlay />
          </Suspense>
        )}
      </div>
    </ShellContext.Provider>
  );
}

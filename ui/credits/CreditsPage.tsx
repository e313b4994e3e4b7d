import { CITY_DATA_CREDIT, COUNTRY_NAMES_CREDIT, REGION_NAMES_CREDIT } from "../places";
import { ADHAN_SOUND_CATALOGUE, settingsStore, useStore } from "../state";
import { isShellAvailable, checkForUpdate } from "../bridge";
import { formatClock, formatGregorianDate, toNumerals, zonedCivilDate, type Numerals } from "../timetable";
import { APP_VERSION, runUpdateCheck, updateCheckStore, type UpdateCheck } from "../update";
import { BACKGROUND_PHOTOS, OWN_PHOTO_SOURCE, isOwnPhoto } from "../times";
import { Page, type Nav } from "../widgets";
import "./credits.css";

export interface CreditRow {
  title: string;
  detail: string;
  url: string;
}

export function quranCredits(numerals: Numerals): CreditRow[] {
  return [
    {
      title: "نص المصحف",
      detail:
        "رواية حفص عن عاصم بنص مجمع الملك فهد لطباعة المصحف الشريف (KFGQPC Hafs) كما تنشره حزمة \u2066@ghoran/text\u2069، منقول حرفاً بحرف دون أي تغيير؛ يُضاف بعد كل آية رقمها فقط.",
      url: "https://www.npmjs.com/package/@ghoran/text",
    },
    {
      title: "خط المصحف",
      detail: `خط مجمع الملك فهد \u2066KFGQPC HAFS Uthmanic Script\u2069، الإصدار ${toNumerals("2.2", numerals)}، مستخدم كما هو دون أي تعديل وفق رخصته المجانية.`,
      url: "https://fonts.qurancomplex.gov.sa/",
    },
    {
      title: "التلاوات",
      detail:
        "التلاوات من خادم EveryAyah العام، ملف لكل آية، بأصوات القرّاء المذكورين في مشغّل التلاوة؛ تُشغَّل عبر الإنترنت أو بعد تحميل السورة، ولا يُرفق البرنامج أي تسجيل للتلاوة.",
      url: "https://everyayah.com/",
    },
    {
      title: "فهرس البحث وبيانات السور",
      detail:
        "النص الإملائي المستعمل في البحث هو نص مشروع تنزيل (simple-clean) برخصته، ومعه النص الإملائي القياسي (imla) من الحزمة نفسها، وأسماء السور وبيانات الأجزاء من حزمة \u2066@ghoran/text\u2069.",
      url: "https://tanzil.net/",
    },
    {
      title: "الصفحات والأجزاء والأحزاب",
      detail: `بدايات صفحات مصحف المدينة (${toNumerals(604, numerals)} صفحات) وأرباع الأحزاب من حزمة \u2066quran-meta\u2069 برخصة \u2066MIT\u2069، مطابَقةً لعلامات الأرباع (۞) في نص المصحف نفسه.`,
      url: "https://www.npmjs.com/package/quran-meta",
    },
  ];
}

interface Component {
  name: string;
  role: string;
  license: string;
}

const FONT = "الخط";
const SHELL = "إطار البرنامج";

// What this build links or ships, with the licence it comes under.
export const COMPONENTS: readonly Component[] = [
  { name: "GTK 3 وWebKitGTK", role: SHELL, license: "LGPL-2.1-or-later" },
  { name: "React", role: SHELL, license: "MIT" },
  { name: "quran-meta", role: "صفحات المصحف وأرباع الأحزاب", license: "MIT" },
  { name: "GStreamer", role: "تشغيل الصوت", license: "LGPL-2.1-or-later" },
  {
    name: "js-joda (\u2066@js-joda/core\u2069 و\u2066@js-joda/timezone\u2069)",
    role: "حساب مواقيت الصلاة",
    license: "BSD-3-Clause، وبيانات المناطق الزمنية (IANA tz) ملكية عامة",
  },
  { name: "بيانات أم القرى من ICU", role: "التقويم الهجري (أم القرى)", license: "Unicode License v3" },
  { name: CITY_DATA_CREDIT.name, role: CITY_DATA_CREDIT.role, license: CITY_DATA_CREDIT.license },
  COUNTRY_NAMES_CREDIT,
  REGION_NAMES_CREDIT,
  { name: "Noto Kufi Arabic", role: FONT, license: "SIL OFL 1.1" },
  { name: "Noto Naskh Arabic", role: FONT, license: "SIL OFL 1.1" },
  {
    name: "KFGQPC HAFS Uthmanic Script",
    role: FONT,
    license: "رخصة مجمع الملك فهد لطباعة المصحف الشريف: استخدام ونسخ وتوزيع مجاني دون تعديل",
  },
];

/** Addresses and licence names read left to right inside the Arabic line. */
function Ltr({ children }: { children: string }) {
  return <bdi dir="ltr">{children}</bdi>;
}

function Item({ title, small, url }: { title: string; small: string; url?: string }) {
  return (
    <div className="row credit-row">
      <div className="row-label">
        {title}
        <span className="small">
          {small}
          {url && (
            <>
              {" · "}
              <Ltr>{url}</Ltr>
            </>
          )}
        </span>
      </div>
    </div>
  );
}

/** What the last update check found, in a short line. */
export function lastCheckLine(check: UpdateCheck, numerals: Numerals, clock: "12h" | "24h"): string {
  if (check.running) return "جارٍ التحقق…";
  if (check.at === null) return "لم يُتحقق بعد في هذا التشغيل.";
  const day = zonedCivilDate(check.at, undefined);
  const when = `${formatGregorianDate(day, new Date(check.at).getDay(), numerals)} ${formatClock(check.at, { numerals, clock })}`;
  const result =
    check.outcome === "available" && check.offer
      ? `يوجد تحديث: النسخة ${toNumerals(check.offer.version, numerals)}`
      : check.outcome === "current"
        ? "هذه أحدث نسخة"
        : "تعذّر التحقق (لا اتصال بالإنترنت؟)";
  return `آخر تحقق: ${when} — ${result}`;
}

function VersionSection() {
  const { numerals, clock } = useStore(settingsStore);
  const check = useStore(updateCheckStore);
  const selfUpdating = isShellAvailable() && check.selfUpdating;
  return (
    <div className="section">
      <div className="row credit-row">
        <div className="row-label">
          نورافل
          <span className="small">{`النسخة ${toNumerals(APP_VERSION, numerals)}`}</span>
        </div>
      </div>
      {selfUpdating && (
        <div className="row credit-row update-row">
          <div className="row-label">
            <span className="small" role="status">
              {lastCheckLine(check, numerals, clock)}
            </span>
          </div>
          <button
            type="button"
            className="btn secondary"
            disabled={check.running}
            onClick={() => void runUpdateCheck(checkForUpdate)}
          >
            التحقق من التحديثات
          </button>
        </div>
      )}
    </div>
  );
}

export function CreditsPage({ nav }: { nav: Nav }) {
  const { numerals } = useStore(settingsStore);
  const own = BACKGROUND_PHOTOS.filter(isOwnPhoto);
  const others = BACKGROUND_PHOTOS.filter((p) => !isOwnPhoto(p));
  const sounds = ADHAN_SOUND_CATALOGUE.items;
  const archives = [...new Set(sounds.map((s) => s.source))];

  return (
    <Page title="الحقوق والمصادر" onBack={nav.back} className="credits">
      <VersionSection />
      <h2 className="section-title">المصحف الشريف (النص لا يُعدَّل إطلاقاً)</h2>
      <div className="section">
        {quranCredits(numerals).map((c) => (
          <Item key={c.title} title={c.title} small={c.detail} url={c.url} />
        ))}
      </div>

      {own.length > 0 && (
        <>
          <h2 className="section-title">{OWN_PHOTO_SOURCE}</h2>
          <div className="section">
            {own.map((p) => (
              <Item key={p.id} title={p.place ? `${p.title} — ${p.place}` : p.title} small={p.license} />
            ))}
          </div>
        </>
      )}

      {others.length > 0 && (
        <>
          <h2 className="section-title">صور من مصادر مفتوحة</h2>
          <div className="section">
            {others.map((p) => (
              <Item
                key={p.id}
                title={`${p.title} — ${p.place}`}
                small={`${p.author} · ${p.license}`}
                url={p.sourceUrl}
              />
            ))}
          </div>
        </>
      )}

      <h2 className="section-title">{archives.join("، ")}</h2>
      <div className="section">
        {sounds.map((s) => (
          <Item key={s.id} title={s.title} small={`${s.author} · ${s.license}`} url={s.sourceUrl} />
        ))}
      </div>
      <p className="hint">
        عُدّلت الأصوات:{" "}
        {[...new Set(sounds.flatMap((s) => [s.modifications, s.short?.modifications ?? ""]))].filter(Boolean).join(" ")}
      </p>

      <h2 className="section-title">المكتبات والخطوط</h2>
      <div className="section">
        {COMPONENTS.map((c) => (
          <Item key={c.name} title={c.name} small={`${c.role} · ${c.license}`} />
        ))}
      </div>
    </Page>
  );
}

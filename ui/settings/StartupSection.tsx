import { isMacPlatform, trayPlacementLabel } from "../bridge";
import { settingsStore, type Settings } from "../state";
import { CheckRow } from "./rows";

/** The desktop's name in the start-at-login label. */
function systemName(): string {
  if (isMacPlatform()) return "الماك";
  if (typeof navigator !== "undefined" && /windows/i.test(navigator.userAgent)) return "ويندوز";
  return "النظام";
}

export function StartupSection({ s }: { s: Settings }) {
  const mac = isMacPlatform();
  return (
    <>
      <h2 className="section-title">التشغيل</h2>
      <div className="section">
        <CheckRow
          label={`التشغيل تلقائياً مع ${systemName()}`}
          small={`يبدأ مخفياً ${trayPlacementLabel()}`}
          checked={s.autostart}
          onChange={(autostart) => settingsStore.set({ autostart })}
        />
        <CheckRow
          label="إظهار النافذة عند الأذان"
          small="فوق كل البرامج، مع زر «إيقاف الأذان»"
          checked={s.showWindowOnAdhan}
          onChange={(showWindowOnAdhan) => settingsStore.set({ showWindowOnAdhan })}
        />
      </div>
      <p className="hint">
        {mac
          ? "زر الإغلاق يخفي النافذة فقط؛ البرنامج يبقى يعمل في شريط القوائم أعلى الشاشة. للخروج: اضغط على الأيقونة هناك بالزر الأيمن ← خروج."
          : "زر الإغلاق (×) يخفي النافذة فقط؛ البرنامج يبقى يعمل بجانب الساعة. للخروج: كليك يمين على الأيقونة ← خروج."}
      </p>
    </>
  );
}

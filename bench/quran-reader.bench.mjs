// Opening Al-Baqarah in Chromium: from the click on its row in the Quran tab to all 286 ayahs
// drawn (the last block in the document, then two animation frames). The text, index and font
// are loaded first; each opening starts from the home page. Median of several openings.
//
//   cd ui && node ../bench/quran-reader.bench.mjs
import { builtPage, openApp, serve } from "../ui/browser-tests/harness.mjs";

const OPENINGS = 11;
const site = await serve(builtPage());
const app = await openApp(site, {});
try {
  const { page } = app;
  await page.locator(".tabbar button", { hasText: "المصحف" }).click();
  await page.getByPlaceholder("ابحث في الآيات أو اكتب اسم سورة أو ٢:٢٥٥").fill("الحي القيوم");
  await page.locator(".ayah-result").first().waitFor();
  await page.waitForFunction(() => [...document.fonts].some((f) => f.family === "KFGQPCHafs" && f.status === "loaded"));
  await page.getByRole("button", { name: "مسح" }).click();
  const times = [];
  for (let i = 0; i < OPENINGS; i++) {
    await page.locator('.quran-row[data-surah="2"]').waitFor();
    times.push(
      await page.evaluate(async () => {
        const start = performance.now();
        document.querySelector('.quran-row[data-surah="2"]').click();
        await new Promise((done) => {
          const check = () => (document.querySelector('.ayah[data-ayah="286"]') ? done() : requestAnimationFrame(check));
          check();
        });
        await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
        return performance.now() - start;
      }),
    );
    await page.locator(".reader .back-btn").click();
  }
  times.sort((a, b) => a - b);
  console.log(
    `open Al-Baqarah to all ayahs drawn: median ${times[OPENINGS >> 1].toFixed(0)} ms, ` +
      `min ${times[0].toFixed(0)}, max ${times[OPENINGS - 1].toFixed(0)} (${OPENINGS} openings; target ≤ 300 ms)`,
  );
} finally {
  await app.close();
  await site.close();
}

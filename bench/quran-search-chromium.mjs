// The Quran search box in Debian's Chromium, on the built page: queries typed key by key at a
// quick typist's pace (and one pasted), while a heartbeat on the main thread records the longest
// stretch in which the page could not answer (the worst keystroke, search and drawing of results
// together) and the Event Timing API records each key's time to its next paint. The queries and
// the heartbeat are those of the real window's benchmark (bench/quran-window.py --search).
//
//   cd ui && node ../bench/quran-search-chromium.mjs
import { readFileSync } from "node:fs";
import {
  builtPage,
  closeBrowser,
  openApp,
  serve,
} from "../ui/browser-tests/harness.mjs";

const bench = (file) => new URL(file, import.meta.url);
const {
  placeholder: PLACEHOLDER,
  typed: TYPED,
  pasted: PASTED,
  keyDelayMs: KEY_DELAY_MS,
} = JSON.parse(readFileSync(bench("quran-search-queries.json"), "utf8"));
const HEARTBEAT = readFileSync(bench("page-heartbeat.js"), "utf8");

const site = await serve(builtPage());
const app = await openApp(site, {});
const { page } = app;
try {
  await page.locator(".tabbar button", { hasText: "المصحف" }).click();
  const field = page.getByPlaceholder(PLACEHOLDER);
  // the data is there once a reference answers
  await field.fill("2:255");
  await page.locator(".reference-card").waitFor({ timeout: 60_000 });
  await field.fill("");
  await page.evaluate(HEARTBEAT);
  await page.evaluate(() => {
    window.__events = [];
    new PerformanceObserver((list) => {
      for (const e of list.getEntries())
        if (e.name === "keydown" || e.name === "input")
          window.__events.push(e.duration);
    }).observe({ type: "event", durationThreshold: 16, buffered: false });
  });
  const results = [];
  // The same heartbeat on the idle page: on a shared machine the scheduler alone makes gaps.
  await page.evaluate(() => window.__heartbeat.take());
  await page.waitForTimeout(3000);
  const idleGap = await page.evaluate(() => window.__heartbeat.take());
  const measure = async (label, act) => {
    await page.evaluate(() => {
      window.__heartbeat.take();
      window.__events.length = 0;
    });
    await act();
    // the last key's results are drawn once the heartbeat has run a while after it
    await page.waitForTimeout(600);
    const { worst, worstEvent } = await page.evaluate(() => ({
      worst: window.__heartbeat.take(),
      worstEvent: window.__events.reduce((a, b) => Math.max(a, b), 0),
    }));
    results.push({ label, worst, worstEvent });
    await field.fill("");
    await page.waitForTimeout(200);
  };
  for (const q of TYPED) {
    await measure(`typed "${q}"`, async () => {
      await field.click();
      await page.keyboard.type(q, { delay: KEY_DELAY_MS });
    });
  }
  for (const q of PASTED) {
    await measure(`pasted "${q}"`, async () => {
      await field.click();
      await page.keyboard.insertText(q);
    });
  }
  await page.evaluate(() => window.__heartbeat.stop());
  for (const r of results) {
    console.log(
      `${r.label}: longest main-thread block ${r.worst.toFixed(1)} ms; slowest key to paint ${r.worstEvent.toFixed(0)} ms`,
    );
  }
  const worst = Math.max(...results.map((r) => r.worst));
  console.log(
    `worst keystroke (longest block while typing): ${worst.toFixed(1)} ms; target ≤ 16 ms`,
  );
  console.log(
    `longest gap of the idle page over 3 s (the machine's own floor): ${idleGap.toFixed(1)} ms`,
  );
} finally {
  await app.close();
  await site.close();
  await closeBrowser();
}

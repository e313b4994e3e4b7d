// The month's timetable in Debian's Chromium, on the built page: the time from a key press
// that moves to another month until the new month's rows are drawn (compute 31 day
// timetables, render, lay out), civil and Hijri months, with and without the night's line.
//
//   cd ui && node ../bench/month-chromium.mjs
import {
  builtPage,
  closeBrowser,
  openApp,
  serve,
} from "../ui/browser-tests/harness.mjs";

const LONDON = {
  cityId: "london",
  name: "لندن",
  latitude: 51.5074,
  longitude: -0.1278,
  country: "GB",
  timeZone: "Europe/London",
};

const site = await serve(builtPage());
try {
  for (const night of [false, true]) {
    const app = await openApp(site, {
      time: Date.parse("2024-03-11T12:00:00Z"),
      settings: { location: LONDON, night: { show: night, duhaMinutes: 15 } },
    });
    const { page } = app;
    try {
      const t0 = Date.now();
      await page.locator(".main-screen .dates").click();
      await page.locator(".month-table").waitFor();
      const firstOpen = Date.now() - t0;
      for (const kind of ["ميلادي", "هجري"]) {
        await page.getByRole("radio", { name: kind }).click();
        const times = await page.evaluate(async () => {
          const title = () =>
            document.querySelector(".month-title").textContent;
          // the first frame after the new month is in the document: laid out and painted
          const drawn = (before) =>
            new Promise((resolve) => {
              const poll = () =>
                title() !== before
                  ? requestAnimationFrame(() => setTimeout(resolve, 0))
                  : setTimeout(poll, 0);
              poll();
            });
          const out = [];
          for (let i = 0; i < 48; i++) {
            const before = title();
            const t = performance.now();
            document.dispatchEvent(
              new KeyboardEvent("keydown", {
                key: i < 24 ? "ArrowLeft" : "ArrowRight",
                bubbles: true,
              }),
            );
            await drawn(before);
            out.push(performance.now() - t);
          }
          return out.sort((a, b) => a - b);
        });
        const at = (q) =>
          times[
            Math.min(times.length - 1, Math.floor(q * times.length))
          ].toFixed(1);
        console.log(
          `${kind === "هجري" ? "Hijri" : "civil"} month${night ? " with the night's line" : ""}, ${times.length} moves: median ${at(0.5)} ms, p95 ${at(0.95)} ms, max ${at(1)} ms`,
        );
      }
      console.log(
        `first opening from the main screen (chunk fetch included): ${firstOpen} ms`,
      );
    } finally {
      await app.close();
    }
  }
} finally {
  await site.close();
  await closeBrowser();
}

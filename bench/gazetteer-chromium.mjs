// The city picker's search in Debian's Chromium, on the built page: the time from the first
// query the catalogue cannot fill ("Leeds") until the gazetteer's towns are on screen (fetch,
// parse, index, search, render), then each keystroke's search and render afterwards.
//
//   cd ui && node ../bench/gazetteer-chromium.mjs
import { builtPage, closeBrowser, openApp, serve } from "../ui/browser-tests/harness.mjs";

const site = await serve(builtPage());
const app = await openApp(site, {});
const { page } = app;
try {
  const requested = [];
  page.on("request", (r) => requested.push(new URL(r.url()).pathname.split("/").pop()));
  await page.locator(".chip").click();
  await page.locator(".city-picker").waitFor();
  const result = await page.evaluate(async () => {
    const field = document.querySelector(".city-picker input[type=search]");
    const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
    const type = (text) => {
      setValue.call(field, text);
      field.dispatchEvent(new Event("input", { bubbles: true }));
    };
    // a macrotask after React has drawn the answer
    const settled = () => new Promise((resolve) => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => resolve();
      channel.port2.postMessage(null);
    });
    const t0 = performance.now();
    type("Leeds");
    await new Promise((resolve) => {
      const poll = () => (document.querySelector('.city-row[data-city^="gn-"]') ? resolve() : setTimeout(poll, 1));
      poll();
    });
    const firstSearch = performance.now() - t0;
    const words = ["Leeds", "ليدز", "malmo", "Malmö", "houston", "Kuala Terengganu", "سبرينغفيلد", "london", "qqqzzz"];
    const times = [];
    for (let round = 0; round < 3; round++) {
      for (const word of words) {
        for (let n = 1; n <= word.length; n++) {
          const t = performance.now();
          type(word.slice(0, n));
          await settled();
          times.push(performance.now() - t);
        }
        type("");
        await settled();
      }
    }
    times.sort((a, b) => a - b);
    return { firstSearch, times };
  });
  const { firstSearch, times } = result;
  const at = (q) => times[Math.min(times.length - 1, Math.floor(q * times.length))].toFixed(2);
  console.log(`chunks fetched while typing: ${requested.filter((n) => n.endsWith(".js")).join(", ")}`);
  console.log(`first query (Leeds) to the gazetteer's towns on screen: ${firstSearch.toFixed(0)} ms`);
  console.log(`keystroke search and render over ${times.length} keystrokes: median ${at(0.5)} ms, p95 ${at(0.95)} ms, max ${at(1)} ms`);
} finally {
  await app.close();
  await site.close();
  await closeBrowser();
}

// The recitation player in Chromium: a surah recited file after file through the real audio
// element (the server's files are answered by a short generated tone), errors, and the
// download button against a stand-in for the host. With SCREENSHOT_DIR set, the bar in each
// state and the reciter sheet are also saved there.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join, resolve } from "node:path";
import { after, before, describe, it } from "node:test";
import { builtPage, closeBrowser, serve, withApp } from "./harness.mjs";

let site;
before(async () => {
  site = await serve(builtPage());
});
after(() => Promise.all([site?.close(), closeBrowser()]));

const SHOTS = process.env.SCREENSHOT_DIR ? resolve(process.env.SCREENSHOT_DIR) : null;
if (SHOTS) mkdirSync(SHOTS, { recursive: true });

/** A mono 16-bit WAV of a soft tone, `seconds` long. */
function toneWav(seconds) {
  const rate = 8000;
  const samples = Math.round(rate * seconds);
  const wav = Buffer.alloc(44 + samples * 2);
  wav.write("RIFF", 0);
  wav.writeUInt32LE(36 + samples * 2, 4);
  wav.write("WAVEfmt ", 8);
  wav.writeUInt32LE(16, 16);
  wav.writeUInt16LE(1, 20);
  wav.writeUInt16LE(1, 22);
  wav.writeUInt32LE(rate, 24);
  wav.writeUInt32LE(rate * 2, 28);
  wav.writeUInt16LE(2, 32);
  wav.writeUInt16LE(16, 34);
  wav.write("data", 36);
  wav.writeUInt32LE(samples * 2, 40);
  for (let i = 0; i < samples; i++)
    wav.writeInt16LE(Math.round(2000 * Math.sin((2 * Math.PI * 440 * i) / rate)), 44 + i * 2);
  return wav;
}

const SERVER = "https://everyayah.com/data/";

/** Answers the recitation server with a tone; `hold(name)` keeps a file back until released. */
async function fakeServer(page, seconds) {
  const wav = toneWav(seconds);
  const requested = [];
  const held = new Map();
  await page.route(`${SERVER}**`, async (route) => {
    const name = route.request().url().slice(SERVER.length);
    requested.push(name);
    if (held.has(name)) await held.get(name).promise;
    if (name.endsWith("/404404.mp3") || held.get(name)?.fail) return route.fulfill({ status: 404, body: "" });
    await route.fulfill({
      status: 200,
      contentType: "audio/wav",
      body: wav,
      headers: { "Access-Control-Allow-Origin": "*" },
    });
  });
  return {
    requested,
    hold(name, fail = false) {
      let release;
      const promise = new Promise((r) => (release = r));
      held.set(name, { promise, release, fail });
    },
    release: (name) => held.get(name)?.release(),
  };
}

async function openSurah(page, surah) {
  await page.locator(".tabbar button", { hasText: "المصحف" }).click();
  await page.locator(`.quran-row[data-surah="${surah}"]`).click();
  await page.locator(".player-bar").waitFor();
}

const statusText = (page) => page.locator(".player-info .small").innerText();
const waitStatus = (page, text) =>
  page.waitForFunction((t) => document.querySelector(".player-info .small")?.textContent === t, text);

/** Saves the foot of the reader (the bar) or the whole window. */
async function shot(page, name, whole = false) {
  if (!SHOTS) return;
  await page.evaluate(() => document.fonts.ready);
  const size = page.viewportSize();
  const clip = whole ? undefined : { x: 0, y: size.height - 150, width: size.width, height: 150 };
  await page.screenshot({ path: join(SHOTS, `${name}.png`), clip, animations: "disabled" });
}

// Inside the application: a stand-in host answering the recitation commands; the test drives
// its download with window.__download.
function fakeShell() {
  const listeners = new Map();
  window.__download = { emit: null, finish: null, calls: [] };
  window.__NORAVEL__ = {
    invoke(command, args) {
      window.__download.calls.push([command, args]);
      if (command === "recitation_paths") return Promise.resolve(args.files.map(() => null));
      if (command === "download_recitation") {
        return new Promise((resolve, reject) => {
          window.__download.finish = (ok) => (ok === "error" ? reject("network") : resolve(ok));
        });
      }
      return Promise.resolve(null);
    },
    plugin: () => Promise.resolve(true),
    listen(event, handler) {
      if (!listeners.has(event)) listeners.set(event, new Set());
      listeners.get(event).add(handler);
      return () => listeners.get(event).delete(handler);
    },
    ready() {},
  };
  window.__download.emit = (payload) => listeners.get("recitation-progress")?.forEach((h) => h(payload));
}

describe("recitation player", () => {
  it("recites a surah from its basmala to its last ayah, lighting each ayah, then stops", async () => {
    await withApp(site, {}, async (page) => {
      const server = await fakeServer(page, 0.25);
      await openSurah(page, 112);
      assert.equal(await statusText(page), "عبر الإنترنت");
      assert.equal(await page.locator('[aria-label="تحميل السورة"]').count(), 0);
      const lit = new Set();
      await page.exposeFunction("__lit", (n) => lit.add(n));
      await page.evaluate(() => {
        new MutationObserver(() =>
          document.querySelectorAll(".ayah.lit").forEach((a) => window.__lit(a.dataset.ayah)),
        ).observe(document.querySelector(".reader-body"), {
          subtree: true,
          attributes: true,
          attributeFilter: ["class"],
        });
      });
      await page.locator(".play-btn").click();
      await page.locator('.player-bar [aria-label="إيقاف"]').waitFor();
      await page.locator('.player-bar [aria-label="إيقاف"]').waitFor({ state: "detached", timeout: 15000 });
      assert.equal(await statusText(page), "عبر الإنترنت");
      const played = server.requested.filter((n) => n.startsWith("Alafasy_128kbps/"));
      assert.deepEqual(
        [...new Set(played)],
        ["001001", "112001", "112002", "112003", "112004"].map((f) => `Alafasy_128kbps/${f}.mp3`),
      );
      assert.deepEqual([...lit].sort(), ["1", "2", "3", "4"]);
    });
  });

  it("shows loading, playing, paused, elsewhere and error states", async () => {
    await withApp(site, {}, async (page) => {
      const server = await fakeServer(page, 30);
      await openSurah(page, 2);
      await shot(page, "recitation-online");
      server.hold("Alafasy_128kbps/001001.mp3");
      await page.locator(".play-btn").click();
      await waitStatus(page, "جارٍ التحميل…");
      assert.equal(await page.locator(".play-btn .spinner").count(), 1);
      await shot(page, "recitation-loading");
      server.release("Alafasy_128kbps/001001.mp3");
      await waitStatus(page, "البسملة");
      await page.locator('.play-btn [data-icon="pause"]').waitFor();
      await shot(page, "recitation-playing");
      await page.locator('[aria-label="الآية التالية"]').click();
      await waitStatus(page, "الآية ١");
      await page.locator('.play-btn [data-icon="pause"]').waitFor();
      await page.locator(".play-btn").click();
      await page.locator('.play-btn [data-icon="play"]').waitFor();
      assert.equal(await statusText(page), "الآية ١");
      await shot(page, "recitation-paused");
      await page.locator(".play-btn").click();
      await page.locator('.play-btn [data-icon="pause"]').waitFor();
      await page.locator(".reader .back-btn").click();
      await page.locator('.quran-row[data-surah="1"]').click();
      await waitStatus(page, "يُتلى الآن: سورة البقرة · اضغط للانتقال");
      await shot(page, "recitation-elsewhere");
      await page.locator(".player-info").click();
      await page.locator(".reader .page-head h1", { hasText: "سورة البقرة" }).waitFor();
      // Ayah 2 was fetched ahead while ayah 1 played; ayah 3 is asked for while ayah 2 plays.
      server.hold("Alafasy_128kbps/002003.mp3", true);
      server.release("Alafasy_128kbps/002003.mp3");
      await page.locator('[aria-label="الآية التالية"]').click();
      await waitStatus(page, "الآية ٢");
      await page.locator('[aria-label="الآية التالية"]').click();
      // One ayah that cannot be fetched is passed over with a note; the recitation goes on.
      await waitStatus(page, "تعذّر تشغيل الآية ٣، فتابعت التلاوة بعدها.");
      assert.equal(await page.locator('[aria-label="إيقاف"]').count(), 1);
      await shot(page, "recitation-error");
    });
  });

  it("chooses a reciter from the sheet and restarts the recitation with that voice", async () => {
    await withApp(site, {}, async (page) => {
      const server = await fakeServer(page, 30);
      await openSurah(page, 1);
      await page.locator(".play-btn").click();
      await page.locator('.play-btn [data-icon="pause"]').waitFor();
      await page.locator(".player-info").click();
      await page.locator(".sheet").waitFor();
      await shot(page, "recitation-reciters", true);
      await page.locator(".practice input[type=checkbox]").click();
      await page.locator('select[aria-label="من الآية"]').waitFor();
      await page.locator(".sheet").evaluate((sheet) => (sheet.scrollTop = sheet.scrollHeight));
      await shot(page, "recitation-practice", true);
      await page.locator(".practice input[type=checkbox]").click();
      await page.locator('.sheet-row[data-reciter="husary"]').click();
      await page.locator(".sheet").waitFor({ state: "detached" });
      await page.waitForFunction(
        () => document.querySelector(".player-reciter b")?.textContent === "محمود خليل الحصري",
      );
      await waitStatus(page, "الآية ١");
      assert.ok(server.requested.includes("Husary_128kbps/001001.mp3"), server.requested.join());
    });
  });

  it("keeps the practice choices reachable in the sheet at the smallest window", async () => {
    await withApp(site, { width: 380, height: 600 }, async (page) => {
      await openSurah(page, 1);
      await page.locator(".player-info").click();
      await page.locator(".practice input[type=checkbox]").click();
      await page.locator('select[aria-label="تكرار المقطع"]').selectOption("3");
      await page.locator(".sheet").evaluate((sheet) => (sheet.scrollTop = sheet.scrollHeight));
      await page.locator('select[aria-label="إيقاف التلاوة تلقائيًا"]').selectOption("30");
      const stored = await page.evaluate(() => JSON.parse(localStorage.getItem("noravel-desktop-quran")).practice);
      assert.deepEqual(stored.range, { surah: 1, from: 1, to: 5 });
      assert.equal(stored.rangeRepeat, 3);
      assert.equal(stored.sleepMinutes, 30);
      await shot(page, "recitation-practice-small", true);
    });
  });

  it("downloads a surah through the host with its progress, and offers to delete it after", async () => {
    await withApp(site, {}, async (page) => {
      await page.addInitScript(fakeShell);
      await page.reload();
      await page.locator(".shell").waitFor();
      await openSurah(page, 103);
      const button = page.locator('[aria-label="تحميل السورة"]');
      await button.click();
      await page.evaluate(() => window.__download.emit({ key: "alafasy:103", done: 1, total: 4 }));
      await waitStatus(page, "تحميل السورة ٢٥٪");
      assert.equal(await button.innerText(), "٢٥٪");
      await shot(page, "recitation-downloading");
      await page.evaluate(() => window.__download.finish(true));
      await waitStatus(page, "محمّلة · تعمل بدون إنترنت");
      await button.locator('[data-icon="downloaded"]').waitFor();
      await shot(page, "recitation-downloaded");
      await button.click(); // the stand-in answers yes to the question
      await waitStatus(page, "عبر الإنترنت");
      const deleted = await page.evaluate(() =>
        window.__download.calls.filter(([c]) => c === "delete_recitation_files"),
      );
      assert.deepEqual(deleted, [
        ["delete_recitation_files", { reciter: "alafasy", files: ["103001.mp3", "103002.mp3", "103003.mp3"] }],
      ]);
      await button.click();
      await page.evaluate(() => window.__download.finish("error"));
      await waitStatus(page, "تعذّر التحميل. تأكد من الاتصال بالإنترنت وحاول مرة أخرى.");
      await shot(page, "recitation-download-error");
    });
  });
});

// The Quran tab in Chromium: loading on first opening, search to the reader, bookmarks, font
// size and copying. With SCREENSHOT_DIR set, its screens are also saved there.
import assert from "node:assert/strict";
import { mkdirSync, readFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { after, before, describe, it } from "node:test";
import { builtPage, closeBrowser, openApp, serve, waitFor, withApp } from "./harness.mjs";

let site;
before(async () => {
  site = await serve(builtPage());
});
after(() => Promise.all([site?.close(), closeBrowser()]));

const QURAN_KEY = "noravel-desktop-quran";
// The standard-Unicode text that copying gives, one ayah a line
const STANDARD = readFileSync(join(import.meta.dirname, "../../data/quran/copy-text.txt"), "utf8").split("\n");
const SHOTS = process.env.SCREENSHOT_DIR ? resolve(process.env.SCREENSHOT_DIR) : null;
if (SHOTS) mkdirSync(SHOTS, { recursive: true });

const stored = (page) => page.evaluate((key) => JSON.parse(localStorage.getItem(key) ?? "null"), QURAN_KEY);

async function openTab(page) {
  await page.locator(".tabbar button", { hasText: "المصحف" }).click();
  await page.locator(".quran-home").waitFor();
}

async function search(page, query) {
  await page.getByPlaceholder("ابحث في الآيات أو اكتب اسم سورة أو ٢:٢٥٥").fill(query);
}

/** Opens a position through the search box's reference card and waits for its ayahs. */
async function openFromSearch(page, query) {
  await search(page, query);
  await page.locator(".reference-card").click();
  await page.locator(".reader .ayah").first().waitFor();
}

/** The ayah block's top relative to the reader body's visible top, in pixels. */
const offsetFromTop = (page, ayah) =>
  page.evaluate((n) => {
    const body = document.querySelector(".reader-body");
    const block = body.querySelector(`.ayah[data-ayah="${n}"]`);
    return block.getBoundingClientRect().top - body.getBoundingClientRect().top;
  }, ayah);

async function menuAction(page, ayah, label) {
  await page.locator(`.ayah[data-ayah="${ayah}"] .quran-text`).click();
  await page.locator(".ayah-menu button", { hasText: label }).click();
}

describe("quran tab", () => {
  it("fetches its text, index, spellings and font only when first opened", async () => {
    const app = await openApp(site, {});
    try {
      const { page } = app;
      const fetched = [];
      page.on("request", (r) => fetched.push(new URL(r.url()).pathname));
      // The first screen's fonts in and the network quiet: what that screen loads, it has.
      await waitFor(page, "the first screen's fonts", () =>
        document.fonts.ready.then(() => document.fonts.status === "loaded"),
      );
      await page.waitForLoadState("networkidle");
      assert.deepEqual(
        fetched.filter((p) => /quran-text|search-index|search-spellings|uthmanic/.test(p)),
        [],
      );
      await openTab(page);
      await search(page, "الحي القيوم");
      await page.locator(".ayah-result").first().waitFor();
      const assets = fetched.filter((p) => /quran-text|search-index|search-spellings|uthmanic/.test(p));
      assert.equal(assets.length, 4, String(assets));
      assert.match(await page.locator(".search-results .section-title").last().innerText(), /^الآيات \(٢\)$/);
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  it("opens 2:255 from search at the top of the view, lit, then unlit; the position is kept", async () => {
    await withApp(site, {}, async (page) => {
      await openTab(page);
      await search(page, "٢:٢٥٥");
      assert.equal((await page.locator(".reference-card").innerText()).trim(), "الانتقال إلى البقرة: الآية ٢٥٥");
      await page.locator(".reference-card").click();
      await page.locator('.ayah[data-ayah="255"]').waitFor();
      assert.equal(await page.locator(".reader .page-head h1").innerText(), "سورة البقرة");
      assert.ok(Math.abs(await offsetFromTop(page, 255)) < 2, `offset ${await offsetFromTop(page, 255)}`);
      assert.deepEqual(await page.locator(".ayah.lit").evaluateAll((e) => e.map((x) => x.dataset.ayah)), ["255"]);
      await page.locator(".ayah.lit").waitFor({ state: "detached", timeout: 6000 });
      await page.waitForFunction(
        (key) => JSON.parse(localStorage.getItem(key) ?? "{}").lastRead?.ayah === 255,
        QURAN_KEY,
      );
      assert.equal(await page.locator(".reader-counter").innerText(), "الآية ٢٥٥ من ٢٨٦");
      await page.locator(".reader .back-btn").click();
      // the home page kept its query; clearing it brings back the continue card
      assert.equal(await page.locator(".quran-search input").inputValue(), "٢:٢٥٥");
      await page.getByRole("button", { name: "مسح" }).click();
      assert.equal(await page.locator(".continue-card .small").innerText(), "سورة البقرة · الآية ٢٥٥");
    });
  });

  it("finds text pasted from the reader, common spellings and the names of famous ayahs", async () => {
    await withApp(site, {}, async (page) => {
      await openTab(page);
      // The previous query's rows stay until the new ones are drawn: wait for the expected
      // first row, then read it (a timeout falls through to the assertion, which names it).
      const firstResult = async (query, expected) => {
        await search(page, query);
        await waitFor(
          page,
          `«${expected}» first for «${query}»`,
          (want) => document.querySelector(".ayah-result .small")?.innerText === want,
          expected,
        ).catch(() => undefined);
        return page.locator(".ayah-result .small").first().innerText();
      };
      for (const [query, expected] of [
        ["ذَٰلِكَ ٱلۡكِتَٰبُ", "البقرة · الآية ٢"],
        ["ٱلَّذِينَ ءَامَنُواْ وَعَمِلُواْ ٱلصَّٰلِحَٰتِ وَأَخۡبَتُوٓاْ", "هود · الآية ٢٣"],
        ["ياايها الناس اعبدوا ربكم", "البقرة · الآية ٢١"],
        ["الحمدلله رب العالمين", "الفاتحة · الآية ٢"],
        ["خلق السموات والارض بالحق", "الأنعام · الآية ٧٣"],
      ]) {
        assert.equal(await firstResult(query, expected), expected, query);
      }
      await search(page, "آية الكرسي");
      await page.locator(".named-ayah").click();
      await page.locator('.ayah[data-ayah="255"]').waitFor();
      assert.equal(await page.locator(".reader .page-head h1").innerText(), "سورة البقرة");
    });
  });

  it("records the last ayah when the reader reaches the end of a surah", async () => {
    await withApp(site, {}, async (page) => {
      await openTab(page);
      for (const [open, last] of [
        [() => page.locator('.quran-row[data-surah="1"]').click(), 7],
        [() => search(page, "2:280").then(() => page.locator(".reference-card").click()), 286],
      ]) {
        await open();
        await page.locator(".reader .ayah").first().waitFor();
        await page.locator(".reader-body").evaluate((body) => body.scrollTo({ top: body.scrollHeight }));
        await page.waitForFunction(
          ([key, ayah]) => JSON.parse(localStorage.getItem(key) ?? "{}").lastRead?.ayah === ayah,
          [QURAN_KEY, last],
        );
        assert.equal(
          await page.locator(".reader-counter").innerText(),
          `الآية ${last === 7 ? "٧ من ٧" : "٢٨٦ من ٢٨٦"}`,
        );
        // a little back up, the topmost ayah is the one being read again
        await page.locator(".reader-body").evaluate((body) => body.scrollBy({ top: -400 }));
        await page.waitForFunction(
          ([key, ayah]) => JSON.parse(localStorage.getItem(key) ?? "{}").lastRead?.ayah < ayah,
          [QURAN_KEY, last],
        );
        await page.locator(".reader .back-btn").click();
        await search(page, "");
      }
    });
  });

  it("keeps the ayah being read at the top through a resize and a text-size change", async () => {
    await withApp(site, {}, async (page) => {
      // WebKit, the app's engine, keeps no scroll anchor of its own through a layout change:
      // without Chromium's, the page alone must keep the place
      await page.addStyleTag({ content: "* { overflow-anchor: none !important; }" });
      await openTab(page);
      await openFromSearch(page, "2:255");
      await page.waitForFunction(
        (key) => JSON.parse(localStorage.getItem(key) ?? "{}").lastRead?.ayah === 255,
        QURAN_KEY,
      );
      const writes = await page.evaluate((key) => {
        window.__writes = [];
        const set = Storage.prototype.setItem;
        Storage.prototype.setItem = function (k, v) {
          if (k === key) window.__writes.push(JSON.parse(v).lastRead?.ayah);
          return set.call(this, k, v);
        };
        return window.__writes;
      }, QURAN_KEY);
      assert.deepEqual(writes, []);
      const steps = [
        () => page.setViewportSize({ width: 380, height: 600 }),
        () => page.getByRole("button", { name: "تكبير الخط" }).click(),
        () => page.setViewportSize({ width: 1200, height: 900 }),
        () => page.getByRole("button", { name: "تصغير الخط" }).click(),
      ];
      for (const step of steps) {
        await step();
        // the layout has settled once two frames in a row leave the ayah where it is
        await page.waitForFunction(
          () =>
            new Promise((resolve) =>
              requestAnimationFrame(() =>
                requestAnimationFrame(() => {
                  const body = document.querySelector(".reader-body");
                  const top = body.querySelector('.ayah[data-ayah="255"]').getBoundingClientRect().top;
                  resolve(Math.abs(top - body.getBoundingClientRect().top) < 2);
                }),
              ),
            ),
        );
        assert.equal(await page.locator(".reader-counter").innerText(), "الآية ٢٥٥ من ٢٨٦");
      }
      // the reader's own scrolling still moves the position: once 256 is saved, the layout
      // changes before it had long passed the save delay without naming another ayah
      await page.locator(".reader-body").evaluate((body) => {
        const block = body.querySelector('.ayah[data-ayah="256"]');
        body.scrollTop += block.getBoundingClientRect().top - body.getBoundingClientRect().top;
      });
      await page.waitForFunction(
        (key) => JSON.parse(localStorage.getItem(key) ?? "{}").lastRead?.ayah === 256,
        QURAN_KEY,
      );
      const written = await page.evaluate(() => window.__writes);
      assert.equal(written.at(-1), 256);
      assert.ok(
        written.slice(0, -1).every((ayah) => ayah === 255),
        String(written),
      );
    });
  });

  it("is read with the keyboard: page keys, Tab to an ayah, Enter for its menu, Escape, Ctrl+F", async () => {
    await withApp(site, {}, async (page) => {
      await openTab(page);
      await page.locator('.quran-row[data-surah="2"]').click();
      await page.locator('.ayah[data-ayah="1"]').waitFor();
      const scrollTop = () => page.locator(".reader-body").evaluate((b) => b.scrollTop);
      const atEnd = () =>
        page.locator(".reader-body").evaluate((b) => b.scrollTop + b.clientHeight >= b.scrollHeight - 2);
      // no click first
      await page.keyboard.press("PageDown");
      await page.waitForFunction(() => document.querySelector(".reader-body").scrollTop > 200);
      await page.keyboard.press("End");
      await page.waitForFunction(() => {
        const b = document.querySelector(".reader-body");
        return b.scrollTop + b.clientHeight >= b.scrollHeight - 2;
      });
      assert.ok(await atEnd());
      await page.keyboard.press("Home");
      await page.waitForFunction(() => document.querySelector(".reader-body").scrollTop === 0);
      assert.equal(await scrollTop(), 0);

      await page.keyboard.press("Tab");
      assert.equal(await page.evaluate(() => document.activeElement?.dataset.ayah), "1");
      await page.keyboard.press("Tab");
      assert.equal(await page.evaluate(() => document.activeElement?.dataset.ayah), "2");
      await page.keyboard.press("Enter");
      await page.locator('.ayah[data-ayah="2"] .ayah-menu').waitFor();
      assert.ok(await page.evaluate(() => !!document.activeElement?.closest(".ayah-menu")));
      // Escape closes the menu first, then goes back
      await page.keyboard.press("Escape");
      await page.locator(".ayah-menu").waitFor({ state: "detached" });
      assert.equal(await page.evaluate(() => document.activeElement?.dataset.ayah), "2");
      await page.keyboard.press("Escape");
      await page.locator(".reader").waitFor({ state: "detached" });

      await page.locator('.quran-row[data-surah="3"]').click();
      await page.locator('.ayah[data-ayah="1"]').waitFor();
      await page.keyboard.press("Control+f");
      await page.locator(".reader").waitFor({ state: "detached" });
      assert.equal(
        await page.evaluate(() => document.activeElement?.getAttribute("placeholder")),
        "ابحث في الآيات أو اكتب اسم سورة أو ٢:٢٥٥",
      );
    });
  });

  it("moves the reading position with scrolling; the next surah opens at its top", async () => {
    await withApp(site, {}, async (page) => {
      await openTab(page);
      await page.locator('.quran-row[data-surah="2"]').click();
      await page.locator('.ayah[data-ayah="1"]').waitFor();
      await page.waitForFunction(
        (key) => JSON.parse(localStorage.getItem(key) ?? "{}").lastRead?.ayah === 1,
        QURAN_KEY,
      );
      await page.locator(".reader-body").evaluate((body) => {
        const block = body.querySelector('.ayah[data-ayah="40"]');
        body.scrollTop += block.getBoundingClientRect().top - body.getBoundingClientRect().top;
      });
      await page.waitForFunction(
        (key) => JSON.parse(localStorage.getItem(key) ?? "{}").lastRead?.ayah === 40,
        QURAN_KEY,
      );
      assert.equal(await page.locator(".reader-counter").innerText(), "الآية ٤٠ من ٢٨٦");

      await page.getByRole("button", { name: "السورة التالية: آل عمران" }).click();
      await page.locator(".reader h1", { hasText: "سورة آل عمران" }).waitFor();
      assert.equal(await page.locator(".reader-body").evaluate((body) => body.scrollTop), 0);
      assert.equal(await page.locator(".reader-counter").innerText(), "الآية ١ من ٢٠٠");
    });
  });

  it("shows the juz, quarter and page of the ayah at the top, and jumps to a page or a juz", async () => {
    await withApp(site, {}, async (page) => {
      await openTab(page);
      await openFromSearch(page, "2:255");
      const place = page.locator(".place-label");
      assert.equal(await place.innerText(), "الجزء ٣ · الحزب ٥ · ص ٤٢");
      // scrolled on by hand, the head follows the ayah now at the top
      await page.locator(".reader-body").evaluate((body) => {
        const block = body.querySelector('.ayah[data-ayah="263"]');
        body.scrollTop += block.getBoundingClientRect().top - body.getBoundingClientRect().top;
      });
      await waitFor(
        page,
        "the head to name 2:263's quarter and page",
        () => document.querySelector(".place-label")?.innerText === "الجزء ٣ · ربع الحزب ٥ · ص ٤٤",
      ).catch(() => undefined);
      assert.equal(await place.innerText(), "الجزء ٣ · ربع الحزب ٥ · ص ٤٤");

      await page.getByRole("button", { name: "انتقال" }).click();
      await page.getByLabel("إلى صفحة").fill("٦٠٤");
      await page.getByLabel("إلى صفحة").press("Enter");
      await page.locator(".reader h1", { hasText: "سورة الإخلاص" }).waitFor();
      assert.equal(await page.locator(".jump-sheet").count(), 0);
      assert.equal(await place.innerText(), "الجزء ٣٠ · ثلاثة أرباع الحزب ٦٠ · ص ٦٠٤");

      await page.getByRole("button", { name: "انتقال" }).click();
      await page.getByLabel("إلى جزء").fill("16");
      await page.locator(".jump-row", { hasText: "إلى جزء" }).getByRole("button", { name: "اذهب" }).click();
      await page.locator(".reader h1", { hasText: "سورة الكهف" }).waitFor();
      await page.locator('.ayah[data-ayah="75"]').waitFor();
      assert.ok(Math.abs(await offsetFromTop(page, 75)) < 2, `offset ${await offsetFromTop(page, 75)}`);
      assert.equal(await place.innerText(), "الجزء ١٦ · الحزب ٣١ · ص ٣٠٢");

      // a page that does not exist is refused in place; Escape closes the sheet, not the reader
      await page.getByRole("button", { name: "انتقال" }).click();
      await page.getByLabel("إلى صفحة").fill("700");
      await page.getByLabel("إلى صفحة").press("Enter");
      assert.equal(await page.locator(".jump-error").innerText(), "الصفحات من ١ إلى ٦٠٤");
      await page.keyboard.press("Escape");
      await page.locator(".jump-sheet").waitFor({ state: "detached" });
      assert.equal(await page.locator(".reader h1").innerText(), "سورة الكهف");
    });
  });

  it("plans a khatmah, shows today's portion and moves it with reading", async () => {
    await withApp(site, {}, async (page) => {
      await openTab(page);
      await page.locator(".khatmah-new").click();
      await page.locator(".khatmah-sheet").waitFor();
      await page.locator(".khatmah-field input").first().fill("٣٠");
      await page.getByRole("button", { name: "ابدأ الختمة" }).click();
      await page.locator(".khatmah-sheet").waitFor({ state: "detached" });
      assert.equal(await page.locator(".khatmah-portion").innerText(), "ورد اليوم: من ص ١ إلى ص ٢١");
      assert.equal(await page.locator(".khatmah-ayahs").innerText(), "من الفاتحة ١ إلى البقرة ١٤١");
      await page.getByRole("button", { name: "اقرأ ورد اليوم" }).click();
      await page.locator(".reader h1", { hasText: "سورة الفاتحة" }).waitFor();
      // the next surah, read to 2:100 (page 15): fourteen pages are behind
      await page.getByRole("button", { name: "السورة التالية: البقرة" }).click();
      await page.locator('.ayah[data-ayah="100"]').waitFor();
      await page.locator(".reader-body").evaluate((body) => {
        const block = body.querySelector('.ayah[data-ayah="100"]');
        body.scrollTop += block.getBoundingClientRect().top - body.getBoundingClientRect().top;
      });
      await waitFor(
        page,
        "the plan to have read 14 pages",
        (key) => JSON.parse(localStorage.getItem(key) ?? "{}").khatmah?.readThrough === 14,
        QURAN_KEY,
      );
      await page.locator(".reader .back-btn").click();
      assert.equal(await page.locator(".khatmah-progress").innerText(), "قرأت ١٤ من ٦٠٤ صفحات (٢٪)");
      // the portion of the day stays as it was
      assert.equal(await page.locator(".khatmah-portion").innerText(), "ورد اليوم: من ص ١ إلى ص ٢١");
    });
  });

  it("bookmarks from the ayah menu; the list folds after four", async () => {
    await withApp(site, {}, async (page) => {
      await openTab(page);
      await page.locator('.quran-row[data-surah="1"]').click();
      for (const ayah of [1, 2, 3, 4, 5, 6]) await menuAction(page, ayah, "إضافة علامة مرجعية");
      await menuAction(page, 6, "إزالة العلامة المرجعية");
      assert.equal(await page.locator(".ayah .ayah-mark").count(), 5);
      await page.locator(".reader .back-btn").click();
      assert.equal(await page.locator(".bookmarks-title b").innerText(), "العلامات المرجعية (٥)");
      const rows = page.locator(".bookmark-row");
      assert.equal(await rows.count(), 4);
      assert.match(await rows.first().innerText(), /^الفاتحة · الآية ٥/);
      await page.getByRole("button", { name: "عرض الكل" }).click();
      assert.equal(await rows.count(), 5);
      await page.getByRole("button", { name: "عرض أقل" }).click();
      assert.equal(await rows.count(), 4);
      await rows.first().getByRole("button", { name: "حذف العلامة" }).click();
      assert.equal(await rows.count(), 4);
      assert.equal(await page.getByRole("button", { name: "عرض الكل" }).count(), 0);
      assert.deepEqual(
        (await stored(page)).bookmarks.map((b) => b.ayah),
        [4, 3, 2, 1],
      );
    });
  });

  it("keeps the text size between 20 and 48", async () => {
    await withApp(site, {}, async (page) => {
      await openTab(page);
      await page.locator('.quran-row[data-surah="112"]').click();
      const size = () =>
        page
          .locator(".ayah .quran-text")
          .first()
          .evaluate((e) => getComputedStyle(e).fontSize);
      assert.equal(await size(), "30px");
      for (let i = 0; i < 12; i++) await page.getByRole("button", { name: "تكبير الخط" }).click();
      assert.equal(await size(), "48px");
      assert.equal((await stored(page)).fontSize, 48);
      for (let i = 0; i < 16; i++) await page.getByRole("button", { name: "تصغير الخط" }).click();
      assert.equal(await size(), "20px");
      assert.equal((await stored(page)).fontSize, 20);
      const lineHeight = await page
        .locator(".ayah .quran-text")
        .first()
        .evaluate((e) => getComputedStyle(e).lineHeight);
      assert.equal(lineHeight, "41px");
    });
  });

  it("copies 1:1 in the standard text with its reference in Arabic-Indic digits, also with Western numerals", async () => {
    await withApp(site, { settings: { numerals: "latn" } }, async (page) => {
      await page.context().grantPermissions(["clipboard-read", "clipboard-write"]);
      await openTab(page);
      await page.locator('.quran-row[data-surah="1"]').click();
      assert.equal(await page.locator(".reader-counter").innerText(), "الآية 1 من 7");
      await menuAction(page, 1, "نسخ الآية");
      await waitFor(page, "the ayah on the clipboard", () =>
        navigator.clipboard.readText().then((text) => text.startsWith("﴿")),
      );
      assert.equal(await page.evaluate(() => navigator.clipboard.readText()), `﴿${STANDARD[0]}﴾\n[الفاتحة: ١]`);
    });
  });

  it("copies a selection over several ayahs as their standard text and reference", async () => {
    await withApp(site, {}, async (page) => {
      await page.context().grantPermissions(["clipboard-read", "clipboard-write"]);
      await openTab(page);
      await page.locator('.quran-row[data-surah="1"]').click();
      await page.locator('.ayah[data-ayah="4"]').waitFor();
      // once «نسخ الآية» has copied, the standard text is there for selections too
      await menuAction(page, 1, "نسخ الآية");
      await waitFor(page, "1:1 on the clipboard", () =>
        navigator.clipboard.readText().then((text) => text.startsWith("﴿")),
      );
      const select = (from, fromOffset, to, toOffset) =>
        page.evaluate(
          ([a, aOff, b, bOff]) => {
            const text = (n) => document.querySelector(`.ayah[data-ayah="${n}"] .quran-text`).firstChild;
            const range = document.createRange();
            range.setStart(text(a), aOff);
            range.setEnd(text(b), bOff);
            getSelection().removeAllRanges();
            getSelection().addRange(range);
          },
          [from, fromOffset, to, toOffset],
        );
      await select(2, 3, 4, 2);
      await page.keyboard.press("Control+c");
      await waitFor(page, "the selection on the clipboard", () =>
        navigator.clipboard.readText().then((text) => text.includes("[الفاتحة: ٢–٤]")),
      ).catch(() => undefined);
      assert.equal(
        await page.evaluate(() => navigator.clipboard.readText()),
        `﴿${STANDARD[1]} (٢) ${STANDARD[2]} (٣) ${STANDARD[3]}﴾\n[الفاتحة: ٢–٤]`,
      );
      // a few words of one ayah copy as selected
      await select(5, 0, 5, 9);
      await page.keyboard.press("Control+c");
      await waitFor(page, "the words on the clipboard", () =>
        navigator.clipboard.readText().then((text) => !text.startsWith("﴿")),
      );
      assert.equal(
        await page.evaluate(() => navigator.clipboard.readText()),
        await page.evaluate(() => document.querySelector('.ayah[data-ayah="5"] .quran-text').textContent.slice(0, 9)),
      );
    });
  });

  it("says when the text cannot be loaded and loads it on retry", async () => {
    await withApp(site, {}, async (page) => {
      await page.route(/search-index/, (route) => route.abort());
      await openTab(page);
      await page.getByRole("button", { name: "إعادة المحاولة" }).waitFor();
      assert.match(await page.locator(".quran-status").first().innerText(), /تعذّر تحميل المصحف/);
      await page.unroute(/search-index/);
      await page.getByRole("button", { name: "إعادة المحاولة" }).click();
      await search(page, "الفاطر 1");
      assert.equal((await page.locator(".reference-card").innerText()).trim(), "الانتقال إلى فاطر: الآية ١");
    });
  });
});

describe("quran screenshots", { skip: !SHOTS }, () => {
  for (const [width, height] of [
    [460, 780],
    [380, 600],
  ]) {
    it(`at ${width}×${height}`, async () => {
      await withApp(site, { width, height }, async (page) => {
        const suffix = width === 460 ? "" : "-small";
        const shot = async (name) => {
          await page.evaluate(() => document.fonts.ready);
          await page.screenshot({ path: join(SHOTS, `${name}${suffix}.png`) });
        };
        await openTab(page);
        await page.waitForFunction(() =>
          [...document.fonts].some((f) => f.family === "KFGQPCHafs" && f.status === "loaded"),
        );
        await shot("quran-home");
        await page.locator('.quran-row[data-surah="1"]').click();
        await page.locator('.ayah[data-ayah="7"]').waitFor();
        await shot("quran-fatiha");
        await page.locator(".reader .back-btn").click();
        await openFromSearch(page, "2:255");
        await shot("quran-2-255");
        await page.getByRole("button", { name: "انتقال" }).click();
        await page.locator(".jump-sheet").waitFor();
        await shot("quran-jump");
        await page.keyboard.press("Escape");
        await page.locator(".reader .back-btn").click();
        await page.getByRole("button", { name: "مسح" }).click();
        await page.locator(".khatmah-new").click();
        await page.locator(".khatmah-sheet").waitFor();
        await page.getByRole("checkbox", { name: "تذكير يومي بالورد" }).check();
        await shot("quran-khatmah-new");
        await page.getByRole("button", { name: "ابدأ الختمة" }).click();
        await page.locator(".khatmah-portion").waitFor();
        await page.locator(".quran-home .page-body").evaluate((b) => (b.scrollTop = 0));
        await shot("quran-khatmah");
      });
    });
  }
});

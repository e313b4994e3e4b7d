// The update overlay in a real engine, inside a stand-in for the application's bridge: it
// appears after the first check, covers the window above the adhan overlay and fits the
// window. With SCREENSHOT_DIR set, the overlay is saved there.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join, resolve } from "node:path";
import { after, before, describe, it } from "node:test";
import { builtPage, closeBrowser, openApp, serve } from "./harness.mjs";

let site;
before(async () => {
  site = await serve(builtPage());
});
after(() => Promise.all([site?.close(), closeBrowser()]));

/** Runs in the page before its scripts: a bridge whose updater offers `offer`. */
function fakeHost(offer) {
  const listeners = new Map();
  window.__hostEmit = (name, payload) => listeners.get(name)?.forEach((h) => h(payload));
  window.__NORAVEL__ = {
    invoke: async (command, args) => (command === "set_schedule" ? args.alarms.length : null),
    plugin: async (name) => {
      if (name === "updater:check") return offer;
      if (name === "updater:download_and_install") return new Promise(() => {});
      return name === "notification:is_permission_granted" ? true : null;
    },
    listen: (name, handler) => {
      if (!listeners.has(name)) listeners.set(name, new Set());
      listeners.get(name).add(handler);
      return () => listeners.get(name).delete(handler);
    },
    ready: () => {},
  };
}

const OFFER = {
  version: "0.12.0",
  notes: "تنبيه قبل الفجر أدق، وخط المصحف أوضح على الشاشات الصغيرة، وإصلاحات في تنزيل التلاوات.",
  date: "",
};

describe("update overlay", () => {
  it("shows 8 s after start, above the adhan overlay, within the window", async () => {
    const app = await openApp(site, {});
    const { page } = app;
    try {
      await page.clock.install();
      await page.addInitScript(fakeHost, OFFER);
      await page.reload();
      await page.locator(".shell").waitFor();
      await page.evaluate(() =>
        window.__hostEmit("adhan", { id: 1, triggerAt: 0, kind: "adhan", title: "حان الآن وقت صلاة الفجر", body: "" }),
      );
      await page.evaluate(() => window.__hostEmit("adhan-state", true));
      await page.locator(".adhan-overlay").waitFor();
      assert.equal(await page.locator(".update-overlay").count(), 0);
      await page.clock.runFor(8000);
      await page.locator(".update-overlay").waitFor();

      const seen = await page.evaluate(() => {
        const box = document.querySelector(".update-overlay").getBoundingClientRect();
        const centre = document.elementFromPoint(innerWidth / 2, innerHeight / 2);
        const cut = [...document.querySelectorAll(".update-overlay *")].filter((el) => {
          const r = el.getBoundingClientRect();
          return r.left < 0 || r.right > innerWidth || r.top < 0 || r.bottom > innerHeight;
        });
        return {
          box: [box.left, box.top, box.width, box.height],
          onTop: !!centre?.closest(".update-overlay"),
          cut: cut.map((el) => el.textContent),
          text: document.querySelector(".update-overlay").innerText,
        };
      });
      assert.deepEqual(seen.box, [0, 0, 460, 780]);
      assert.ok(seen.onTop, "the update overlay is above the adhan overlay");
      assert.deepEqual(seen.cut, []);
      assert.match(seen.text, /نورافل ٠\.١٢\.٠/);
      if (process.env.SCREENSHOT_DIR) {
        const dir = resolve(process.env.SCREENSHOT_DIR);
        mkdirSync(dir, { recursive: true });
        await page.evaluate(() => window.__hostEmit("adhan-state", false));
        await page.evaluate(() => document.fonts.ready);
        await page.screenshot({ path: join(dir, "update.png") });
        await page.getByText("تحديث الآن").click();
        await page.screenshot({ path: join(dir, "update-downloading.png") });
      }
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });
});

describe("version and update check on the credits page", () => {
  it("shows the version, checks when asked and tells the time and result of the last check", async () => {
    const app = await openApp(site, { width: 380, height: 600, time: Date.parse("2026-12-15T10:00:00Z") });
    const { page } = app;
    try {
      await page.addInitScript(fakeHost, null);
      await page.reload();
      await page.locator(".shell").waitFor();
      await page.getByRole("button", { name: "الإعدادات" }).click();
      await page.locator("button.row", { hasText: "الحقوق والمصادر" }).click();
      const credits = page.locator(".credits");
      assert.match(await credits.locator(".credit-row").first().innerText(), /النسخة [٠-٩]+\.[٠-٩]+\.[٠-٩]+/);
      const status = credits.locator('.update-row [role="status"]');
      assert.equal(await status.innerText(), "لم يُتحقق بعد في هذا التشغيل.");
      await credits.getByRole("button", { name: "التحقق من التحديثات" }).click();
      await page.waitForFunction(() =>
        document.querySelector('.update-row [role="status"]')?.textContent.includes("هذه أحدث نسخة"),
      );
      assert.match(await status.innerText(), /^آخر تحقق: الثلاثاء ١٥ ديسمبر ٢٠٢٦ ١٠:٠٠ ص — هذه أحدث نسخة$/);
      if (process.env.SCREENSHOT_DIR) {
        const dir = resolve(process.env.SCREENSHOT_DIR);
        mkdirSync(dir, { recursive: true });
        await page.evaluate(() => document.fonts.ready);
        await page.screenshot({ path: join(dir, "credits-update-check-small.png") });
        await page.setViewportSize({ width: 460, height: 780 });
        await page.screenshot({ path: join(dir, "credits-update-check.png") });
      }
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });
});

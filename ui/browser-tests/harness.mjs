// Builds the page once per source state, serves it on 127.0.0.1 and opens it in
// Debian's Chromium through playwright-core. No host: the page runs as in a browser.
import { createHash } from "node:crypto";
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { dirname, extname, join, normalize, relative, sep } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const UI = join(dirname(fileURLToPath(import.meta.url)), "..");
const REPO = join(UI, "..");
const SOURCE_DIRS = [UI, join(REPO, "data", "backgrounds"), join(REPO, "data", "adhkar"), join(REPO, "data", "quran")];
const SKIP = new Set(["node_modules", "dist", "browser-tests"]);
const SOURCE_EXT = new Set([".ts", ".tsx", ".css", ".json", ".html", ".svg", ".mjs", ".txt"]);

export const SETTINGS_KEY = "noravel-desktop-settings";

function hashSources() {
  const h = createHash("sha256");
  const walk = (dir) => {
    for (const name of readdirSync(dir).sort()) {
      if (SKIP.has(name) || name.startsWith(".")) continue;
      const p = join(dir, name);
      const st = statSync(p);
      if (st.isDirectory()) walk(p);
      else if (SOURCE_EXT.has(extname(name)) && !name.includes(".test.")) {
        h.update(relative(REPO, p));
        h.update(readFileSync(p));
      }
    }
  };
  SOURCE_DIRS.forEach(walk);
  return h.digest("hex").slice(0, 16);
}

/** The built page for the current sources; built into a temp folder when missing. */
export function builtPage() {
  const out = join(tmpdir(), `noravel-screens-dist-${hashSources()}`);
  if (existsSync(join(out, ".complete"))) return out;
  rmSync(out, { recursive: true, force: true });
  execFileSync("npx", ["vite", "build", "--outDir", out, "--emptyOutDir", "--logLevel", "error"], {
    cwd: UI,
    stdio: ["ignore", "inherit", "inherit"],
  });
  writeFileSync(join(out, ".complete"), "");
  return out;
}

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".css": "text/css",
  ".svg": "image/svg+xml",
  ".woff2": "font/woff2",
  ".woff": "font/woff",
  ".ttf": "font/ttf",
  ".json": "application/json",
  ".txt": "text/plain; charset=utf-8",
  ".mp3": "audio/mpeg",
};

/** Serves `root` on 127.0.0.1; resolves to {url, close}. */
export function serve(root) {
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url, "http://x").pathname);
    const file = normalize(join(root, path === "/" ? "index.html" : path));
    if (!file.startsWith(root + sep) || !existsSync(file) || statSync(file).isDirectory()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { "Content-Type": TYPES[extname(file)] ?? "application/octet-stream" });
    res.end(readFileSync(file));
  });
  return new Promise((resolve) => {
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      resolve({ url: `http://127.0.0.1:${port}/`, close: () => new Promise((r) => server.close(r)) });
    });
  });
}

const ARGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

// One Chromium per test file: starting a browser costs more than most tests, and each test's
// own context keeps its storage, clock and permissions apart from the others.
let browser;
function sharedBrowser() {
  browser ??= chromium.launch({ executablePath: "/usr/bin/chromium", args: ARGS, headless: true });
  return browser;
}
/** Closes this file's browser; each test file calls it once all its tests are done. */
export async function closeBrowser() {
  if (browser) await (await browser).close();
  browser = undefined;
}

/**
 * A fresh browser context with one page. `time` fixes the page's clock (Date.now) while its
 * timers keep running; `settings` is stored before the first page script runs, once.
 * `timezoneId` is the machine's zone as the page sees it.
 */
export async function openApp(site, { width = 460, height = 780, time, settings, timezoneId = "UTC", userAgent } = {}) {
  const context = await (
    await sharedBrowser()
  ).newContext({
    viewport: { width, height },
    locale: "ar",
    timezoneId,
    ...(userAgent ? { userAgent } : {}),
  });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  if (time !== undefined) await page.clock.setFixedTime(new Date(time));
  if (settings) {
    await page.addInitScript(
      ([key, value]) => {
        if (!sessionStorage.getItem("seeded")) {
          localStorage.setItem(key, value);
          sessionStorage.setItem("seeded", "1");
        }
      },
      [SETTINGS_KEY, JSON.stringify(settings)],
    );
  }
  await page.goto(site.url);
  await page.locator(".shell").waitFor();
  return {
    page,
    errors,
    close: () => context.close(),
  };
}

/** Runs `body` with a fresh app, then checks the page threw nothing and closes it. */
export async function withApp(site, options, body) {
  const app = await openApp(site, options);
  try {
    await body(app.page);
    if (app.errors.length) throw new Error(`page errors: ${app.errors.join("; ")}`);
  } finally {
    await app.close();
  }
}

/**
 * Waits until `predicate(arg)`, run in the page, returns something truthy; fails naming `what`.
 * The one way these tests wait: for a state of the page, never for a stretch of time.
 */
export async function waitFor(page, what, predicate, arg, timeout = 30_000) {
  try {
    return await page.waitForFunction(predicate, arg, { timeout, polling: 100 });
  } catch (error) {
    if (error?.name !== "TimeoutError") throw error;
    throw new Error(`timed out after ${timeout / 1000} s waiting for ${what}`, { cause: error });
  }
}

/** The stored settings record as the page wrote it. */
export async function storedSettings(page) {
  return page.evaluate((key) => JSON.parse(localStorage.getItem(key) ?? "null"), SETTINGS_KEY);
}

export const MAKKAH = {
  cityId: "makkah",
  name: "مكة المكرمة",
  latitude: 21.4225,
  longitude: 39.8262,
  country: "SA",
  timeZone: "Asia/Riyadh",
};

// Every row of the times card stays readable over each of the six background scenes:
// the pixels behind each row's text (shot with the text made transparent) are measured
// against the text's own colour, and the worst pixel must give a contrast of 4.5:1.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { MAKKAH, builtPage, closeBrowser, serve, withApp } from "./harness.mjs";

let site;
before(async () => {
  site = await serve(builtPage());
});
after(() => Promise.all([site?.close(), closeBrowser()]));

const local = (iso) => Date.parse(`${iso}+03:00`);

// Makkah times in which each scene is shown (isha alternates between two by the day).
const SCENES = [
  ["2024-03-11T05:40:00", "own-02"],
  ["2024-03-11T13:00:00", "own-04"],
  ["2024-03-11T16:10:00", "own-06"],
  ["2024-03-11T18:40:00", "own-05"],
  ["2024-03-11T21:00:00", "own-03"],
  ["2024-03-12T21:00:00", "own-01"],
];
const MIN_CONTRAST = 4.5;

/** Per row: the text boxes of its name and time, and the text colour. */
function textBoxes(page) {
  return page.locator(".time-row").evaluateAll((rows) =>
    rows.map((row) => ({
      event: row.dataset.event,
      boxes: [...row.querySelectorAll(".name, .time")].map((span) => {
        const range = document.createRange();
        range.selectNodeContents(span);
        const r = range.getBoundingClientRect();
        return { x: r.left, y: r.top, w: r.width, h: r.height, color: getComputedStyle(span).color };
      }),
    })),
  );
}

/** The lowest contrast of each row's text against the pixels behind it, computed in the page. */
function worstContrast(page, png, rows) {
  return page.evaluate(
    async ({ data, rows }) => {
      const img = new Image();
      img.src = `data:image/png;base64,${data}`;
      await img.decode();
      const canvas = document.createElement("canvas");
      canvas.width = img.width;
      canvas.height = img.height;
      const ctx = canvas.getContext("2d");
      ctx.drawImage(img, 0, 0);
      const lin = (c) => ((c /= 255) <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
      const luminance = (r, g, b) => 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
      const parse = (css) => {
        const [r, g, b, a = 1] = css.match(/[\d.]+/g).map(Number);
        return { r, g, b, a };
      };
      return rows.map(({ event, boxes }) => {
        let worst = Infinity;
        for (const box of boxes) {
          const t = parse(box.color);
          const x = Math.floor(box.x),
            y = Math.floor(box.y);
          const w = Math.ceil(box.w),
            h = Math.ceil(box.h);
          const px = ctx.getImageData(x, y, w, h).data;
          for (let i = 0; i < px.length; i += 4) {
            const [r, g, b] = [px[i], px[i + 1], px[i + 2]];
            // a translucent text colour is seen blended over what lies behind it
            const fg = luminance(t.r * t.a + r * (1 - t.a), t.g * t.a + g * (1 - t.a), t.b * t.a + b * (1 - t.a));
            const bg = luminance(r, g, b);
            const ratio = (Math.max(fg, bg) + 0.05) / (Math.min(fg, bg) + 0.05);
            worst = Math.min(worst, ratio);
          }
        }
        return { event, contrast: Math.round(worst * 100) / 100 };
      });
    },
    { data: png.toString("base64"), rows },
  );
}

for (const [width, height] of [
  [460, 780],
  [380, 600],
]) {
  describe(`times card contrast at ${width}x${height}`, () => {
    it(`keeps every row at ${MIN_CONTRAST}:1 or more over each of the six scenes`, async () => {
      const seen = [];
      const failures = [];
      await withApp(
        site,
        { width, height, time: local(SCENES[0][0]), settings: { location: MAKKAH } },
        async (page) => {
          for (const [at, scene] of SCENES) {
            await page.clock.setFixedTime(local(at));
            await page.locator(`.main-screen[data-photo="${scene}"]`).waitFor();
            // the sky's cross-fade is over once a single layer is left
            await page.waitForFunction(() => document.querySelectorAll(".sky-layer").length === 1);
            seen.push(scene);
            const rows = await textBoxes(page);
            assert.equal(rows.length, 6);
            const hide = await page.addStyleTag({
              content: ".time-row .name, .time-row .time { color: transparent !important; }",
            });
            const png = await page.screenshot({ animations: "disabled" });
            await hide.evaluate((el) => el.remove());
            for (const { event, contrast } of await worstContrast(page, png, rows)) {
              if (contrast < MIN_CONTRAST) failures.push(`${scene} ${event}: ${contrast}`);
            }
          }
        },
      );
      assert.deepEqual([...seen].sort(), ["own-01", "own-02", "own-03", "own-04", "own-05", "own-06"]);
      assert.deepEqual(failures, []);
    });
  });
}

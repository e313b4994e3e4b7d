// Screenshots and the layout check the look tests share.
import { mkdirSync } from "node:fs";
import { join, resolve } from "node:path";
import { waitFor } from "./harness.mjs";

export const SHOTS = process.env.SCREENSHOT_DIR ? resolve(process.env.SCREENSHOT_DIR) : null;
if (SHOTS) mkdirSync(SHOTS, { recursive: true });

export async function shot(page, name) {
  if (!SHOTS) return;
  await page.evaluate(() => document.fonts.ready);
  await waitFor(
    page,
    "the pictures loaded and the sky's cross-fade finished",
    () =>
      [...document.images].every((i) => i.complete) &&
      document
        .getAnimations()
        .every((a) => a.playState !== "running" || !Number.isFinite(a.effect?.getComputedTiming().endTime)),
  );
  await page.screenshot({ path: join(SHOTS, `${name}.png`) });
}

/** Everything that is wider than its box or cut off, described for the failure message. */
export function layoutProblems(page) {
  return page.evaluate(() => {
    const problems = [];
    const doc = document.scrollingElement;
    if (doc.scrollWidth > window.innerWidth) problems.push(`page is ${doc.scrollWidth}px wide`);
    const canvas = document.createElement("canvas").getContext("2d");
    for (const el of document.querySelectorAll(".shell *")) {
      if (!el.getClientRects().length || el.closest("[hidden]")) continue;
      const cs = getComputedStyle(el);
      const label = `${el.tagName.toLowerCase()}.${el.className?.baseVal ?? el.className} "${(el.textContent ?? "").trim().slice(0, 30)}"`;
      if (el.tagName === "SELECT") {
        // a transparent drop-down shows its label in a face beside it, checked like any box
        if (cs.opacity === "0") continue;
        canvas.font = `${cs.fontWeight} ${cs.fontSize} ${cs.fontFamily}`;
        const text = el.selectedOptions[0]?.textContent ?? "";
        const needed = canvas.measureText(text).width + parseFloat(cs.paddingLeft) + parseFloat(cs.paddingRight);
        if (needed > el.clientWidth + 3)
          problems.push(`${label}: option needs ${Math.round(needed)}px of ${el.clientWidth}`);
        continue;
      }
      const clips = cs.overflowX !== "visible" || cs.textOverflow === "ellipsis";
      if (clips && el.scrollWidth > el.clientWidth + 1)
        problems.push(`${label}: ${el.scrollWidth}px in ${el.clientWidth}`);
      const r = el.getBoundingClientRect();
      if (r.right > window.innerWidth + 1 || r.left < -1)
        problems.push(`${label}: outside the window (${r.left}..${r.right})`);
    }
    return problems;
  });
}

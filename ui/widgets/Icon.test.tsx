import { describe, expect, it } from "vitest";
import { renderToStaticMarkup } from "react-dom/server";
import { ICON_NAMES, Icon } from "./Icon";

describe("Icon", () => {
  it("draws every name as a stroked line icon in a 24-unit square, each its own drawing", () => {
    expect(ICON_NAMES.length).toBeGreaterThan(0);
    for (const name of ICON_NAMES) {
      const html = renderToStaticMarkup(<Icon name={name} />);
      expect(html).toContain('viewBox="0 0 24 24"');
      expect(html).toContain('width="20"');
      expect(html).toContain('stroke-width="1.8"');
      expect(html).toContain('stroke-linecap="round"');
      expect(html).toContain('stroke-linejoin="round"');
      expect(html).toMatch(/<(path|circle|rect)/);
    }
    const drawings = new Set(
      ICON_NAMES.map((n) => renderToStaticMarkup(<Icon name={n} />).replace(/data-icon="[^"]+"/, "")),
    );
    expect(drawings.size).toBe(ICON_NAMES.length);
  });
});

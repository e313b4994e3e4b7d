import { describe, expect, it } from "vitest";
import { popPage, pushPage } from "./nav";

describe("page stack", () => {
  it("pushes and pops but never pops the last page", () => {
    const s = pushPage(pushPage(["home"], "settings"), "city");
    expect(s).toEqual(["home", "settings", "city"]);
    expect(popPage(popPage(s))).toEqual(["home"]);
    expect(popPage(["home"])).toEqual(["home"]);
  });
});

import { beforeEach, describe, expect, it } from "vitest";
import type { UpdateOffer } from "../bridge";
import { APP_VERSION, runUpdateCheck, updateCheckStore, type UpdateCheck } from "./checks";
import { readFileSync } from "node:fs";

const offer = { version: "0.12.0", notes: "", date: "" };

beforeEach(() => updateCheckStore.set({ at: null, outcome: null, offer: null, running: false, selfUpdating: true }));

describe("update checks", () => {
  it.each<[string, () => Promise<UpdateOffer | null>, Partial<UpdateCheck>]>([
    ["an offer", async () => offer, { outcome: "available", offer, selfUpdating: true }],
    ["no newer release", async () => null, { outcome: "current", offer: null, selfUpdating: true }],
    [
      "no network",
      async () => Promise.reject(new Error("cannot reach the update server")),
      { outcome: "failed", offer: null, selfUpdating: true },
    ],
    [
      "a packaged build",
      async () => Promise.reject("this copy of Noravel is updated by the system's package manager, not by itself"),
      { outcome: "failed", offer: null, selfUpdating: false },
    ],
  ])("records %s with the time of the check", async (_what, check, expected) => {
    await runUpdateCheck(check, () => 1_700_000_000_000);
    expect(updateCheckStore.get()).toEqual({ at: 1_700_000_000_000, running: false, ...expected });
  });

  it("shows the same version as the host's build", () => {
    const cmake = readFileSync(new URL("../../CMakeLists.txt", import.meta.url), "utf8");
    expect(APP_VERSION).toBe(/project\(noravel VERSION (\S+)/.exec(cmake)?.[1]);
  });
});

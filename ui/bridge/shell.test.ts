// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

type ShellModule = typeof import("./shell");

async function loadWithout(): Promise<ShellModule> {
  delete window.__NORAVEL__;
  vi.resetModules();
  return import("./shell");
}

function fakeBridge(services: Record<string, (args: Record<string, unknown>) => unknown>) {
  const calls: Array<[string, string, unknown]> = [];
  const listeners = new Map<string, Set<(p: unknown) => void>>();
  const bridge = {
    calls,
    listeners,
    invoke: vi.fn(async (cmd: string, args?: Record<string, unknown>) => {
      calls.push(["invoke", cmd, args]);
      if (cmd === "unknown_thing") throw "unknown command: unknown_thing";
      return cmd === "set_schedule" ? (args!.alarms as unknown[]).length : null;
    }),
    plugin: vi.fn(async (name: string, args?: Record<string, unknown>) => {
      calls.push(["plugin", name, args]);
      const service = services[name];
      if (!service) throw `unknown shell service: ${name}`;
      return service(args ?? {});
    }),
    listen: vi.fn((event: string, handler: (p: unknown) => void) => {
      if (!listeners.has(event)) listeners.set(event, new Set());
      listeners.get(event)!.add(handler);
      return () => listeners.get(event)!.delete(handler);
    }),
    ready: vi.fn(),
  };
  return bridge;
}

async function loadWith(bridge: ReturnType<typeof fakeBridge>): Promise<ShellModule> {
  window.__NORAVEL__ = bridge;
  vi.resetModules();
  return import("./shell");
}

afterEach(() => {
  delete window.__NORAVEL__;
  vi.restoreAllMocks();
});

describe("in a plain browser", () => {
  let shell: ShellModule;
  beforeEach(async () => {
    shell = await loadWithout();
  });

  it("reports the shell absent and every command wrapper resolves to null", async () => {
    expect(shell.isShellAvailable()).toBe(false);
    const results = await Promise.all([
      shell.invokeCommand("set_schedule", { alarms: [] }),
      shell.setSchedule([]),
      shell.setHostPreferences(0.5, true, true),
      shell.playAdhan(null),
      shell.stopAdhan(),
      shell.isAdhanPlaying(),
      shell.setTrayTooltip("x"),
      shell.releaseAlwaysOnTop(),
      shell.pickAudioFile(),
    ]);
    expect(results).toEqual(Array(results.length).fill(null));
  });

  it("resolves service wrappers without throwing and listens with a no-op unsubscribe", async () => {
    await expect(shell.setAutostart(true)).resolves.toBeUndefined();
    await expect(shell.ensureNotificationPermission()).resolves.toBeUndefined();
    await expect(shell.sendNotification("t", "b")).resolves.toBeUndefined();
    const unlisten = await shell.listenEvent("adhan", () => {});
    expect(typeof unlisten).toBe("function");
    expect(() => unlisten()).not.toThrow();
    expect(() => shell.markPageReady()).not.toThrow();
  });

  it("printPage opens the browser's print dialog", async () => {
    const print = vi.spyOn(window, "print").mockImplementation(() => {});
    await expect(shell.printPage()).resolves.toBe(true);
    expect(print).toHaveBeenCalledTimes(1);
  });

  it("saveTextFile downloads the file under its name", async () => {
    const clicked: Array<{ download: string; href: string }> = [];
    vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push({ download: this.download, href: this.href });
    });
    const blobs: Blob[] = [];
    URL.createObjectURL = vi.fn((blob: Blob) => {
      blobs.push(blob);
      return "blob:x";
    });
    URL.revokeObjectURL = vi.fn();
    const saved = await shell.saveTextFile({
      fileName: "جدول.csv",
      filterName: "جدول بيانات",
      extensions: ["csv"],
      contents: "\uFEFFa,b\r\n",
      type: "text/csv;charset=utf-8",
    });
    expect(saved).toBe("جدول.csv");
    expect(clicked).toEqual([{ download: "جدول.csv", href: "blob:x" }]);
    expect(blobs[0].type).toBe("text/csv;charset=utf-8");
    // the bytes as written, byte-order mark included
    expect([...new Uint8Array(await blobs[0].arrayBuffer())]).toEqual([0xef, 0xbb, 0xbf, 0x61, 0x2c, 0x62, 0x0d, 0x0a]);
  });

  it.each([true, false])("confirmDialog uses the browser's confirmation box (answer %s)", async (answer) => {
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(answer);
    await expect(shell.confirmDialog("حذف؟")).resolves.toBe(answer);
    expect(confirm).toHaveBeenCalledWith("حذف؟");
  });
});

describe("inside the application", () => {
  it("passes command arguments and the host's rejection string through unchanged", async () => {
    const bridge = fakeBridge({});
    const shell = await loadWith(bridge);
    expect(shell.isShellAvailable()).toBe(true);
    await expect(shell.setSchedule([{ id: 1, triggerAt: 2, kind: "adhan", title: "t", body: "b" }])).resolves.toBe(1);
    await shell.setHostPreferences(0.7, false, false);
    await shell.playAdhan("bundled:nabawi");
    await shell.setTrayTooltip("الفجر");
    await expect(shell.invokeCommand("unknown_thing")).rejects.toBe("unknown command: unknown_thing");
    expect(bridge.calls.slice(0, 4)).toEqual([
      ["invoke", "set_schedule", { alarms: [{ id: 1, triggerAt: 2, kind: "adhan", title: "t", body: "b" }] }],
      ["invoke", "set_preferences", { prefs: { volume: 0.7, showWindowOnAdhan: false, pauseMediaOnAdhan: false } }],
      ["invoke", "play_adhan", { sound: "bundled:nabawi" }],
      ["invoke", "set_tray_tooltip", { text: "الفجر" }],
    ]);
  });

  it("delivers the payload alone to listeners and unsubscribes", async () => {
    const bridge = fakeBridge({});
    const shell = await loadWith(bridge);
    const seen: unknown[] = [];
    const unlisten = await shell.listenEvent("adhan-state", (p) => seen.push(p));
    bridge.listeners.get("adhan-state")!.forEach((h) => h(true));
    unlisten();
    expect(bridge.listeners.get("adhan-state")!.size).toBe(0);
    expect(seen).toEqual([true]);
  });

  it("hands over open-url links that are text and drops any other payload", async () => {
    const bridge = fakeBridge({});
    const shell = await loadWith(bridge);
    const seen: string[] = [];
    await shell.listenOpenUrl((url) => seen.push(url));
    for (const payload of ["noravel://azkar/morning", null, { url: "x" }]) {
      bridge.listeners.get("open-url")!.forEach((h) => h(payload));
    }
    expect(seen).toEqual(["noravel://azkar/morning"]);
  });

  it("reports ready once", async () => {
    const bridge = fakeBridge({});
    const shell = await loadWith(bridge);
    shell.markPageReady();
    shell.markPageReady();
    expect(bridge.ready).toHaveBeenCalledTimes(1);
  });

  it.each([
    { want: true, initially: false, expected: ["autostart:is_enabled", "autostart:enable"] },
    { want: true, initially: true, expected: ["autostart:is_enabled"] },
    { want: false, initially: true, expected: ["autostart:is_enabled", "autostart:disable"] },
    { want: false, initially: false, expected: ["autostart:is_enabled"] },
  ])("setAutostart($want) with the service $initially calls $expected", async ({ want, initially, expected }) => {
    let on = initially;
    const bridge = fakeBridge({
      "autostart:is_enabled": () => on,
      "autostart:enable": () => ((on = true), null),
      "autostart:disable": () => ((on = false), null),
    });
    const shell = await loadWith(bridge);
    await shell.setAutostart(want);
    expect(bridge.calls.map((c) => c[1])).toEqual(expected);
  });

  it("enables start at login once for two calls in a row", async () => {
    let on = false;
    const bridge = fakeBridge({
      "autostart:is_enabled": () => on,
      "autostart:enable": () => ((on = true), null),
    });
    const shell = await loadWith(bridge);
    await shell.setAutostart(true);
    await shell.setAutostart(true);
    expect(bridge.calls.filter((c) => c[1] === "autostart:enable")).toHaveLength(1);
  });

  it("propagates a start-at-login failure to the caller", async () => {
    const bridge = fakeBridge({
      "autostart:is_enabled": () => false,
      "autostart:enable": () => Promise.reject("denied"),
    });
    const shell = await loadWith(bridge);
    await expect(shell.setAutostart(true)).rejects.toBe("denied");
  });

  it.each([
    { granted: true, expected: ["notification:is_permission_granted"] },
    { granted: false, expected: ["notification:is_permission_granted", "notification:request_permission"] },
  ])("asks for notification permission only when not granted ($granted)", async ({ granted, expected }) => {
    const bridge = fakeBridge({
      "notification:is_permission_granted": () => granted,
      "notification:request_permission": () => "granted",
    });
    const shell = await loadWith(bridge);
    await shell.ensureNotificationPermission();
    expect(bridge.calls.map((c) => c[1])).toEqual(expected);
  });

  it.each([
    ["/home/u/a.mp3", "/home/u/a.mp3"],
    [null, null],
  ])("pickAudioFile opens one audio filter and answers %s", async (picked, expected) => {
    const bridge = fakeBridge({ "dialog:open": () => picked });
    const shell = await loadWith(bridge);
    await expect(shell.pickAudioFile()).resolves.toBe(expected);
    expect(bridge.calls[0]).toEqual([
      "plugin",
      "dialog:open",
      { filterName: "ملفات صوتية", extensions: ["mp3", "wav", "ogg", "m4a", "flac"] },
    ]);
  });

  it.each([
    ["/home/u/مواقيت.ics", "/home/u/مواقيت.ics"],
    [null, null],
  ])("saveTextFile hands the file to the save dialog and answers %s", async (saved, expected) => {
    const bridge = fakeBridge({ "dialog:save": () => saved });
    const shell = await loadWith(bridge);
    const request = {
      fileName: "مواقيت.ics",
      filterName: "تقويم",
      extensions: ["ics"],
      contents: "BEGIN:VCALENDAR\r\n",
      type: "text/calendar",
    };
    await expect(shell.saveTextFile(request)).resolves.toBe(expected);
    expect(bridge.calls[0]).toEqual([
      "plugin",
      "dialog:save",
      { fileName: "مواقيت.ics", filterName: "تقويم", extensions: ["ics"], contents: "BEGIN:VCALENDAR\r\n" },
    ]);
  });

  it("printPage asks the host's print operation and answers whether the user printed", async () => {
    const print = vi.spyOn(window, "print");
    for (const printed of [true, false]) {
      const bridge = fakeBridge({ "print:page": () => printed });
      const shell = await loadWith(bridge);
      await expect(shell.printPage()).resolves.toBe(printed);
      expect(bridge.calls).toEqual([["plugin", "print:page", {}]]);
    }
    expect(print).not.toHaveBeenCalled();
  });

  it("saveTextFile passes the host's error on", async () => {
    const bridge = fakeBridge({
      "dialog:save": () => {
        throw "لا توجد مساحة كافية لحفظ الملف.";
      },
    });
    const shell = await loadWith(bridge);
    await expect(
      shell.saveTextFile({ fileName: "a.csv", filterName: "x", extensions: ["csv"], contents: "", type: "text/csv" }),
    ).rejects.toBe("لا توجد مساحة كافية لحفظ الملف.");
  });

  it("confirmDialog asks the system's question dialog with the app's labels", async () => {
    const confirm = vi.spyOn(window, "confirm");
    const bridge = fakeBridge({ "dialog:ask": () => true });
    const shell = await loadWith(bridge);
    await expect(shell.confirmDialog("إيقاف التنزيل؟")).resolves.toBe(true);
    expect(bridge.calls[0]).toEqual([
      "plugin",
      "dialog:ask",
      { message: "إيقاف التنزيل؟", title: "نورافل", kind: "warning", okLabel: "نعم", cancelLabel: "إلغاء" },
    ]);
    expect(confirm).not.toHaveBeenCalled();
  });

  it("sends notifications through the shell", async () => {
    const bridge = fakeBridge({ "notification:notify": () => null });
    const shell = await loadWith(bridge);
    await shell.sendNotification("عنوان", "نص");
    expect(bridge.calls[0]).toEqual(["plugin", "notification:notify", { title: "عنوان", body: "نص" }]);
  });
});

describe("platform texts and local files", () => {
  it.each([
    ["Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)", true, "في شريط القوائم"],
    ["Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15", false, "بجانب الساعة"],
    ["something MAC-like", true, "في شريط القوائم"],
  ])("user agent %s → mac %s", async (ua, mac, label) => {
    vi.spyOn(navigator, "userAgent", "get").mockReturnValue(ua);
    const shell = await loadWithout();
    expect(shell.isMacPlatform()).toBe(mac);
    expect(shell.trayPlacementLabel()).toBe(label);
  });

  it.each([
    [
      "/home/u/.local/share/com.kelvadro.noravel/recitations/r1/001001.mp3",
      "noravel-file://localhost/%2Fhome%2Fu%2F.local%2Fshare%2Fcom.kelvadro.noravel%2Frecitations%2Fr1%2F001001.mp3",
    ],
    ["/tmp/a b/#?.mp3", "noravel-file://localhost/%2Ftmp%2Fa%20b%2F%23%3F.mp3"],
  ])("localFileUrl(%s)", async (path, url) => {
    const shell = await loadWithout();
    expect(shell.localFileUrl(path)).toBe(url);
  });
});

describe("updater services", () => {
  it.each([
    [null, null],
    [{ version: "0.12.0" }, { version: "0.12.0", notes: "", date: "" }],
    [
      { version: "1.0.0-beta.2", notes: "إصلاحات", date: "2025-01-02T00:00:00Z" },
      { version: "1.0.0-beta.2", notes: "إصلاحات", date: "2025-01-02T00:00:00Z" },
    ],
  ])("check answered %j gives %j", async (answer, offer) => {
    const bridge = fakeBridge({ "updater:check": () => answer });
    const shell = await loadWith(bridge);
    await expect(shell.checkForUpdate()).resolves.toEqual(offer);
    expect(bridge.calls).toEqual([["plugin", "updater:check", {}]]);
  });

  it.each([{ version: 12 }, { notes: "x" }, "0.12.0"])(
    "a check answer without a version text (%j) rejects",
    async (answer) => {
      const shell = await loadWith(fakeBridge({ "updater:check": () => answer }));
      await expect(shell.checkForUpdate()).rejects.toThrow("updater:check answered");
    },
  );

  it("hands the download's progress events over while it runs and stops listening after", async () => {
    const bridge = fakeBridge({});
    const emit = (payload: unknown) => bridge.listeners.get("update-progress")?.forEach((h) => h(payload));
    bridge.plugin.mockImplementation(async (name: string, args?: Record<string, unknown>) => {
      bridge.calls.push(["plugin", name, args]);
      for (const payload of [
        { event: "Started", contentLength: null },
        { event: "Progress", chunkLength: 4096 },
        { event: "Progress" },
        "garbage",
        { event: "Started", contentLength: 10 },
        { event: "Finished" },
      ])
        emit(payload);
      return null;
    });
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const shell = await loadWith(bridge);
    const seen: unknown[] = [];
    await shell.downloadAndInstallUpdate("0.12.0", (p) => seen.push(p));
    expect(bridge.calls).toEqual([["plugin", "updater:download_and_install", { version: "0.12.0" }]]);
    expect(seen).toEqual([
      { event: "Started", contentLength: null },
      { event: "Progress", chunkLength: 4096 },
      { event: "Started", contentLength: 10 },
      { event: "Finished" },
    ]);
    expect(bridge.listeners.get("update-progress")!.size).toBe(0);
  });

  it("passes the host's refusal through and stops listening", async () => {
    const bridge = fakeBridge({ "updater:download_and_install": () => Promise.reject("signature mismatch") });
    const shell = await loadWith(bridge);
    await expect(shell.downloadAndInstallUpdate("0.12.0", () => {})).rejects.toBe("signature mismatch");
    expect(bridge.listeners.get("update-progress")!.size).toBe(0);
  });

  it("relaunches through the process service; outside the application nothing is checked or installed", async () => {
    const bridge = fakeBridge({ "process:relaunch": () => null });
    await (await loadWith(bridge)).relaunchApp();
    expect(bridge.calls).toEqual([["plugin", "process:relaunch", {}]]);

    const plain = await loadWithout();
    await expect(plain.checkForUpdate()).resolves.toBeNull();
    await expect(plain.relaunchApp()).resolves.toBeUndefined();
    await expect(plain.downloadAndInstallUpdate("0.12.0", () => {})).rejects.toThrow();
  });
});

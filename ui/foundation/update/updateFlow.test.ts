import { afterEach, describe, expect, it, vi } from "vitest";
import { clearHooks, installFakeShell, type Answerer, type FakeShell } from "../testing/fakeShell";

// Fresh module loads are slow on a busy machine; the checks below wait, they never race.
vi.setConfig({ testTimeout: 30_000 });

type Flow = typeof import("./updateFlow");
type Store = typeof import("./updateStore");

const offer = { rid: 7, version: "1.0.77", currentVersion: "1.0.76", date: "2026-12-01T10:00:00Z", body: "Faster nesting" };

/** Fresh modules (the shell flag is decided at load) with a fake shell answering `answers`, or none. */
async function load(answers?: Record<string, Answerer>): Promise<{ flow: Flow; store: Store; shell: FakeShell | null }> {
  const shell = answers ? installFakeShell({ "log|log": () => null, ...answers }) : null;
  vi.resetModules();
  const flow = (await import("./updateFlow")) as Flow;
  const store = (await import("./updateStore")) as Store;
  return { flow, store, shell };
}

function logLines(shell: FakeShell | null): Array<[unknown, unknown]> {
  return (shell?.calls ?? []).filter(([n]) => n === "log|log").map(([, a]) => [a.level, a.message]);
}

function fields(store: Store) {
  const { stage, version, notes, progress, error } = store.updateStore.getState();
  return { stage, version, notes, progress, error };
}

/** A download answer that plays `events` through the shell's event channel. */
function playing(events: unknown[], outcome: () => unknown = () => null): Answerer {
  return async () => {
    for (const detail of events) window.dispatchEvent(new CustomEvent("updater://download", { detail }));
    return outcome();
  };
}

/** Every progress value the store took, in order. */
function recordProgress(store: Store): Array<number | null> {
  const seen: Array<number | null> = [];
  store.updateStore.subscribe((s, prev) => {
    if (s.progress !== prev.progress) seen.push(s.progress);
  });
  return seen;
}

afterEach(() => {
  clearHooks();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("outside the desktop shell", () => {
  it("a check leaves the stage idle and asks nothing", async () => {
    const { flow, store } = await load();
    const consoleInfo = vi.spyOn(console, "info").mockImplementation(() => {});
    store.updateStore.getState().set({ stage: "current" });
    await flow.checkForUpdate({ manual: true });
    expect(fields(store)).toEqual({ stage: "idle", version: null, notes: null, progress: null, error: null });
    expect(consoleInfo).not.toHaveBeenCalled();
  });

  it("an install fails at once: nothing is pending", async () => {
    const { flow, store } = await load();
    await flow.installUpdate();
    expect(fields(store)).toMatchObject({ stage: "failed", error: "Nothing to install — check for an update first." });
  });
});

describe("checkForUpdate", () => {
  it("finds nothing newer: current, and an Info line", async () => {
    const { flow, store, shell } = await load({ "updater|check": () => null });
    store.updateStore.getState().set({ version: "old", notes: "old notes", error: "old error" });
    await flow.checkForUpdate();
    expect(fields(store)).toEqual({ stage: "current", version: null, notes: null, progress: null, error: null });
    expect(logLines(shell)).toEqual([[3, "update check: this build is current"]]);
  });

  it("finds an update: available with its version and notes", async () => {
    const { flow, store, shell } = await load({ "updater|check": () => offer });
    const stages: string[] = [];
    store.updateStore.subscribe((s) => stages.push(s.stage));
    await flow.checkForUpdate();
    expect(stages[0]).toBe("checking");
    expect(fields(store)).toEqual({ stage: "available", version: "1.0.77", notes: "Faster nesting", progress: null, error: null });
    expect(logLines(shell)).toEqual([[3, "update available: 1.0.77"]]);

    const { flow: flow2, store: store2 } = await load({ "updater|check": () => ({ ...offer, body: null }) });
    await flow2.checkForUpdate();
    expect(fields(store2).notes).toBeNull();
  });

  it.each([
    ["an Error", () => Promise.reject(new Error("request to https://download.zeft.app/latest.json failed")), "request to https://download.zeft.app/latest.json failed"],
    ["a text", () => Promise.reject("the update manifest is not a JSON object"), "the update manifest is not a JSON object"],
    ["a CommandError object", () => Promise.reject({ code: "ZEFT_UPDATE", message: "no network", subject: null }), "no network"],
  ])("a failure given as %s: silent when automatic, shown when manual", async (_, answer, message) => {
    const automatic = await load({ "updater|check": answer as Answerer });
    automatic.store.updateStore.getState().set({ error: "stale" });
    await automatic.flow.checkForUpdate();
    expect(fields(automatic.store)).toMatchObject({ stage: "idle", error: null });
    expect(logLines(automatic.shell)).toEqual([[4, `update check failed: ${message}`]]);

    const manual = await load({ "updater|check": answer as Answerer });
    await manual.flow.checkForUpdate({ manual: true });
    expect(fields(manual.store)).toMatchObject({ stage: "failed", error: message });
    expect(logLines(manual.shell)).toEqual([[4, `update check failed: ${message}`]]);
  });

  it("a failed check clears the pending update", async () => {
    let fail = false;
    const { flow, store, shell } = await load({
      "updater|check": () => (fail ? Promise.reject("offline") : offer),
      "updater|download_and_install": () => null,
    });
    await flow.checkForUpdate();
    fail = true;
    await flow.checkForUpdate();
    await flow.installUpdate();
    expect(fields(store)).toMatchObject({ stage: "failed", error: "Nothing to install — check for an update first." });
    expect(shell?.names()).not.toContain("updater|download_and_install");
  });

  it("checks are not queued: each writes its own result when it ends", async () => {
    const answers: Array<(v: unknown) => void> = [];
    const { flow, store, shell } = await load({ "updater|check": () => new Promise((resolve) => answers.push(resolve)) });
    const first = flow.checkForUpdate();
    const second = flow.checkForUpdate();
    await vi.waitFor(() => expect(answers).toHaveLength(2), { timeout: 10_000 });
    answers[1]!(offer);
    await second;
    expect(fields(store).stage).toBe("available");
    answers[0]!(null);
    await first;
    expect(fields(store).stage).toBe("current");
    expect(shell?.names().filter((n) => n === "updater|check")).toHaveLength(2);
  });
});

describe("installUpdate", () => {
  it("after a check that found nothing: failed, nothing to install", async () => {
    const { flow, store, shell } = await load({ "updater|check": () => null });
    await flow.checkForUpdate();
    await flow.installUpdate();
    expect(fields(store)).toMatchObject({ stage: "failed", error: "Nothing to install — check for an update first." });
    expect(shell?.names()).not.toContain("updater|download_and_install");
  });

  it("the refusal is an English source text with its Russian in the dictionary", async () => {
    const { flow } = await load();
    const { ruDictionary } = await import("../ruDictionary");
    expect(ruDictionary.get(flow.nothingToInstallText)).toBe("Устанавливать нечего — сначала проверьте обновления.");
  });

  it("with a size of 1000 bytes, chunks of 333, 333 and 334 give 33, 67 and 100; then ready and a relaunch", async () => {
    const { flow, store, shell } = await load({
      "updater|check": () => offer,
      "updater|download_and_install": playing([
        { event: "Started", data: { contentLength: 1000 } },
        { event: "Progress", data: { chunkLength: 333 } },
        { event: "Progress", data: { chunkLength: 333 } },
        { event: "Progress", data: { chunkLength: 334 } },
        { event: "Finished" },
      ]),
      "process|restart": () => new Promise(() => {}),
    });
    await flow.checkForUpdate();
    const progress = recordProgress(store);
    const stages: string[] = [];
    store.updateStore.subscribe((s, prev) => s.stage !== prev.stage && stages.push(s.stage));
    void flow.installUpdate();
    await vi.waitFor(() => expect(shell?.names()).toContain("process|restart"), { timeout: 10_000 });
    expect(progress).toEqual([0, 33, 67, 100]);
    expect(stages).toEqual(["installing", "ready"]);
    expect(fields(store)).toMatchObject({ stage: "ready", progress: 100, error: null });
    expect(shell?.calls.find(([n]) => n === "updater|download_and_install")?.[1]).toEqual({ rid: 7 });
    expect(logLines(shell)).toContainEqual([3, "update installed; restarting"]);
    // The relaunch comes after the install and the log line.
    const names = shell!.names();
    expect(names.indexOf("process|restart")).toBeGreaterThan(names.indexOf("updater|download_and_install"));
  });

  it("without a size, progress stays null until the finish event gives 100", async () => {
    const { flow, store, shell } = await load({
      "updater|check": () => offer,
      "updater|download_and_install": playing([
        { event: "Started", data: { contentLength: null } },
        { event: "Progress", data: { chunkLength: 500 } },
        { event: "Progress", data: { chunkLength: 700 } },
        { event: "Finished" },
      ]),
      "process|restart": () => null,
    });
    await flow.checkForUpdate();
    store.updateStore.getState().set({ progress: 42 });
    const progress = recordProgress(store);
    await flow.installUpdate();
    expect(progress).toEqual([null, 100]);
    expect(fields(store)).toMatchObject({ stage: "ready", progress: 100 });
    expect(shell?.names()).toContain("process|restart");
  });

  it("progress never passes 100 when more bytes arrive than announced", async () => {
    const { flow, store } = await load({
      "updater|check": () => offer,
      "updater|download_and_install": playing([
        { event: "Started", data: { contentLength: 100 } },
        { event: "Progress", data: { chunkLength: 150 } },
      ]),
      "process|restart": () => null,
    });
    await flow.checkForUpdate();
    const progress = recordProgress(store);
    await flow.installUpdate();
    expect(progress).toEqual([0, 100]);
  });

  it.each([
    ["the download or signature check", { "updater|download_and_install": playing([{ event: "Started", data: { contentLength: 10 } }, { event: "Progress", data: { chunkLength: 5 } }], () => Promise.reject("the update package's signature does not verify")), "process|restart": () => null }, "the update package's signature does not verify"],
    ["the relaunch", { "updater|download_and_install": () => null, "process|restart": () => Promise.reject(new Error("restart refused")) }, "restart refused"],
  ])("a failure of %s: failed with the message, progress null, and the update still pending", async (_, answers, message) => {
    const { flow, store, shell } = await load({ "updater|check": () => offer, ...(answers as Record<string, Answerer>) });
    await flow.checkForUpdate();
    await flow.installUpdate();
    expect(fields(store)).toMatchObject({ stage: "failed", error: message, progress: null, version: "1.0.77" });
    expect(logLines(shell)).toContainEqual([5, `update install failed: ${message}`]);
    await flow.installUpdate();
    expect(shell?.names().filter((n) => n === "updater|download_and_install")).toHaveLength(2);
  });
});

describe("startUpdateChecks", () => {
  it("checks at once, then every 4 hours until stopped", async () => {
    vi.useFakeTimers();
    const { flow, shell } = await load({ "updater|check": () => null });
    const checks = () => shell!.names().filter((n) => n === "updater|check").length;
    const stop = flow.startUpdateChecks();
    await vi.advanceTimersByTimeAsync(0);
    expect(checks()).toBe(1);
    await vi.advanceTimersByTimeAsync(14_400_000 - 1);
    expect(checks()).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(checks()).toBe(2);
    await vi.advanceTimersByTimeAsync(14_400_000);
    expect(checks()).toBe(3);
    stop();
    await vi.advanceTimersByTimeAsync(3 * 14_400_000);
    expect(checks()).toBe(3);
  });
});

import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { log } from "../../foundation/log";
import { autoUpdateTriedKey } from "../../foundation/update/autoUpdate";
import { initialUpdateFields, updateStore } from "../../foundation/update/updateStore";
import { startAutoUpdate } from "./autoUpdate";

const loadedAt = Date.UTC(2026, 10, 25, 8, 0, 0);
let stop: () => void = () => {};

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(loadedAt);
  localStorage.clear();
  updateStore.setState({ ...initialUpdateFields });
});

afterEach(() => {
  stop();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

function watch(over: { busy?: () => boolean; dirty?: () => boolean } = {}) {
  const install = vi.fn(async () => {});
  const info = vi.spyOn(log, "info");
  stop = startAutoUpdate({ bootedAt: Date.now(), busy: over.busy ?? (() => false), dirty: over.dirty ?? (() => false), install });
  return { install, info };
}

const offer = (version: string) => updateStore.getState().set({ stage: "available", version });

describe("the automatic update", () => {
  it("installs 1.0.77 found 60 s after load with nothing dirty: the mark, the Info line, one install", async () => {
    const { install, info } = watch();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(install).not.toHaveBeenCalled();
    offer("1.0.77");
    await vi.advanceTimersByTimeAsync(0);
    expect(localStorage.getItem(autoUpdateTriedKey)).toBe(`1.0.77|${loadedAt + 60_000}`);
    expect(info).toHaveBeenCalledWith("update: installing by itself", { version: "1.0.77" });
    expect(install).toHaveBeenCalledTimes(1);
    // the 15-second asks that follow find the mark and leave it
    await vi.advanceTimersByTimeAsync(60_000);
    expect(install).toHaveBeenCalledTimes(1);
  });

  it("does not install while a plot dialog is open, and does once it closes", async () => {
    let plotOpen = true;
    const { install } = watch({ busy: () => plotOpen });
    await vi.advanceTimersByTimeAsync(60_000);
    offer("1.0.77");
    await vi.advanceTimersByTimeAsync(30_000);
    expect(install).not.toHaveBeenCalled();
    expect(localStorage.getItem(autoUpdateTriedKey)).toBeNull();
    plotOpen = false;
    await vi.advanceTimersByTimeAsync(15_000);
    expect(install).toHaveBeenCalledTimes(1);
  });

  it("does not install over unsaved work", async () => {
    const { install } = watch({ dirty: () => true });
    offer("1.0.77");
    await vi.advanceTimersByTimeAsync(60_000);
    expect(install).not.toHaveBeenCalled();
  });

  it("waits for 20 minutes without input once the first 3 minutes are over", async () => {
    const { install } = watch({ dirty: () => false });
    await vi.advanceTimersByTimeAsync(240_000);
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "a" }));
    offer("1.0.77");
    await vi.advanceTimersByTimeAsync(15_000 * 79);
    expect(install).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(15_000 * 2);
    expect(install).toHaveBeenCalledTimes(1);
  });

  it("stops listening and asking when stopped", async () => {
    const { install } = watch();
    stop();
    offer("1.0.77");
    await vi.advanceTimersByTimeAsync(60_000);
    expect(install).not.toHaveBeenCalled();
  });
});

import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { addRecentFile, readRecentFiles, recentCap, recentStorageKey } from "./recentFiles";
import { readViewMemory, rememberView, rememberedView, viewMemoryCap, viewMemoryStorageKey, viewSaver } from "./viewMemory";
import type { ViewState } from "../engine/types";

beforeEach(() => localStorage.clear());

describe("view memory", () => {
  it("keeps 200 patterns: the 201st drops the entry with the oldest `at`, whatever its place", () => {
    const stored: Record<string, unknown> = {};
    // Written out of age order: the oldest sits in the middle of the object.
    for (let i = 0; i < viewMemoryCap; i++) stored[`p${i}`] = { zoom: 1, cx: i, cy: 0, at: i === 120 ? 5 : 1000 + i };
    localStorage.setItem(viewMemoryStorageKey, JSON.stringify(stored));
    rememberView("new", { zoom: 2, cx: 3, cy: 4 }, 9999);
    const memory = readViewMemory();
    expect(memory.size).toBe(viewMemoryCap);
    expect(memory.has("p120")).toBe(false);
    expect(memory.get("new")).toEqual({ zoom: 2, cx: 3, cy: 4, at: 9999 });
    // Writing a pattern already there replaces it and drops nothing.
    rememberView("p0", { zoom: 3, cx: 0, cy: 0 }, 10_000);
    expect(readViewMemory().size).toBe(viewMemoryCap);
    expect(rememberedView("p0")?.zoom).toBe(3);
  });

  it("reads unreadable, malformed and unusable values as nothing remembered", () => {
    for (const raw of ["{not json", "[1,2]", "null", '"text"']) {
      localStorage.setItem(viewMemoryStorageKey, raw);
      expect(readViewMemory().size).toBe(0);
    }
    localStorage.setItem(
      viewMemoryStorageKey,
      JSON.stringify({
        good: { zoom: 0.5, cx: 1, cy: 2, at: 3 },
        zeroZoom: { zoom: 0, cx: 1, cy: 2, at: 3 },
        textCentre: { zoom: 1, cx: "1", cy: 2, at: 3 },
        missing: { zoom: 1, cx: 1 },
        notObject: 4,
      }),
    );
    expect([...readViewMemory().keys()]).toEqual(["good"]);
    expect(rememberedView("zeroZoom")).toBeNull();
  });

  it("a storage that refuses writes loses the view without failing", () => {
    const setItem = vi.spyOn(localStorage, "setItem").mockImplementation(() => {
      throw new Error("quota");
    });
    expect(() => rememberView("p", { zoom: 1, cx: 0, cy: 0 })).not.toThrow();
    setItem.mockRestore();
    expect(rememberedView("p")).toBeNull();
  });

  describe("the saver", () => {
    afterEach(() => vi.useRealTimers());
    const view = (zoom: number, left: number): ViewState => ({ left, top: 10, right: left + 100, bottom: 50, zoom, unitsPerInch: 96, width: 100, height: 40 });

    it("writes the centre and zoom 400 ms after the last change, once", () => {
      vi.useFakeTimers();
      const saver = viewSaver("p");
      saver.changed(view(1, 0));
      vi.advanceTimersByTime(300);
      saver.changed(view(2, 100));
      vi.advanceTimersByTime(399);
      expect(rememberedView("p")).toBeNull();
      vi.advanceTimersByTime(1);
      expect(rememberedView("p")).toMatchObject({ zoom: 2, cx: 150, cy: 30 });
    });

    it("flush writes a waiting view at once; cancel drops it", () => {
      vi.useFakeTimers();
      const saver = viewSaver("p");
      saver.changed(view(4, 0));
      saver.flush();
      expect(rememberedView("p")?.zoom).toBe(4);
      saver.changed(view(5, 0));
      saver.cancel();
      vi.advanceTimersByTime(1000);
      expect(rememberedView("p")?.zoom).toBe(4);
    });
  });
});

describe("recent files", () => {
  const entry = (i: number) => ({ patternId: `p${i}`, title: `Title ${i}`, library: "Shop", remote: i % 2 === 0 });

  it("keeps 12, one per pattern id, newest first", () => {
    for (let i = 1; i <= 13; i++) addRecentFile(entry(i), new Date(Date.UTC(2026, 0, i)));
    let list = readRecentFiles();
    expect(list).toHaveLength(recentCap);
    expect(list.map((r) => r.patternId)).toEqual(["p13", "p12", "p11", "p10", "p9", "p8", "p7", "p6", "p5", "p4", "p3", "p2"]);
    expect(list[0]).toEqual({ patternId: "p13", title: "Title 13", library: "Shop", remote: false, openedAt: "2026-01-13T00:00:00.000Z" });
    // Opening one again moves it to the front instead of adding a second entry.
    addRecentFile(entry(5), new Date(Date.UTC(2026, 1, 1)));
    list = readRecentFiles();
    expect(list.map((r) => r.patternId).slice(0, 3)).toEqual(["p5", "p13", "p12"]);
    expect(list.filter((r) => r.patternId === "p5")).toHaveLength(1);
    expect(list).toHaveLength(recentCap);
  });

  it("reads unreadable storage as empty and drops entries without a text pattern id", () => {
    for (const raw of ["{oops", '{"patternId":"x"}', "7"]) {
      localStorage.setItem(recentStorageKey, raw);
      expect(readRecentFiles()).toEqual([]);
    }
    localStorage.setItem(
      recentStorageKey,
      JSON.stringify([{ patternId: 7 }, null, { title: "no id" }, { patternId: "a", title: "A", library: "L", remote: true, openedAt: "t" }, { patternId: "a", title: "again" }]),
    );
    expect(readRecentFiles()).toEqual([{ patternId: "a", title: "A", library: "L", remote: true, openedAt: "t" }]);
    addRecentFile(entry(1));
    expect(readRecentFiles().map((r) => r.patternId)).toEqual(["p1", "a"]);
  });
});

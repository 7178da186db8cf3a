import { afterEach, describe, expect, it, vi } from "vitest";
import {
  autoUpdateMark,
  autoUpdateTriedKey,
  readAutoUpdateMark,
  shouldAutoUpdate,
  writeAutoUpdateMark,
  type AutoUpdateFacts,
} from "./autoUpdate";

const minute = 60_000;
const hour = 60 * minute;
const T = 1_765_000_000_000; // a moment to measure from
const boot = T - 10 * hour; // long after start, unless a case says otherwise

/** Facts where the operator has been away for an hour, long after start, nothing tried. */
function facts(overrides: Partial<AutoUpdateFacts> = {}): AutoUpdateFacts {
  return { version: "1.0.77", busy: false, dirty: false, tried: null, now: T, bootedAt: boot, lastInputAt: T - hour, ...overrides };
}

afterEach(() => {
  vi.unstubAllGlobals();
  localStorage.clear();
});

describe("shouldAutoUpdate", () => {
  it.each<[string, Partial<AutoUpdateFacts>, boolean]>([
    ["away for an hour, nothing tried", {}, true],
    ["no version available", { version: null }, false],
    ["an empty version", { version: "" }, false],
    // Busy or dirty blocks whatever the times.
    ["busy", { busy: true }, false],
    ["dirty", { dirty: true }, false],
    ["busy, within the start window", { busy: true, bootedAt: T - minute, lastInputAt: T }, false],
    ["dirty, idle for hours", { dirty: true, lastInputAt: T - 5 * hour }, false],
    // The start window and the idle time.
    ["2 minutes after start while working", { bootedAt: T - 2 * minute, lastInputAt: T - 1000 }, true],
    ["exactly 180 s after start while working", { bootedAt: T - 180_000, lastInputAt: T - 1000 }, false],
    ["10 minutes after start, input 5 minutes ago", { bootedAt: T - 10 * minute, lastInputAt: T - 5 * minute }, false],
    ["10 minutes after start, input 20 minutes ago", { bootedAt: T - 30 * minute, lastInputAt: T - 20 * minute }, true],
    ["input just under 20 minutes ago", { lastInputAt: T - 1_200_000 + 1 }, false],
    // The mark.
    ["tried this version 6 h minus 1 ms ago", { tried: `1.0.77|${T - 21_600_000 + 1}` }, false],
    ["tried this version just now", { tried: `1.0.77|${T}` }, false],
    ["tried this version exactly 6 h ago", { tried: `1.0.77|${T - 21_600_000}` }, true],
    ["tried another version just now", { tried: `1.0.76|${T}` }, true],
    ["a mark without a bar", { tried: "1.0.77" }, true],
    ["a mark whose time is not a number", { tried: "1.0.77|yesterday" }, true],
    ["a mark with an empty time", { tried: "1.0.77|" }, true],
    // Only decimal digits are a time: these would read as just now with Number().
    ["a hexadecimal time", { tried: `1.0.77|0x${T.toString(16)}` }, true],
    ["a time with an exponent", { tried: `1.0.77|${T / 1e9}e9` }, true],
    ["a binary time", { tried: `1.0.77|0b${T.toString(2)}` }, true],
    ["a time with a blank before it", { tried: `1.0.77| ${T}` }, true],
    ["a signed time", { tried: `1.0.77|+${T}` }, true],
    ["a time with a fraction", { tried: `1.0.77|${T}.5` }, true],
    ["an empty mark", { tried: "" }, true],
    ["tried just now, but within the start window", { tried: `1.0.77|${T}`, bootedAt: T - minute }, false],
  ])("%s", (_, overrides, expected) => {
    expect(shouldAutoUpdate(facts(overrides))).toBe(expected);
  });
});

describe("the auto-update mark", () => {
  it("is the version, a bar and the time in milliseconds", () => {
    expect(autoUpdateMark("1.0.77", T)).toBe(`1.0.77|${T}`);
    expect(autoUpdateMark("1.0.77", 0)).toBe("1.0.77|0");
  });

  it("is stored as plain text under zeft.autoUpdate.tried and blocks a retry of the same version", () => {
    expect(readAutoUpdateMark()).toBeNull();
    writeAutoUpdateMark("1.0.77", T);
    expect(localStorage.getItem(autoUpdateTriedKey)).toBe(`1.0.77|${T}`);
    expect(shouldAutoUpdate(facts({ tried: readAutoUpdateMark(), now: T + hour }))).toBe(false);
    expect(shouldAutoUpdate(facts({ tried: readAutoUpdateMark(), now: T + 6 * hour, lastInputAt: T }))).toBe(true);
  });

  it("reading and writing survive a storage that refuses", () => {
    vi.stubGlobal("localStorage", {
      getItem: () => {
        throw new Error("denied");
      },
      setItem: () => {
        throw new Error("full");
      },
    });
    expect(readAutoUpdateMark()).toBeNull();
    expect(() => writeAutoUpdateMark("1.0.77", T)).not.toThrow();
  });
});

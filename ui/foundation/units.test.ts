import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

type Units = typeof import("./units");

async function loadUnits(stored?: string): Promise<Units> {
  localStorage.clear();
  if (stored !== undefined) localStorage.setItem("zeft.units.v1", stored);
  vi.resetModules();
  return import("./units");
}

afterEach(() => {
  vi.unstubAllGlobals();
  localStorage.clear();
});

describe("the unit system at load", () => {
  it.each([
    [undefined, "imperial"],
    ['{"units":"metric"}', "metric"],
    ['{"units":"imperial"}', "imperial"],
    ['{"units":"cm"}', "imperial"],
    ["metric", "imperial"],
    ["null", "imperial"],
  ])("stored %s gives %s", async (stored, expected) => {
    const u = await loadUnits(stored);
    expect(u.currentUnits()).toBe(expected);
  });

  it("a storage that throws gives imperial", async () => {
    vi.stubGlobal("localStorage", {
      getItem() {
        throw new Error("denied");
      },
    });
    vi.resetModules();
    const u = await import("./units");
    expect(u.currentUnits()).toBe("imperial");
  });
});

describe("setUnits and adoptShopUnits", () => {
  let u: Units;
  beforeEach(async () => {
    u = await loadUnits();
  });

  it("stores a change and calls the listeners once, in order", () => {
    const calls: string[] = [];
    u.subscribeUnits(() => calls.push("a"));
    const off = u.subscribeUnits(() => calls.push("b"));
    u.setUnits("metric");
    u.setUnits("metric");
    expect(calls).toEqual(["a", "b"]);
    expect(localStorage.getItem("zeft.units.v1")).toBe('{"units":"metric"}');
    off();
    u.setUnits("imperial");
    expect(calls).toEqual(["a", "b", "a"]);
  });

  it("ignores a value that is not a unit system", () => {
    const listener = vi.fn();
    u.subscribeUnits(listener);
    u.setUnits("cm");
    expect(listener).not.toHaveBeenCalled();
    expect(localStorage.getItem("zeft.units.v1")).toBeNull();
    expect(u.currentUnits()).toBe("imperial");
  });

  it("a refused write still changes the units and calls the listeners", async () => {
    const store = new Map<string, string>();
    vi.stubGlobal("localStorage", {
      getItem: (k: string) => store.get(k) ?? null,
      setItem() {
        throw new Error("full");
      },
    });
    vi.resetModules();
    const v = await import("./units");
    const listener = vi.fn();
    v.subscribeUnits(listener);
    v.setUnits("metric");
    expect(v.currentUnits()).toBe("metric");
    expect(listener).toHaveBeenCalledTimes(1);
  });

  it("adopts the shop's units once, only while nothing is stored", () => {
    u.adoptShopUnits(null);
    expect(u.currentUnits()).toBe("imperial");
    u.adoptShopUnits("metric");
    expect(u.currentUnits()).toBe("metric");
    expect(localStorage.getItem("zeft.units.v1")).toBe('{"units":"metric"}');
    u.adoptShopUnits("imperial");
    expect(u.currentUnits()).toBe("metric");
  });

  it("does not adopt over an unreadable stored value", async () => {
    const v = await loadUnits("garbage");
    v.adoptShopUnits("metric");
    expect(v.currentUnits()).toBe("imperial");
    expect(localStorage.getItem("zeft.units.v1")).toBe("garbage");
  });
});

describe("formatting", () => {
  let u: Units;
  beforeEach(async () => {
    u = await loadUnits();
  });

  it.each([
    [() => u.formatLength(1), "1.000 in"],
    [() => u.formatLength(1, "fine", "metric"), "25.40 mm"],
    [() => u.formatLengthNumber(1.005, "normal", "imperial"), "1.00"],
    [() => u.formatLengthNumber(0.125, "normal", "imperial"), "0.13"],
    [() => u.formatLengthNumber(-0.125, "normal", "imperial"), "-0.13"],
    [() => u.formatLengthNumber(12.34, "coarse", "metric"), "313"],
    [() => u.formatLengthNumber(2, "exact", "imperial"), "2.0000"],
    [() => u.formatSize(12, 24), "12.0 × 24.0 in"],
    [() => u.formatSize(12, 24, "coarse", "metric"), "305 × 610 mm"],
    [() => u.formatArea(144, "large"), "1.000 ft²"],
    [() => u.formatArea(144, "large", "metric"), "0.0929 m²"],
    [() => u.formatArea(10, "small", "metric"), "64.52 cm²"],
    [() => u.formatArea(10), "10.000 in²"],
    [() => u.formatRollLength(50), "50.00 yd"],
    [() => u.formatRollLength(50, "metric"), "45.72 m"],
    [() => u.formatRollLength("50", "metric"), "45.72 m"],
    [() => u.formatSqft(10, "metric"), "0.93 m²"],
    [() => u.formatSqft(10), "10.00 ft²"],
    [() => u.formatRollWidth(60), "60 in roll"],
    [() => u.formatRollWidth(54.5), "54.5 in roll"],
    [() => u.formatRollWidth(60, "metric"), "1524 mm roll"],
    [() => u.unitLabel("metric"), "mm"],
    [() => u.areaUnitLabel("large", "metric"), "m²"],
    [() => u.rollLengthUnit("metric"), "m"],
  ])("%#: %s", (format, expected) => {
    expect(format()).toBe(expected);
  });

  it("formats in the current unit system when none is given", () => {
    u.setUnits("metric");
    expect(u.formatLength(1)).toBe("25.40 mm");
    expect(u.toDisplayLength("2")).toBeCloseTo(50.8, 12);
  });

  it("rounds up to the display step, keeping a value already on a step", () => {
    expect(u.roundUpLength(12.01)).toBeCloseTo(12.1, 12);
    expect(u.roundUpLength(12.01, "coarse", "metric")).toBeCloseTo(306 / 25.4, 12);
    expect(u.roundUpLength(1.12, "normal", "imperial")).toBeCloseTo(1.12, 12);
    expect(u.roundUpLength(3, "coarse", "imperial")).toBe(3);
  });

  it("gives the nudge steps", () => {
    expect(u.nudgeStep(false, "imperial")).toBe(0.1);
    expect(u.nudgeStep(true, "imperial")).toBe(0.01);
    expect(u.nudgeStep(false, "metric")).toBeCloseTo(1 / 25.4, 15);
    expect(u.nudgeStep(true, "metric")).toBeCloseTo(0.1 / 25.4, 15);
  });
});

describe("parseLength", () => {
  let u: Units;
  beforeEach(async () => {
    u = await loadUnits();
  });

  it.each([
    ["300mm", "imperial", 300 / 25.4],
    ["30 cm", "imperial", 300 / 25.4],
    ["0.3 m", "imperial", 300 / 25.4],
    ["1'", "metric", 12],
    ['12"', "metric", 12],
    ["1,5", "imperial", 1.5],
    ["1,5", "metric", 1.5 / 25.4],
    ["10 MM", "imperial", 10 / 25.4],
    ["-3", "imperial", -3],
    [".5", "imperial", 0.5],
    ["  2 inches ", "metric", 2],
    ["1 ft", "imperial", 12],
    ["1e1 in", "metric", 10],
  ] as const)("%s in %s is %f in", (text, units, inches) => {
    expect(u.parseLength(text, units)).toBeCloseTo(inches, 12);
  });

  it.each(["5.", "", "12 yd", "1 1/2", "abc", "1e999", "--1", "1.2.3", "in"])("%j is not a length", (text) => {
    expect(u.parseLength(text, "imperial")).toBeNull();
  });
});

describe("niceSteps", () => {
  it("runs base × 1, 2, 5 over nine decades", async () => {
    const u = await loadUnits();
    const steps = [...u.niceSteps(0.25)];
    expect(steps.slice(0, 7)).toEqual([0.25, 0.5, 1.25, 2.5, 5, 12.5, 25]);
    expect(steps).toHaveLength(27);
    expect(steps[26]).toBe(5 * 10 ** 8 * 0.25);
    expect([...u.niceSteps(0)].slice(0, 4)).toEqual([1, 2, 5, 10]);
    expect([...u.niceSteps(-2, 2)]).toEqual([1, 2, 5, 10, 20, 50]);
  });
});

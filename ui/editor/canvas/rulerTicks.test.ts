import { describe, expect, it } from "vitest";
import type { ViewState } from "../engine/types";
import { labelDecimals, rulerScale, rulerStep, rulerTicks, tickLabel } from "./rulerTicks";

/** A view 800 × 600 px at `zoom` whose top-left corner is at (leftIn, topIn). */
function view(zoom: number, leftIn = 0, topIn = 0, unitsPerInch = 96): ViewState {
  const left = leftIn * unitsPerInch;
  const top = topIn * unitsPerInch;
  return { left, top, right: left + 800 / zoom, bottom: top + 600 / zoom, zoom, unitsPerInch, width: 800, height: 600 };
}

describe("the ruler step and labels", () => {
  // [zoom, units, step, decimals, first labels on a ruler starting at 0]
  it.each([
    [1, "imperial", 1, 0, ["0", "1", "2"]],
    [0.5, "imperial", 2, 0, ["0", "2", "4"]],
    [0.1, "imperial", 10, 0, ["0", "10", "20"]],
    [0.01, "imperial", 100, 0, ["0", "100", "200"]],
    [4, "imperial", 0.2, 1, ["0.0", "0.2", "0.4"]],
    [64, "imperial", 0.02, 2, ["0.00", "0.02", "0.04"]],
    [1, "metric", 20, 0, ["0", "20", "40"]],
    [0.1, "metric", 200, 0, ["0", "200", "400"]],
    [10, "metric", 2, 0, ["0", "2", "4"]],
    [64, "metric", 0.5, 1, ["0.0", "0.5", "1.0"]],
  ] as const)("zoom %s in %s units: step %s with %s decimals", (zoom, units, step, decimals, labels) => {
    const v = view(zoom);
    const scale = rulerScale(v, "x", units);
    expect(rulerStep(scale.pxPerUnit)).toBeCloseTo(step, 10);
    // The step is the first at least 64 px apart: the one before it is closer.
    expect(step * scale.pxPerUnit).toBeGreaterThanOrEqual(64);
    const { decimals: d, ticks } = rulerTicks(scale, v.width);
    expect(d).toBe(decimals);
    expect(ticks.filter((t) => t.major).slice(0, 3).map((t) => t.label)).toEqual(labels);
    // Half-step ticks between the labelled ones, unlabelled.
    expect(ticks[1]).toMatchObject({ major: false, label: null });
    expect(ticks[1]!.at).toBeCloseTo((step / 2) * scale.pxPerUnit, 6);
  });

  it("the step before the chosen one is under 64 px", () => {
    for (const pxPerUnit of [0.001, 0.37, 1, 6.4, 63.9, 64, 300, 6144]) {
      const step = rulerStep(pxPerUnit);
      const ladder = [1, 2, 5];
      const m = Math.round(step / 10 ** Math.floor(Math.log10(step) + 1e-9));
      const before = m === 1 ? step / 2 : (step / m) * ladder[ladder.indexOf(m) - 1]!;
      expect(step * pxPerUnit).toBeGreaterThanOrEqual(64);
      expect(before * pxPerUnit).toBeLessThan(64);
    }
  });

  it("labels negative stretches without ever writing -0", () => {
    // The left ruler, 2.5 in above the film's zero line at zoom 1: -2, -1, 0, 1 …
    const v = view(1, -3.25, -2.5);
    const left = rulerTicks(rulerScale(v, "y", "imperial"), v.height);
    const labels = left.ticks.filter((t) => t.major).map((t) => t.label);
    expect(labels.slice(0, 4)).toEqual(["-2", "-1", "0", "1"]);
    expect(left.ticks.filter((t) => t.major)[2]!.at).toBeCloseTo(2.5 * 96, 6);
    const top = rulerTicks(rulerScale(v, "x", "metric"), v.width);
    expect(top.ticks.map((t) => t.label)).not.toContain("-0");
    expect(top.ticks.filter((t) => t.major).map((t) => t.label)).toContain("0");
    for (const [value, decimals, text] of [
      [-0.0001, 2, "0.00"],
      [-0.4, 0, "0"],
      [-0, 1, "0.0"],
      [-0.6, 0, "-1"],
      [-0.05, 1, "-0.1"],
    ] as const) {
      expect(tickLabel(value, decimals)).toBe(text);
    }
  });

  it("gives max(0, min(4, -floor(log10(step)))) decimals", () => {
    expect([100, 1, 0.5, 0.1, 0.05, 0.01, 0.002, 0.0001].map(labelDecimals)).toEqual([0, 0, 1, 1, 2, 2, 3, 4]);
  });

  it("no ticks before the ruler's start, none past its end", () => {
    const v = view(1, 0.3);
    const { ticks } = rulerTicks(rulerScale(v, "x", "imperial"), v.width);
    expect(ticks[0]!.at).toBeGreaterThanOrEqual(0);
    expect(ticks.at(-1)!.at).toBeLessThanOrEqual(v.width);
    expect(ticks[0]).toMatchObject({ major: false }); // 0.5 in, 19.2 px in
    expect(ticks[0]!.at).toBeCloseTo(0.2 * 96, 6);
  });
});

// The rulers' arithmetic: which step, which ticks and which labels a ruler
// shows for a stretch of the view, in the display unit. Drawing is the
// component's; everything here is plain numbers and text.
import { mmPerInch, niceSteps, type UnitSystem } from "../../foundation/units";
import type { ViewState } from "../engine/types";

/** Labelled ticks are at least this far apart on the screen, px. */
export const minTickSpacingPx = 64;
/** Depth of a ruler at interface size 1, px (the style sheet's `--ruler`). */
export const rulerDepthPx = 18;
/** Labelled ticks and half-step ticks, as parts of the ruler's depth. */
export const majorTickShare = 0.62;
export const minorTickShare = 0.34;

/** The smallest step tried: steps run 0.0001, 0.0002, 0.0005, 0.001, … of the unit. */
const smallestStep = 0.0001;
const stepDecades = 14;

export interface RulerTick {
  /** Distance from the ruler's start, px. */
  at: number;
  /** A labelled tick (on the step) or a half-step one. */
  major: boolean;
  /** The label of a labelled tick. */
  label: string | null;
}

export interface RulerScale {
  /** The value at the ruler's start, display units. */
  start: number;
  /** Screen pixels per display unit. */
  pxPerUnit: number;
}

/** The first step of 1, 2, 5, 10, … (and their tenths down to 0.0001) at least 64 px apart. */
export function rulerStep(pxPerUnit: number): number {
  let last = smallestStep;
  for (const step of niceSteps(smallestStep, stepDecades)) {
    last = step;
    if (step * pxPerUnit >= minTickSpacingPx) return step;
  }
  return last;
}

/** max(0, min(4, −floor(log10(step)))) decimals. */
export function labelDecimals(step: number): number {
  // A step such as 0.1 may come out a hair below its value; the nudge keeps its decade.
  return Math.max(0, Math.min(4, -Math.floor(Math.log10(step) + 1e-9)));
}

/** A tick's label: fixed decimals, never "-0". */
export function tickLabel(value: number, decimals: number): string {
  const text = value.toFixed(decimals);
  return /^-0(\.0*)?$/.test(text) ? text.slice(1) : text;
}

/** The ticks of a ruler `lengthPx` long. */
export function rulerTicks(scale: RulerScale, lengthPx: number): { step: number; decimals: number; ticks: RulerTick[] } {
  const { start, pxPerUnit } = scale;
  const step = rulerStep(pxPerUnit);
  const decimals = labelDecimals(step);
  const ticks: RulerTick[] = [];
  if (!(pxPerUnit > 0) || !Number.isFinite(start) || !(lengthPx > 0)) return { step, decimals, ticks };
  const half = step / 2;
  const end = start + lengthPx / pxPerUnit;
  for (let k = Math.floor(start / half); k * half <= end; k++) {
    const value = k * half;
    const at = (value - start) * pxPerUnit;
    if (at < 0) continue;
    const major = k % 2 === 0;
    ticks.push({ at, major, label: major ? tickLabel(value, decimals) : null });
  }
  return { step, decimals, ticks };
}

/** Display units per inch. */
export function unitsPerInchOf(units: UnitSystem): number {
  return units === "metric" ? mmPerInch : 1;
}

/** The scale of the top ("x") or left ("y") ruler for a view. */
export function rulerScale(view: ViewState, axis: "x" | "y", units: UnitSystem): RulerScale {
  const perInch = unitsPerInchOf(units);
  const origin = axis === "x" ? view.left : view.top;
  return {
    start: (origin / view.unitsPerInch) * perInch,
    pxPerUnit: (view.zoom * view.unitsPerInch) / perInch,
  };
}

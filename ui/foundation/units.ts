// Every length is held in inches; millimetres exist only where the operator
// reads and types numbers. This module owns the choice of unit system and every
// conversion, formatting and parsing rule for lengths, areas and rolls.
import { localStore, writeStoredObject } from "./storage";

export const mmPerInch = 25.4;
export type UnitSystem = "imperial" | "metric";
export type Precision = "coarse" | "normal" | "fine" | "exact";
export type AreaSize = "small" | "large";

export const unitsStorageKey = "zeft.units.v1";

export const precisionDecimals: Readonly<Record<Precision, Readonly<Record<UnitSystem, number>>>> = {
  coarse: { imperial: 1, metric: 0 },
  normal: { imperial: 2, metric: 1 },
  fine: { imperial: 3, metric: 2 },
  exact: { imperial: 4, metric: 3 },
};

export const areaFactors: Readonly<Record<AreaSize, Readonly<Record<UnitSystem, number>>>> = {
  small: { imperial: 1, metric: (25.4 * 25.4) / 100 },
  large: { imperial: 1 / 144, metric: (25.4 * 25.4) / 1_000_000 },
};

const areaLabels: Readonly<Record<AreaSize, Readonly<Record<UnitSystem, string>>>> = {
  small: { imperial: "in²", metric: "cm²" },
  large: { imperial: "ft²", metric: "m²" },
};

export const areaDecimals: Readonly<Record<AreaSize, Readonly<Record<UnitSystem, number>>>> = {
  small: { imperial: 3, metric: 2 },
  large: { imperial: 3, metric: 4 },
};

function isUnitSystem(value: unknown): value is UnitSystem {
  return value === "imperial" || value === "metric";
}

function loadUnits(): UnitSystem {
  const storage = localStore();
  if (!storage) return "imperial";
  try {
    const raw = storage.getItem(unitsStorageKey);
    if (raw === null) return "imperial";
    const parsed: unknown = JSON.parse(raw);
    const units = parsed !== null && typeof parsed === "object" ? (parsed as { units?: unknown }).units : undefined;
    return isUnitSystem(units) ? units : "imperial";
  } catch {
    return "imperial";
  }
}

let current: UnitSystem = loadUnits();
const listeners: Array<() => void> = [];

export function currentUnits(): UnitSystem {
  return current;
}

export function setUnits(units: unknown): void {
  if (!isUnitSystem(units) || units === current) return;
  current = units;
  writeStoredObject(unitsStorageKey, { units });
  for (const listener of [...listeners]) listener();
}

/** Adopts the shop's unit system only while this computer has made no choice of its own. */
export function adoptShopUnits(units: UnitSystem | null | undefined | ""): void {
  if (units === null || units === undefined || units === "") return;
  const storage = localStore();
  if (!storage) return;
  let stored: string | null;
  try {
    stored = storage.getItem(unitsStorageKey);
  } catch {
    return;
  }
  if (stored !== null && stored !== "") return;
  setUnits(units);
}

export function subscribeUnits(listener: () => void): () => void {
  listeners.push(listener);
  return () => {
    const i = listeners.indexOf(listener);
    if (i >= 0) listeners.splice(i, 1);
  };
}

export function unitLabel(units: UnitSystem = current): "mm" | "in" {
  return units === "metric" ? "mm" : "in";
}

/** Fixed-point text with `decimals` digits, halves away from zero on the exact binary value. */
export function fixed(value: number, decimals: number): string {
  return value.toFixed(decimals);
}

export function toDisplayLength(inches: number | string, units: UnitSystem = current): number {
  const n = Number(inches);
  return units === "metric" ? n * mmPerInch : n;
}

export function fromDisplayLength(value: number, units: UnitSystem = current): number {
  return units === "metric" ? value / mmPerInch : value;
}

export function formatLengthNumber(inches: number, precision: Precision = "fine", units: UnitSystem = current): string {
  return fixed(toDisplayLength(inches, units), precisionDecimals[precision][units]);
}

export function formatLength(inches: number, precision: Precision = "fine", units: UnitSystem = current): string {
  return `${formatLengthNumber(inches, precision, units)} ${unitLabel(units)}`;
}

export function formatSize(
  widthIn: number,
  heightIn: number,
  precision: Precision = "coarse",
  units: UnitSystem = current,
): string {
  return `${formatLengthNumber(widthIn, precision, units)} × ${formatLengthNumber(heightIn, precision, units)} ${unitLabel(units)}`;
}

/** Rounds up to the display step of the precision; a value already on a step stays there. */
export function roundUpLength(inches: number, precision: Precision = "coarse", units: UnitSystem = current): number {
  const d = precisionDecimals[precision][units];
  const step = d === 0 ? 1 : 10 ** -d;
  const a = toDisplayLength(inches, units);
  const n = Math.ceil(a / step - 0.000000001);
  return fromDisplayLength(n * step, units);
}

const lengthPattern = /^\s*([+-]?\d*[.,]?\d+(?:[eE][+-]?\d+)?)\s*(mm|cm|m|in|"|inch|inches|ft|')?\s*$/i;

/** Inches for a typed length, or null when the text is not a length. A bare number is in the display unit. */
export function parseLength(text: string, units: UnitSystem = current): number | null {
  const match = lengthPattern.exec(text);
  if (!match) return null;
  const value = Number((match[1] ?? "").replace(",", "."));
  if (!Number.isFinite(value)) return null;
  const unit = match[2]?.toLowerCase();
  switch (unit) {
    case "mm":
      return value / mmPerInch;
    case "cm":
      return (value * 10) / mmPerInch;
    case "m":
      return (value * 1000) / mmPerInch;
    case "in":
    case '"':
    case "inch":
    case "inches":
      return value;
    case "ft":
    case "'":
      return value * 12;
    default:
      return fromDisplayLength(value, units);
  }
}

/** The arrow-key step in inches; the fine step while Shift is held. */
export function nudgeStep(fine: boolean, units: UnitSystem = current): number {
  if (units === "metric") return (fine ? 0.1 : 1) / mmPerInch;
  return fine ? 0.01 : 0.1;
}

export function areaUnitLabel(size: AreaSize = "small", units: UnitSystem = current): string {
  return areaLabels[size][units];
}

export function formatAreaNumber(squareInches: number, size: AreaSize = "small", units: UnitSystem = current): string {
  return fixed(squareInches * areaFactors[size][units], areaDecimals[size][units]);
}

export function formatArea(squareInches: number, size: AreaSize = "small", units: UnitSystem = current): string {
  return `${formatAreaNumber(squareInches, size, units)} ${areaUnitLabel(size, units)}`;
}

export function formatRollLength(yards: number | string, units: UnitSystem = current): string {
  const y = Number(yards);
  return units === "metric" ? `${fixed(y * 0.9144, 2)} m` : `${fixed(y, 2)} yd`;
}

export function rollLengthUnit(units: UnitSystem = current): "m" | "yd" {
  return units === "metric" ? "m" : "yd";
}

export function formatSqft(squareFeet: number, units: UnitSystem = current): string {
  return units === "metric" ? `${fixed(squareFeet * 0.09290304, 2)} m²` : `${fixed(squareFeet, 2)} ft²`;
}

/** "60 in roll", "1524 mm roll"; also the stock text by which a roll width is recognised. */
export function formatRollWidth(inches: number, units: UnitSystem = current): string {
  if (units === "metric") return `${Math.round(inches * mmPerInch)} mm roll`;
  return `${String(inches)} in roll`;
}

/** Round steps for grids and rulers: base × 1, 2, 5, then each × 10, × 100 … over `decades` decades. */
export function* niceSteps(base: number, decades = 9): Generator<number, void, undefined> {
  const b = base > 0 ? base : 1;
  for (let k = 0; k < decades; k++) {
    for (const m of [1, 2, 5]) yield m * 10 ** k * b;
  }
}

// The editor grid: on or off, and its step in inches, offered per unit system.
import { create } from "zustand";
import { readStoredObject, writeStoredObject } from "./storage";
import { currentUnits, fixed, mmPerInch, toDisplayLength, unitLabel, type UnitSystem } from "./units";

export const gridStorageKey = "zeft.grid.v1";

export const gridSizes: Readonly<Record<UnitSystem, readonly number[]>> = {
  imperial: [0.25, 0.5, 1, 2, 5],
  metric: [10, 20, 50, 100, 200].map((mm) => mm / mmPerInch),
};

function isGridStep(value: unknown): value is number {
  return typeof value === "number" && Number.isFinite(value) && value > 0 && value <= 1000;
}

interface GridState {
  on: boolean;
  sizeIn: number;
  toggle(): void;
  set(on: boolean): void;
  setSizeIn(inches: unknown): void;
  snapToSystem(units: UnitSystem): void;
}

function loadGrid(): { on: boolean; sizeIn: number } {
  const stored = readStoredObject(gridStorageKey);
  return {
    on: typeof stored?.grid === "boolean" ? stored.grid : false,
    sizeIn: isGridStep(stored?.sizeIn) ? stored.sizeIn : 1,
  };
}

export const gridStore = create<GridState>()((set, get) => ({
  ...loadGrid(),
  toggle() {
    get().set(!get().on);
  },
  set(on) {
    const value = on === true;
    writeStoredObject(gridStorageKey, { grid: value, sizeIn: get().sizeIn });
    set({ on: value });
  },
  setSizeIn(inches) {
    if (!isGridStep(inches)) return;
    writeStoredObject(gridStorageKey, { grid: get().on, sizeIn: inches });
    set({ sizeIn: inches });
  },
  snapToSystem(units) {
    const steps = gridSizes[units];
    if (!steps) return;
    const { sizeIn } = get();
    let nearest = steps[0] ?? sizeIn;
    for (const step of steps) if (Math.abs(step - sizeIn) < Math.abs(nearest - sizeIn)) nearest = step;
    if (Math.abs(nearest - sizeIn) >= 0.000000001) get().setSizeIn(nearest);
  },
}));

/** The steps offered in the current unit system; `view.gridSize.N` picks the N-th. */
export function gridSizesForUnits(): readonly number[] {
  return gridSizes[currentUnits()];
}

/** "0.25 in", "1 in", "10 mm", "12.7 mm": two decimals at most, trailing zeros dropped. */
export function formatGridSize(inches: number): string {
  const units = currentUnits();
  const text = fixed(toDisplayLength(inches, units), 2).replace(/0+$/, "").replace(/\.$/, "");
  return `${text} ${unitLabel(units)}`;
}

// The Auto Nest settings: kept as one JSON object, every field checked on
// reading and put back to its default when it does not hold.
import { create } from "zustand";
import { readStoredObject, writeStoredObject } from "../../foundation/storage";

export const nestStorageKey = "zeft.nest.v1";

/** Which rotations a part may take: any angle, 90-degree steps, or none. */
export type RotationMode = "free" | "quarter" | "none";
export const rotationModes: readonly RotationMode[] = ["free", "quarter", "none"];

/** Where a new layout goes: beside what is on the blank, or everything laid out again. */
export type NestPlace = "beside" | "repack";

export interface NestSettings {
  /** Gap between parts, inches. */
  clearanceIn: number;
  rotations: RotationMode;
  /** Time the service may take, seconds. */
  seconds: number;
  place: NestPlace;
  keepOriginal: boolean;
  intoHoles: boolean;
  /** Longest block along the roll, inches; 0 = one layout of any length. */
  maxBlockIn: number;
}

export const defaultNestSettings: Readonly<NestSettings> = {
  clearanceIn: 0.125,
  rotations: "free",
  seconds: 5,
  place: "beside",
  keepOriginal: false,
  intoHoles: false,
  maxBlockIn: 0,
};

const isNumber = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

/**
 * The settings a stored value stands for: each field that does not hold reads
 * as its default (or, for a change, as the value it had).
 */
export function readNestSettings(stored: unknown, fallback: Readonly<NestSettings> = defaultNestSettings): NestSettings {
  const r = stored !== null && typeof stored === "object" && !Array.isArray(stored) ? (stored as Record<string, unknown>) : {};
  const d = fallback;
  return {
    clearanceIn: isNumber(r.clearanceIn) && r.clearanceIn >= 0 && r.clearanceIn < 12 ? r.clearanceIn : d.clearanceIn,
    rotations: rotationModes.includes(r.rotations as RotationMode) ? (r.rotations as RotationMode) : d.rotations,
    seconds: isNumber(r.seconds) && r.seconds >= 1 && r.seconds <= 120 ? r.seconds : d.seconds,
    place: r.place === "repack" ? "repack" : "beside",
    keepOriginal: r.keepOriginal === true,
    intoHoles: r.intoHoles === true,
    maxBlockIn: isNumber(r.maxBlockIn) && r.maxBlockIn >= 0 && r.maxBlockIn < 100_000 ? r.maxBlockIn : d.maxBlockIn,
  };
}

interface NestSettingsState extends NestSettings {
  /** Changes some fields (a value that does not hold keeps the one there) and writes the whole. */
  set(changes: Partial<NestSettings>): void;
  /** Reads the stored value again (another window may have written it). */
  reload(): void;
}

function pick(state: NestSettings): NestSettings {
  const { clearanceIn, rotations, seconds, place, keepOriginal, intoHoles, maxBlockIn } = state;
  return { clearanceIn, rotations, seconds, place, keepOriginal, intoHoles, maxBlockIn };
}

export const nestSettingsStore = create<NestSettingsState>()((set, get) => ({
  ...readNestSettings(readStoredObject(nestStorageKey)),
  set(changes) {
    const next = readNestSettings({ ...pick(get()), ...changes }, pick(get()));
    writeStoredObject(nestStorageKey, next);
    set(next);
  },
  reload() {
    set(readNestSettings(readStoredObject(nestStorageKey)));
  },
}));

// The autosave setting, kept for this computer: on or off, and every how many minutes.
import { create } from "zustand";
import { readStoredObject, writeStoredObject } from "../../foundation/storage";

export const autosaveStorageKey = "zeft.autosave.v1";
export const defaultAutosaveMinutes = 5;

export interface AutosaveSetting {
  on: boolean;
  minutes: number;
}

/** Whole minutes from 1 to 60; anything that is not a number is 5. */
export function autosaveMinutes(value: unknown): number {
  const n = typeof value === "number" ? value : typeof value === "string" && value.trim() !== "" ? Number(value) : NaN;
  if (!Number.isFinite(n)) return defaultAutosaveMinutes;
  return Math.min(60, Math.max(1, Math.round(n)));
}

/** The setting a stored value stands for: `on` only when it is true. */
export function readAutosave(stored: unknown): AutosaveSetting {
  const r = stored !== null && typeof stored === "object" && !Array.isArray(stored) ? (stored as Record<string, unknown>) : {};
  return { on: r.on === true, minutes: "minutes" in r ? autosaveMinutes(r.minutes) : defaultAutosaveMinutes };
}

export interface AutosaveState extends AutosaveSetting {
  setOn(on: boolean): void;
  setMinutes(minutes: unknown): void;
}

export const autosaveStore = create<AutosaveState>()((set, get) => {
  const write = (next: AutosaveSetting) => {
    writeStoredObject(autosaveStorageKey, { on: next.on, minutes: next.minutes });
    set(next);
  };
  return {
    ...readAutosave(readStoredObject(autosaveStorageKey)),
    setOn: (on) => write({ on: on === true, minutes: get().minutes }),
    setMinutes: (minutes) => write({ on: get().on, minutes: autosaveMinutes(minutes) }),
  };
});

// The sheet orientation the operator chose for print layouts ("Sheet:" in the
// plot dialog, and the print.orientation commands), kept between runs.
import { createStore } from "zustand/vanilla";
import { localStore } from "../../foundation/storage";
import type { PrintOrientation } from "./layout";

export const printOrientationKey = "zeft.printOrientation.v1";

const orientations: readonly PrintOrientation[] = ["auto", "portrait", "landscape"];

/** The stored orientation; anything else, or unreadable storage, reads as "auto". */
export function readPrintOrientation(): PrintOrientation {
  try {
    const raw = localStore()?.getItem(printOrientationKey);
    if (raw === null || raw === undefined) return "auto";
    const value: unknown = JSON.parse(raw);
    return orientations.find((o) => o === value) ?? "auto";
  } catch {
    return "auto";
  }
}

function writePrintOrientation(orientation: PrintOrientation): void {
  try {
    localStore()?.setItem(printOrientationKey, JSON.stringify(orientation));
  } catch {
    // The choice still holds for this run.
  }
}

export interface PrintOrientationState {
  orientation: PrintOrientation;
  /** Keeps a known orientation; anything else is ignored. */
  set(orientation: PrintOrientation): void;
}

export const printOrientationStore = createStore<PrintOrientationState>()((set) => ({
  orientation: readPrintOrientation(),
  set(orientation) {
    if (!orientations.includes(orientation)) return;
    set({ orientation });
    writePrintOrientation(orientation);
  },
}));

// The on/off view switches, each kept under its own key.
import { create, type UseBoundStore, type StoreApi } from "zustand";
import { readStoredObject, writeStoredObject } from "./storage";

export interface SwitchState {
  on: boolean;
  set(on: boolean): void;
}

export type SwitchStore = UseBoundStore<StoreApi<SwitchState>>;

/** A boolean preference stored as {[field]: boolean}; anything else reads as off. */
function switchStore(key: string, field: string): SwitchStore {
  const stored = readStoredObject(key)?.[field];
  return create<SwitchState>()((set) => ({
    on: typeof stored === "boolean" ? stored : false,
    set(on) {
      const value = on === true;
      writeStoredObject(key, { [field]: value });
      set({ on: value });
    },
  }));
}

export const fillStore = switchStore("zeft.fill.v1", "fill");
export const blankMagnetStore = switchStore("zeft.blankMagnet.v1", "on");
export const superZoomStore = switchStore("zeft.superzoom.v1", "on");
export const advancedStore = switchStore("zeft.advanced.v1", "on");
export const rulersStore = switchStore("zeft.rulers.v1", "rulers");

export const paletteStripStorageKey = "zeft.paletteStrip.v1";

export function readPaletteStrip(): boolean {
  const stored = readStoredObject(paletteStripStorageKey)?.on;
  return typeof stored === "boolean" ? stored : false;
}

export function writePaletteStrip(on: boolean): void {
  writeStoredObject(paletteStripStorageKey, { on });
}

export const paletteStripStore = create<SwitchState>()((set) => ({
  on: readPaletteStrip(),
  set(on) {
    const value = on === true;
    writePaletteStrip(value);
    set({ on: value });
  },
}));

/** The menu label and command id of each switch. */
export const viewSwitches: ReadonlyArray<{ store: SwitchStore; label: string; command: string }> = [
  { store: fillStore, label: "Show Fill", command: "view.fill" },
  { store: blankMagnetStore, label: "Magnet to Blank Edge", command: "view.blankMagnet" },
  { store: superZoomStore, label: "Super Zoom (Bird's-Eye View)", command: "view.superZoom" },
  { store: advancedStore, label: "Advanced Mode", command: "options.advanced" },
  { store: paletteStripStore, label: "Palette Strip", command: "view.paletteStrip" },
];

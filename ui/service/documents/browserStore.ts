// The library browser's state: the loaded catalogue rows, the vehicle filters
// with their cascade, the picked pattern and whether put-away files show.
// Loading is single-flight: every request during a load joins it.
import { create } from "zustand";
import { loadPatternCatalogue, type CatalogueEntry } from "./catalogue";

/** The value of a filter that filters nothing. */
export const anyValue = "__any__";

export interface VehicleFilter {
  library: string;
  make: string;
  model: string;
  body: string;
  trim: string;
  year: string;
  query: string;
}

export type VehicleFilterKey = keyof VehicleFilter;

export const defaultVehicleFilter: Readonly<VehicleFilter> = {
  library: anyValue,
  make: anyValue,
  model: anyValue,
  body: anyValue,
  trim: anyValue,
  year: anyValue,
  query: "",
};

/** The filters a change resets to their defaults. */
export const vehicleFilterCascade: Readonly<Record<VehicleFilterKey, readonly VehicleFilterKey[]>> = {
  library: ["make", "model", "body", "trim", "year", "query"],
  make: ["model", "body", "trim", "year", "query"],
  model: ["body", "trim", "year", "query"],
  body: ["trim", "year", "query"],
  trim: ["year"],
  year: [],
  query: [],
};

export interface CatalogueBrowserState {
  rows: CatalogueEntry[] | null;
  loading: boolean;
  error: string | null;
  filters: VehicleFilter;
  picked: string | null;
  showPutAway: boolean;
  /** Loads once: only when nothing was loaded and nothing is loading. */
  ensure(): Promise<void>;
  /** Loads again, joining a running load. */
  refresh(): Promise<void>;
  setFilter(key: VehicleFilterKey, value: string): void;
  reset(): void;
  pick(id: string | null): void;
  upsert(entry: CatalogueEntry): void;
  drop(id: string): void;
  setShowPutAway(value: boolean): void;
}

let running: Promise<void> | null = null;
let loadAgain = false;

export const catalogueBrowserStore = create<CatalogueBrowserState>()((set, get) => {
  function load(): Promise<void> {
    if (running) return running;
    set({ loading: true, error: null });
    running = loadPatternCatalogue(get().showPutAway)
      .then(
        (rows) => set({ rows, loading: false, error: null }),
        (failure: unknown) => set({ loading: false, error: failure instanceof Error ? failure.message : String(failure) }),
      )
      .finally(() => {
        running = null;
        if (loadAgain) {
          loadAgain = false;
          void load();
        }
      });
    return running;
  }

  return {
    rows: null,
    loading: false,
    error: null,
    filters: { ...defaultVehicleFilter },
    picked: null,
    showPutAway: false,
    ensure() {
      if (get().rows === null && !running) return load();
      return running ?? Promise.resolve();
    },
    refresh: load,
    setFilter(key, value) {
      const filters = { ...get().filters, [key]: value };
      for (const reset of vehicleFilterCascade[key]) filters[reset] = defaultVehicleFilter[reset];
      set({ filters });
    },
    reset() {
      set({ filters: { ...defaultVehicleFilter } });
    },
    pick(id) {
      set({ picked: id });
    },
    upsert(entry) {
      const rows = get().rows;
      if (!rows) return;
      const at = rows.findIndex((r) => r.id === entry.id);
      set({ rows: at < 0 ? [...rows, entry] : rows.map((r, i) => (i === at ? entry : r)) });
    },
    drop(id) {
      const rows = get().rows;
      if (!rows) return;
      set({ rows: rows.filter((r) => r.id !== id) });
    },
    setShowPutAway(value) {
      if (value === get().showPutAway) return;
      set({ showPutAway: value });
      if (running) loadAgain = true;
      else void load();
    },
  };
});

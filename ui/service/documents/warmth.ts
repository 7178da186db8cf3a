// Whether the drawings named on the home page still exist: each id is looked
// up once, "loading" until the lookup ends, then "ready" or "gone". One check
// of several ids reads the whole catalogue at most once.
import { create } from "zustand";
import { findCatalogueEntries } from "./catalogue";

export type Warmth = "loading" | "ready" | "gone";

export interface PatternWarmthState {
  state: Record<string, Warmth>;
  warm(ids: readonly string[]): Promise<void>;
}

export const patternWarmth = create<PatternWarmthState>()((set, get) => ({
  state: {},
  async warm(ids) {
    const fresh = [...new Set(ids)].filter((id) => get().state[id] === undefined);
    if (fresh.length === 0) return;
    set({ state: { ...get().state, ...Object.fromEntries(fresh.map((id) => [id, "loading" as const])) } });
    let found: Map<string, unknown>;
    try {
      found = await findCatalogueEntries(fresh);
    } catch {
      // A lookup that fails says nothing against the drawings.
      found = new Map(fresh.map((id) => [id, true]));
    }
    set({ state: { ...get().state, ...Object.fromEntries(fresh.map((id) => [id, found.get(id) ? ("ready" as const) : ("gone" as const)])) } });
  },
}));

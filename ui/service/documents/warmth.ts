// Whether the drawings named on the home page still exist: each id is looked
// up once, "loading" until the lookup ends, then "ready" or "gone".
import { create } from "zustand";
import { findCatalogueEntry } from "./catalogue";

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
    await Promise.all(
      fresh.map(async (id) => {
        let warmth: Warmth;
        try {
          warmth = (await findCatalogueEntry(id)) ? "ready" : "gone";
        } catch {
          // A lookup that fails says nothing against the drawing.
          warmth = "ready";
        }
        set({ state: { ...get().state, [id]: warmth } });
      }),
    );
  },
}));

// What the shell keeps about the open documents beside the tab store: each
// document tab's engine, and the stats of the active one.
import { create } from "zustand";
import type { EditorEngine } from "../../editor/engine/EditorEngine";
import { defaultStats, type EditorStats } from "../../editor/engine/types";
import { docTabsStore } from "../../service/documents/docTabs";

interface ShellState {
  /** Tab id → the engine of that document tab. */
  engines: ReadonlyMap<string, EditorEngine>;
  /** The active engine's stats, or the defaults without a document. */
  stats: EditorStats;
}

export const shellStore = create<ShellState>()(() => ({ engines: new Map(), stats: defaultStats() }));

export function attachEngine(tabId: string, engine: EditorEngine | null): void {
  const engines = new Map(shellStore.getState().engines);
  if (engine === null) engines.delete(tabId);
  else engines.set(tabId, engine);
  shellStore.setState({ engines });
}

/** The engine of the active tab: the one commands act on. */
export function activeEngine(): EditorEngine | null {
  const { activeId } = docTabsStore.getState();
  return activeId === null ? null : (shellStore.getState().engines.get(activeId) ?? null);
}

/** Tests: no engines, default stats. */
export function resetShellStoreForTests(): void {
  shellStore.setState({ engines: new Map(), stats: defaultStats() });
}

// The editor shell's own state: the armed tool button, the open tool strip and
// its values, the palette's shape, originals shown, the machine's across datum,
// the open context menu, the open dialogs, and the engine of every document tab.
import { create } from "zustand";
import type { AcrossDatum, EditorStats, MachineCut } from "../../editor/engine/types";
import { defaultStats } from "../../editor/engine/types";
import type { EditorEngine } from "../../editor/engine/EditorEngine";
import type { ToolStripId } from "../../editor/strips/toolStripDefs";
import { docTabsStore } from "../../service/documents/docTabs";

export const paletteShapes = ["square", "circle", "triangle", "star", "multiangle"] as const;
export type PaletteShape = (typeof paletteShapes)[number];

/** What lay under the pointer when the canvas context menu opened. */
export interface ContextMenuState {
  /** Window position of the press, pixels. */
  x: number;
  y: number;
  /** Position on the canvas, view pixels (for Insert Node Here). */
  viewX: number;
  viewY: number;
  /** The tab whose canvas was pressed. */
  tabId: string | null;
  measurement: { index: number; label: string } | null;
  guide: { axis: "v" | "h"; index: number; label: string } | null;
  blank: { id: string; label: string; active: boolean } | null;
}

/** One open dialog: its registered kind and the props it was opened with. */
export interface OpenDialog {
  id: number;
  kind: string;
  props: Readonly<Record<string, unknown>>;
}

export interface WorkspaceState {
  /** The tool button shown pressed (a toolbar icon id). */
  armedButton: string;
  /** The open tool strip, or null. */
  strip: ToolStripId | null;
  /** The open strip's values, as text by field key. */
  stripValues: Readonly<Record<string, string>>;
  paletteShape: PaletteShape;
  /** Whether original shapes ("ghosts") are drawn. */
  showGhosts: boolean;
  acrossDatum: AcrossDatum;
  /** The active machine's name and cutting width, for the nesting result lines. */
  machineCut: MachineCut | null;
  contextMenu: ContextMenuState | null;
  dialogs: readonly OpenDialog[];
  /** Tab id → the engine of that document tab. */
  engines: Readonly<Record<string, EditorEngine>>;
  /** The active engine's stats (the defaults without a document). */
  stats: EditorStats;

  setArmed(button: string): void;
  setStrip(strip: ToolStripId | null, values?: Readonly<Record<string, string>>): void;
  setStripValue(key: string, value: string): void;
  setPaletteShape(shape: PaletteShape): void;
  setShowGhosts(show: boolean): void;
  setAcrossDatum(datum: AcrossDatum): void;
  setMachineCut(cut: MachineCut | null): void;
  openContextMenu(menu: ContextMenuState): void;
  closeContextMenu(): void;
  /** Opens a dialog of a registered kind; answers its id. */
  openDialog(kind: string, props?: Readonly<Record<string, unknown>>): number;
  /** Closes one dialog by id, or every open dialog of a kind. */
  closeDialog(idOrKind: number | string): void;
  isDialogOpen(kind: string): boolean;
  attachEngine(tabId: string, engine: EditorEngine): void;
  detachEngine(tabId: string): void;
  setStats(stats: EditorStats): void;
}

export function initialWorkspace(): Pick<
  WorkspaceState,
  "armedButton" | "strip" | "stripValues" | "paletteShape" | "showGhosts" | "acrossDatum" | "machineCut" | "contextMenu" | "dialogs" | "engines" | "stats"
> {
  return {
    armedButton: "select-tool",
    strip: null,
    stripValues: {},
    paletteShape: "square",
    showGhosts: true,
    acrossDatum: "bottom",
    machineCut: null,
    contextMenu: null,
    dialogs: [],
    engines: {},
    stats: defaultStats(),
  };
}

let nextDialogId = 1;

export const workspaceStore = create<WorkspaceState>()((set, get) => ({
  ...initialWorkspace(),
  setArmed: (armedButton) => set({ armedButton }),
  setStrip: (strip, values = {}) => set({ strip, stripValues: strip === null ? {} : { ...values } }),
  setStripValue: (key, value) => set({ stripValues: { ...get().stripValues, [key]: value } }),
  setPaletteShape: (paletteShape) => set({ paletteShape }),
  setShowGhosts: (showGhosts) => set({ showGhosts }),
  setAcrossDatum: (acrossDatum) => set({ acrossDatum }),
  setMachineCut: (machineCut) => set({ machineCut }),
  openContextMenu: (contextMenu) => set({ contextMenu }),
  closeContextMenu: () => set({ contextMenu: null }),
  openDialog(kind, props = {}) {
    const id = nextDialogId++;
    set({ dialogs: [...get().dialogs, { id, kind, props }] });
    return id;
  },
  closeDialog(idOrKind) {
    const keep = get().dialogs.filter((d) => (typeof idOrKind === "number" ? d.id !== idOrKind : d.kind !== idOrKind));
    if (keep.length !== get().dialogs.length) set({ dialogs: keep });
  },
  isDialogOpen: (kind) => get().dialogs.some((d) => d.kind === kind),
  attachEngine: (tabId, engine) => set({ engines: { ...get().engines, [tabId]: engine } }),
  detachEngine(tabId) {
    if (!(tabId in get().engines)) return;
    const engines = { ...get().engines };
    delete engines[tabId];
    set({ engines });
  },
  setStats: (stats) => set({ stats }),
}));

/** The engine of the active tab, or null when no document tab is active. */
export function currentEngine(): EditorEngine | null {
  const active = docTabsStore.getState().activeId;
  return active === null ? null : (workspaceStore.getState().engines[active] ?? null);
}

/** Opens a dialog through the workspace store (see `registerDialog`). */
export function openDialog(kind: string, props?: Readonly<Record<string, unknown>>): number {
  return workspaceStore.getState().openDialog(kind, props);
}

export function closeDialog(idOrKind: number | string): void {
  workspaceStore.getState().closeDialog(idOrKind);
}

/** Back to the defaults (tests, sign-out). */
export function resetWorkspace(): void {
  workspaceStore.setState(initialWorkspace());
}

// The plot dialog's remembered choices ("zeft.plot.v1") and the switch for
// cutting strip by strip ("zeft.segmented.v1"), with the words the dialog
// shows for the cut orders and the strip lengths.
import { createStore } from "zustand/vanilla";
import { readStoredObject, writeStoredObject } from "../../foundation/storage";
import { translate } from "../../foundation/translate";
import type { PlotSort } from "../bridge/types";

export const plotSettingsKey = "zeft.plot.v1";
export const segmentedKey = "zeft.segmented.v1";

export interface TcpEntry {
  host: string;
  port: number;
}

export interface PlotDialogSettings {
  driverId: string;
  deviceId: string;
  /** Driver id → the network cutter it was last sent to. */
  tcp: Record<string, TcpEntry>;
  /** What the operator typed; clamped to 1..999 when used and at the next reading. */
  copies: number;
  crossCut: boolean;
  sort: PlotSort;
  atDrawnPosition: boolean;
  printOneSheet: boolean;
  filmName: string;
  /** Warnings the operator has acknowledged. */
  acknowledged: string[];
}

export const plotSorts: readonly PlotSort[] = ["nearest", "serpentine", "horizontal", "vertical", "database"];

/** Keys of earlier versions, taken out of the stored object before it is read. */
export const retiredPlotKeys: readonly string[] = [
  "scope",
  "printList",
  "multiCut",
  "sort",
  "startPoint",
  "mirror",
  "axisSwap",
  "weedBorder",
  "weedOffsetIn",
  "cutByColour",
  "moveXIn",
  "moveYIn",
  "advanceIn",
  "condition",
  "smoothing",
  "startAtFilmEdge",
];

export const maxCopies = 999;

/** Copies as a job takes them: rounded and clamped to 1..999; anything not a number is 1. */
export function clampCopies(value: unknown): number {
  const n = typeof value === "number" ? value : typeof value === "string" && value.trim() !== "" ? Number(value) : NaN;
  if (!Number.isFinite(n)) return 1;
  return Math.min(maxCopies, Math.max(1, Math.round(n)));
}

function readTcp(value: unknown): Record<string, TcpEntry> {
  if (value === null || typeof value !== "object" || Array.isArray(value)) return {};
  const kept: Record<string, TcpEntry> = {};
  for (const [id, entry] of Object.entries(value as Record<string, unknown>)) {
    if (entry === null || typeof entry !== "object") continue;
    const { host, port } = entry as { host?: unknown; port?: unknown };
    if (typeof host !== "string" || host.trim() === "") continue;
    if (typeof port !== "number" || !Number.isInteger(port) || port < 1 || port > 65535) continue;
    kept[id] = { host: host.trim(), port };
  }
  return kept;
}

/** The settings a stored object stands for; the retired keys are read only for `sort`, by its own rule. */
export function readPlotDialogSettings(stored: unknown): PlotDialogSettings {
  const raw = stored !== null && typeof stored === "object" && !Array.isArray(stored) ? (stored as Record<string, unknown>) : {};
  const sort = raw.sort;
  const r: Record<string, unknown> = { ...raw };
  for (const key of retiredPlotKeys) delete r[key];
  return {
    driverId: typeof r.driverId === "string" ? r.driverId : "",
    deviceId: typeof r.deviceId === "string" ? r.deviceId : "",
    tcp: readTcp(r.tcp),
    copies: clampCopies(r.copies),
    crossCut: r.crossCut === true,
    sort: plotSorts.includes(sort as PlotSort) ? (sort as PlotSort) : "nearest",
    atDrawnPosition: r.atDrawnPosition === true,
    printOneSheet: r.printOneSheet === true,
    filmName: typeof r.filmName === "string" ? r.filmName : "",
    acknowledged: Array.isArray(r.acknowledged) ? r.acknowledged.filter((a): a is string => typeof a === "string") : [],
  };
}

export function loadPlotDialogSettings(): PlotDialogSettings {
  return readPlotDialogSettings(readStoredObject(plotSettingsKey));
}

/**
 * Copies belong to a job: the count typed for one document is kept with that
 * document for this run, and a document's first plot starts at 1 whatever was
 * typed for another one. The other remembered choices are the stored ones.
 */
const jobCopies = new WeakMap<object, number>();

/** The dialog's settings for a document's job: the stored choices, and this document's own copies. */
export function plotDialogSettingsFor(document: object | null): PlotDialogSettings {
  const stored = loadPlotDialogSettings();
  return { ...stored, copies: (document !== null ? jobCopies.get(document) : undefined) ?? 1 };
}

/** Remembers the copies typed for a document's job. */
export function rememberJobCopies(document: object | null, copies: number): void {
  if (document !== null) jobCopies.set(document, copies);
}

/**
 * Merges a change into the stored settings and writes them back whole; copies
 * keep what was typed (a number, or 1 for text that is not one).
 */
export function savePlotDialogSettings(changes: Partial<Omit<PlotDialogSettings, "copies">> & { copies?: unknown }): PlotDialogSettings {
  const next: Record<string, unknown> = { ...loadPlotDialogSettings(), ...changes };
  if ("copies" in changes) {
    const typed = typeof changes.copies === "number" ? changes.copies : Number(changes.copies);
    next.copies = Number.isFinite(typed) ? typed : 1;
  }
  writeStoredObject(plotSettingsKey, next);
  return readPlotDialogSettings(next);
}

// ---- cutting strip by strip --------------------------------------------------------

export const stripLengthsMm: readonly number[] = [250, 500, 750, 1000, 1500, 2000];
export const defaultStepMm = 500;

/** A strip length: rounded and clamped to 250..2000 mm; anything not a number is 500. */
export function readStepMm(value: unknown): number {
  if (typeof value !== "number" || !Number.isFinite(value)) return defaultStepMm;
  return Math.min(2000, Math.max(250, Math.round(value)));
}

export interface SegmentedCutting {
  on: boolean;
  stepMm: number;
  setOn(on: boolean): void;
  setStepMm(mm: unknown): void;
}

function loadSegmented(): { on: boolean; stepMm: number } {
  const stored = readStoredObject(segmentedKey);
  return { on: stored?.on === true, stepMm: readStepMm(stored?.stepMm) };
}

export const segmentedCuttingStore = createStore<SegmentedCutting>()((set, get) => ({
  ...loadSegmented(),
  setOn(on) {
    const value = on === true;
    writeStoredObject(segmentedKey, { on: value, stepMm: get().stepMm });
    set({ on: value });
  },
  setStepMm(mm) {
    const stepMm = readStepMm(mm);
    writeStoredObject(segmentedKey, { on: get().on, stepMm });
    set({ stepMm });
  },
}));

/** The strip length as the job's `segment_in`, or null while cutting in one piece. */
export function segmentIn(segmented: { on: boolean; stepMm: number }): number | null {
  return segmented.on ? readStepMm(segmented.stepMm) / 25.4 : null;
}

export const stripSelectTitle =
  "The job is cut strip by strip along the roll, so the film never goes back further than one strip. Each seam is cut over by 1 mm.";
export const stripSelectLabel = "Strip length";

/** "strips of 750 mm", translated. */
export function stripLabel(mm: number): string {
  return translate("strips of {mm} mm", { mm });
}

// ---- cut orders ----------------------------------------------------------------------

export interface CutOrderWords {
  sort: PlotSort;
  label: string;
  hint: string;
}

const orderWords: ReadonlyArray<readonly [PlotSort, string, string]> = [
  [
    "nearest",
    "Nearest — shortest hop between cuts",
    "What every job has been cut with so far. It takes the closest cut each time, which is short for the head and says nothing about the film — the roll can wind forward and back several times.",
  ],
  [
    "serpentine",
    "Snake — bands along the roll, back and forth",
    "Works down the roll in bands, taking each band across the film and the next one back the other way. The film winds forward once instead of shuttling, and a part is always cut whole.",
  ],
  [
    "horizontal",
    "Along the roll",
    "Strictly along the roll, contour by contour. It winds the least film of the five and it interleaves parts — a hole of one panel, then a hole of the next — so the order is hard to follow.",
  ],
  ["vertical", "Across the roll", "Across the roll first, then along it."],
  ["database", "As drawn", "The order the parts sit in the drawing. Nothing is reordered."],
];

/** The five cut orders with their label and hover text, translated. */
export function cutOrderWords(): CutOrderWords[] {
  return orderWords.map(([sort, label, hint]) => ({ sort, label: translate(label), hint: translate(hint) }));
}

// The job the plot dialog cuts: the document's parts in the chosen scope on
// the active blank, for the active machine and the driver in use, with the
// operator's remembered choices. A pure function of those; the dialog calls it
// again whenever one of them changes.
import { translate } from "../../foundation/translate";
import { formatSize } from "../../foundation/units";
import { filmAreaSqft } from "../../editor/geometry/filmArea";
import { geometryReady } from "../../editor/geometry/clipperEngine";
import type { BoundsIn, Contour as CutContour, CutGeometry, CutSummary } from "../../editor/cut/cutGeometry";
import type { CutScope } from "../../editor/engine/types";
import type { MaterialBlank } from "../../editor/blanks/materialBlank";
import type { Contour, DeviceSummary, DriverSummary, PlotJob } from "../bridge/types";
import type { Machine } from "../machines/machine";
import { applyMachineTransform, driverInUse, machineJobSettings, placementOffset } from "../machines/machineFunctions";
import { clampCopies, segmentIn, type PlotDialogSettings } from "./dialogSettings";

/** What the builder reads of the editor. */
export interface JobEditor {
  cutGeometry(scope: CutScope): CutGeometry;
  contentBoundsIn(scope: CutScope): BoundsIn | null;
  cutSummary(scope: CutScope): CutSummary;
  currentBlank(): MaterialBlank | null;
}

export interface JobInputs {
  editor: JobEditor | null;
  machine: Machine | null;
  /** The driver summaries of `plot_drivers`. */
  drivers: readonly DriverSummary[];
  settings: PlotDialogSettings;
  segmented: { on: boolean; stepMm: number };
  scope: CutScope;
  /** The devices listed, for the machine's arc rule. */
  devices?: readonly DeviceSummary[];
}

export interface IntendedContours {
  /** The contours as drawn: what the animation, the cut picture and the printed map show. */
  contours: CutContour[];
  offset: [number, number];
}

export interface BuiltJob {
  job: PlotJob;
  lockedSkipped: number;
  emptySkipped: number;
  intended: IntendedContours;
  /** The driver in use, and whether it stands in for the machine's own. */
  driver: DriverSummary;
  substituted: boolean;
}

/** Job blanks are made this much taller than the parts when the parts are taller than the blank, inches. */
export const jobBlankSlackIn = 0.01;

type Points = ReadonlyArray<{ points: ReadonlyArray<readonly [number, number]> }>;

function acrossExtent(contours: Points): number {
  let min = Infinity;
  let max = -Infinity;
  for (const c of contours) {
    for (const [, y] of c.points) {
      min = Math.min(min, y);
      max = Math.max(max, y);
    }
  }
  return min === Infinity ? 0 : max - min;
}

/** The least move that puts a fitting selection on the blank when cutting at the drawn position. */
function drawnPositionOffset(bounds: BoundsIn | null, blank: { atYIn: number; heightIn: number }, scope: CutScope): [number, number] {
  if (scope !== "selection" || !bounds || bounds.bottom - bounds.top > blank.heightIn + 0.000001) return [0, 0];
  const x = bounds.left < 0 ? -bounds.left : 0;
  const bottomEdge = blank.atYIn + blank.heightIn;
  const y = bounds.top < blank.atYIn ? blank.atYIn - bounds.top : bounds.bottom > bottomEdge ? bottomEdge - bounds.bottom : 0;
  return [x, y];
}

export function buildPlotJob(inputs: JobInputs): BuiltJob | null {
  const { editor, machine, drivers, settings, scope } = inputs;
  if (!editor) return null;
  const chosen = driverInUse(machine, drivers, settings.driverId);
  const blank = editor.currentBlank();
  if (!chosen || !blank || !(blank.heightIn > 0)) return null;
  const geometry = editor.cutGeometry(scope);
  if (geometry.contours.length === 0) return null;

  const span = { atYIn: blank.atYIn, heightIn: blank.heightIn };
  const contours = applyMachineTransform(geometry.contours, span, { scale: machine?.scale ?? 1, mirror: machine?.mirror === true });
  const extent = acrossExtent(contours);
  const drawn = settings.atDrawnPosition;
  const jobHeight = !drawn && extent + jobBlankSlackIn > blank.heightIn ? extent + jobBlankSlackIn : blank.heightIn;
  const jobSpan = { atYIn: blank.atYIn, heightIn: jobHeight };
  const datum = chosen.driver.acrossDatum ?? "bottom";
  const offsetFor = (list: Points): [number, number] =>
    drawn ? drawnPositionOffset(editor.contentBoundsIn(scope), jobSpan, scope) : placementOffset(list, jobSpan, datum);
  const offset = offsetFor(contours);
  const intendedOffset = offsetFor(geometry.contours);

  const machineSettings = machineJobSettings(machine, inputs.devices ?? []);
  const scale = machine?.scale ?? 1;
  const job: PlotJob = {
    driver_id: chosen.driver.id,
    driver_revision: chosen.driver.revision,
    settings: {
      copies: clampCopies(settings.copies),
      multi_cut: 1,
      sort: settings.sort,
      start_point: "current",
      mirror: false,
      axis_swap: false,
      cut_by_colour: false,
      weed_border: null,
      tool_map: [],
      move_offset_in: offset,
      advance_in: null,
      cross_cut: settings.crossCut && chosen.driver.crossCut,
      condition: machineSettings.condition ?? null,
      overcut_in: machineSettings.overcut_in ?? 0,
      arcs: machineSettings.arcs ?? null,
      segment_in: segmentIn(inputs.segmented),
    },
    blank: { width_in: blank.widthIn, height_in: jobHeight, at_y_in: blank.atYIn },
    contours: contours.map((c): Contour => ({ id: c.id, part: c.part, colour: c.colour, closed: c.closed, points: c.points })),
    witness: { width_in: geometry.witness.width_in * scale, height_in: geometry.witness.height_in * scale },
    tolerance_in: 0.005,
    calibration: false,
  };
  return {
    job,
    lockedSkipped: geometry.lockedSkipped,
    emptySkipped: geometry.emptySkipped,
    intended: { contours: geometry.contours, offset: intendedOffset },
    driver: chosen.driver,
    substituted: chosen.substituted,
  };
}

// ---- film figures and the off-film check --------------------------------------------

export interface FilmFigures {
  /** Parts of the scope × copies. */
  parts: number;
  partsText: string;
  /** Length along the roll × width across, with the unit. */
  sizeText: string;
  feedIn: number;
  yards: number;
  /** Square feet; null until the polygon module has loaded, or without a blank. */
  areaSqft: number | null;
}

export function filmFigures(
  editor: JobEditor,
  scope: CutScope,
  copies: unknown,
  options: { previewFeedIn?: number | null; intended?: readonly CutContour[] | null } = {},
): FilmFigures {
  const summary = editor.cutSummary(scope);
  const n = clampCopies(copies);
  const feedIn = options.previewFeedIn ?? summary.alongRollIn * n;
  const blank = editor.currentBlank();
  const contours = options.intended ?? editor.cutGeometry(scope).contours;
  const parts = summary.parts * n;
  return {
    parts,
    partsText: translate("{n} part(s)", { n: parts }),
    sizeText: formatSize(summary.alongRollIn, summary.acrossRollIn, "normal"),
    feedIn,
    yards: Math.round((feedIn / 36) * 1000) / 1000,
    areaSqft: geometryReady() && blank ? filmAreaSqft({ contours, copies: n, feedIn, blankHeightIn: blank.heightIn }) : null,
  };
}

export type OffFilmWhere = "above the film" | "below the film" | "before the start of the roll";

export interface OffFilmCheck {
  /** Where the parts stick out most, or null when they lie on the film. */
  where: OffFilmWhere | null;
  byIn: number;
  /** The parts' height fits the blank. */
  fits: boolean;
  /** The check stops the cut: at the drawn position, unless a fitting selection can be moved on. */
  blocks: boolean;
}

export function offFilmCheck(editor: JobEditor, scope: CutScope, atDrawnPosition: boolean): OffFilmCheck | null {
  const blank = editor.currentBlank();
  const bounds = editor.contentBoundsIn(scope);
  if (!blank || !bounds) return null;
  const sides: Array<[OffFilmWhere, number]> = [
    ["above the film", blank.atYIn - bounds.top],
    ["below the film", bounds.bottom - (blank.atYIn + blank.heightIn)],
    ["before the start of the roll", -bounds.left],
  ];
  let where: OffFilmWhere | null = null;
  let byIn = 0;
  for (const [side, by] of sides) {
    if (by > byIn && by > 0.000001) {
      where = side;
      byIn = by;
    }
  }
  const fits = bounds.bottom - bounds.top <= blank.heightIn + 0.000001;
  const blocks = where !== null && atDrawnPosition && !(scope === "selection" && fits);
  return { where, byIn, fits, blocks };
}

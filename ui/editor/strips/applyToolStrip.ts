// Apply of a tool option strip: reads the strip's values and calls the
// engine's operation. The strips whose work lives with other features (Edge
// Wrap, Text, Trace Photo, Node Edit, Slice) are added to the table by them.
import { notify } from "../../foundation/notices";
import { currentUnits, type UnitSystem } from "../../foundation/units";
import type { EditorEngine } from "../engine/EditorEngine";
import type { CornerKind } from "../geometry/roundCorners";
import { readStripCheck, readStripChoiceLength, readStripLength, readStripNumber, readStripText, type StripValues } from "./stripValues";
import { toolStripDefs, type ToolStripId } from "./toolStripDefs";

export const noDocumentWarning = "No document open.";

type StripApply = (engine: EditorEngine, values: StripValues, units: UnitSystem) => Promise<void> | void;

const cornerKinds: readonly CornerKind[] = ["all", "outer", "inner"];

/** Counts of weed lines and array copies: rounded, never below 0. */
function count(value: number): number {
  return Number.isFinite(value) ? Math.max(0, Math.round(value)) : 0;
}

export const stripApplies: Partial<Record<ToolStripId, StripApply>> = {
  outline(engine, values, units) {
    const def = toolStripDefs.outline;
    const amount = readStripLength(def, values, "amount", units);
    const inward = readStripText(def, values, "dir") === "in";
    return engine.offsetSelection(inward ? -amount : amount, { keepOriginal: readStripCheck(def, values, "keep") });
  },
  roundCorner(engine, values) {
    const def = toolStripDefs.roundCorner;
    const corners = readStripText(def, values, "corners") as CornerKind;
    return engine.roundCornersSelection(readStripChoiceLength(def, values, "radius"), cornerKinds.includes(corners) ? corners : "all");
  },
  weed(engine, values, units) {
    const def = toolStripDefs.weed;
    const offset = readStripLength(def, values, "offset", units);
    const cols = count(readStripNumber(def, values, "cols"));
    const rows = count(readStripNumber(def, values, "rows"));
    if (cols > 0 || rows > 0) return engine.powerWeedSelection(offset, cols, rows);
    return engine.weedBorderSelection(offset);
  },
  array(engine, values, units) {
    const def = toolStripDefs.array;
    engine.array(Math.round(readStripNumber(def, values, "cols")), Math.round(readStripNumber(def, values, "rows")), readStripLength(def, values, "gap", units));
  },
  convertPolyarc(engine, values) {
    return engine.convertSelection("polyarc", readStripChoiceLength(toolStripDefs.convertPolyarc, values, "tolerance"));
  },
  convertPolygon(engine, values) {
    return engine.convertSelection("polygon", readStripChoiceLength(toolStripDefs.convertPolygon, values, "tolerance"));
  },
  reduceNodes(engine, values, units) {
    return engine.reduceNodesSelection(readStripLength(toolStripDefs.reduceNodes, values, "tolerance", units));
  },
};

/** Runs the Apply of strip `id` on the engine; without a document it warns "No document open.". */
export async function applyToolStrip(engine: EditorEngine | null, id: ToolStripId, values: StripValues, units: UnitSystem = currentUnits()): Promise<void> {
  if (!engine || !engine.content) {
    if (engine) engine.refuse(noDocumentWarning);
    else notify(noDocumentWarning, "warn");
    return;
  }
  await stripApplies[id]?.(engine, values, units);
}

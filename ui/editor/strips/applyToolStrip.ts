// Apply of a tool option strip: reads the strip's values and calls the
// engine's operation. The strips whose work lives with other features (Edge
// Wrap, Trace Photo, Node Edit, Slice) are added to the table by them.
import { notify } from "../../foundation/notices";
import { currentUnits, type UnitSystem } from "../../foundation/units";
import type { EditorEngine } from "../engine/EditorEngine";
import type { CornerKind } from "../geometry/roundCorners";
import { readStripCheck, readStripChoiceLength, readStripLength, readStripNumber, readStripText, type StripValues } from "./stripValues";
import { toolStripDefs, type ToolStripId } from "./toolStripDefs";
import { applyTraceStrip, previewTraceStrip } from "../trace/traceStrip";

export const noDocumentWarning = "No document open.";

type StripApply = (engine: EditorEngine, values: StripValues, units: UnitSystem) => Promise<void> | void;

/** The least line spacing the Text strip applies, as a multiple of the font size. */
export const minLineSpacing = 0.25;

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
  async text(engine, values, units) {
    const def = toolStripDefs.text;
    const align = readStripText(def, values, "align");
    await engine.placeText({
      text: readStripText(def, values, "text"),
      fontId: readStripText(def, values, "font"),
      sizeIn: readStripLength(def, values, "size", units),
      trackingIn: readStripLength(def, values, "tracking", units),
      lineSpacing: Math.max(minLineSpacing, readStripNumber(def, values, "spacing")),
      align: align === "center" || align === "right" ? align : "left",
    });
  },
  overlap(engine, values, units) {
    const def = toolStripDefs.overlap;
    return engine.applyEdgeWrap(readStripLength(def, values, "amount", units), readStripCheck(def, values, "inward"), {
      angleDeg: readStripNumber(def, values, "angle"),
      radiusIn: readStripChoiceLength(def, values, "radius"),
    });
  },
  async trace(engine, values) {
    await applyTraceStrip(engine, values);
  },
  reduceNodes(engine, values, units) {
    return engine.reduceNodesSelection(readStripLength(toolStripDefs.reduceNodes, values, "tolerance", units));
  },
};

/** Divide's node count: the Nodes field rounded, else the engine's own default. */
function divideNodes(values: StripValues): number | undefined {
  const typed = readStripNumber(toolStripDefs.node, values, "divide");
  return Number.isFinite(typed) ? Math.round(typed) : undefined;
}

/** The extra buttons of the strips, by strip and button key. */
export const stripExtras: Partial<Record<ToolStripId, Readonly<Record<string, StripApply>>>> = {
  overlap: {
    invert: (engine) => engine.invertEdgeSelection(),
    wholeContour: (engine) => engine.clearEdgeSelection(),
    clearAll: (engine) => engine.clearEdgeWrap(),
  },
  node: {
    insert: (engine) => engine.insertNode(),
    delete: (engine) => engine.deleteNode(),
    corner: (engine) => engine.setNodeType("corner"),
    smooth: (engine) => engine.setNodeType("smooth"),
    round: (engine, values) => engine.roundPickedCorners(readStripChoiceLength(toolStripDefs.node, values, "radius")),
    straighten: (engine) => engine.straightenSegments(),
    break: (engine) => engine.breakAtNode(),
    join: (engine) => engine.joinNodes(),
    start: (engine) => engine.setStartPoint(),
    reverse: (engine) => engine.toggleDirection(),
    segArc: (engine) => engine.segmentTool("arc"),
    segCorner: (engine) => engine.segmentTool("corner"),
    segDivide: (engine, values) => engine.segmentTool("divide", divideNodes(values)),
    segDelete: (engine) => engine.segmentTool("delete"),
    trim: (engine) => engine.segmentTool("trim"),
    extend: (engine) => engine.segmentTool("extend"),
    arcEdit: (engine) => engine.setArcEdit(!engine.arcEditOn()),
  },
};

/** Field changes that act at once (the strips without Apply, and the trace preview), by strip and field key. */
export const stripChanges: Partial<Record<ToolStripId, Readonly<Record<string, StripApply>>>> = {
  slice: {
    curve: (engine, values) => engine.setSliceMode(readStripText(toolStripDefs.slice, values, "curve") === "arc" ? "arc" : "straight"),
    path: (engine, values) => engine.setSlicePath(readStripText(toolStripDefs.slice, values, "path") === "open" ? "open" : "close"),
    reach: (engine, values) => engine.setSliceReach(readStripText(toolStripDefs.slice, values, "reach") === "drawn" ? "drawn" : "edges"),
  },
  trace: {
    bg: previewTraceStrip,
    threshold: previewTraceStrip,
  },
};

function withDocument(engine: EditorEngine | null): engine is EditorEngine {
  if (engine && engine.content) return true;
  if (engine) engine.refuse(noDocumentWarning);
  else notify(noDocumentWarning, "warn");
  return false;
}

/** Runs the Apply of strip `id` on the engine; without a document it warns "No document open.". */
export async function applyToolStrip(engine: EditorEngine | null, id: ToolStripId, values: StripValues, units: UnitSystem = currentUnits()): Promise<void> {
  if (!withDocument(engine)) return;
  await stripApplies[id]?.(engine, values, units);
}

/** Runs extra button `key` of strip `id`; without a document it warns as Apply does. */
export async function applyStripExtra(engine: EditorEngine | null, id: ToolStripId, key: string, values: StripValues, units: UnitSystem = currentUnits()): Promise<void> {
  if (!withDocument(engine)) return;
  await stripExtras[id]?.[key]?.(engine, values, units);
}

/** Passes a changed field of a strip without Apply (Slice) to the engine. */
export async function applyStripChange(engine: EditorEngine | null, id: ToolStripId, key: string, values: StripValues, units: UnitSystem = currentUnits()): Promise<void> {
  if (!withDocument(engine)) return;
  await stripChanges[id]?.[key]?.(engine, values, units);
}

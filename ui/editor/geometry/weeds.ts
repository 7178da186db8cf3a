// Weed Border and Power Weed: a border round the selection in the cut colour,
// and with Power Weed straight weed lines across the inside of that border.
import paper from "paper";
import { translate } from "../../foundation/translate";
import { formatLength } from "../../foundation/units";
import type { EditorEngine } from "../engine/EditorEngine";
import type { Refusal } from "../engine/selection";
import { partData, type GeneratedKind } from "../document/partData";
import { clipBoolean, intPerInch, offsetClipperPaths, type Ring } from "./clipperEngine";
import { busyFor } from "./busy";
import { itemToClipperPaths, ringsToItem } from "./rings";

/** Most weed lines drawn at one time; each is a part of its own and a Clipper call. */
export const maxWeedLines = 10000;
/** Width of the strip a weed line is clipped with, and the shortest piece kept, in inches. */
export const weedStripIn = 0.001;

/** A typed count of cuts as a whole number, never below zero. */
export function weedCount(value: number): number {
  return Number.isFinite(value) ? Math.max(0, Math.round(value)) : 0;
}

/** The union of the parts' rings grown by the offset with round joins. */
function borderRings(parts: readonly paper.Item[], offsetIn: number, unitsPerInch: number): Ring[] {
  const union = clipBoolean(
    "union",
    parts.flatMap((p) => itemToClipperPaths(p, unitsPerInch)),
  );
  return offsetClipperPaths(union, offsetIn * unitsPerInch, unitsPerInch, { join: "round", cap: "closed" });
}

function generatedLook(item: paper.Item, engine: EditorEngine, kind: GeneratedKind): void {
  item.strokeColor = new paper.Color(engine.cutColour());
  item.strokeWidth = 1;
  item.strokeScaling = false;
  item.fillColor = null;
  item.data = {};
  partData.generated.write(item, kind);
}

interface Border {
  item: paper.Item;
  rings: Ring[];
  contours: number;
}

/** Adds the border on top of the document, or answers null when nothing has an outline. */
function addBorder(engine: EditorEngine, parts: readonly paper.Item[], offsetIn: number): Border | null {
  const upi = engine.unitsPerInch;
  const rings = borderRings(parts, offsetIn, upi);
  const item = ringsToItem(rings, upi);
  if (!item) return null;
  generatedLook(item, engine, "weed-border");
  engine.content!.addChild(item);
  return { item, rings, contours: rings.length };
}

/**
 * The inside pieces of one weed line, as [from, to] along the line in integer
 * units: a thin strip along the line is cut by the border and each piece's
 * extent along the line is kept when it is longer than the strip is wide.
 */
export function weedPieces(border: readonly Ring[], vertical: boolean, at: number, from: number, to: number): Array<[number, number]> {
  const half = (weedStripIn * intPerInch) / 2;
  const lo = from - half;
  const hi = to + half;
  const strip: Ring = vertical
    ? [{ x: at - half, y: lo }, { x: at + half, y: lo }, { x: at + half, y: hi }, { x: at - half, y: hi }]
    : [{ x: lo, y: at - half }, { x: hi, y: at - half }, { x: hi, y: at + half }, { x: lo, y: at + half }];
  const pieces = clipBoolean("intersect", [strip], border);
  const out: Array<[number, number]> = [];
  for (const piece of pieces) {
    const along = piece.map((p) => (vertical ? p.y : p.x));
    const a = Math.min(...along);
    const b = Math.max(...along);
    if (b - a > weedStripIn * intPerInch) out.push([a, b]);
  }
  return out.sort((p, q) => p[0] - q[0]);
}

export function weedBorderSelection(engine: EditorEngine, offsetIn = 0.1): Promise<void> {
  if (!(offsetIn > 0) || !Number.isFinite(offsetIn)) {
    engine.refuse("Weed offset must be greater than zero");
    return Promise.resolve();
  }
  return engine.withGeometry(
    "Weed Border",
    (parts) => {
      const border = addBorder(engine, parts, offsetIn);
      if (!border) return { refuse: translate("Nothing here has an outline to weed around") };
      engine.sel = new Set([border.item]);
      return translate("Weed Border {offset} — {n} contour(s) round the selection", { offset: formatLength(offsetIn), n: border.contours });
    },
    busyFor(engine.selection(), "Drawing the weed border…"),
  );
}

export function powerWeedSelection(engine: EditorEngine, offsetIn: number, verticalCuts: number, horizontalCuts: number): Promise<void> {
  if (!(offsetIn > 0) || !Number.isFinite(offsetIn)) {
    engine.refuse("Weed offset must be greater than zero");
    return Promise.resolve();
  }
  const cols = weedCount(verticalCuts);
  const rows = weedCount(horizontalCuts);
  if (cols + rows > maxWeedLines) {
    engine.refuse("Power Weed would draw {n} weed lines — at most 10000 at a time; use fewer cuts", { n: cols + rows });
    return Promise.resolve();
  }
  return engine.withGeometry(
    "Power Weed",
    (parts) => drawPowerWeed(engine, parts, offsetIn, cols, rows),
    busyFor(engine.selection(), "Drawing the weed lines…"),
  );
}

function drawPowerWeed(engine: EditorEngine, parts: paper.Item[], offsetIn: number, cols: number, rows: number): string | Refusal {
  const border = addBorder(engine, parts, offsetIn);
  if (!border) return { refuse: translate("Nothing here has an outline to weed around") };
  const upi = engine.unitsPerInch;
  const scale = intPerInch / upi;
  const box = border.item.bounds;
  const [left, top, right, bottom] = [box.left, box.top, box.right, box.bottom].map((v) => Math.round(v * scale)) as [number, number, number, number];
  const made: paper.Item[] = [];
  const addLine = (a: paper.Point, b: paper.Point) => {
    const line = new paper.Path({ segments: [a, b], insert: false });
    generatedLook(line, engine, "power-weed");
    engine.content!.addChild(line);
    made.push(line);
  };
  for (let i = 1; i <= cols; i++) {
    const x = left + ((right - left) * i) / (cols + 1);
    for (const [a, b] of weedPieces(border.rings, true, x, top, bottom)) addLine(new paper.Point(x / scale, a / scale), new paper.Point(x / scale, b / scale));
  }
  for (let j = 1; j <= rows; j++) {
    const y = top + ((bottom - top) * j) / (rows + 1);
    for (const [a, b] of weedPieces(border.rings, false, y, left, right)) addLine(new paper.Point(a / scale, y / scale), new paper.Point(b / scale, y / scale));
  }
  engine.sel = new Set([border.item, ...made]);
  return translate("Power Weed — border plus {n} weed line(s)", { n: made.length });
}

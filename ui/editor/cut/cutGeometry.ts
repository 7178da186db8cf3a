// Which parts a cut covers and the contours handed to the plot dialog, in
// inches and in the file's own colours.
import paper from "paper";
import { colourHex, withFileColours } from "../document/fileColours";
import { onActiveMaterial, scopeParts } from "../blanks/blanksEngine";
import type { EditorEngine } from "../engine/EditorEngine";
import { fileCutColour } from "../engine/scenes";
import { selection } from "../engine/selection";
import type { CutScope } from "../engine/types";

/** Curves are cut as lines within this much, inches. */
export const cutFlattenIn = 0.001;
/** An open path whose ends lie closer than this is cut closed, inches (0.5 mm). */
export const closeGapIn = 0.5 / 25.4;

export interface Contour {
  /** The part's item id, with "." and the contour's index when the part has more than one. */
  id: string;
  /** The part's item id. */
  part: string;
  /** Six-digit hexadecimal stroke colour of the file. */
  colour: string;
  closed: boolean;
  /** [x, y] in inches, x along the roll, y across it. */
  points: Array<[number, number]>;
}

export interface Extents {
  width_in: number;
  height_in: number;
}

export interface CutGeometry {
  contours: Contour[];
  witness: Extents;
  lockedSkipped: number;
  emptySkipped: number;
}

export interface CutSummary {
  paths: number;
  parts: number;
  cutLengthIn: number;
  widthIn: number;
  heightIn: number;
  alongRollIn: number;
  acrossRollIn: number;
}

export interface BoundsIn {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

/** Every part of a scope, locked and hidden ones included. */
function wholeScope(engine: EditorEngine, scope: CutScope): paper.Item[] {
  return scope === "selection" ? selection(engine) : onActiveMaterial(engine, engine.items());
}

export function cutScopeCounts(engine: EditorEngine): { selection: number; blank: number } {
  return { selection: scopeParts(engine, "selection").length, blank: scopeParts(engine, "blank").length };
}

function unite(boxes: readonly paper.Rectangle[]): paper.Rectangle | null {
  return boxes.length === 0 ? null : boxes.reduce((a, b) => a.unite(b));
}

/** The paths of an item with at least two segments, depth first (children of compound paths included). */
function drawnPaths(item: paper.Item, visibleOnly: boolean): paper.Path[] {
  if (visibleOnly && !item.visible) return [];
  if (item instanceof paper.Path) return item.segments.length >= 2 ? [item] : [];
  if (item instanceof paper.CompoundPath) return item.children.flatMap((c) => (c instanceof paper.Path && c.segments.length >= 2 ? [c] : []));
  return (item.children ?? []).flatMap((c) => drawnPaths(c, visibleOnly));
}

export function cutSummary(engine: EditorEngine, scope: CutScope): CutSummary {
  engine.activate();
  const parts = wholeScope(engine, scope);
  const upi = engine.unitsPerInch;
  let paths = 0;
  let withPaths = 0;
  let length = 0;
  for (const part of parts) {
    const list = drawnPaths(part, false);
    paths += list.length;
    if (list.length > 0) withPaths += 1;
    length += list.reduce((sum, p) => sum + p.length, 0);
  }
  const box = unite(parts.map((p) => p.bounds));
  const widthIn = box ? box.width / upi : 0;
  const heightIn = box ? box.height / upi : 0;
  return { paths, parts: withPaths, cutLengthIn: length / upi, widthIn, heightIn, alongRollIn: widthIn, acrossRollIn: heightIn };
}

export function contentBoundsIn(engine: EditorEngine, scope: CutScope): BoundsIn | null {
  engine.activate();
  const box = unite(scopeParts(engine, scope).map((p) => p.bounds));
  if (!box) return null;
  const upi = engine.unitsPerInch;
  return { left: box.left / upi, top: box.top / upi, right: box.right / upi, bottom: box.bottom / upi };
}

/** The stroke colour of the part, else of its first item that has one, else the cut colour of files. */
function partColour(part: paper.Item): string {
  let found: string | null = null;
  const visit = (item: paper.Item) => {
    if (found !== null) return;
    const own = item instanceof paper.Group ? null : colourHex(item.strokeColor);
    if (own !== null) {
      found = own;
      return;
    }
    for (const child of item.children ?? []) visit(child);
  };
  visit(part);
  return found ?? fileCutColour;
}

function contourPoints(path: paper.Path, upi: number): { points: Array<[number, number]>; closed: boolean } {
  const flat = path.clone({ insert: false }) as paper.Path;
  flat.flatten(cutFlattenIn * upi);
  const points = flat.segments.map((s) => [s.point.x / upi, s.point.y / upi] as [number, number]);
  if (path.closed) return { points, closed: true };
  if (points.length >= 3) {
    const [fx, fy] = points[0]!;
    const [lx, ly] = points[points.length - 1]!;
    if (Math.hypot(lx - fx, ly - fy) <= closeGapIn) {
      if (lx === fx && ly === fy) points.pop();
      return { points, closed: true };
    }
  }
  return { points, closed: false };
}

/** The contours of the scope's parts in the file's colours; odd parts are counted, never fatal. */
export function cutGeometry(engine: EditorEngine, scope: CutScope): CutGeometry {
  engine.activate();
  const result: CutGeometry = { contours: [], witness: { width_in: 0, height_in: 0 }, lockedSkipped: 0, emptySkipped: 0 };
  const content = engine.content;
  if (!content) return result;
  const upi = engine.unitsPerInch;
  const contributing: paper.Rectangle[] = [];
  withFileColours(content, upi, () => {
    for (const part of wholeScope(engine, scope)) {
      if (part.locked) {
        result.lockedSkipped += 1;
        continue;
      }
      if (!part.visible) continue;
      const contours = drawnPaths(part, true)
        .map((p) => contourPoints(p, upi))
        .filter((c) => c.points.length >= 2);
      if (contours.length === 0) {
        result.emptySkipped += 1;
        continue;
      }
      const id = String(part.id);
      const colour = partColour(part);
      contours.forEach((c, i) => {
        result.contours.push({ id: contours.length > 1 ? `${id}.${i}` : id, part: id, colour, closed: c.closed, points: c.points });
      });
      contributing.push(part.bounds);
    }
  });
  const box = unite(contributing);
  if (box) result.witness = { width_in: box.width / upi, height_in: box.height / upi };
  return result;
}

// The selection's handles: the four corners that rotate (select and move
// tools) and the eight grips that resize (resize tool), each with its cursor.
import type { EditorEngine } from "../engine/EditorEngine";
import { px, tolerancePx } from "./toolIds";

/** Grips in order round the box from the top-left corner; a grip's anchor is the one 4 places on. */
export const gripCursors = ["nwse-resize", "ns-resize", "nesw-resize", "ew-resize", "nwse-resize", "ns-resize", "nesw-resize", "ew-resize"] as const;

export function gripPoints(box: paper.Rectangle): paper.Point[] {
  return [
    box.topLeft,
    box.topCenter,
    box.topRight,
    box.rightCenter,
    box.bottomRight,
    box.bottomCenter,
    box.bottomLeft,
    box.leftCenter,
  ];
}

/** Whether a grip is a corner (scales both axes) or an edge centre (one axis). */
export function isCornerGrip(index: number): boolean {
  return index % 2 === 0;
}

export type HandleHit = { kind: "rotate"; corner: number } | { kind: "grip"; index: number };

/** The handle of the selection box within reach of the point, for the present tool. */
export function handleAt(engine: EditorEngine, point: paper.Point): HandleHit | null {
  const box = engine.selectionBounds();
  if (!box) return null;
  const reach = px(engine, tolerancePx.handleReach);
  const points = gripPoints(box);
  let best = -1;
  let bestDistance = Infinity;
  points.forEach((p, i) => {
    if (engine.toolId !== "resize" && !isCornerGrip(i)) return;
    const d = p.getDistance(point);
    if (d <= reach && d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  });
  if (best < 0) return null;
  if (engine.toolId === "resize") return { kind: "grip", index: best };
  if (engine.toolId === "select" || engine.toolId === "move") return { kind: "rotate", corner: best / 2 };
  return null;
}

/** Blank edges that the selection box's edge on the same side lies on (within 0.0001 in). */
export function coincidingBlankEdges(engine: EditorEngine, box: paper.Rectangle): Array<[paper.Point, paper.Point]> {
  const slack = 0.0001 * engine.unitsPerInch;
  const edges: Array<[paper.Point, paper.Point]> = [];
  for (const blank of engine.blanks) {
    const r = engine.rectOf(blank);
    if (!r) continue;
    if (Math.abs(r.left - box.left) <= slack) edges.push([r.topLeft, r.bottomLeft]);
    if (Math.abs(r.right - box.right) <= slack) edges.push([r.topRight, r.bottomRight]);
    if (Math.abs(r.top - box.top) <= slack) edges.push([r.topLeft, r.topRight]);
    if (Math.abs(r.bottom - box.bottom) <= slack) edges.push([r.bottomLeft, r.bottomRight]);
  }
  return edges;
}

// What lies under a point: strokes first, then filled areas. Locked and hidden
// parts are never hit.
import paper from "paper";
import type { EditorEngine } from "../engine/EditorEngine";
import { px, tolerancePx } from "./toolIds";

function leaves(item: paper.Item): paper.Path[] {
  if (item instanceof paper.Path) return [item];
  return (item.children ?? []).flatMap(leaves);
}

function hittable(part: paper.Item): boolean {
  return !part.locked && part.visible;
}

/** Distance from a point to the nearest stroke of a part (document units). */
export function strokeDistance(part: paper.Item, point: paper.Point): number {
  let best = Infinity;
  for (const path of leaves(part)) {
    if (path.segments.length === 0) continue;
    const near = path.getNearestPoint(point);
    if (near) best = Math.min(best, near.getDistance(point));
  }
  return best;
}

/** The part whose stroke is nearest within the stroke tolerance (the topmost on a tie), or null. */
export function strokeHit(engine: EditorEngine, point: paper.Point, reachPx: number = tolerancePx.stroke): paper.Item | null {
  const reach = px(engine, reachPx);
  let best: paper.Item | null = null;
  let bestDistance = Infinity;
  const parts = engine.items();
  for (let i = parts.length - 1; i >= 0; i--) {
    const part = parts[i]!;
    if (!hittable(part) || !part.bounds.expand(2 * reach).contains(point)) continue;
    const d = strokeDistance(part, point);
    if (d <= reach && d < bestDistance) {
      best = part;
      bestDistance = d;
    }
  }
  return best;
}

/** Whether a part's filled area holds the point (a group: any of its children). */
export function areaHolds(part: paper.Item, point: paper.Point): boolean {
  if (!hittable(part) || !part.bounds.contains(point)) return false;
  if (part instanceof paper.Path || part instanceof paper.CompoundPath) return part.contains(point);
  return (part.children ?? []).some((child) => child.visible && areaHolds(child, point));
}

/** Among the parts whose filled area holds the point, the one with the smallest bounding box. */
export function areaHit(engine: EditorEngine, point: paper.Point, among: readonly paper.Item[] = engine.items()): paper.Item | null {
  let best: paper.Item | null = null;
  let bestArea = Infinity;
  for (const part of among) {
    if (!areaHolds(part, point)) continue;
    const area = part.bounds.width * part.bounds.height;
    if (area < bestArea) {
      best = part;
      bestArea = area;
    }
  }
  return best;
}

/** The unlocked visible parts whose bounds lie inside the rectangle. */
export function partsInside(engine: EditorEngine, rect: paper.Rectangle): paper.Item[] {
  return engine.items().filter((p) => hittable(p) && rect.contains(p.bounds));
}

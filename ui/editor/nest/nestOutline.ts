// How a part becomes the outline the nesting service packs: its rings
// unioned, grown by half the gap, and read as one outer ring with its holes
// (or, for separate islands, the hull around them), in inches.
import { clipBoolean, intPerInch, offsetClipperPaths, ringArea, type Ring } from "../geometry/clipperEngine";
import { itemToClipperPaths } from "../geometry/rings";
import type { RotationMode } from "./nestSettings";

/** A point in inches, as the service reads it. */
export type InchPoint = [number, number];

export interface NestOutline {
  outline: InchPoint[];
  holes: InchPoint[][];
}

/** Rings smaller than this are neither outlines nor holes, square inches. */
export const minRingAreaSqIn = 0.001;
const minRingAreaInt = minRingAreaSqIn * intPerInch * intPerInch;

const cross = (o: InchPoint, a: InchPoint, b: InchPoint): number => (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);

/** The convex hull of points, counter-clockwise in y-up terms (monotone chain; collinear points dropped). */
export function convexHull(points: readonly InchPoint[]): InchPoint[] {
  const sorted = [...points].sort((a, b) => a[0] - b[0] || a[1] - b[1]);
  if (sorted.length < 3) return sorted;
  const half = (list: readonly InchPoint[]): InchPoint[] => {
    const chain: InchPoint[] = [];
    for (const p of list) {
      while (chain.length >= 2 && cross(chain[chain.length - 2]!, chain[chain.length - 1]!, p) <= 0) chain.pop();
      chain.push(p);
    }
    chain.pop();
    return chain;
  };
  return [...half(sorted), ...half([...sorted].reverse())];
}

const toInches = (ring: Ring): InchPoint[] => ring.map((p) => [p.x / intPerInch, p.y / intPerInch]);

/**
 * The part's outline and holes in inches, grown by `inflateIn` with round
 * corners; null when nothing with area is left.
 */
export function partOutlineForNest(part: paper.Item, unitsPerInch: number, options: { inflateIn?: number } = {}): NestOutline | null {
  // An open line of two points has no area, and Clipper refuses rings that short.
  const rings = itemToClipperPaths(part, unitsPerInch).filter((r) => r.length >= 3);
  if (rings.length === 0) return null;
  let union = clipBoolean("union", rings);
  const inflateIn = options.inflateIn ?? 0;
  if (inflateIn > 0) union = offsetClipperPaths(union, inflateIn * unitsPerInch, unitsPerInch, { join: "round" });
  if (union.length === 0) return null;

  const areas = union.map((r) => ringArea(r));
  let largest = 0;
  areas.forEach((a, i) => {
    if (Math.abs(a) > Math.abs(areas[largest]!)) largest = i;
  });
  const outerSign = Math.sign(areas[largest]!);
  if (outerSign === 0) return null;
  const outers = union.filter((_, i) => Math.sign(areas[i]!) === outerSign && Math.abs(areas[i]!) > minRingAreaInt);
  const holes = union.filter((_, i) => Math.sign(areas[i]!) === -outerSign && Math.abs(areas[i]!) > minRingAreaInt);

  if (outers.length === 0) return null;
  if (outers.length === 1) return { outline: toInches(outers[0]!), holes: holes.map(toInches) };
  const hull = convexHull(outers.flatMap(toInches));
  return hull.length < 3 ? null : { outline: hull, holes: [] };
}

/** The outline's extent across the roll when turned by `degrees`, inches. */
function extentAt(outline: readonly InchPoint[], degrees: number): number {
  const t = (degrees * Math.PI) / 180;
  const s = Math.sin(t);
  const c = Math.cos(t);
  let min = Infinity;
  let max = -Infinity;
  for (const [x, y] of outline) {
    const v = x * s + y * c;
    if (v < min) min = v;
    if (v > max) max = v;
  }
  return outline.length === 0 ? 0 : max - min;
}

/** The narrowest extent across the roll that the rotation mode allows, inches. */
export function acrossExtent(outline: readonly InchPoint[], rotations: RotationMode): number {
  if (rotations === "none") return extentAt(outline, 0);
  if (rotations === "quarter") return Math.min(extentAt(outline, 0), extentAt(outline, 90));
  let best = Infinity;
  for (let degrees = 0; degrees < 180; degrees++) best = Math.min(best, extentAt(outline, degrees));
  return best;
}

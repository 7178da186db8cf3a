// A part's outline flattened to integer rings for the film checks: the very
// rings itemToClipperPaths gives, point for point, made without copying the
// part. Curves are split on their numbers instead of on cloned paths, and a
// compound path's contours are turned round (or left out) the way paper's
// reorient turns them on a copy, read from the part itself.
import paper from "paper";
import { intPerInch, type Ring } from "../geometry/clipperEngine";
import { flattenIn } from "../geometry/rings";

/** The eight numbers of a cubic: start, two handles (absolute), end. */
type Values = number[];

/** The curve sums of paper's Curve class that the flattening and the turning use. */
interface CurveMath {
  isStraight(v: Values): boolean;
  isFlatEnough(v: Values, flatness: number): boolean;
  subdivide(v: Values, t: number): [Values, Values];
  getArea(v: Values): number;
  getMonoCurves(v: Values): Values[];
  solveCubic(v: Values, coord: number, value: number, roots: number[], min: number, max: number): number;
  getPoint(v: Values, t: number): paper.Point;
}
const curveMath = paper.Curve as unknown as CurveMath;

/** paper's closeness for the bounds of a compound path's contours. */
const boundsTolerance = 1e-7;
/** Curves are halved at most this deep: pieces no shorter than 1/256 of the curve. */
const minSpan = 1 / 256;

/** A path's segments as numbers, in drawing order or turned round (handles swapped, as Path.reverse leaves them). */
class Contour {
  readonly n: number;
  readonly closed: boolean;
  private readonly xs: Float64Array;
  private readonly ys: Float64Array;
  /** Handle in and handle out, relative to the point. */
  private readonly hin: Float64Array;
  private readonly hout: Float64Array;
  reversed = false;

  constructor(readonly path: paper.Path) {
    const segments = path.segments;
    const n = segments.length;
    this.n = n;
    this.closed = path.closed;
    this.xs = new Float64Array(n);
    this.ys = new Float64Array(n);
    this.hin = new Float64Array(2 * n);
    this.hout = new Float64Array(2 * n);
    for (let i = 0; i < n; i++) {
      const s = segments[i]!;
      this.xs[i] = s.point.x;
      this.ys[i] = s.point.y;
      this.hin[2 * i] = s.handleIn.x;
      this.hin[2 * i + 1] = s.handleIn.y;
      this.hout[2 * i] = s.handleOut.x;
      this.hout[2 * i + 1] = s.handleOut.y;
    }
  }

  /** The cubic from segment i to segment j of the path as it stands (straight: handles left out). */
  values(i: number, j: number, straight = false): Values {
    const a = this.reversed ? this.n - 1 - i : i;
    const b = this.reversed ? this.n - 1 - j : j;
    const x1 = this.xs[a]!;
    const y1 = this.ys[a]!;
    const x2 = this.xs[b]!;
    const y2 = this.ys[b]!;
    if (straight) return [x1, y1, x1, y1, x2, y2, x2, y2];
    // Turned round, a segment's handle out is the one it had in.
    const out = this.reversed ? this.hin : this.hout;
    const into = this.reversed ? this.hout : this.hin;
    return [x1, y1, x1 + out[2 * a]!, y1 + out[2 * a + 1]!, x2 + into[2 * b]!, y2 + into[2 * b + 1]!, x2, y2];
  }

  /** The path's curves, as getCurves lists them. */
  curves(): Values[] {
    const list: Values[] = [];
    for (let i = 0; i + 1 < this.n; i++) list.push(this.values(i, i + 1));
    if (this.closed && this.n > 0) list.push(this.values(this.n - 1, 0));
    return list;
  }

  /** The signed area as Path.getArea sums it (an open path closed by a straight line). */
  area(): number {
    if (!this.reversed) return this.path.area;
    let area = 0;
    for (let i = 0; i < this.n; i++) {
      const last = i + 1 === this.n;
      area += curveMath.getArea(this.values(i, last ? 0 : i + 1, last && !this.closed));
    }
    return area;
  }

  /**
   * paper's interior point of the path: the middle of its bounds when that
   * lies inside and off the path. The search for the nearest point on the
   * path, paper's test for "off", is left out when the middle lies well clear
   * of every curve's control points, which hold the curve and so its nearest point.
   */
  interiorPoint(): paper.Point {
    const path = this.path;
    const r = path.bounds;
    const x = r.x + r.width / 2;
    const y = r.y + r.height / 2;
    const point = new paper.Point(x, y);
    if (!path.contains(point) || this.nearCurve(x, y)) return path.interiorPoint;
    return point;
  }

  private nearCurve(x: number, y: number): boolean {
    const clear = 1e-6;
    for (const v of this.curves()) {
      const left = Math.min(v[0]!, v[2]!, v[4]!, v[6]!);
      const right = Math.max(v[0]!, v[2]!, v[4]!, v[6]!);
      const top = Math.min(v[1]!, v[3]!, v[5]!, v[7]!);
      const bottom = Math.max(v[1]!, v[3]!, v[5]!, v[7]!);
      if (x >= left - clear && x <= right + clear && y >= top - clear && y <= bottom + clear) return true;
    }
    return false;
  }

  clockwise(): boolean {
    return this.area() >= 0;
  }

  /**
   * Appends the flattened ring in integer units, as flattening a copy and
   * rounding its points gives, to `out`; a ring under 2 points is left out.
   */
  flatten(unitsPerInch: number, out: FlatOutline): void {
    const n = this.n;
    if (n < 2) return;
    const flatness = flattenIn * unitsPerInch || 0.25;
    const scale = intPerInch / unitsPerInch;
    const start = out.size;
    let last: Values | null = null;
    const parts = (curve: Values, t1: number, t2: number): void => {
      if (t2 - t1 > minSpan && !curveMath.isStraight(curve) && !curveMath.isFlatEnough(curve, flatness)) {
        const [first, second] = curveMath.subdivide(curve, 0.5);
        const mid = (t1 + t2) / 2;
        parts(first, t1, mid);
        parts(second, mid, t2);
        return;
      }
      const dx = curve[6]! - curve[0]!;
      const dy = curve[7]! - curve[1]!;
      if (dx * dx + dy * dy > 0) {
        out.push(Math.round(curve[0]! * scale), Math.round(curve[1]! * scale));
        last = curve;
      }
    };
    for (let i = 0; i + 1 < n; i++) parts(this.values(i, i + 1), 0, 1);
    if (this.closed) parts(this.values(n - 1, 0), 0, 1);
    const end = last as Values | null;
    if (!this.closed && end) out.push(Math.round(end[6]! * scale), Math.round(end[7]! * scale));
    if (out.size - start >= 2) out.ends.push(out.size);
    else out.size = start;
  }
}

/** Rings of integer points in one run of numbers (x, y, x, y, …), each ring ending at its entry of `ends`, in points. */
export class FlatOutline {
  xy = new Float64Array(256);
  size = 0;
  readonly ends: number[] = [];

  push(x: number, y: number): void {
    if (2 * this.size + 2 > this.xy.length) {
      const grown = new Float64Array(this.xy.length * 2);
      grown.set(this.xy);
      this.xy = grown;
    }
    this.xy[2 * this.size] = x;
    this.xy[2 * this.size + 1] = y;
    this.size++;
  }

  /** The rings as point lists, for the polygon engine. */
  rings(): Ring[] {
    const rings: Ring[] = [];
    let at = 0;
    for (const end of this.ends) {
      const ring: Ring = [];
      for (let i = at; i < end; i++) ring.push({ x: this.xy[2 * i]!, y: this.xy[2 * i + 1]! });
      rings.push(ring);
      at = end;
    }
    return rings;
  }

  /** The numbers in use, x and y in turn. */
  coordinates(): Float64Array {
    return this.xy.subarray(0, 2 * this.size);
  }
}

/** Times the ray from the point to the right winds round the curve (paper's count for nesting contours). */
function rayWinding(x: number, y: number, v: Values): number {
  let winding = 0;
  if (y >= Math.min(v[1]!, v[3]!, v[5]!, v[7]!) && y <= Math.max(v[1]!, v[3]!, v[5]!, v[7]!) && x < Math.max(v[0]!, v[2]!, v[4]!, v[6]!)) {
    const roots: number[] = [];
    for (const mv of curveMath.getMonoCurves(v)) {
      const y0 = mv[1]!;
      const y3 = mv[7]!;
      const dir = y0 < y3 ? 1 : y0 > y3 ? -1 : 0;
      if (dir && y >= Math.min(y0, y3) && y < Math.max(y0, y3)) {
        const px =
          curveMath.solveCubic(mv, 1, y, roots, 0, 1) > 0 ? curveMath.getPoint(mv, roots[0]!).x : Math.abs(y - y0) < Math.abs(y - y3) ? mv[0]! : mv[6]!;
        if (px > x) winding += dir;
      }
    }
  }
  return winding;
}

/** For each contour (sorted), the ones whose bounds come within the tolerance of its own, itself included, ascending. */
function boundsCollisions(contours: readonly Contour[]): number[][] {
  const bounds = contours.map((c) => {
    const r = c.path.bounds;
    return [r.left, r.top, r.right, r.bottom] as const;
  });
  const byLeft = bounds.map((_, i) => i).sort((i, j) => bounds[i]![0] - bounds[j]![0]);
  const found: number[][] = bounds.map(() => []);
  const active: number[] = [];
  // Sweep left to right as paper's collision search does, with its comparisons.
  const below = (value: number) => {
    let lo = 0;
    let hi = active.length;
    while (lo < hi) {
      const mid = (hi + lo) >>> 1;
      if (bounds[active[mid]!]![2] < value) lo = mid + 1;
      else hi = mid;
    }
    return lo - 1;
  };
  for (const cur of byLeft) {
    const b = bounds[cur]!;
    if (active.length > 0) {
      active.splice(0, below(b[0] - boundsTolerance) + 1);
      for (const other of active) {
        const o = bounds[other]!;
        if (b[3] >= o[1] - boundsTolerance && b[1] <= o[3] + boundsTolerance) {
          found[cur]!.push(other);
          found[other]!.push(cur);
        }
      }
    }
    found[cur]!.push(cur);
    active.splice(below(b[2]) + 1, 0, cur);
  }
  for (const list of found) list.sort((a, b) => a - b);
  return found;
}

/**
 * The contours of a compound path that reorient(nonZero, true) keeps, in
 * their order, each turned as it would turn it: outer contours clockwise,
 * holes the other way, contours that change nothing under the fill rule left out.
 */
function reorientedContours(compound: paper.CompoundPath): Contour[] {
  const nonZero = compound.fillRule !== "evenodd";
  const inside = (w: number) => (nonZero ? w !== 0 : (w & 1) !== 0);
  const contours = (compound.children as paper.Path[]).map((child) => new Contour(child));
  if (contours.length === 0) return [];
  const winding = contours.map((c) => (c.clockwise() ? 1 : -1));
  const container: Array<number | null> = contours.map(() => null);
  const excluded = contours.map(() => false);
  const order = contours.map((_, i) => i).sort((a, b) => Math.abs(contours[b]!.path.area) - Math.abs(contours[a]!.path.area));
  const collisions = boundsCollisions(order.map((i) => contours[i]!));
  for (let i = 0; i < order.length; i++) {
    const at = order[i]!;
    let containerWinding = 0;
    const indices = collisions[i]!;
    let point: paper.Point | null = null;
    for (let j = indices.length - 1; j >= 0; j--) {
      if (indices[j]! >= i) continue;
      point ??= contours[at]!.interiorPoint();
      const other = order[indices[j]!]!;
      let w = 0;
      for (const v of contours[other]!.curves()) w += rayWinding(point.x, point.y, v);
      if (w) {
        containerWinding = winding[other]!;
        winding[at]! += containerWinding;
        container[at] = excluded[other] ? (container[other] ?? null) : other;
        break;
      }
    }
    if (inside(winding[at]!) === inside(containerWinding)) {
      excluded[at] = true;
    } else {
      const holder = container[at] ?? null;
      const clockwise = holder !== null ? !contours[holder]!.clockwise() : true;
      if (contours[at]!.clockwise() !== clockwise) contours[at]!.reversed = true;
    }
  }
  return contours.filter((_, i) => !excluded[i]);
}

function flattenInto(item: paper.Item, unitsPerInch: number, out: FlatOutline): void {
  if (item instanceof paper.Path) new Contour(item).flatten(unitsPerInch, out);
  else if (item instanceof paper.CompoundPath) for (const c of reorientedContours(item)) c.flatten(unitsPerInch, out);
  else if (item instanceof paper.Group) for (const child of item.children) flattenInto(child, unitsPerInch, out);
}

/** The outline of a part (path, compound path or group) flattened, the rings of itemToClipperPaths(item, unitsPerInch); the item is never changed. */
export function flatOutline(item: paper.Item, unitsPerInch: number): FlatOutline {
  const out = new FlatOutline();
  flattenInto(item, unitsPerInch, out);
  out.xy = out.xy.slice(0, 2 * out.size);
  return out;
}

/** The rings of a part, equal to itemToClipperPaths(item, unitsPerInch). */
export function partRings(item: paper.Item, unitsPerInch: number): Ring[] {
  return flatOutline(item, unitsPerInch).rings();
}

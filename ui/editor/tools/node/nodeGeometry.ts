// Plane geometry for node editing: circles through three points, circular arcs
// as cubic Bézier pieces, and stretches between two nodes of a path.
import paper from "paper";

/** Three points lie on one line when their spread is below this (relative). */
export const collinearTolerance = 1e-9;

/** Whether a, b and c lie on one line (relative to the distances involved). */
export function collinear(a: paper.Point, b: paper.Point, c: paper.Point): boolean {
  const u = b.subtract(a);
  const v = c.subtract(a);
  const scale = Math.max(u.length * v.length, Number.MIN_VALUE);
  return Math.abs(u.cross(v)) / scale < collinearTolerance;
}

/** The centre of the circle through three points that are not on one line. */
export function circleCentre(a: paper.Point, b: paper.Point, c: paper.Point): paper.Point {
  const d = 2 * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
  const a2 = a.x * a.x + a.y * a.y;
  const b2 = b.x * b.x + b.y * b.y;
  const c2 = c.x * c.x + c.y * c.y;
  return new paper.Point(
    (a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d,
    (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d,
  );
}

/** One node of an arc: its point and its handles (relative). */
export interface ArcNode {
  point: paper.Point;
  handleIn: paper.Point;
  handleOut: paper.Point;
}

/**
 * The circular arc from `from` through `via` to `to` as the nodes of cubic
 * Bézier pieces of at most 90 degrees each, both ends included; each handle
 * is 4/3 × tan(span / 4) × radius long, along the circle's tangent.
 */
export function arcThrough(from: paper.Point, via: paper.Point, to: paper.Point): ArcNode[] {
  const centre = circleCentre(from, via, to);
  const radius = from.getDistance(centre);
  const angle = (p: paper.Point) => Math.atan2(p.y - centre.y, p.x - centre.x);
  const turn = (a: number) => ((a % (2 * Math.PI)) + 2 * Math.PI) % (2 * Math.PI);
  const a0 = angle(from);
  const ccw = turn(angle(to) - a0);
  const mid = turn(angle(via) - a0);
  const sweep = mid < ccw ? ccw : ccw - 2 * Math.PI;
  const pieces = Math.max(1, Math.ceil(Math.abs(sweep) / (Math.PI / 2) - 1e-9));
  const span = sweep / pieces;
  const k = (4 / 3) * Math.tan(Math.abs(span) / 4) * radius;
  const nodes: ArcNode[] = [];
  for (let i = 0; i <= pieces; i++) {
    const a = a0 + span * i;
    const point = i === 0 ? from : i === pieces ? to : new paper.Point(centre.x + radius * Math.cos(a), centre.y + radius * Math.sin(a));
    const tangent = new paper.Point(-Math.sin(a), Math.cos(a)).multiply(Math.sign(span) * k);
    nodes.push({
      point,
      handleIn: i === 0 ? new paper.Point(0, 0) : tangent.multiply(-1),
      handleOut: i === pieces ? new paper.Point(0, 0) : tangent,
    });
  }
  return nodes;
}

/**
 * The stretch between two nodes of one path, running forward from `from` to
 * `to`: on a closed path the shorter way round by length, on an open path from
 * the lower index to the higher. `start` is the offset of `from`, `length` the
 * stretch's length, `inner` the indexes strictly between.
 */
export interface Stretch {
  from: number;
  to: number;
  start: number;
  length: number;
  inner: number[];
}

export function offsetOf(path: paper.Path, index: number): number {
  let sum = 0;
  for (let i = 0; i < index; i++) sum += path.curves[i]!.length;
  return sum;
}

export function stretchBetween(path: paper.Path, a: number, b: number): Stretch {
  const n = path.segments.length;
  const total = path.length;
  let from = Math.min(a, b);
  let to = Math.max(a, b);
  let start = offsetOf(path, from);
  let length = offsetOf(path, to) - start;
  if (path.closed && length > total - length) {
    [from, to] = [to, from];
    start = offsetOf(path, from);
    length = total - length;
  }
  const inner: number[] = [];
  for (let i = (from + 1) % n; i !== to; i = (i + 1) % n) inner.push(i);
  return { from, to, start, length, inner };
}

/** A point of the path at an offset, wrapped round on a closed path. */
export function wrapOffset(path: paper.Path, offset: number): number {
  const total = path.length;
  if (!path.closed || total <= 0) return Math.min(Math.max(offset, 0), total);
  return ((offset % total) + total) % total;
}

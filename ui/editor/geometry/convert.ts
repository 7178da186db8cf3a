// Convert to Polygon, Convert to Polyarc and Convert to Curves.
import { translate } from "../../foundation/translate";
import { formatLength } from "../../foundation/units";
import type { EditorEngine } from "../engine/EditorEngine";
import { busyFor, pathsOf } from "./busy";
import { cubicPoint, douglasPeucker, polylineDistance, segmentDistance, type Pt } from "./curveMath";
import { setNodes, type Node } from "./reduceNodes";

export type ConvertKind = "polygon" | "polyarc";

/** Tolerances the tool strip offers, in inches; the first is the default. */
export const convertTolerances = [0.001, 0.005, 0.01, 0.02] as const;
/** Arcs and lines stay within this share of the tolerance. */
export const polyarcShare = 0.75;
/** The error of a 90-degree Bézier quarter circle, as a share of its radius. */
export const quarterError = 0.00027;

const zero: Pt = { x: 0, y: 0 };
const corner = (p: Pt): Node => ({ p: { ...p }, hin: { ...zero }, hout: { ...zero } });

function flattenedPoints(path: paper.Path, flatness: number): Pt[] {
  const copy = path.clone({ insert: false }) as paper.Path;
  copy.flatten(flatness);
  return copy.segments.map((s) => ({ x: s.point.x, y: s.point.y }));
}

/** A run of points closed on itself: the first point repeated at the end. */
function closedRun(points: readonly Pt[]): Pt[] {
  const first = points[0];
  const last = points[points.length - 1];
  if (!first || !last) return [];
  return first.x === last.x && first.y === last.y ? [...points] : [...points, first];
}

/** Corner nodes within half the tolerance of the flattened path (which is itself within the other half). */
export function polygonNodes(path: paper.Path, tolerance: number): { nodes: Node[]; flat: Pt[] } | null {
  if (path.segments.length < 2) return null;
  const flat = flattenedPoints(path, tolerance / 2);
  const run = path.closed ? closedRun(flat) : flat;
  let points = douglasPeucker(run, tolerance / 2);
  if (path.closed) points = points.slice(0, -1);
  if (points.length < (path.closed ? 3 : 2)) return null;
  return { nodes: points.map(corner), flat: run };
}

interface Circle {
  c: Pt;
  r: number;
}

function circleThrough(a: Pt, b: Pt, c: Pt): Circle | null {
  const d = 2 * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
  if (Math.abs(d) < 1e-12) return null;
  const a2 = a.x * a.x + a.y * a.y;
  const b2 = b.x * b.x + b.y * b.y;
  const c2 = c.x * c.x + c.y * c.y;
  const x = (a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d;
  const y = (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d;
  const r = Math.hypot(a.x - x, a.y - y);
  return Number.isFinite(r) ? { c: { x, y }, r } : null;
}

function lineFits(points: readonly Pt[], s: number, e: number, tol: number): boolean {
  for (let i = s + 1; i < e; i++) if (segmentDistance(points[i]!, points[s]!, points[e]!) > tol) return false;
  return true;
}

interface Arc extends Circle {
  sweep: number;
}

/** The arc through a run of points: on one circle within the tolerance, turning one way, at most half a turn. */
function arcFits(points: readonly Pt[], s: number, e: number, tol: number): Arc | null {
  if (e - s + 1 < 5) return null;
  const circle = circleThrough(points[s]!, points[(s + e) >> 1]!, points[e]!);
  if (!circle) return null;
  const { c, r } = circle;
  let sweep = 0;
  let turn = 0;
  for (let i = s; i <= e; i++) {
    const p = points[i]!;
    if (Math.abs(Math.hypot(p.x - c.x, p.y - c.y) - r) > tol) return null;
    if (i === s) continue;
    const q = points[i - 1]!;
    const half = Math.hypot(p.x - q.x, p.y - q.y) / 2;
    if (half > r) return null;
    // The chord between neighbours lies inside the arc by its sag; that much is allowed.
    const sag = r - Math.sqrt(r * r - half * half);
    const mid = { x: (p.x + q.x) / 2, y: (p.y + q.y) / 2 };
    if (Math.abs(Math.hypot(mid.x - c.x, mid.y - c.y) - r) > tol + sag) return null;
    let step = Math.atan2(p.y - c.y, p.x - c.x) - Math.atan2(q.y - c.y, q.x - c.x);
    if (step > Math.PI) step -= 2 * Math.PI;
    if (step < -Math.PI) step += 2 * Math.PI;
    if (step === 0) return null;
    const way = Math.sign(step);
    if (turn !== 0 && way !== turn) return null;
    turn = way;
    sweep += step;
    if (Math.abs(sweep) > Math.PI + 1e-9) return null;
  }
  return { c, r, sweep };
}

/** The furthest end from `s` that fits, found by doubling steps and then a binary search. */
function furthest(last: number, s: number, shortest: number, fits: (e: number) => boolean): number {
  if (s + shortest > last || !fits(s + shortest)) return s;
  let good = shortest;
  let bad = -1;
  for (let step = shortest * 2; ; step *= 2) {
    if (s + step >= last) {
      if (fits(last)) return last;
      bad = last - s;
      break;
    }
    if (!fits(s + step)) {
      bad = step;
      break;
    }
    good = step;
  }
  while (bad - good > 1) {
    const mid = (good + bad) >> 1;
    if (fits(s + mid)) good = mid;
    else bad = mid;
  }
  return s + good;
}

/** The most an arc piece spans: 90 degrees, less on big radii so the Bézier error stays under an eighth of the tolerance. */
export function maxArcSpan(radiusIn: number, toleranceIn: number): number {
  const error = quarterError * radiusIn;
  const eighth = toleranceIn / 8;
  const factor = error > eighth ? Math.pow(eighth / error, 1 / 6) : 1;
  return (Math.PI / 2) * factor;
}

/** Lines and circular arcs (as Bézier pieces) that stay within 0.75 of the tolerance of the flattened path. */
export function polyarcNodes(path: paper.Path, toleranceIn: number, unitsPerInch: number): { nodes: Node[]; flat: Pt[] } | null {
  if (path.segments.length < 2) return null;
  const t = toleranceIn * unitsPerInch;
  const flat = flattenedPoints(path, t / 8);
  const points = path.closed ? closedRun(flat) : flat;
  if (points.length < 2) return null;
  const tol = polyarcShare * t;
  const last = points.length - 1;
  const nodes: Node[] = [corner(points[0]!)];
  let s = 0;
  while (s < last) {
    const lineEnd = furthest(last, s, 1, (e) => lineFits(points, s, e, tol));
    const arcEnd = furthest(last, s, 4, (e) => arcFits(points, s, e, tol) !== null);
    if (arcEnd > lineEnd) {
      const arc = arcFits(points, s, arcEnd, tol)!;
      appendArc(nodes, arc, points[arcEnd]!, maxArcSpan(arc.r / unitsPerInch, toleranceIn));
      s = arcEnd;
    } else {
      nodes.push(corner(points[lineEnd]!));
      s = lineEnd;
    }
  }
  if (path.closed && nodes.length > 1) {
    const end = nodes.pop()!;
    nodes[0]!.hin = end.hin;
  }
  return { nodes, flat: points };
}

function appendArc(nodes: Node[], arc: Arc, end: Pt, maxSpan: number): void {
  const pieces = Math.max(1, Math.ceil(Math.abs(arc.sweep) / maxSpan - 1e-9));
  const span = arc.sweep / pieces;
  const handle = (4 / 3) * Math.tan(Math.abs(span) / 4) * arc.r;
  const way = Math.sign(span);
  const start = nodes[nodes.length - 1]!;
  const from = Math.atan2(start.p.y - arc.c.y, start.p.x - arc.c.x);
  const tangent = (a: number): Pt => ({ x: -Math.sin(a) * way * handle, y: Math.cos(a) * way * handle });
  let previous = start;
  for (let k = 1; k <= pieces; k++) {
    const a0 = from + span * (k - 1);
    const a1 = from + span * k;
    previous.hout = tangent(a0);
    const p = k === pieces ? { ...end } : { x: arc.c.x + arc.r * Math.cos(a1), y: arc.c.y + arc.r * Math.sin(a1) };
    const out = tangent(a1);
    const node: Node = { p, hin: { x: -out.x, y: -out.y }, hout: { ...zero } };
    nodes.push(node);
    previous = node;
  }
}

/** The farthest of 8 points on each new curve from the flattened input. */
function movedFrom(nodes: readonly Node[], closed: boolean, flat: readonly Pt[]): number {
  let worst = 0;
  const count = closed ? nodes.length : nodes.length - 1;
  for (let i = 0; i < count; i++) {
    const a = nodes[i]!;
    const b = nodes[(i + 1) % nodes.length]!;
    const cubic = [a.p, { x: a.p.x + a.hout.x, y: a.p.y + a.hout.y }, { x: b.p.x + b.hin.x, y: b.p.y + b.hin.y }, b.p] as const;
    for (let k = 0; k < 8; k++) worst = Math.max(worst, polylineDistance(cubicPoint(cubic, (k + 0.5) / 8), flat));
  }
  return worst;
}

export function convertSelection(engine: EditorEngine, kind: ConvertKind, toleranceIn: number = convertTolerances[0]): Promise<void> {
  const t = toleranceIn > 0 && Number.isFinite(toleranceIn) ? toleranceIn : convertTolerances[0];
  const label = kind === "polygon" ? "Convert to Polygon" : "Convert to Polyarc";
  return engine.withGeometry(
    label,
    (parts) => {
      const upi = engine.unitsPerInch;
      let before = 0;
      let after = 0;
      let moved = 0;
      for (const path of pathsOf(parts)) {
        before += path.segments.length;
        const result = kind === "polygon" ? polygonNodes(path, t * upi) : polyarcNodes(path, t, upi);
        if (!result) {
          after += path.segments.length;
          continue;
        }
        moved = Math.max(moved, movedFrom(result.nodes, path.closed, result.flat));
        setNodes(path, result.nodes);
        after += result.nodes.length;
      }
      engine.redrawMarks();
      return {
        say: translate("Nodes before: {before}, after: {after}. The line moved by up to {moved}.", {
          before,
          after,
          moved: formatLength(moved / upi, "exact"),
        }),
      };
    },
    busyFor(engine.selection(), "Converting the paths…"),
  );
}

/** Every path of three or more segments without handles is refitted with curves. */
export function convertToCurves(engine: EditorEngine): Promise<void> {
  return engine.withGeometry(
    "Convert to Curves",
    (parts) => {
      let refitted = 0;
      for (const path of pathsOf(parts)) {
        if (path.segments.length < 3) continue;
        if (path.segments.some((s) => !s.handleIn.isZero() || !s.handleOut.isZero())) continue;
        path.simplify(0.0001 * engine.unitsPerInch);
        refitted += 1;
      }
      engine.redrawMarks();
      if (refitted === 0) return translate("Convert to Curves — every path already has curves");
      return translate("Convert to Curves — {n} path(s) refitted", { n: refitted });
    },
    busyFor(engine.selection(), "Converting the paths…"),
  );
}

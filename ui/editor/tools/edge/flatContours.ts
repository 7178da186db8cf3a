// Flat contours for the edge tool and Edge Wrap: every curve halved until it
// lies within 0.001 in of its chord (at most 16 halvings), each point keeping
// its position in node units (node index plus the fraction along the next
// curve). A closed contour of N nodes spans 0 to N, an open one 0 to N − 1.
import paper from "paper";
import { partData, type EdgeWrapRecord, type WrapAllowance } from "../../document/partData";
import { contourPaths } from "../../geometry/contours";
import { shapePathData } from "../../geometry/replaceShape";

export const flatIn = 0.001;
const maxHalvings = 16;

export interface FlatPoint {
  x: number;
  y: number;
  /** Position in node units. */
  pos: number;
  /** Length along the contour from its first point, document units. */
  len: number;
}

export interface FlatContour {
  points: FlatPoint[];
  closed: boolean;
  /** Node count. */
  nodes: number;
  /** Node units spanned: N closed, N − 1 open. */
  span: number;
  length: number;
  area: number;
}

/** A stretch of one contour; forward from `from` to `to`, wrapping on a closed contour. */
export interface Stretch {
  ring: number;
  from: number;
  to: number;
}

type Xy = { x: number; y: number };

function flatEnough(p: number[], tol: number): boolean {
  const [x0, y0, x1, y1, x2, y2, x3, y3] = p as [number, number, number, number, number, number, number, number];
  const dx = x3 - x0;
  const dy = y3 - y0;
  const l = Math.hypot(dx, dy);
  const dist = (x: number, y: number) => (l < 1e-12 ? Math.hypot(x - x0, y - y0) : Math.abs((x - x0) * dy - (y - y0) * dx) / l);
  return dist(x1, y1) <= tol && dist(x2, y2) <= tol;
}

function halve(p: number[]): [number[], number[]] {
  const [x0, y0, x1, y1, x2, y2, x3, y3] = p as [number, number, number, number, number, number, number, number];
  const ax = (x0 + x1) / 2, ay = (y0 + y1) / 2;
  const bx = (x1 + x2) / 2, by = (y1 + y2) / 2;
  const cx = (x2 + x3) / 2, cy = (y2 + y3) / 2;
  const dx = (ax + bx) / 2, dy = (ay + by) / 2;
  const ex = (bx + cx) / 2, ey = (by + cy) / 2;
  const mx = (dx + ex) / 2, my = (dy + ey) / 2;
  return [
    [x0, y0, ax, ay, dx, dy, mx, my],
    [mx, my, ex, ey, cx, cy, x3, y3],
  ];
}

/** A path flattened within `tol` document units. */
export function flattenPath(path: paper.Path, tol: number): FlatContour {
  const segs = path.segments;
  const n = segs.length;
  const closed = path.closed && n > 1;
  const out: Array<{ x: number; y: number; pos: number }> = [];
  const curves = closed ? n : n - 1;
  for (let i = 0; i < curves; i++) {
    const a = segs[i]!;
    const b = segs[(i + 1) % n]!;
    const p = [
      a.point.x, a.point.y,
      a.point.x + a.handleOut.x, a.point.y + a.handleOut.y,
      b.point.x + b.handleIn.x, b.point.y + b.handleIn.y,
      b.point.x, b.point.y,
    ];
    const walk = (c: number[], t0: number, t1: number, depth: number) => {
      if (depth >= maxHalvings || flatEnough(c, tol)) {
        out.push({ x: c[0]!, y: c[1]!, pos: i + t0 });
        return;
      }
      const [l, r] = halve(c);
      const tm = (t0 + t1) / 2;
      walk(l, t0, tm, depth + 1);
      walk(r, tm, t1, depth + 1);
    };
    walk(p, 0, 1, 0);
  }
  if (n > 0) {
    const end = closed ? segs[0]! : segs[n - 1]!;
    out.push({ x: end.point.x, y: end.point.y, pos: closed ? n : n - 1 });
  }
  let len = 0;
  let area = 0;
  const points: FlatPoint[] = out.map((p, k) => {
    if (k > 0) {
      const q = out[k - 1]!;
      len += Math.hypot(p.x - q.x, p.y - q.y);
      area += q.x * p.y - p.x * q.y;
    }
    return { ...p, len };
  });
  return { points, closed, nodes: n, span: closed ? n : Math.max(0, n - 1), length: len, area: Math.abs(area / 2) };
}

export function flattenItem(item: paper.Item, unitsPerInch: number): FlatContour[] {
  return (contourPaths(item) ?? []).map((p) => flattenPath(p, flatIn * unitsPerInch));
}

/** The contours of path data (a compound path's children in order). */
export function pathDataItem(d: string, evenOdd: boolean): paper.CompoundPath {
  const item = new paper.CompoundPath({ pathData: d, insert: false });
  item.fillRule = evenOdd ? "evenodd" : "nonzero";
  return item;
}

export function readAllowances(record: EdgeWrapRecord | null): WrapAllowance[] {
  if (!record) return [];
  const num = (v: unknown) => typeof v === "number" && Number.isFinite(v);
  return record.allowances.filter((a): a is WrapAllowance => {
    const x = a as Record<string, unknown> | null;
    return !!x && num(x.ring) && num(x.fromNode) && num(x.toNode) && num(x.amountIn) && typeof x.inward === "boolean" && num(x.angleDeg) && num(x.radiusIn);
  });
}

interface Cached {
  key: string;
  present: FlatContour[];
  base: FlatContour[];
  /** Stretches of the present line placed on the base, by the stretch. */
  maps: Map<string, Stretch | null>;
}
const cache = new WeakMap<paper.Item, Cached>();

/**
 * The flat contours of a part's present line and of its wrap base, kept per
 * part by the base text and allowance list (a replaced part is a new item, so
 * its entry goes with the old one).
 */
export function partContours(item: paper.Item, unitsPerInch: number): Cached {
  const wrap = partData.wrap.read(item);
  const key = wrap ? `${wrap.base}|${JSON.stringify(wrap.allowances)}|${unitsPerInch}` : `-|${shapePathData(item)}|${unitsPerInch}`;
  const hit = cache.get(item);
  if (hit && hit.key === key) return hit;
  const present = flattenItem(item, unitsPerInch);
  const base = wrap ? flattenItem(pathDataItem(wrap.base, wrap.evenOdd), unitsPerInch) : present;
  const entry: Cached = { key, present, base, maps: new Map() };
  cache.set(item, entry);
  return entry;
}

/** "outline" for the contour of the largest area, "hole 1", "hole 2", … for the others in order. */
export function contourNames(contours: readonly FlatContour[]): string[] {
  let largest = 0;
  contours.forEach((c, i) => {
    if (c.area > contours[largest]!.area) largest = i;
  });
  let hole = 0;
  return contours.map((_c, i) => (i === largest ? "outline" : `hole ${++hole}`));
}

// ---- positions, lengths and points ---------------------------------------------

function segmentAt(c: FlatContour, key: "pos" | "len", value: number): number {
  const pts = c.points;
  let lo = 0;
  let hi = pts.length - 1;
  while (hi - lo > 1) {
    const mid = (lo + hi) >> 1;
    if (pts[mid]![key] <= value) lo = mid;
    else hi = mid;
  }
  return lo;
}

/** Length along the contour at a position (positions wrap on a closed contour). */
export function lenAt(c: FlatContour, pos: number): number {
  if (c.points.length < 2) return 0;
  let p = pos;
  if (c.closed && c.span > 0) p = ((p % c.span) + c.span) % c.span;
  p = Math.max(0, Math.min(c.span, p));
  const k = segmentAt(c, "pos", p);
  const a = c.points[k]!;
  const b = c.points[k + 1]!;
  const f = b.pos > a.pos ? (p - a.pos) / (b.pos - a.pos) : 0;
  return a.len + f * (b.len - a.len);
}

/** Position at a length along the contour (lengths wrap on a closed contour). */
export function posAt(c: FlatContour, len: number): number {
  if (c.points.length < 2) return 0;
  let l = len;
  if (c.closed && c.length > 0) l = ((l % c.length) + c.length) % c.length;
  l = Math.max(0, Math.min(c.length, l));
  const k = segmentAt(c, "len", l);
  const a = c.points[k]!;
  const b = c.points[k + 1]!;
  const f = b.len > a.len ? (l - a.len) / (b.len - a.len) : 0;
  return a.pos + f * (b.pos - a.pos);
}

export function pointAtLen(c: FlatContour, len: number): Xy {
  if (c.points.length === 0) return { x: 0, y: 0 };
  if (c.points.length === 1) return c.points[0]!;
  let l = len;
  if (c.closed && c.length > 0) l = ((l % c.length) + c.length) % c.length;
  l = Math.max(0, Math.min(c.length, l));
  const k = segmentAt(c, "len", l);
  const a = c.points[k]!;
  const b = c.points[k + 1]!;
  const f = b.len > a.len ? (l - a.len) / (b.len - a.len) : 0;
  return { x: a.x + f * (b.x - a.x), y: a.y + f * (b.y - a.y) };
}

export function pointAtPos(c: FlatContour, pos: number): Xy {
  return pointAtLen(c, lenAt(c, pos));
}

export interface Nearest {
  ring: number;
  pos: number;
  len: number;
  distance: number;
  point: Xy;
}

/** The nearest point on the contours. */
export function nearestOn(contours: readonly FlatContour[], p: Xy): Nearest | null {
  let best: Nearest | null = null;
  contours.forEach((c, ring) => {
    const pts = c.points;
    if (pts.length === 1) {
      const d = Math.hypot(pts[0]!.x - p.x, pts[0]!.y - p.y);
      if (!best || d < best.distance) best = { ring, pos: 0, len: 0, distance: d, point: pts[0]! };
    }
    for (let k = 0; k + 1 < pts.length; k++) {
      const a = pts[k]!;
      const b = pts[k + 1]!;
      const dx = b.x - a.x;
      const dy = b.y - a.y;
      const l2 = dx * dx + dy * dy;
      const t = l2 > 0 ? Math.max(0, Math.min(1, ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2)) : 0;
      const x = a.x + t * dx;
      const y = a.y + t * dy;
      const d = Math.hypot(p.x - x, p.y - y);
      if (!best || d < best.distance) {
        best = { ring, pos: a.pos + t * (b.pos - a.pos), len: a.len + t * (b.len - a.len), distance: d, point: { x, y } };
      }
    }
  });
  return best;
}

const mod = (a: number, m: number) => (m > 0 ? ((a % m) + m) % m : a);

/** Whether a stretch covers its whole contour (0 or N node units long, within 1e-9). */
export function isWhole(c: FlatContour, s: Stretch): boolean {
  const d = c.closed ? mod(s.to - s.from, c.span) : s.to - s.from;
  return Math.abs(d) < 1e-9 || Math.abs(d - c.span) < 1e-9;
}

/** Start and length of a stretch along its contour, document units. */
export function stretchLens(c: FlatContour, s: Stretch): { start: number; length: number } {
  if (isWhole(c, s)) return { start: 0, length: c.length };
  const a = lenAt(c, s.from);
  const b = lenAt(c, s.to);
  return c.closed ? { start: a, length: mod(b - a, c.length) } : { start: Math.min(a, b), length: Math.abs(b - a) };
}

/** The stretch as a polyline in document units. */
export function stretchPolyline(c: FlatContour, s: Stretch): Xy[] {
  const { start, length } = stretchLens(c, s);
  return polylineBetween(c, start, start + length);
}

/** The contour between two lengths (the end may pass the contour's length on a closed contour). */
export function polylineBetween(c: FlatContour, from: number, to: number): Xy[] {
  const out: Xy[] = [pointAtLen(c, from)];
  const laps = c.closed ? [0, c.length] : [0];
  for (const lap of laps) {
    for (const p of c.points) {
      const l = p.len + lap;
      if (l > from + 1e-9 && l < to - 1e-9) out.push({ x: p.x, y: p.y });
    }
  }
  out.push(pointAtLen(c, to));
  return out;
}

/** Distance between two lengths along the contour (the shorter way on a closed one). */
export function alongDistance(c: FlatContour, a: number, b: number): number {
  if (!c.closed) return Math.abs(a - b);
  const d = mod(b - a, c.length);
  return Math.min(d, c.length - d);
}

/** A stretch from a length interval (start, length) on a contour. */
export function stretchFromLens(c: FlatContour, ring: number, start: number, length: number): Stretch {
  if (length >= c.length - 1e-9) return { ring, from: 0, to: 0 };
  return { ring, from: posAt(c, start), to: c.closed ? posAt(c, start + length) : posAt(c, Math.min(c.length, start + length)) };
}

/**
 * Merges the stretches of one contour that overlap or lie at most `gap` apart
 * along it; one covering the whole contour becomes the whole contour.
 */
export function mergeStretches(c: FlatContour, ring: number, runs: readonly Stretch[], gap: number): Stretch[] {
  let spans = runs.map((s) => stretchLens(c, s));
  if (spans.some((s) => s.length >= c.length - 1e-9)) return [{ ring, from: 0, to: 0 }];
  let changed = true;
  while (changed && spans.length > 1) {
    changed = false;
    outer: for (let i = 0; i < spans.length; i++) {
      for (let j = 0; j < spans.length; j++) {
        if (i === j) continue;
        const a = spans[i]!;
        const b = spans[j]!;
        const offset = c.closed ? mod(b.start - a.start, c.length) : b.start - a.start;
        if (offset < 0 || offset > a.length + gap) continue;
        const length = Math.max(a.length, offset + b.length);
        spans = spans.filter((_s, k) => k !== i && k !== j);
        if (length >= c.length - (c.closed ? gap : 1e-9)) return [{ ring, from: 0, to: 0 }];
        spans.push({ start: a.start, length });
        changed = true;
        break outer;
      }
    }
  }
  if (c.closed && spans.length === 1 && spans[0]!.length >= c.length - gap) return [{ ring, from: 0, to: 0 }];
  return spans.map((s) => stretchFromLens(c, ring, s.start, s.length));
}

/** The rest of a contour outside the given stretches (empty when they cover it). */
export function complement(c: FlatContour, ring: number, runs: readonly Stretch[]): Stretch[] {
  const spans = runs.map((s) => stretchLens(c, s)).sort((a, b) => a.start - b.start);
  if (spans.length === 0) return [{ ring, from: 0, to: 0 }];
  if (spans.some((s) => s.length >= c.length - 1e-9)) return [];
  const out: Stretch[] = [];
  const tiny = 1e-9;
  if (c.closed) {
    for (let i = 0; i < spans.length; i++) {
      const a = spans[i]!;
      const b = spans[(i + 1) % spans.length]!;
      const end = a.start + a.length;
      const gap = mod(b.start - end, c.length);
      if (gap > tiny && gap < c.length - tiny) out.push(stretchFromLens(c, ring, end, gap));
    }
    return out;
  }
  let at = 0;
  for (const s of spans) {
    if (s.start - at > tiny) out.push(stretchFromLens(c, ring, at, s.start - at));
    at = Math.max(at, s.start + s.length);
  }
  if (c.length - at > tiny) out.push(stretchFromLens(c, ring, at, c.length - at));
  return out;
}

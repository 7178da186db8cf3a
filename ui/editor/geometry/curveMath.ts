// Cubic curves as plain numbers, and how far one run of curves strays from
// another: what Reduce Nodes and the converts measure before they change a line.

export interface Pt {
  x: number;
  y: number;
}

/** A cubic curve: start, first control, second control, end (absolute). */
export type Cubic = readonly [Pt, Pt, Pt, Pt];

export function cubicPoint(c: Cubic, t: number): Pt {
  const u = 1 - t;
  const a = u * u * u;
  const b = 3 * u * u * t;
  const d = 3 * u * t * t;
  const e = t * t * t;
  return { x: a * c[0].x + b * c[1].x + d * c[2].x + e * c[3].x, y: a * c[0].y + b * c[1].y + d * c[2].y + e * c[3].y };
}

const dist = (a: Pt, b: Pt) => Math.hypot(a.x - b.x, a.y - b.y);

/** Distance from a point to the segment a–b (to a when the segment has no length). */
export function segmentDistance(p: Pt, a: Pt, b: Pt): number {
  const dx = b.x - a.x;
  const dy = b.y - a.y;
  const lengthSq = dx * dx + dy * dy;
  if (lengthSq === 0) return dist(p, a);
  const t = Math.max(0, Math.min(1, ((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSq));
  return Math.hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

/** A curve whose controls sit on its ends is a straight line. */
export function isStraight(c: Cubic): boolean {
  return c[1].x === c[0].x && c[1].y === c[0].y && c[2].x === c[3].x && c[2].y === c[3].y;
}

/** The longest leg of the control polygon. */
export function longestLeg(c: Cubic): number {
  return Math.max(dist(c[0], c[1]), dist(c[1], c[2]), dist(c[2], c[3]));
}

/** Lower bound of the distance from a point to a curve: the distance to its control points' box. */
function boxDistance(p: Pt, c: Cubic): number {
  const [a, b, d, e] = c;
  const left = Math.min(a.x, b.x, d.x, e.x);
  const right = Math.max(a.x, b.x, d.x, e.x);
  const top = Math.min(a.y, b.y, d.y, e.y);
  const bottom = Math.max(a.y, b.y, d.y, e.y);
  const dx = p.x < left ? left - p.x : p.x > right ? p.x - right : 0;
  const dy = p.y < top ? top - p.y : p.y > bottom ? p.y - bottom : 0;
  return Math.hypot(dx, dy);
}

/** Distance from a point to a curve: exact for a line, a coarse scan refined by halving steps otherwise. */
export function curveDistance(p: Pt, c: Cubic): number {
  if (isStraight(c)) return segmentDistance(p, c[0], c[3]);
  const steps = 24;
  let bestT = 0;
  let best = Infinity;
  for (let i = 0; i <= steps; i++) {
    const d = dist(p, cubicPoint(c, i / steps));
    if (d < best) {
      best = d;
      bestT = i / steps;
    }
  }
  let step = 1 / steps;
  while (step > 1e-7) {
    step /= 2;
    for (const t of [bestT - step, bestT + step]) {
      if (t < 0 || t > 1) continue;
      const d = dist(p, cubicPoint(c, t));
      if (d < best) {
        best = d;
        bestT = t;
      }
    }
  }
  return best;
}

/** Control points compared at 6 decimals. */
export function cubicKey(c: Cubic): string {
  return c.map((q) => `${q.x.toFixed(6)},${q.y.toFixed(6)}`).join(" ");
}

/** Samples along a curve: clamp(ceil(3 × longest leg / (t / 4)), 8, 8000) steps. */
export function sampleSteps(c: Cubic, tolerance: number): number {
  return Math.min(8000, Math.max(8, Math.ceil((3 * longestLeg(c)) / (tolerance / 4))));
}

/** Index of the curve of `b` nearest the point. */
function nearestCurve(p: Pt, b: readonly Cubic[]): number {
  let best = Infinity;
  let at = 0;
  b.forEach((c, i) => {
    if (boxDistance(p, c) >= best) return;
    const d = curveDistance(p, c);
    if (d < best) {
      best = d;
      at = i;
    }
  });
  return at;
}

/**
 * How far the curves of `a` stray from the curves of `b`: curves that `b`
 * also has are skipped; each other curve is sampled and every sample measured
 * to the nearest point of `b` (the curves next to the one nearest the curve's
 * middle, or all of `b` when it has three curves or fewer). The answer is the
 * largest distance plus half the sample spacing; the measure stops as soon as
 * that exceeds the tolerance (`closed` says whether `b`'s ends meet).
 */
export function deviation(a: readonly Cubic[], b: readonly Cubic[], tolerance: number, closed = false): number {
  if (b.length === 0) return a.length === 0 ? 0 : Infinity;
  const shared = new Set(b.map(cubicKey));
  let worst = 0;
  for (const curve of a) {
    if (shared.has(cubicKey(curve))) continue;
    let near: readonly Cubic[] = b;
    if (b.length > 3) {
      const i = nearestCurve(cubicPoint(curve, 0.5), b);
      const around = [i - 1, i, i + 1]
        .map((j) => (closed ? (j + b.length) % b.length : j))
        .filter((j, k, all) => j >= 0 && j < b.length && all.indexOf(j) === k);
      near = around.map((j) => b[j]!);
    }
    const n = sampleSteps(curve, tolerance);
    let length = 0;
    let last = curve[0];
    let far = 0;
    for (let k = 0; k <= n; k++) {
      const s = cubicPoint(curve, k / n);
      length += dist(s, last);
      last = s;
      let d = Infinity;
      for (const c of near) {
        if (near.length > 1 && boxDistance(s, c) >= d) continue;
        d = Math.min(d, curveDistance(s, c));
      }
      far = Math.max(far, d);
      if (far > tolerance) return far;
    }
    worst = Math.max(worst, far + length / n / 2);
    if (worst > tolerance) return worst;
  }
  return worst;
}

/** Distance from a point to an open polyline. */
export function polylineDistance(p: Pt, line: readonly Pt[]): number {
  if (line.length === 1) return dist(p, line[0]!);
  let best = Infinity;
  for (let i = 1; i < line.length; i++) best = Math.min(best, segmentDistance(p, line[i - 1]!, line[i]!));
  return best;
}

/** Douglas-Peucker on an open run; both ends stay. */
export function douglasPeucker<T extends Pt>(points: readonly T[], tolerance: number): T[] {
  if (points.length <= 2) return [...points];
  const keep = new Array<boolean>(points.length).fill(false);
  keep[0] = true;
  keep[points.length - 1] = true;
  const stack: Array<[number, number]> = [[0, points.length - 1]];
  while (stack.length > 0) {
    const [from, to] = stack.pop()!;
    let worst = -1;
    let at = -1;
    for (let i = from + 1; i < to; i++) {
      const d = segmentDistance(points[i]!, points[from]!, points[to]!);
      if (d > worst) {
        worst = d;
        at = i;
      }
    }
    if (at >= 0 && worst > tolerance) {
      keep[at] = true;
      stack.push([from, at], [at, to]);
    }
  }
  return points.filter((_, i) => keep[i]);
}

// The picture of what was cut, kept with the cut record: each contour thinned
// to 0.02 in and written as SVG path text, with the part of the film it lies on.
import { errorText, log } from "../../foundation/log";
import { serviceClient } from "../../service/client";
import type { Contour } from "../bridge/types";
import { computePrintLayout, type PrintBlank } from "../print/layout";

/** How far a thinned contour may stray from the cut one, in inches. */
export const pictureToleranceIn = 0.02;

export interface CutPicture {
  /** SVG path texts, inches. */
  parts: string[];
  /** The film the picture covers: x along the roll, y across, inches. */
  view: { x: number; y: number; w: number; h: number };
}

type Point = readonly [number, number];

/** Squared distance from p to the segment a–b. */
function segmentDistanceSq(p: Point, a: Point, b: Point): number {
  let [x, y] = a;
  let dx = b[0] - x;
  let dy = b[1] - y;
  if (dx !== 0 || dy !== 0) {
    const t = ((p[0] - x) * dx + (p[1] - y) * dy) / (dx * dx + dy * dy);
    if (t > 1) {
      [x, y] = b;
    } else if (t > 0) {
      x += dx * t;
      y += dy * t;
    }
  }
  dx = p[0] - x;
  dy = p[1] - y;
  return dx * dx + dy * dy;
}

/** Douglas–Peucker: the points that keep the line within the tolerance; the ends always stay. */
export function simplifyPoints(points: readonly Point[], tolerance: number): Point[] {
  if (points.length <= 2) return points.slice();
  const keep = new Uint8Array(points.length);
  keep[0] = 1;
  keep[points.length - 1] = 1;
  const toleranceSq = tolerance * tolerance;
  const stack: Array<[number, number]> = [[0, points.length - 1]];
  while (stack.length > 0) {
    const [first, last] = stack.pop()!;
    let farthest = -1;
    let farthestSq = toleranceSq;
    for (let i = first + 1; i < last; i++) {
      const d = segmentDistanceSq(points[i]!, points[first]!, points[last]!);
      if (d > farthestSq) {
        farthest = i;
        farthestSq = d;
      }
    }
    if (farthest >= 0) {
      keep[farthest] = 1;
      stack.push([first, farthest], [farthest, last]);
    }
  }
  return points.filter((_, i) => keep[i] === 1);
}

/** Rounded to 3 decimals, without a negative zero. */
function num(value: number): string {
  const rounded = Math.round(value * 1000) / 1000;
  return String(rounded === 0 ? 0 : rounded);
}

const same = (a: Point, b: Point) => a[0] === b[0] && a[1] === b[1];

/** One contour's path text, or null when fewer than 2 distinct points remain. */
export function contourPath(contour: Contour): string | null {
  const finite = contour.points.filter(([x, y]) => Number.isFinite(x) && Number.isFinite(y));
  if (finite.length < 2) return null;
  const thinned = simplifyPoints(finite, pictureToleranceIn).filter((p, i, all) => i === 0 || !same(p, all[i - 1]!));
  if (contour.closed && thinned.length > 1 && same(thinned[0]!, thinned[thinned.length - 1]!)) thinned.pop();
  if (thinned.length < 2) return null;
  let d = `M${num(thinned[0]![0])} ${num(thinned[0]![1])}`;
  for (const [x, y] of thinned.slice(1)) d += ` L${num(x)} ${num(y)}`;
  if (contour.closed) d += " Z";
  return d;
}

/** The picture of the contours on the blank; null when no contour leaves a path. */
export function cutPicture(contours: readonly Contour[], blank: PrintBlank): CutPicture | null {
  const parts = contours.flatMap((c) => {
    const d = contourPath(c);
    return d === null ? [] : [d];
  });
  if (parts.length === 0) return null;
  const layout = computePrintLayout(contours, blank);
  const view = layout
    ? { x: layout.fromIn, y: layout.topIn, w: layout.toIn - layout.fromIn, h: layout.bottomIn - layout.topIn }
    : { x: 0, y: blank.atYIn, w: blank.widthIn, h: blank.heightIn };
  const round = (v: number) => Number(num(v));
  return { parts, view: { x: round(view.x), y: round(view.y), w: round(view.w), h: round(view.h) } };
}

/** Sends the picture of a cut with its record, without waiting; a failure is only logged. */
export function recordCutPicture(jobId: string, contours: readonly Contour[], blank: PrintBlank): void {
  const client = serviceClient();
  if (client === null) return;
  const picture = cutPicture(contours, blank);
  if (picture === null) return;
  client.jobs.recordMap(jobId, pictureToleranceIn, picture).catch((thrown: unknown) => {
    log.warn("cut picture not recorded", { job: jobId, error: errorText(thrown) });
  });
}

// A seeded generator of hatched EPS pages, as drawing programs export a page
// of hatched shapes: each hatch line cut into short strokes, every stroke its
// own `moveto lineto stroke`, under the save, restore, matrix and line width
// operators such exporters write. The same seed and stroke count give the
// same bytes.
import { seededRandom } from "../../../foundation/testing/seededRandom";

export interface HatchedEps {
  readonly bytes: Uint8Array;
  /** Strokes drawn, each one contour when imported. */
  readonly strokes: number;
}

/** A letter page in points. */
const pageWidth = 612;
const pageHeight = 792;

const num = (v: number): string => String(Math.round(v * 100) / 100);

/** The part of the line through (px, py) along (dx, dy) inside a circle or a box, as two distances along it, or null. */
function chord(shape: Shape, px: number, py: number, dx: number, dy: number): [number, number] | null {
  if (shape.kind === "circle") {
    const fx = px - shape.cx;
    const fy = py - shape.cy;
    const b = fx * dx + fy * dy;
    const c = fx * fx + fy * fy - shape.r * shape.r;
    const disc = b * b - c;
    if (disc <= 0) return null;
    const root = Math.sqrt(disc);
    return [-b - root, -b + root];
  }
  let lo = -Infinity;
  let hi = Infinity;
  for (const [p, d, min, max] of [
    [px, dx, shape.x, shape.x + shape.w],
    [py, dy, shape.y, shape.y + shape.h],
  ] as const) {
    if (Math.abs(d) < 1e-12) {
      if (p < min || p > max) return null;
      continue;
    }
    const t1 = (min - p) / d;
    const t2 = (max - p) / d;
    lo = Math.max(lo, Math.min(t1, t2));
    hi = Math.min(hi, Math.max(t1, t2));
  }
  return hi > lo ? [lo, hi] : null;
}

type Shape = { kind: "circle"; cx: number; cy: number; r: number } | { kind: "box"; x: number; y: number; w: number; h: number };

/** A page of hatched circles and boxes drawn with exactly `strokes` short strokes. */
export function hatchedEps(seed: number, strokes: number): HatchedEps {
  const random = seededRandom(seed);
  const lines: string[] = [];
  let drawn = 0;
  while (drawn < strokes) {
    const shape: Shape =
      random() < 0.5
        ? { kind: "circle", cx: 40 + random() * (pageWidth - 80), cy: 40 + random() * (pageHeight - 80), r: 15 + random() * 60 }
        : { kind: "box", x: 20 + random() * (pageWidth - 160), y: 20 + random() * (pageHeight - 160), w: 20 + random() * 120, h: 20 + random() * 120 };
    const angle = random() * Math.PI;
    const dx = Math.cos(angle);
    const dy = Math.sin(angle);
    const spacing = 1.5 + random() * 2.5;
    const dash = 4 + random() * 10;
    const [cx, cy, reach] = shape.kind === "circle" ? [shape.cx, shape.cy, shape.r] : [shape.x + shape.w / 2, shape.y + shape.h / 2, Math.hypot(shape.w, shape.h) / 2];
    lines.push("gsave", `${num(0.2 + random() * 0.6)} setlinewidth`, "0 0 0 setrgbcolor");
    for (let offset = -reach; offset <= reach && drawn < strokes; offset += spacing) {
      // The hatch line at this offset across the shape, cut into strokes of `dash` points.
      const px = cx - dy * offset;
      const py = cy + dx * offset;
      const inside = chord(shape, px, py, dx, dy);
      if (inside === null) continue;
      for (let t = inside[0]; t < inside[1] - 0.5 && drawn < strokes; t += dash) {
        const t2 = Math.min(t + dash * 0.8, inside[1]);
        lines.push(`${num(px + dx * t)} ${num(py + dy * t)} m ${num(px + dx * t2)} ${num(py + dy * t2)} l S`);
        drawn++;
      }
    }
    lines.push("grestore");
  }
  const text = [
    "%!PS-Adobe-3.0 EPSF-3.0",
    `%%BoundingBox: 0 0 ${pageWidth} ${pageHeight}`,
    "%%Creator: hatched page generator",
    "%%BeginProlog",
    "/m { moveto } bind def /l { lineto } bind def /S { stroke } bind def",
    "%%EndProlog",
    "%%Page: 1 1",
    "%%EndPageSetup",
    ...lines,
    "showpage",
    "%%Trailer",
    "%%EOF",
    "",
  ].join("\n");
  return { bytes: new TextEncoder().encode(text), strokes: drawn };
}

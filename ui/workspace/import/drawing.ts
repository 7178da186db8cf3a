// The drawing every reader but the SVG one produces: painted shapes made of
// subpaths of lines and cubic curves, written as one SVG text with its true
// size in inches.

export type Segment =
  | { readonly kind: "L"; readonly x: number; readonly y: number }
  | {
      readonly kind: "C";
      readonly x1: number;
      readonly y1: number;
      readonly x2: number;
      readonly y2: number;
      readonly x: number;
      readonly y: number;
    };

export interface Subpath {
  x: number;
  y: number;
  segments: Segment[];
  closed: boolean;
}

export interface PaintedShape {
  subpaths: Subpath[];
  evenOdd: boolean;
}

/** The result of a successful import. */
export interface ImportedDrawing {
  readonly markup: string;
  readonly format: "SVG" | "PDF" | "EPS" | "HP-GL" | "SignLab CWE";
  readonly contours: number;
  readonly notes: readonly string[];
}

export const importStroke = "#009846";

/** A coordinate with a fixed number of decimals, never "-0". */
export function fixed(value: number, decimals: number): string {
  const text = value.toFixed(decimals);
  return text.charCodeAt(0) === 45 && Number(text) === 0 ? text.slice(1) : text;
}

/** An inch size as the markup writes it: six decimals followed by "in". */
export function inches(value: number): string {
  return `${fixed(value, 6)}in`;
}

export interface Bounds {
  minX: number;
  minY: number;
  maxX: number;
  maxY: number;
}

export function emptyBounds(): Bounds {
  return { minX: Infinity, minY: Infinity, maxX: -Infinity, maxY: -Infinity };
}

export function addPoint(b: Bounds, x: number, y: number): void {
  if (x < b.minX) b.minX = x;
  if (x > b.maxX) b.maxX = x;
  if (y < b.minY) b.minY = y;
  if (y > b.maxY) b.maxY = y;
}

/** Every point and control point of the subpaths. */
export function controlBounds(subpaths: readonly Subpath[], into: Bounds = emptyBounds()): Bounds {
  for (const sp of subpaths) {
    addPoint(into, sp.x, sp.y);
    for (const s of sp.segments) {
      if (s.kind === "C") {
        addPoint(into, s.x1, s.y1);
        addPoint(into, s.x2, s.y2);
      }
      addPoint(into, s.x, s.y);
    }
  }
  return into;
}

/** SVG path data; `map` turns a source point into drawing coordinates. */
export function pathData(
  subpaths: readonly Subpath[],
  map: (x: number, y: number) => readonly [number, number],
  decimals: number,
): string {
  const out: string[] = [];
  const pt = (x: number, y: number): string => {
    const [px, py] = map(x, y);
    return `${fixed(px, decimals)} ${fixed(py, decimals)}`;
  };
  for (const sp of subpaths) {
    out.push(`M${pt(sp.x, sp.y)}`);
    for (const s of sp.segments) {
      if (s.kind === "L") out.push(`L${pt(s.x, s.y)}`);
      else out.push(`C${pt(s.x1, s.y1)} ${pt(s.x2, s.y2)} ${pt(s.x, s.y)}`);
    }
    if (sp.closed) out.push("Z");
  }
  return out.join(" ");
}

/** A view box size: up to six decimals, trailing zeros dropped (tiny sizes stay above zero). */
function viewNumber(value: number): string {
  const text = fixed(value, 6);
  return text.includes(".") ? text.replace(/\.?0+$/, "") : text;
}

export interface MarkupPath {
  readonly d: string;
  readonly evenOdd: boolean;
}

/**
 * The SVG text: root with the inch size and a view box of the source size,
 * one stroked path per entry.
 */
export function drawingMarkup(
  widthIn: number,
  heightIn: number,
  viewWidth: number,
  viewHeight: number,
  paths: readonly MarkupPath[],
  strokeWidth: "0.5" | "1",
): string {
  const lines = [
    `<svg xmlns="http://www.w3.org/2000/svg" width="${inches(widthIn)}" height="${inches(heightIn)}" ` +
      `viewBox="0 0 ${viewNumber(viewWidth)} ${viewNumber(viewHeight)}">`,
  ];
  for (const p of paths) {
    const rule = p.evenOdd ? ` fill-rule="evenodd"` : "";
    lines.push(`<path d="${p.d}" fill="none"${rule} stroke="${importStroke}" stroke-width="${strokeWidth}"/>`);
  }
  lines.push("</svg>");
  return lines.join("\n");
}

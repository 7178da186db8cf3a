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

/** The note of a file whose bitmap images were left out. */
export const bitmapNote = "Bitmap images in the file are ignored — only outlines can be cut.";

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

/** Turns a source point into drawing coordinates. */
export type PointMap = (x: number, y: number) => readonly [number, number];

/** Writes SVG path data piece by piece, the pieces in order and nothing else. */
function writePathData(
  subpaths: readonly Subpath[],
  map: PointMap,
  decimals: number,
  write: (piece: string) => void,
): void {
  const pt = (x: number, y: number): string => {
    const [px, py] = map(x, y);
    return `${fixed(px, decimals)} ${fixed(py, decimals)}`;
  };
  let first = true;
  for (const sp of subpaths) {
    write(first ? `M${pt(sp.x, sp.y)}` : ` M${pt(sp.x, sp.y)}`);
    first = false;
    for (const s of sp.segments) {
      if (s.kind === "L") write(` L${pt(s.x, s.y)}`);
      else write(` C${pt(s.x1, s.y1)} ${pt(s.x2, s.y2)} ${pt(s.x, s.y)}`);
    }
    if (sp.closed) write(" Z");
  }
}

/** SVG path data; `map` turns a source point into drawing coordinates. */
export function pathData(subpaths: readonly Subpath[], map: PointMap, decimals: number): string {
  const out: string[] = [];
  writePathData(subpaths, map, decimals, (piece) => out.push(piece));
  return out.join("");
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

/** Text that grows piece by piece: the pieces go into chunks of about 64 KiB, joined once when the text is taken. */
class ChunkedText {
  private readonly chunks: string[] = [];
  private pieces: string[] = [];
  private piecesLength = 0;

  write(piece: string): void {
    this.pieces.push(piece);
    this.piecesLength += piece.length;
    if (this.piecesLength >= 65_536) this.seal();
  }

  private seal(): void {
    if (this.pieces.length > 0) this.chunks.push(this.pieces.join(""));
    this.pieces = [];
    this.piecesLength = 0;
  }

  /** All of the text; the writer is empty afterwards. */
  take(): string {
    this.seal();
    const text = this.chunks.join("");
    this.chunks.length = 0;
    return text;
  }
}

/**
 * The SVG text written as the drawing is read: root with the inch size and a
 * view box of the source size, then one stroked path per shape, each written
 * straight into the text when it is added.
 */
export class MarkupWriter {
  private readonly text = new ChunkedText();
  private readonly write = (piece: string): void => this.text.write(piece);
  paths = 0;

  constructor(
    widthIn: number,
    heightIn: number,
    viewWidth: number,
    viewHeight: number,
    private readonly strokeWidth: "0.5" | "1",
  ) {
    this.text.write(
      `<svg xmlns="http://www.w3.org/2000/svg" width="${inches(widthIn)}" height="${inches(heightIn)}" ` +
        `viewBox="0 0 ${viewNumber(viewWidth)} ${viewNumber(viewHeight)}">`,
    );
  }

  /** A path of path data already written. */
  addPath(d: string, evenOdd: boolean): void {
    this.text.write(`\n<path d="${d}`);
    this.endPath(evenOdd);
  }

  /** A path whose data is written from its subpaths, point by point; `map` turns a source point into drawing coordinates. */
  addSubpaths(subpaths: readonly Subpath[], map: PointMap, decimals: number, evenOdd: boolean): void {
    this.text.write(`\n<path d="`);
    writePathData(subpaths, map, decimals, this.write);
    this.endPath(evenOdd);
  }

  private endPath(evenOdd: boolean): void {
    const rule = evenOdd ? ` fill-rule="evenodd"` : "";
    this.text.write(`" fill="none"${rule} stroke="${importStroke}" stroke-width="${this.strokeWidth}"/>`);
    this.paths++;
  }

  /** The whole SVG text; nothing can be added afterwards. */
  finish(): string {
    this.text.write("\n</svg>");
    return this.text.take();
  }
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
  const markup = new MarkupWriter(widthIn, heightIn, viewWidth, viewHeight, strokeWidth);
  for (const p of paths) markup.addPath(p.d, p.evenOdd);
  return markup.finish();
}

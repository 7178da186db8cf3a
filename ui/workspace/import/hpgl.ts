import { drawingMarkup, emptyBounds, addPoint, pathData, type ImportedDrawing, type Subpath } from "./drawing";
import { importError } from "./importError";
import { translate } from "../../foundation/translate";

const unitsPerInch = 1016;
const etx = "\u0003";

export interface HpglInstruction {
  readonly mnemonic: string;
  readonly params: readonly number[];
}

interface Parsed {
  readonly instructions: HpglInstruction[];
  readonly labels: number;
}

function isLetterAt(text: string, at: number): boolean {
  const c = text.charCodeAt(at) | 0x20;
  return c >= 0x61 && c <= 0x7a;
}

/** Splits the text into instructions; labels and comments are swallowed whole. */
export function parseHpgl(text: string): Parsed {
  const instructions: HpglInstruction[] = [];
  let labels = 0;
  let terminator = etx;
  let i = 0;
  const n = text.length;
  while (i < n) {
    if (!isLetterAt(text, i) || !isLetterAt(text, i + 1)) {
      i++;
      continue;
    }
    const mnemonic = text.slice(i, i + 2).toUpperCase();
    i += 2;
    if (mnemonic === "LB" || mnemonic === "BL") {
      // A buffered label (BL) is text too: kept for a later print, never drawn as commands.
      const end = text.indexOf(terminator, i);
      i = end < 0 ? n : end + 1;
      labels++;
      continue;
    }
    if (mnemonic === "CO") {
      // A comment runs to the next ";" outside quotes; its words are never instructions.
      let quoted = false;
      while (i < n && (quoted || text[i] !== ";")) {
        if (text[i] === '"') quoted = !quoted;
        i++;
      }
      i++;
      instructions.push({ mnemonic, params: [] });
      continue;
    }
    const from = i;
    while (i < n && !isLetterAt(text, i) && text.charCodeAt(i) !== 0x3b) i++;
    const raw = text.slice(from, i);
    if (text[i] === ";") i++;
    if (mnemonic === "DT") {
      const t = raw.replace(/[;\s,]/g, "");
      terminator = t === "" ? etx : (t[0] as string);
      continue;
    }
    const params = raw
      .split(/[\s,]+/)
      .filter((p) => p !== "")
      .map(Number)
      .filter(Number.isFinite);
    instructions.push({ mnemonic, params });
  }
  return { instructions, labels };
}

/**
 * Cubic pieces of an arc about (cx, cy) from the point at `startAngle`
 * (radians) through `sweepDeg` degrees, each at most 30°.
 */
function arcPieces(cx: number, cy: number, r: number, startAngle: number, sweepDeg: number): Subpath["segments"] {
  let sweep = sweepDeg;
  if (Math.abs(sweep) > 360) {
    // More than a turn draws the same lines: one turn and the remainder, in the same direction.
    const rest = Math.abs(sweep) % 360;
    sweep = Math.sign(sweep) * (360 + rest);
  }
  const pieces = Math.max(1, Math.ceil(Math.abs(sweep) / 30));
  const step = ((sweep / pieces) * Math.PI) / 180;
  const k = (4 / 3) * Math.tan(step / 4) * r;
  const out: Subpath["segments"] = [];
  let a = startAngle;
  for (let p = 0; p < pieces; p++) {
    const b = a + step;
    const x0 = cx + r * Math.cos(a);
    const y0 = cy + r * Math.sin(a);
    const x3 = cx + r * Math.cos(b);
    const y3 = cy + r * Math.sin(b);
    out.push({
      kind: "C",
      x1: x0 - k * Math.sin(a),
      y1: y0 + k * Math.cos(a),
      x2: x3 + k * Math.sin(b),
      y2: y3 - k * Math.cos(b),
      x: x3,
      y: y3,
    });
    a = b;
  }
  return out;
}

/**
 * Centre and signed sweep (degrees) of the circle from `a` through `b` to `c`,
 * or null when the three points lie on one line.
 */
function threePointArc(
  ax: number,
  ay: number,
  bx: number,
  by: number,
  cx: number,
  cy: number,
): { cx: number; cy: number; sweep: number } | null {
  const d = 2 * (ax * (by - cy) + bx * (cy - ay) + cx * (ay - by));
  const scale = Math.max(Math.abs(ax), Math.abs(ay), Math.abs(bx), Math.abs(by), Math.abs(cx), Math.abs(cy), 1);
  if (Math.abs(d) <= 1e-12 * scale * scale) return null;
  const a2 = ax * ax + ay * ay;
  const b2 = bx * bx + by * by;
  const c2 = cx * cx + cy * cy;
  const ox = (a2 * (by - cy) + b2 * (cy - ay) + c2 * (ay - by)) / d;
  const oy = (a2 * (cx - bx) + b2 * (ax - cx) + c2 * (bx - ax)) / d;
  const angle = (px: number, py: number): number => Math.atan2(py - oy, px - ox);
  const turn = 2 * Math.PI;
  const norm = (v: number): number => ((v % turn) + turn) % turn;
  const start = angle(ax, ay);
  const toMid = norm(angle(bx, by) - start);
  const toEnd = norm(angle(cx, cy) - start);
  // Counter-clockwise when the middle point comes before the end going that way.
  const sweep = toMid <= toEnd ? toEnd : toEnd - turn;
  return { cx: ox, cy: oy, sweep: (sweep * 180) / Math.PI };
}

interface PlotPath {
  points: number;
  sub: Subpath;
}

/** Whether the path goes anywhere: a pen put down without a move draws a dot, which is no contour. */
function goesAnywhere(sub: Subpath): boolean {
  const away = (x: number, y: number): boolean => x !== sub.x || y !== sub.y;
  return sub.segments.some((s) => away(s.x, s.y) || (s.kind === "C" && (away(s.x1, s.y1) || away(s.x2, s.y2))));
}

/**
 * The figures that an edge and a fill instruction draw (EA and RA, EW and WG):
 * a fill's outline is the edge's, so the second of a pair draws nothing more.
 */
class FigureOutlines {
  private readonly seen = new Map<string, "edge" | "fill">();

  /** Whether the figure is new: false when its other half (edge for a fill, fill for an edge) drew it already. */
  add(kind: "edge" | "fill", figure: string): boolean {
    const before = this.seen.get(figure);
    if (before !== undefined && before !== kind) {
      this.seen.delete(figure);
      return false;
    }
    this.seen.set(figure, kind);
    return true;
  }
}

/** Reads an HP-GL plotter file: every pen-down run becomes a path. */
export function readHpgl(text: string): ImportedDrawing {
  const { instructions, labels } = parseHpgl(text);
  if (instructions.length === 0) {
    throw importError(
      "This file holds no HP-GL instructions.",
      "Nothing in it parsed as a plotter command, so it may not be a .plt file at all.",
    );
  }
  const refused = instructions.find((ins) => ins.mnemonic === "SC" || ins.mnemonic === "PE");
  if (refused !== undefined) {
    throw importError(
      refused.mnemonic === "SC"
        ? "This file scales its own coordinates (SC), which this importer cannot read."
        : "This file uses compressed coordinates (PE), which this importer cannot read.",
      "Export it again with scaling turned off, or send the file to ZEFT and we will add it.",
    );
  }

  let x = 0;
  let y = 0;
  let penDown = false;
  let absolute = true;
  const pens = new Set<number>();
  const ignored = new Set<string>();
  let paths: PlotPath[] = [];
  let current: PlotPath | null = null;
  const figures = new FigureOutlines();

  const endPath = (): void => {
    if (current !== null && current.points >= 2) paths.push(current);
    current = null;
  };
  const pathHere = (): PlotPath => {
    if (current === null) current = { points: 1, sub: { x, y, segments: [], closed: false } };
    return current;
  };
  /** Segments from the current point, drawn only while the pen is down; the caller moves the point after. */
  const draw = (segments: Subpath["segments"]): void => {
    if (!penDown) return;
    const path = pathHere();
    path.sub.segments.push(...segments);
    path.points += segments.length;
  };
  const lineTo = (nx: number, ny: number): void => {
    draw([{ kind: "L", x: nx, y: ny }]);
    x = nx;
    y = ny;
  };
  const moveThrough = (params: readonly number[]): void => {
    for (let p = 0; p + 1 < params.length; p += 2) {
      const nx = absolute ? (params[p] as number) : x + (params[p] as number);
      const ny = absolute ? (params[p + 1] as number) : y + (params[p + 1] as number);
      lineTo(nx, ny);
    }
  };

  for (const { mnemonic, params } of instructions) {
    switch (mnemonic) {
      case "IN":
      case "DF":
        endPath();
        penDown = false;
        absolute = true;
        break;
      case "PA":
      case "PR":
        absolute = mnemonic === "PA";
        moveThrough(params);
        break;
      case "PU":
        endPath();
        penDown = false;
        moveThrough(params);
        break;
      case "PD":
        penDown = true;
        moveThrough(params);
        break;
      case "SP": {
        endPath();
        const pen = params[0] ?? 0;
        if (pen > 0) pens.add(pen);
        break;
      }
      case "AA":
      case "AR": {
        if (params.length < 3) break;
        const [px, py, sweep] = params as [number, number, number];
        const cx = mnemonic === "AA" ? px : x + px;
        const cy = mnemonic === "AA" ? py : y + py;
        const r = Math.hypot(x - cx, y - cy);
        const pieces = arcPieces(cx, cy, r, Math.atan2(y - cy, x - cx), sweep);
        const last = pieces[pieces.length - 1];
        draw(pieces);
        if (last !== undefined) {
          x = last.x;
          y = last.y;
        }
        break;
      }
      case "AT":
      case "RT": {
        if (params.length < 4) break;
        const rel = mnemonic === "RT";
        const [p0, p1, p2, p3] = params as [number, number, number, number];
        const mx = rel ? x + p0 : p0;
        const my = rel ? y + p1 : p1;
        const ex = rel ? x + p2 : p2;
        const ey = rel ? y + p3 : p3;
        const arc = threePointArc(x, y, mx, my, ex, ey);
        if (arc === null || (ex === x && ey === y)) {
          // On one line the arc is a straight line to the end point.
          lineTo(ex, ey);
          break;
        }
        const r = Math.hypot(x - arc.cx, y - arc.cy);
        const pieces = arcPieces(arc.cx, arc.cy, r, Math.atan2(y - arc.cy, x - arc.cx), arc.sweep);
        draw(pieces);
        x = ex;
        y = ey;
        break;
      }
      case "BZ":
      case "BR": {
        const rel = mnemonic === "BR";
        for (let p = 0; p + 5 < params.length; p += 6) {
          const at = (k: number, base: number): number => (rel ? base : 0) + (params[p + k] as number);
          const seg = { kind: "C" as const, x1: at(0, x), y1: at(1, y), x2: at(2, x), y2: at(3, y), x: at(4, x), y: at(5, y) };
          draw([seg]);
          x = seg.x;
          y = seg.y;
        }
        break;
      }
      case "EA":
      case "ER":
      case "RA":
      case "RR": {
        // Edge and fill rectangles draw their outline from the current point to the opposite corner.
        if (params.length < 2) break;
        const rel = mnemonic === "ER" || mnemonic === "RR";
        const ox = rel ? x + (params[0] as number) : (params[0] as number);
        const oy = rel ? y + (params[1] as number) : (params[1] as number);
        if (ox === x || oy === y) break;
        endPath();
        const fill = mnemonic === "RA" || mnemonic === "RR";
        if (!figures.add(fill ? "fill" : "edge", `rect ${x} ${y} ${ox} ${oy}`)) break;
        paths.push({
          points: 5,
          sub: {
            x,
            y,
            segments: [
              { kind: "L", x: ox, y },
              { kind: "L", x: ox, y: oy },
              { kind: "L", x, y: oy },
              { kind: "L", x, y },
            ],
            closed: false,
          },
        });
        break;
      }
      case "EW":
      case "WG": {
        // A wedge: from the centre out along the start angle, round the arc, and back.
        if (params.length < 3) break;
        const [r, startDeg, sweep] = params as [number, number, number];
        if (r === 0 || sweep === 0) break;
        endPath();
        if (!figures.add(mnemonic === "WG" ? "fill" : "edge", `wedge ${x} ${y} ${r} ${startDeg} ${sweep}`)) break;
        const start = ((startDeg * Math.PI) / 180) + (r < 0 ? Math.PI : 0);
        const radius = Math.abs(r);
        const pieces = arcPieces(x, y, radius, start, Math.max(-360, Math.min(360, sweep)));
        const sx = x + radius * Math.cos(start);
        const sy = y + radius * Math.sin(start);
        if (Math.abs(sweep) >= 360) {
          paths.push({ points: pieces.length + 1, sub: { x: sx, y: sy, segments: pieces, closed: false } });
        } else {
          paths.push({
            points: pieces.length + 3,
            sub: { x, y, segments: [{ kind: "L", x: sx, y: sy }, ...pieces, { kind: "L", x, y }], closed: false },
          });
        }
        break;
      }
      case "CI": {
        const r = params[0];
        if (r === undefined) break;
        const segments = arcPieces(x, y, r, 0, 360);
        paths.push({ points: segments.length + 1, sub: { x: x + r, y, segments, closed: false } });
        break;
      }
      default:
        ignored.add(mnemonic);
    }
  }
  endPath();
  paths = paths.filter((p) => goesAnywhere(p.sub));

  if (paths.length === 0) {
    throw importError("This plotter file draws nothing.", "It parsed as HP-GL, but the pen is never put down along a path.");
  }

  const bounds = emptyBounds();
  for (const p of paths) {
    addPoint(bounds, p.sub.x, p.sub.y);
    for (const s of p.sub.segments) {
      if (s.kind === "C") {
        addPoint(bounds, s.x1, s.y1);
        addPoint(bounds, s.x2, s.y2);
      }
      addPoint(bounds, s.x, s.y);
    }
    const end = p.sub.segments[p.sub.segments.length - 1];
    if (end !== undefined && Math.hypot(end.x - p.sub.x, end.y - p.sub.y) <= 0.000001) p.sub.closed = true;
  }
  const width = Math.max(bounds.maxX - bounds.minX, 1);
  const height = Math.max(bounds.maxY - bounds.minY, 1);

  const notes = [translate("Read at 1016 plotter units per inch. Check the size against the real part.")];
  if (pens.size > 1) {
    notes.push(
      translate("The file used {n} pens ({pens}); every contour comes in on the cut layer.", {
        n: pens.size,
        pens: [...pens].sort((a, b) => a - b).join(", "),
      }),
    );
  }
  if (labels > 0) notes.push(translate("{n} text label(s) dropped: HP-GL text is not cut geometry.", { n: labels }));
  if (ignored.size > 0) {
    notes.push(
      translate("Ignored the file's cutting conditions and modes ({names}). The machine keeps its own.", {
        names: [...ignored].sort().join(", "),
      }),
    );
  }

  const map = (px: number, py: number): readonly [number, number] => [px - bounds.minX, bounds.maxY - py];
  const markupPaths = paths.map((p) => ({ d: pathData([p.sub], map, 3), evenOdd: false }));
  return {
    markup: drawingMarkup(width / unitsPerInch, height / unitsPerInch, width, height, markupPaths, "1"),
    format: "HP-GL",
    contours: paths.length,
    notes,
  };
}

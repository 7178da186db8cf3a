// The cut order map as plain functions: the pieces cut in order, the view they
// are shown in, each part's box, the head's path as a timeline, the drawing
// of one moment of it, and the player that moves along it.
import { translate } from "../../foundation/translate";
import type { OrderEntry } from "../bridge/types";

export type XY = [number, number];

export interface PreviewContour {
  id: string;
  part?: string;
  closed: boolean;
  points: ReadonlyArray<readonly [number, number]>;
}

export interface Piece {
  id: string;
  copy: number;
  /** The part's number in cutting order, from 1. */
  part: number;
  closed: boolean;
  points: XY[];
}

export interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

export interface PreviewBlank {
  widthIn: number;
  heightIn: number;
  atYIn: number;
}

/** The whole job plays in this long, ms. */
export const playMs = 8000;
/** The slider's steps. */
export const sliderSteps = 1000;

/** The contours in cut order, copy after copy along the roll, each numbered by its part's first cut. */
export function previewPieces(
  contours: readonly PreviewContour[],
  order: readonly OrderEntry[] | null,
  copies: number,
  strideIn: number,
  offsetIn: readonly [number, number],
): Piece[] {
  const byId = new Map(contours.map((c) => [c.id, c]));
  let entries: OrderEntry[];
  if (order && order.length > 0) entries = [...order];
  else {
    entries = [];
    for (let copy = 0; copy < Math.max(1, Math.floor(copies) || 1); copy++) for (const c of contours) entries.push({ id: c.id, copy, reversed: false });
  }
  const keys: string[] = [];
  const pieces: Piece[] = [];
  for (const entry of entries) {
    const contour = byId.get(entry.id);
    if (!contour || contour.points.length < 2) continue;
    const dx = offsetIn[0] + entry.copy * strideIn;
    const dy = offsetIn[1];
    const points = contour.points.map(([x, y]): XY => [x + dx, y + dy]);
    if (entry.reversed) points.reverse();
    const key = `${contour.part !== undefined && contour.part !== "" ? contour.part : contour.id}#${entry.copy}`;
    let at = keys.indexOf(key);
    if (at < 0) at = keys.push(key) - 1;
    pieces.push({ id: contour.id, copy: entry.copy, part: at + 1, closed: contour.closed, points });
  }
  return pieces;
}

/** Across the blank; along from the start of the roll (or before it) to past the last point. */
export function previewView(pieces: readonly Piece[], blank: PreviewBlank): Box {
  const top = blank.atYIn;
  const bottom = blank.atYIn + blank.heightIn;
  let min = Infinity;
  let max = -Infinity;
  for (const p of pieces) for (const [x] of p.points) {
    min = Math.min(min, x);
    max = Math.max(max, x);
  }
  if (min === Infinity) return { left: 0, right: 1, top, bottom };
  const pad = Math.max(0.04 * (max - min), 0.5);
  return { left: Math.min(min - pad, 0), right: Math.max(max + pad, 0.02 * blank.widthIn), top, bottom };
}

/** Each numbered part's box; index 0 is part 1. */
export function partBoxes(pieces: readonly Piece[]): Box[] {
  const boxes: Box[] = [];
  for (const p of pieces) {
    const box = (boxes[p.part - 1] ??= { left: Infinity, top: Infinity, right: -Infinity, bottom: -Infinity });
    for (const [x, y] of p.points) {
      box.left = Math.min(box.left, x);
      box.right = Math.max(box.right, x);
      box.top = Math.min(box.top, y);
      box.bottom = Math.max(box.bottom, y);
    }
  }
  return boxes;
}

export interface Step {
  cut: boolean;
  from: XY;
  to: XY;
  length: number;
  /** Where along the timeline the step starts. */
  start: number;
  /** The part number of the piece the step belongs to. */
  part: number;
}

export interface Timeline {
  steps: Step[];
  total: number;
}

/** The head's path from the view's corner: a move with the blade up to each piece, then its cuts. */
export function previewSteps(pieces: readonly Piece[], view: Box): Timeline {
  const steps: Step[] = [];
  let total = 0;
  let at: XY = [view.left, view.top];
  const add = (cut: boolean, to: XY, part: number) => {
    const length = Math.hypot(to[0] - at[0], to[1] - at[1]);
    steps.push({ cut, from: at, to, length, start: total, part });
    total += length;
    at = to;
  };
  for (const piece of pieces) {
    const first = piece.points[0]!;
    add(false, first, piece.part);
    for (const point of piece.points.slice(1)) add(true, point, piece.part);
    if (piece.closed) add(true, first, piece.part);
    at = piece.closed ? first : piece.points[piece.points.length - 1]!;
  }
  return { steps, total };
}

/** The step under a position along the timeline. */
export function stepAt(timeline: Timeline, position: number): Step | null {
  for (const step of timeline.steps) if (position < step.start + step.length) return step;
  return timeline.steps[timeline.steps.length - 1] ?? null;
}

/** "Part {n} of {total}", "{n} part(s) in this order" or "Nothing to cut yet.". */
export function previewCaption(highlighted: number | null, parts: number): string {
  if (highlighted !== null) return translate("Part {n} of {total}", { n: highlighted, total: parts });
  return parts > 0 ? translate("{n} part(s) in this order", { n: parts }) : translate("Nothing to cut yet.");
}

/** The map's width over its height: the view's, kept within 1.6 to 8. */
export function previewAspect(view: Box): number {
  const height = view.bottom - view.top;
  const ratio = height > 0 ? (view.right - view.left) / height : 8;
  return Math.min(8, Math.max(1.6, ratio));
}

// ---- drawing ----------------------------------------------------------------------

export interface PreviewColours {
  text: string;
  line: string;
  accent: string;
  cut: string;
}

export const fallbackColours: PreviewColours = { text: "#667", line: "#345", accent: "#9ffe0a", cut: "#e2337a" };

/** What the map draws with: a 2D context, or anything that records the same calls. */
export type Context2D = Pick<
  CanvasRenderingContext2D,
  | "save"
  | "restore"
  | "clearRect"
  | "beginPath"
  | "moveTo"
  | "lineTo"
  | "stroke"
  | "fill"
  | "arc"
  | "fillText"
  | "setLineDash"
  | "strokeRect"
  | "setTransform"
> & {
  strokeStyle: unknown;
  fillStyle: unknown;
  lineWidth: number;
  globalAlpha: number;
  font: string;
  textAlign: CanvasTextAlign;
  textBaseline: CanvasTextBaseline;
};

export interface Scene {
  pieces: readonly Piece[];
  view: Box;
  boxes: readonly Box[];
  timeline: Timeline;
}

export function previewScene(
  contours: readonly PreviewContour[],
  order: readonly OrderEntry[] | null,
  blank: PreviewBlank,
  copies: number,
  strideIn: number,
  offsetIn: readonly [number, number],
): Scene {
  const pieces = previewPieces(contours, order, copies, strideIn, offsetIn);
  const view = previewView(pieces, blank);
  return { pieces, view, boxes: partBoxes(pieces), timeline: previewSteps(pieces, view) };
}

/** Job inches to box pixels: the view fitted with 10 px margins, one scale, centred. */
export function viewTransform(view: Box, width: number, height: number): { scale: number; toPx: (p: readonly [number, number]) => XY } {
  const w = view.right - view.left;
  const h = view.bottom - view.top;
  const scale = Math.max(0, Math.min((width - 20) / (w || 1), (height - 20) / (h || 1)));
  const ox = (width - w * scale) / 2;
  const oy = (height - h * scale) / 2;
  return { scale, toPx: ([x, y]) => [ox + (x - view.left) * scale, oy + (y - view.top) * scale] };
}

/** The part highlighted: the one under the pointer, else while playing or scrubbed short of the end the one being cut. */
export function highlightedPart(scene: Scene, progress: number, hovered: number | null, moving: boolean): number | null {
  if (hovered !== null) return hovered;
  if (!(moving || progress < 1)) return null;
  return stepAt(scene.timeline, progress * scene.timeline.total)?.part ?? null;
}

/** Draws one moment of the cut (progress 0 to 1) into a box of width × height pixels. */
export function drawPreview(ctx: Context2D, scene: Scene, width: number, height: number, progress: number, highlight: number | null, colours: PreviewColours): void {
  const { toPx } = viewTransform(scene.view, width, height);
  const { steps, total } = scene.timeline;
  const position = Math.min(1, Math.max(0, progress)) * total;
  const finished = progress >= 1;
  ctx.clearRect(0, 0, width, height);
  ctx.save();
  ctx.globalAlpha = 1;
  ctx.setLineDash([]);
  ctx.lineWidth = 1;
  ctx.strokeStyle = colours.line;
  const [vx0, vy0] = toPx([scene.view.left, scene.view.top]);
  const [vx1, vy1] = toPx([scene.view.right, scene.view.bottom]);
  ctx.strokeRect(vx0, vy0, vx1 - vx0, vy1 - vy0);
  if (scene.view.left <= 0 && scene.view.right >= 0) {
    const [x0] = toPx([0, 0]);
    ctx.beginPath();
    ctx.moveTo(x0, vy0);
    ctx.lineTo(x0, vy1);
    ctx.stroke();
  }
  const line = (from: readonly [number, number], to: readonly [number, number]) => {
    const [ax, ay] = toPx(from);
    const [bx, by] = toPx(to);
    ctx.beginPath();
    ctx.moveTo(ax, ay);
    ctx.lineTo(bx, by);
    ctx.stroke();
  };
  if (!finished) {
    ctx.globalAlpha = 0.28;
    ctx.strokeStyle = colours.accent;
    for (const s of steps) if (s.cut) line(s.from, s.to);
  }
  let head: XY | null = null;
  for (const s of steps) {
    if (s.start >= position && !finished) break;
    const part = finished || s.start + s.length <= position ? 1 : (position - s.start) / (s.length || 1);
    const to: XY = [s.from[0] + (s.to[0] - s.from[0]) * part, s.from[1] + (s.to[1] - s.from[1]) * part];
    if (s.cut) {
      ctx.globalAlpha = 1;
      ctx.setLineDash([]);
      ctx.lineWidth = 1.25;
      ctx.strokeStyle = colours.accent;
    } else {
      ctx.globalAlpha = 0.5;
      ctx.setLineDash([3, 3]);
      ctx.lineWidth = 1;
      ctx.strokeStyle = colours.text;
    }
    line(s.from, to);
    head = to;
  }
  ctx.setLineDash([]);
  if (!finished && head) {
    const [hx, hy] = toPx(head);
    ctx.globalAlpha = 1;
    ctx.fillStyle = colours.cut;
    ctx.beginPath();
    ctx.arc(hx, hy, 3.5, 0, Math.PI * 2);
    ctx.fill();
  }
  ctx.globalAlpha = 1;
  ctx.font = "600 10px ui-monospace, SFMono-Regular, Menlo, Consolas, monospace";
  ctx.textAlign = "center";
  ctx.textBaseline = "middle";
  scene.boxes.forEach((box, i) => {
    const number = i + 1;
    const [l, t] = toPx([box.left, box.top]);
    const [r, b] = toPx([box.right, box.bottom]);
    const lit = number === highlight;
    if (!lit && (r - l < 12 || b - t < 12)) return;
    const cx = (l + r) / 2;
    const cy = (t + b) / 2;
    ctx.fillStyle = lit ? colours.cut : "rgba(0, 0, 0, 0.45)";
    ctx.beginPath();
    ctx.arc(cx, cy, lit ? 9 : 8, 0, Math.PI * 2);
    ctx.fill();
    ctx.fillStyle = lit ? "#ffffff" : colours.accent;
    ctx.fillText(String(number), cx, cy);
  });
  ctx.restore();
}

// ---- playing ------------------------------------------------------------------------

export interface Clock {
  now(): number;
  /** Calls back at the next frame; answers a cancel. */
  frame(callback: () => void): () => void;
}

export const pageClock: Clock = {
  now: () => (typeof performance !== "undefined" ? performance.now() : Date.now()),
  frame(callback) {
    const raf = (globalThis as { requestAnimationFrame?: (cb: () => void) => number }).requestAnimationFrame;
    if (typeof raf === "function") {
      const id = raf(callback);
      return () => (globalThis as { cancelAnimationFrame?: (id: number) => void }).cancelAnimationFrame?.(id);
    }
    const id = setTimeout(callback, 16);
    return () => clearTimeout(id);
  },
};

/** Plays the timeline in 8 s from where it stands, one frame at a time; tells every change. */
export class CutPlayer {
  progress = 1;
  playing = false;
  private startedAt = 0;
  private startedFrom = 0;
  private cancel: (() => void) | null = null;

  constructor(
    private readonly clock: Clock,
    private readonly changed: () => void,
  ) {}

  play(): void {
    if (this.playing) return;
    if (this.progress >= 1) this.progress = 0;
    this.playing = true;
    this.startedAt = this.clock.now();
    this.startedFrom = this.progress;
    this.changed();
    this.next();
  }

  pause(): void {
    if (!this.playing) return;
    this.playing = false;
    this.cancel?.();
    this.cancel = null;
    this.changed();
  }

  /** The slider: 0 to 1000; stops playing. */
  seek(step: number): void {
    this.pause();
    this.progress = Math.min(1, Math.max(0, step / sliderSteps));
    this.changed();
  }

  dispose(): void {
    this.cancel?.();
    this.cancel = null;
    this.playing = false;
  }

  private next(): void {
    this.cancel = this.clock.frame(() => {
      this.cancel = null;
      if (!this.playing) return;
      this.progress = Math.min(1, this.startedFrom + (this.clock.now() - this.startedAt) / playMs);
      if (this.progress >= 1) this.playing = false;
      this.changed();
      if (this.playing) this.next();
    });
  }
}

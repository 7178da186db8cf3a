// Painting paths the way paper.js paints them, with less work per frame.
// paper.js walks every segment of every path in every frame, turning it into
// view coordinates and handing it to the canvas one call at a time. Here a
// path whose stroke keeps its width on screen (all parts and marks) keeps the
// outline it last handed over as a `Path2D`, in those same coordinates, and
// paints it again while neither the path nor where it lies in the view has
// changed. The calls that reach the canvas are those paper.js makes, in the
// same order and with the same numbers, so the pixels are the same. Into a
// drag's bitmaps, which need only come within a blended channel's rounding
// of paper.js, a path that only moved may be painted from the outline kept
// before it moved, shifted.
// Anything else (text, rasters, clip masks, see-through or blended items,
// gradients, shadows, effects) is painted by paper.js itself.
//
// It takes over paper.js's `draw` of groups and paths, but only on the
// canvases handed to `paintFast` (the view's, the frame painter's bitmaps):
// paper.js paints everywhere else as it always has.
import paper from "paper";
import type { RawMatrix, RawSegment } from "../document/paperFields";

/** What paper.js hands down while it paints a frame (its `param`). */
export interface PaintParam {
  offset: paper.Point;
  pixelRatio: number;
  viewMatrix: paper.Matrix | null;
  matrices: paper.Matrix[];
  updateMatrix: boolean;
  clip?: unknown;
  clipItem?: unknown;
  dontStart?: unknown;
  /** Paths that only moved since an outline of theirs was kept: that outline, and how far to shift it (CSS pixels). */
  shifted?: ReadonlyMap<paper.Item, ShiftedOutline>;
}

/** An outline kept for a path before it moved, and how far it has moved in the view since, CSS pixels. */
export interface ShiftedOutline {
  outline: KeptOutline;
  dx: number;
  dy: number;
}


/** The parts of paper.js's items that painting reaches into. */
interface ItemInternals {
  _project: { _updateVersion: number };
  _parent: paper.Item | null;
  _visible: boolean;
  _opacity: number;
  _blendMode: string;
  _matrix: paper.Matrix;
  _globalMatrix?: paper.Matrix;
  _parentGlobalMatrix?: paper.Matrix | null;
  _updateVersion: number;
  _buffered?: boolean;
  /** paper.js clears `matrix` on this object, on the item and on its parents, whenever the item's look changes. */
  _buffer?: Mark | null;
  _style: paper.Style & { getShadowColor(own?: boolean): paper.Color | null; hasFill(): boolean; hasStroke(): boolean };
  _children?: paper.Item[];
  _segments?: RawSegment[];
  _closed?: boolean;
  _isolated?: boolean;
  _hasEffects?(): boolean;
  _getClipItem?(): paper.Item | null;
  responds(type: string): boolean;
  getStrokeScaling(own?: boolean): boolean;
  draw(ctx: CanvasRenderingContext2D, param: PaintParam, parentStrokeMatrix?: paper.Matrix): void;
}

/** A path's outline as last handed to the canvas, and the matrix (and pixel ratio) its coordinates were taken through. */
export type KeptOutline = Readonly<Outline>;
interface Outline {
  path: Path2D;
  ratio: number;
  a: number;
  b: number;
  c: number;
  d: number;
  tx: number;
  ty: number;
}

/**
 * What is kept on an item between frames, in paper.js's `_buffer` slot (which
 * it leaves alone on items that are not buffered, but for clearing `matrix`
 * when the item changes). While `matrix` is still `kept` the item has not
 * changed since the mark was put on it.
 */
interface Mark {
  matrix: unknown;
  /** Painted as it is into a bitmap during a drag. */
  band?: boolean;
  outline?: Outline;
  /** The box of the item's points and handles, in its parent's coordinates. */
  box?: paper.Rectangle | null;
}

const kept = Symbol("kept");

function liveMark(item: paper.Item): Mark | null {
  const mark = (item as unknown as ItemInternals)._buffer;
  return mark && mark.matrix === kept ? mark : null;
}

function ownMark(item: paper.Item): Mark {
  const inner = item as unknown as ItemInternals;
  let mark = liveMark(item);
  if (!mark) inner._buffer = mark = { matrix: kept };
  return mark;
}

/** Marks an item as painted as it is into a bitmap; buffered items are left alone, paper.js keeps its own buffer in the slot. */
export function markBand(item: paper.Item): void {
  if (!(item as unknown as ItemInternals)._buffered) ownMark(item).band = true;
}

export function unmarkBand(item: paper.Item): void {
  const mark = liveMark(item);
  if (mark) mark.band = false;
}

/** Whether the item has not changed since `markBand`. */
export function bandUnchanged(item: paper.Item): boolean {
  return liveMark(item)?.band === true;
}

/** Whether a colour is set as a plain canvas style string, the same in every frame. */
function plainColour(colour: paper.Color | null): boolean {
  if (!colour) return true;
  const type = (colour as unknown as { _type: string })._type;
  return type !== "gradient" && type !== "pattern";
}

/** Whether paper.js would paint the item straight onto the context, nothing around it. */
function direct(inner: ItemInternals): boolean {
  return (
    inner._opacity === 1 &&
    inner._blendMode === "normal" &&
    !inner._buffered &&
    !inner._isolated &&
    !inner._style.getShadowColor(true) &&
    !inner._hasEffects?.() &&
    !inner.responds("draw")
  );
}

/** Whether paper.js paints the path (or compound path) in view coordinates of its own, as `paintPath` does. */
function ownPath(item: paper.Item, inner: ItemInternals): boolean {
  if (!direct(inner) || inner.getStrokeScaling(true)) return false;
  const style = inner._style;
  if (!plainColour(style.fillColor) || !plainColour(style.strokeColor)) return false;
  if (item instanceof paper.CompoundPath) {
    for (const child of inner._children!) {
      if (!(child instanceof paper.Path) || (child as unknown as ItemInternals)._hasEffects?.()) return false;
    }
  }
  return true;
}

type Draw = (this: paper.Item, ctx: CanvasRenderingContext2D, param: PaintParam, parentStrokeMatrix?: paper.Matrix) => void;

/** The contexts painted here rather than by paper.js. */
const fastContexts = new WeakSet<CanvasRenderingContext2D>();
let paperDraw: Draw | null = null;

/** From now on, groups and paths that paper.js paints onto `ctx` are painted here. */
export function paintFast(ctx: CanvasRenderingContext2D): void {
  fastContexts.add(ctx);
  if (paperDraw) return;
  const proto = paper.Item.prototype as unknown as { draw: Draw };
  const own = proto.draw;
  paperDraw = own;
  proto.draw = function (ctx, param, parentStrokeMatrix) {
    if (parentStrokeMatrix || !fastContexts.has(ctx) || !paintItem(ctx, this, param)) own.call(this, ctx, param, parentStrokeMatrix);
  };
}

/**
 * Paints `item` onto `ctx` as paper.js's `item.draw(ctx, param)` does, with
 * `param` as paper.js hands it to the item in a frame; false, having painted
 * nothing, for an item left to paper.js.
 */
function paintItem(ctx: CanvasRenderingContext2D, item: paper.Item, param: PaintParam): boolean {
  const inner = item as unknown as ItemInternals;
  if (param.clip || param.clipItem || param.dontStart) return false;
  if (item instanceof paper.Path || item instanceof paper.CompoundPath) {
    if (!ownPath(item, inner)) return false;
    paintPath(ctx, item, inner, param);
    return true;
  }
  if (item instanceof paper.Group && direct(inner) && !inner._getClipItem?.()) {
    paintGroup(ctx, inner, param);
    return true;
  }
  return false;
}

/** Where an item lies, as paper.js works it out in `draw`: null when it paints nothing. */
function place(inner: ItemInternals, param: PaintParam): paper.Matrix | null {
  inner._updateVersion = inner._project._updateVersion;
  if (!inner._visible || inner._opacity === 0) return null;
  const matrices = param.matrices;
  const parentMatrix = matrices[matrices.length - 1]!;
  const globalMatrix = parentMatrix.appended(inner._matrix);
  if (!globalMatrix.isInvertible()) return null;
  matrices.push(globalMatrix);
  if (param.updateMatrix) {
    inner._globalMatrix = globalMatrix;
    inner._parentGlobalMatrix = inner._parent && parentMatrix;
  }
  return globalMatrix;
}

function paintGroup(ctx: CanvasRenderingContext2D, inner: ItemInternals, param: PaintParam): void {
  if (!place(inner, param)) return;
  ctx.save();
  ctx.globalAlpha = 1;
  inner._matrix.applyToContext(ctx);
  for (const child of inner._children!) (child as unknown as ItemInternals).draw(ctx, param);
  ctx.restore();
  param.matrices.pop();
}

function paintPath(ctx: CanvasRenderingContext2D, item: paper.Path | paper.CompoundPath, inner: ItemInternals, param: PaintParam): void {
  const globalMatrix = place(inner, param);
  if (!globalMatrix) return;
  const strokeMatrix = param.viewMatrix ? param.viewMatrix.appended(globalMatrix) : globalMatrix;
  const style = inner._style;
  const hasFill = style.hasFill();
  const hasStroke = style.hasStroke();
  const shape = item instanceof paper.CompoundPath ? inner._children!.length > 0 : hasFill || hasStroke;
  if (shape && (hasFill || hasStroke)) {
    const ratio = param.pixelRatio || 1;
    const moved = param.shifted?.get(item);
    const reuse = moved && moved.outline.ratio === ratio ? moved : null;
    const outline = reuse ? reuse.outline.path : outlineOf(item, inner, strokeMatrix, ratio);
    ctx.save();
    ctx.globalAlpha = 1;
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
    const offset = param.offset;
    const x = (reuse?.dx ?? 0) - offset.x;
    const y = (reuse?.dy ?? 0) - offset.y;
    if (x !== 0 || y !== 0) ctx.translate(x, y);
    const matrix = inner._matrix;
    if (hasFill) ctx.fillStyle = (style.fillColor as unknown as CanvasStyle).toCanvasStyle(ctx, matrix, strokeMatrix);
    if (hasStroke) {
      ctx.strokeStyle = (style.strokeColor as unknown as CanvasStyle).toCanvasStyle(ctx, matrix, strokeMatrix);
      ctx.lineWidth = style.strokeWidth;
      const join = style.strokeJoin;
      const cap = style.strokeCap;
      const miterLimit = style.miterLimit;
      if (join) ctx.lineJoin = join as CanvasLineJoin;
      if (cap) ctx.lineCap = cap as CanvasLineCap;
      if (miterLimit) ctx.miterLimit = miterLimit;
      const dashes = style.dashArray;
      if (dashes && dashes.length) {
        ctx.setLineDash(dashes);
        ctx.lineDashOffset = style.dashOffset;
      }
    }
    const strokeFirst = hasStroke && (style as unknown as { paintOrder?: string }).paintOrder === "stroke";
    if (strokeFirst) ctx.stroke(outline);
    if (hasFill) ctx.fill(outline, style.fillRule as CanvasFillRule);
    if (hasStroke && !strokeFirst) ctx.stroke(outline);
    ctx.restore();
  }
  param.matrices.pop();
}

interface CanvasStyle {
  toCanvasStyle(ctx: CanvasRenderingContext2D, matrix: paper.Matrix, strokeMatrix: paper.Matrix): string;
}

/** The item's outline through `strokeMatrix`: the one kept, or built afresh when the item, the matrix or the pixel ratio changed. */
function outlineOf(item: paper.Path | paper.CompoundPath, inner: ItemInternals, strokeMatrix: paper.Matrix, ratio: number): Path2D {
  const m = strokeMatrix as unknown as RawMatrix;
  const was = liveMark(item)?.outline;
  if (was && was.ratio === ratio && was.a === m._a && was.b === m._b && was.c === m._c && was.d === m._d && was.tx === m._tx && was.ty === m._ty) return was.path;
  const path = new Path2D();
  if (item instanceof paper.CompoundPath) {
    // As paper.js paints a compound path's children: each through its own matrix, the hidden ones not at all.
    const drawn: Array<[ItemInternals, RawMatrix]> = [];
    for (const child of inner._children!) {
      const c = child as unknown as ItemInternals;
      c._updateVersion = c._project._updateVersion;
      if (!c._visible || c._opacity === 0) continue;
      const through = strokeMatrix.appended(c._matrix);
      if (through.isInvertible()) drawn.push([c, through as unknown as RawMatrix]);
    }
    const last = drawn.length - 1;
    drawn.forEach(([c, through], i) => addSegments(path, c, through, carried(ratio, 1 + 2 * (last - i))));
  } else {
    addSegments(path, inner, m, null);
  }
  ownMark(item).outline = { path, ratio, a: m._a, b: m._b, c: m._c, d: m._d, tx: m._tx, ty: m._ty };
  return path;
}

/**
 * paper.js builds a compound path on the canvas child by child, each child
 * between a save and a restore that set the pixel ratio as the transform
 * anew. Each change of transform carries the path built so far over: its
 * points (single precision) are scaled by the ratio and back by its inverse.
 * A child's points go through that once at its own restore and twice for
 * each child after it. With a power of two for ratio they come back as they
 * were; otherwise this rounds them as the canvas does. Painted off the view's
 * corner (into a drag's bitmaps) paper.js's canvas also shifts the path to
 * and fro by the corner; the outline kept for the view is shifted there
 * instead, which may differ from paper.js by a blended channel's rounding.
 */
function carried(ratio: number, times: number): ((v: number) => number) | null {
  if (Number.isInteger(Math.log2(ratio))) return null;
  const scale = Math.fround(ratio);
  const back = Math.fround(ratio / (ratio * ratio));
  return (v: number) => {
    let r = Math.fround(v);
    for (let i = 0; i < times; i++) r = Math.fround(Math.fround(r * scale) * back);
    return r;
  };
}

/** Adds a path's segments through `m`, with the same numbers and calls as paper.js's own painting. */
function addSegments(to: Path2D, path: ItemInternals, m: RawMatrix, round: ((v: number) => number) | null): void {
  const segments = path._segments!;
  const count = segments.length;
  const { _a: a, _b: b, _c: c, _d: d, _tx: tx, _ty: ty } = m;
  let prevX = 0;
  let prevY = 0;
  let outX = 0;
  let outY = 0;
  const last = path._closed && count > 0 ? count + 1 : count;
  for (let i = 0; i < last; i++) {
    const s = segments[i < count ? i : 0]!;
    const x = s._point._x;
    const y = s._point._y;
    const curX = x * a + y * c + tx;
    const curY = x * b + y * d + ty;
    if (i === 0) {
      if (round) to.moveTo(round(curX), round(curY));
      else to.moveTo(curX, curY);
    } else {
      const hx = s._handleIn._x + x;
      const hy = s._handleIn._y + y;
      const inX = hx * a + hy * c + tx;
      const inY = hx * b + hy * d + ty;
      // paper.js chooses between a line and a curve on its own numbers, before the canvas rounds them.
      const line = inX === curX && inY === curY && outX === prevX && outY === prevY;
      if (round) {
        if (line) to.lineTo(round(curX), round(curY));
        else to.bezierCurveTo(round(outX), round(outY), round(inX), round(inY), round(curX), round(curY));
      } else if (line) to.lineTo(curX, curY);
      else to.bezierCurveTo(outX, outY, inX, inY, curX, curY);
    }
    prevX = curX;
    prevY = curY;
    const ox = s._handleOut._x + x;
    const oy = s._handleOut._y + y;
    outX = ox * a + oy * c + tx;
    outY = ox * b + oy * d + ty;
  }
  if (path._closed) to.closePath();
}

/**
 * The outlines kept for the paths of `item` (itself, or within its groups)
 * that have not changed since they were last painted, by path.
 */
export function keptOutlines(item: paper.Item, into: Map<paper.Item, KeptOutline>): void {
  if (item instanceof paper.Path || item instanceof paper.CompoundPath) {
    const outline = liveMark(item)?.outline;
    if (outline) into.set(item, outline);
  } else if (item instanceof paper.Group) {
    for (const child of item.children) keptOutlines(child, into);
  }
}

/**
 * A box that holds all the item's paths draw, in its parent's coordinates:
 * the box of their points and handles (a curve stays within them), kept
 * while the item does not change. Cheaper than paper.js's `bounds` of a
 * path that just moved. Null for items other than paths and their groups.
 */
export function looseBounds(item: paper.Item): paper.Rectangle | null {
  const mark = liveMark(item);
  if (mark && mark.box !== undefined) return mark.box;
  const inner = item as unknown as ItemInternals;
  const box = [Infinity, Infinity, -Infinity, -Infinity];
  let known = true;
  const m = inner._matrix as unknown as RawMatrix;
  if (item instanceof paper.Path) addControlBox(inner, m, box);
  else if (item instanceof paper.CompoundPath) {
    for (const child of inner._children!) {
      const own = (child as unknown as ItemInternals)._matrix;
      addControlBox(child as unknown as ItemInternals, own.isIdentity() ? m : (inner._matrix.appended(own) as unknown as RawMatrix), box);
    }
  } else if (item instanceof paper.Group) {
    for (const child of inner._children!) {
      const b = looseBounds(child);
      if (!b) {
        known = false;
        break;
      }
      if (!Number.isFinite(b.x)) continue;
      for (const [x, y] of [
        [b.left, b.top],
        [b.right, b.top],
        [b.left, b.bottom],
        [b.right, b.bottom],
      ] as const) {
        addPoint(box, x * m._a + y * m._c + m._tx, x * m._b + y * m._d + m._ty);
      }
    }
  } else known = false;
  const rect = known ? new paper.Rectangle(box[0]!, box[1]!, Math.max(0, box[2]! - box[0]!), Math.max(0, box[3]! - box[1]!)) : null;
  if (!inner._buffered) ownMark(item).box = rect;
  return rect;
}

function addPoint(box: number[], x: number, y: number): void {
  if (x < box[0]!) box[0] = x;
  if (y < box[1]!) box[1] = y;
  if (x > box[2]!) box[2] = x;
  if (y > box[3]!) box[3] = y;
}

/** Adds the points and handles of a path, through `m`, to `box`. */
function addControlBox(path: ItemInternals, m: RawMatrix, box: number[]): void {
  const { _a: a, _b: b, _c: c, _d: d, _tx: tx, _ty: ty } = m;
  let left = box[0]!;
  let top = box[1]!;
  let right = box[2]!;
  let bottom = box[3]!;
  for (const s of path._segments!) {
    const x = s._point._x;
    const y = s._point._y;
    const vx = x * a + y * c + tx;
    const vy = x * b + y * d + ty;
    if (vx < left) left = vx;
    if (vx > right) right = vx;
    if (vy < top) top = vy;
    if (vy > bottom) bottom = vy;
    const h = s._handleIn;
    if (h._x !== 0 || h._y !== 0) {
      const hx = x + h._x;
      const hy = y + h._y;
      const ux = hx * a + hy * c + tx;
      const uy = hx * b + hy * d + ty;
      if (ux < left) left = ux;
      if (ux > right) right = ux;
      if (uy < top) top = uy;
      if (uy > bottom) bottom = uy;
    }
    const o = s._handleOut;
    if (o._x !== 0 || o._y !== 0) {
      const hx = x + o._x;
      const hy = y + o._y;
      const ux = hx * a + hy * c + tx;
      const uy = hx * b + hy * d + ty;
      if (ux < left) left = ux;
      if (ux > right) right = ux;
      if (uy < top) top = uy;
      if (uy > bottom) bottom = uy;
    }
  }
  box[0] = left;
  box[1] = top;
  box[2] = right;
  box[3] = bottom;
}

// Moving, scaling or mirroring a part moves the path data kept in its data
// (the Edge Wrap base and the earlier shapes) with it, so that they stay over
// the part in the document frame.
import paper from "paper";
import { partData } from "../document/partData";
import { walk } from "../document/fileColours";
import type { RawMatrix as MatrixFields } from "../document/paperFields";

/** Path data moved by a matrix, written with 6 decimals. */
export function transformPathData(d: string, matrix: paper.Matrix): string {
  const path = new paper.CompoundPath({ pathData: d, insert: false });
  path.transform(matrix);
  return (path as unknown as { getPathData(matrix: paper.Matrix | null, precision: number): string }).getPathData(null, 6);
}

/** Moves the wrap base and ghost path data of the item and every item inside it. */
export function transformPartData(item: paper.Item, matrix: paper.Matrix): void {
  walk(item, (i) => {
    const wrap = partData.wrap.read(i);
    if (wrap) partData.wrap.write(i, { ...wrap, base: transformPathData(wrap.base, matrix) });
    const ghosts = partData.ghost.read(i);
    if (ghosts && ghosts.length > 0) partData.ghost.write(i, ghosts.map((g) => ({ ...g, d: transformPathData(g.d, matrix) })));
  });
}

/** Transforms a part and the path data it carries. */
export function transformPart(item: paper.Item, matrix: paper.Matrix): void {
  item.transform(matrix);
  transformPartData(item, matrix);
}

export function moveParts(parts: readonly paper.Item[], dx: number, dy: number): void {
  const matrix = new paper.Matrix().translate(dx, dy);
  translateParts(parts, matrix);
  for (const part of parts) transformPartData(part, matrix);
}

/** A bounds cache entry as the library keeps it on an item. */
interface CachedBounds {
  rect: paper.Rectangle;
  nonscaling?: boolean;
}
interface RawMatrix extends paper.Matrix, MatrixFields {
  prepend(matrix: paper.Matrix, dontNotify?: boolean): paper.Matrix;
  reset(dontNotify?: boolean): paper.Matrix;
  _transformBounds(bounds: paper.Rectangle, dest: paper.Rectangle): paper.Rectangle;
}
interface RawItem {
  _matrix: RawMatrix;
  _applyMatrix: boolean;
  _pivot: unknown;
  _children?: RawItem[];
  _style: { _values: Record<string, unknown> };
  _bounds?: Record<string, CachedBounds>;
  _position?: paper.Point;
  _boundsOptions?: object;
  _effects?: unknown[] | null;
  _textWrap?: unknown;
  _strokeProfile?: unknown;
  _symbol?: unknown;
  _changed(flags: number): void;
  _scaleStroke(matrix: paper.Matrix): void;
  _transformContent(matrix: paper.Matrix): boolean;
  _getBoundsCacheKey(options: object, internal?: boolean): string;
  _getPositionFromBounds(rect: paper.Rectangle): paper.Point;
}

/** What a transform raises on an item: appearance, geometry and matrix. */
const transformFlags = 0x1 | 0x8 | 0x10;

/** A colour that a transform leaves alone: none, or a flat colour (not a gradient or a pattern). */
function plainColour(value: unknown): boolean {
  if (value === undefined || value === null) return true;
  if (!(value instanceof paper.Color)) return false;
  const type = (value as unknown as { _type: string })._type;
  return type === "rgb" || type === "gray" || type === "hsb" || type === "hsl";
}

/** Whether a matrix is exactly that of no transform. */
function isIdentity(m: RawMatrix): boolean {
  return m._a === 1 && m._b === 0 && m._c === 0 && m._d === 1 && m._tx === 0 && m._ty === 0;
}

/**
 * Whether `item` is a path, or a compound path of paths, that writes its
 * transforms into its nodes and carries nothing a transform changes besides
 * its nodes and its cached bounds (no pivot, no matrix of its own, no
 * gradient or pattern, no effects): `moveItem` then moves it as the library
 * would.
 */
function movable(item: RawItem, depth = 0): boolean {
  if (!(item instanceof paper.Path || (depth === 0 && item instanceof paper.CompoundPath))) return false;
  if (!item._applyMatrix || item._pivot || item._symbol || !isIdentity(item._matrix)) return false;
  if ((item._effects?.length ?? 0) > 0 || item._textWrap || item._strokeProfile) return false;
  const values = item._style._values;
  if (!plainColour(values.fillColor) || !plainColour(values.strokeColor)) return false;
  const children = item._children;
  if (children) for (const child of children) if (!movable(child, depth + 1)) return false;
  return true;
}

/**
 * The library's transform of an item by a translation, step for step, for
 * the items `movable` admits: its matrix takes the translation, the children
 * or the nodes take that, the matrix goes back to none, the item reports the
 * change, and the bounds it had cached move with it. Leaves out the checks
 * and the colour work that cannot apply to such an item.
 */
function moveItem(item: RawItem, matrix: paper.Matrix): void {
  const own = item._matrix;
  own.prepend(matrix, true);
  const children = item._children;
  if (children) {
    // A compound path's own part of the library's transform, then its paths'.
    item._scaleStroke(own);
    for (const child of children) moveItem(child, own);
  } else {
    item._transformContent(own);
  }
  own.reset(true);
  const bounds = item._bounds;
  item._changed(transformFlags);
  if (!bounds) return;
  const raw = matrix as RawMatrix;
  for (const key in bounds) {
    const cache = bounds[key]!;
    if (cache.nonscaling) delete bounds[key];
    else raw._transformBounds(cache.rect, cache.rect);
  }
  item._bounds = bounds;
  const cached = bounds[item._getBoundsCacheKey(item._boundsOptions ?? {})];
  if (cached) item._position = item._getPositionFromBounds(cached.rect);
}

/** Whether a matrix only translates (its other numbers exactly those of no transform). */
function onlyTranslates(matrix: paper.Matrix): boolean {
  const m = matrix as RawMatrix;
  return m._a === 1 && m._b === 0 && m._c === 0 && m._d === 1;
}

/**
 * Moves the parts by a translation `matrix` (a drag's step, a nudge) with the
 * very numbers `item.transform(matrix)` gives, bounds caches included; plain
 * paths and compound paths go the short way of `moveItem`. The data the parts
 * carry (wrap base, ghosts) is not moved here.
 */
export function translateParts(parts: Iterable<paper.Item>, matrix: paper.Matrix): void {
  const short = onlyTranslates(matrix) && !matrix.isIdentity();
  for (const part of parts) {
    const raw = part as unknown as RawItem;
    if (short && movable(raw)) moveItem(raw, matrix);
    else part.transform(matrix);
  }
}

/** Whether a part is a copy that must record its own shape before its next Edge Wrap. */
export function needsCopiedMark(item: paper.Item): boolean {
  let carries = false;
  walk(item, (i) => {
    if (partData.wrap.read(i) !== null || (partData.ghost.read(i)?.length ?? 0) > 0) carries = true;
  });
  return carries;
}

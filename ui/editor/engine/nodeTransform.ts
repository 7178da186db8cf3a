// Transforming a path's nodes in one tight loop. The scene library moves every
// node through three calls and a scratch array of its own, which is most of
// the time of a drag or an arrow-key nudge on a whole kit. This loop does the
// very same arithmetic in the same order (so every number comes out to the
// last bit as the library's), reading and writing the nodes' fields directly.
import paper from "paper";
import { type RawMatrix, type RawSegment, zeroHandle } from "../document/paperFields";

interface RawPath {
  _segments: RawSegment[];
  _scaleStroke(matrix: RawMatrix): void;
}
type TransformContent = (this: RawPath, matrix: RawMatrix) => boolean;

/**
 * A path's own transform of its nodes: each point by the matrix, each handle
 * that is not zero as its end (point plus handle) by the matrix, less the
 * new point.
 */
function transformNodes(this: RawPath, matrix: RawMatrix): boolean {
  const { _a: a, _b: b, _c: c, _d: d, _tx: tx, _ty: ty } = matrix;
  const segments = this._segments;
  for (let i = 0, n = segments.length; i < n; i++) {
    const segment = segments[i]!;
    const point = segment._point;
    const x = point._x;
    const y = point._y;
    const nx = x * a + y * c + tx;
    const ny = x * b + y * d + ty;
    const handleIn = segment._handleIn;
    let hx = handleIn._x;
    let hy = handleIn._y;
    if (!(hx >= -zeroHandle && hx <= zeroHandle && hy >= -zeroHandle && hy <= zeroHandle)) {
      hx += x;
      hy += y;
      handleIn._x = hx * a + hy * c + tx - nx;
      handleIn._y = hx * b + hy * d + ty - ny;
    }
    const handleOut = segment._handleOut;
    hx = handleOut._x;
    hy = handleOut._y;
    if (!(hx >= -zeroHandle && hx <= zeroHandle && hy >= -zeroHandle && hy <= zeroHandle)) {
      hx += x;
      hy += y;
      handleOut._x = hx * a + hy * c + tx - nx;
      handleOut._y = hx * b + hy * d + ty - ny;
    }
    point._x = nx;
    point._y = ny;
  }
  this._scaleStroke(matrix);
  return true;
}

const prototype = paper.Path.prototype as unknown as { _transformContent: TransformContent };

/** The library's own node transform, kept for comparing against. */
export const libraryTransformNodes: TransformContent = prototype._transformContent;

/** Makes paths transform their nodes with `transformNodes` (or, given the library's, as the library does). */
export function useNodeTransform(transform: TransformContent = transformNodes): void {
  prototype._transformContent = transform;
}

useNodeTransform();

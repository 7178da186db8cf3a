// The fields the scene library keeps its numbers in, for the few hot paths
// (writing, transforming, painting, undo) that read and set them directly,
// without the library's accessors and their change notices.

export interface RawPoint {
  _x: number;
  _y: number;
}

export interface RawSegment {
  _point: RawPoint;
  _handleIn: RawPoint;
  _handleOut: RawPoint;
}

export interface RawMatrix {
  _a: number;
  _b: number;
  _c: number;
  _d: number;
  _tx: number;
  _ty: number;
}

/** Below this on both axes a handle counts as none, as the scene library's `isZero` has it. */
export const zeroHandle = 1e-12;

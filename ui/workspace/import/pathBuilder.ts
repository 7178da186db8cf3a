import type { Subpath } from "./drawing";

/** A 2-D affine matrix [a b c d e f]: x' = a·x + c·y + e, y' = b·x + d·y + f. */
export type Matrix = readonly [number, number, number, number, number, number];

export const identity: Matrix = [1, 0, 0, 1, 0, 0];

/** `first` applied, then `then`. */
export function multiply(first: Matrix, then: Matrix): Matrix {
  const [a, b, c, d, e, f] = first;
  const [A, B, C, D, E, F] = then;
  return [a * A + b * C, a * B + b * D, c * A + d * C, c * B + d * D, e * A + f * C + E, e * B + f * D + F];
}

export function apply(m: Matrix, x: number, y: number): [number, number] {
  return [m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]];
}

/**
 * The current path of a page description, in device coordinates. Points are
 * handed in already transformed.
 */
export class PathBuilder {
  private subpaths: Subpath[] = [];
  private open: Subpath | null = null;
  private point: [number, number] | null = null;

  get currentPoint(): readonly [number, number] | null {
    return this.point;
  }

  get isEmpty(): boolean {
    return this.subpaths.length === 0;
  }

  moveTo(x: number, y: number): void {
    this.open = { x, y, segments: [], closed: false };
    this.subpaths.push(this.open);
    this.point = [x, y];
  }

  /** A segment continues the open subpath; after a close it starts a new one at the closing point. */
  private target(): Subpath | null {
    if (this.open !== null && !this.open.closed) return this.open;
    if (this.open === null || this.point === null) return null;
    this.moveTo(this.point[0], this.point[1]);
    return this.open;
  }

  /** A line without a current point starts a subpath at its end. */
  lineTo(x: number, y: number): void {
    const sub = this.target();
    if (sub === null) this.moveTo(x, y);
    else sub.segments.push({ kind: "L", x, y });
    this.point = [x, y];
  }

  /** A curve without a current point starts at its first control point. */
  curveTo(x1: number, y1: number, x2: number, y2: number, x: number, y: number): void {
    let sub = this.target();
    if (sub === null) {
      this.moveTo(x1, y1);
      sub = this.open as Subpath;
    }
    sub.segments.push({ kind: "C", x1, y1, x2, y2, x, y });
    this.point = [x, y];
  }

  close(): void {
    if (this.open === null || this.open.closed) return;
    this.open.closed = true;
    this.point = [this.open.x, this.open.y];
  }

  /** The path's subpaths that draw something; the path is then empty. */
  take(): Subpath[] {
    const out = this.subpaths.filter((s) => s.segments.length > 0);
    this.clear();
    return out;
  }

  clear(): void {
    this.subpaths = [];
    this.open = null;
    this.point = null;
  }
}

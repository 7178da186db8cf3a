// The film a cut takes, for its record: the area the closed contours cover,
// with gaps under an inch closed, never more than the blank fed.
import { clipBoolean, intPerInch, offsetClipperPaths, ringArea, type Ring } from "./clipperEngine";

export interface FilmAreaInput {
  /** The cut's contours: closed ones with at least 3 points count; points in inches. */
  contours: ReadonlyArray<{ closed: boolean; points: ReadonlyArray<readonly [number, number]> }>;
  copies: number;
  /** Film fed along the roll, inches. */
  feedIn: number;
  /** The blank's width across the roll, inches. */
  blankHeightIn: number;
}

/** Square feet of film, at least 0.01 and at most the blank fed, 2 decimals; null without a blank height. */
export function filmAreaSqft({ contours, copies, feedIn, blankHeightIn }: FilmAreaInput): number | null {
  if (!(blankHeightIn > 0)) return null;
  const cap = (feedIn * blankHeightIn) / 144;
  if (!(cap > 0)) return 0;
  const rings: Ring[] = contours
    .filter((c) => c.closed && c.points.length >= 3)
    .map((c) => c.points.map(([x, y]) => ({ x: Math.round(x * intPerInch), y: Math.round(y * intPerInch) })))
    .map((r) => (ringArea(r) < 0 ? [...r].reverse() : r));
  let areaSqIn = 0;
  if (rings.length > 0) {
    const united = clipBoolean("union", rings);
    const closed = offsetClipperPaths(offsetClipperPaths(united, 0.5, 1, { join: "round" }), -0.5, 1, { join: "round" });
    areaSqIn = Math.max(0, closed.reduce((sum, r) => sum + ringArea(r), 0) / (intPerInch * intPerInch));
  }
  const sqft = Math.max(0.01, Math.min((areaSqIn * Math.max(1, copies)) / 144, cap));
  return Math.round(sqft * 100) / 100;
}

// The size of the part pictures on the proposal and in the Quote dialog, kept
// between runs under "zeft.quoteview.v1" as {thumb}.
import { readStoredObject, writeStoredObject } from "../../foundation/storage";

export const quoteViewKey = "zeft.quoteview.v1";

export type ThumbScale = 1 | 2 | 3 | 4;

/** A picture scale: 1, 2, 3 or 4; anything else is 1. */
export function readThumb(value: unknown): ThumbScale {
  return value === 1 || value === 2 || value === 3 || value === 4 ? value : 1;
}

export function readQuoteView(): { thumb: ThumbScale } {
  return { thumb: readThumb(readStoredObject(quoteViewKey)?.thumb) };
}

export function writeQuoteView(view: { thumb: number }): void {
  writeStoredObject(quoteViewKey, { thumb: readThumb(view.thumb) });
}

// The code tables of the PKWARE Data Compression Library implode format, in
// their compact published form: each byte holds (count − 1) << 4 | length,
// giving the code lengths of consecutive symbols. Codes are canonical and
// travel with every bit inverted.

const literalLengths = [
  11, 124, 8, 7, 28, 7, 188, 13, 76, 4, 10, 8, 12, 10, 12, 10, 8, 23, 8, 9, 7, 6, 7, 8, 7, 6, 55, 8, 23, 24, 12, 11, 7, 9,
  11, 12, 6, 7, 22, 5, 7, 24, 6, 11, 9, 6, 7, 22, 7, 11, 38, 7, 9, 8, 25, 11, 8, 11, 9, 12, 8, 12, 5, 38, 5, 38, 5, 11, 7,
  5, 6, 21, 6, 10, 53, 8, 7, 24, 10, 27, 44, 253, 253, 253, 252, 252, 252, 13, 12, 45, 12, 45, 12, 61, 12, 45, 44, 173,
];
const lengthLengths = [2, 35, 36, 53, 38, 23];
const distanceLengths = [2, 20, 53, 230, 247, 151, 248];

/** Base match length and extra bits of each length symbol; 519 (the last symbol, all extra bits set) ends the data. */
export const lengthBase = [3, 2, 4, 5, 6, 7, 8, 9, 10, 12, 16, 24, 40, 72, 136, 264];
export const lengthExtra = [0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8];
export const endLength = 519;

/** A canonical code: symbols by code length, and how many codes each length has. */
export interface DclCode {
  readonly counts: Int32Array;
  readonly symbols: Int32Array;
  /** For encoding: each symbol's code value and length. */
  readonly codes: Int32Array;
  readonly lengths: Int32Array;
}

function expand(compact: readonly number[]): number[] {
  const out: number[] = [];
  for (const b of compact) for (let k = 0; k <= b >> 4; k++) out.push(b & 15);
  return out;
}

function build(compact: readonly number[]): DclCode {
  const lengths = Int32Array.from(expand(compact));
  const counts = new Int32Array(16);
  for (const len of lengths) counts[len]!++;
  const offsets = new Int32Array(16);
  for (let len = 1; len < 15; len++) offsets[len + 1] = offsets[len]! + counts[len]!;
  const symbols = new Int32Array(lengths.length);
  for (let s = 0; s < lengths.length; s++) symbols[offsets[lengths[s]!]!++] = s;
  const codes = new Int32Array(lengths.length);
  const next = new Int32Array(16);
  // Codes in symbol order within each length, shorter lengths first.
  let first = 0;
  for (let len = 1; len < 16; len++) {
    next[len] = first;
    first = (first + counts[len]!) << 1;
  }
  for (const s of symbols) codes[s] = next[lengths[s]!]!++;
  return { counts, symbols, codes, lengths };
}

export const literalCode = build(literalLengths);
export const lengthCode = build(lengthLengths);
export const distanceCode = build(distanceLengths);

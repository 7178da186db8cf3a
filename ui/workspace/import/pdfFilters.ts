// Stream filters of the PDF reader: FlateDecode with the PNG row predictors,
// ASCIIHexDecode and ASCII85Decode. Every byte they produce is counted
// against one budget per import.

import { zlibInflate } from "./inflate";
import { isDict, nameOf, type PdfDict, type PdfValue } from "./pdfObjects";

/** What one import may still decode, shared by all its streams. */
export class DecodeBudget {
  constructor(public left: number) {}
}

export interface Decoded {
  readonly data: Uint8Array;
  /** The data is only a part: damaged, cut short or stopped by the budget. */
  readonly damaged: boolean;
  /** The name of a filter this reader does not have ("unknown" when it is not a name). */
  readonly unsupported: string | null;
}

function asArray(value: PdfValue | undefined): PdfValue[] {
  if (value === undefined || value === null) return [];
  return Array.isArray(value) ? value : [value];
}

function whole(value: PdfValue | undefined, fallback: number): number {
  return typeof value === "number" && Number.isFinite(value) ? Math.trunc(value) : fallback;
}

/** Undoes the PNG row filters; answers the rows and whether the data or the budget fell short. */
export function pngPredictor(data: Uint8Array, parms: PdfDict, budget: DecodeBudget): { out: Uint8Array; short: boolean } {
  const colors = Math.max(1, whole(parms.get("Colors"), 1));
  const bitsPer = Math.max(1, whole(parms.get("BitsPerComponent"), 8));
  const columns = Math.max(1, whole(parms.get("Columns"), 1));
  const bpp = Math.max(1, Math.ceil((colors * bitsPer) / 8));
  const rowLength = Math.ceil((colors * bitsPer * columns) / 8);
  if (!Number.isSafeInteger(rowLength)) return { out: new Uint8Array(0), short: true };
  const fullRows = Math.floor(data.length / (rowLength + 1));
  // Rows past the budget are not decoded; the buffer never outgrows the data.
  const rows = Math.min(fullRows, Math.floor(budget.left / rowLength));
  const size = rows * rowLength;
  budget.left -= size;
  const out = new Uint8Array(size);
  for (let r = 0; r < rows; r++) {
    const type = data[r * (rowLength + 1)] as number;
    const src = r * (rowLength + 1) + 1;
    const dst = r * rowLength;
    for (let k = 0; k < rowLength; k++) {
      const raw = data[src + k] as number;
      const left = k >= bpp ? (out[dst + k - bpp] as number) : 0;
      const up = r > 0 ? (out[dst - rowLength + k] as number) : 0;
      const upLeft = r > 0 && k >= bpp ? (out[dst - rowLength + k - bpp] as number) : 0;
      let v: number;
      switch (type) {
        case 1:
          v = raw + left;
          break;
        case 2:
          v = raw + up;
          break;
        case 3:
          v = raw + ((left + up) >> 1);
          break;
        case 4: {
          const p = left + up - upLeft;
          const pa = Math.abs(p - left);
          const pb = Math.abs(p - up);
          const pc = Math.abs(p - upLeft);
          v = raw + (pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft);
          break;
        }
        default:
          v = raw;
      }
      out[dst + k] = v & 0xff;
    }
  }
  return { out, short: rows < fullRows || fullRows * (rowLength + 1) !== data.length };
}

function asciiHex(data: Uint8Array, budget: DecodeBudget): { out: Uint8Array; damaged: boolean } {
  const size = Math.min(Math.ceil(data.length / 2), budget.left);
  budget.left -= size;
  const out = new Uint8Array(size);
  let n = 0;
  let high = -1;
  let damaged = true;
  for (const c of data) {
    if (c === 0x3e) {
      damaged = false;
      break;
    }
    if (c === 32 || c === 10 || c === 13 || c === 9 || c === 12 || c === 0) continue;
    const d = c >= 48 && c <= 57 ? c - 48 : c >= 65 && c <= 70 ? c - 55 : c >= 97 && c <= 102 ? c - 87 : -1;
    if (d < 0 || (high >= 0 && n >= size)) break;
    if (high < 0) high = d;
    else {
      out[n++] = high * 16 + d;
      high = -1;
    }
  }
  if (high >= 0 && n < size) out[n++] = high * 16;
  budget.left += size - n;
  return { out: out.subarray(0, n), damaged };
}

function ascii85(data: Uint8Array, budget: DecodeBudget): { out: Uint8Array; damaged: boolean } {
  const size = Math.min(data.length * 4, budget.left);
  budget.left -= size;
  const out = new Uint8Array(size);
  let n = 0;
  const group: number[] = [];
  let damaged = true;
  const flush = (count: number): void => {
    let v = 0;
    for (let k = 0; k < 5; k++) v = v * 85 + (k < group.length ? (group[k] as number) : 84);
    const bytes = [(v >>> 24) & 0xff, (v >>> 16) & 0xff, (v >>> 8) & 0xff, v & 0xff];
    for (let k = 0; k < count && n < size; k++) out[n++] = bytes[k] as number;
    group.length = 0;
  };
  for (let i = 0; i < data.length; i++) {
    const c = data[i] as number;
    if (c === 0x7e) {
      damaged = data[i + 1] !== 0x3e && i + 1 < data.length;
      break;
    }
    if (c === 32 || c === 10 || c === 13 || c === 9 || c === 12 || c === 0) continue;
    if (n + 4 > size) break;
    if (c === 0x7a && group.length === 0) {
      out.fill(0, n, n + 4);
      n += 4;
      continue;
    }
    if (c < 0x21 || c > 0x75) break;
    group.push(c - 0x21);
    if (group.length === 5) flush(4);
  }
  if (group.length === 1) damaged = true;
  else if (group.length > 1) flush(group.length - 1);
  budget.left += size - n;
  return { out: out.subarray(0, n), damaged };
}

/** Runs a stream's data through its filters. */
export function decodeStream(raw: Uint8Array, dict: PdfDict, budget: DecodeBudget): Decoded {
  const filters = asArray(dict.get("Filter") ?? dict.get("F"));
  const parmsList = asArray(dict.get("DecodeParms") ?? dict.get("DP"));
  let data = raw;
  let damaged = false;
  for (let k = 0; k < filters.length; k++) {
    const name = nameOf(filters[k]);
    const parms = parmsList[k];
    if (name === "FlateDecode" || name === "Fl") {
      const result = zlibInflate(data, budget.left);
      budget.left -= result.out.length;
      data = result.out;
      if (!result.complete) damaged = true;
      if (isDict(parms) && whole(parms.get("Predictor"), 1) >= 10) {
        const predicted = pngPredictor(data, parms, budget);
        data = predicted.out;
        if (predicted.short) damaged = true;
      }
    } else if (name === "ASCIIHexDecode" || name === "AHx") {
      const result = asciiHex(data, budget);
      data = result.out;
      damaged ||= result.damaged;
    } else if (name === "ASCII85Decode" || name === "A85") {
      const result = ascii85(data, budget);
      data = result.out;
      damaged ||= result.damaged;
    } else {
      return { data: new Uint8Array(0), damaged, unsupported: name ?? "unknown" };
    }
  }
  return { data, damaged, unsupported: null };
}

// Test support: an implode encoder for the PKWARE Data Compression Library
// format, so the tests can pack their own record texts. Greedy matching,
// never shipped.

import { distanceCode, endLength, lengthBase, lengthCode, lengthExtra, literalCode, type DclCode } from "../dclCodes";

class BitWriter {
  private readonly bytes: number[] = [];
  private buf = 0;
  private count = 0;

  bits(value: number, n: number): void {
    for (let k = 0; k < n; k++) {
      this.buf |= ((value >> k) & 1) << this.count;
      if (++this.count === 8) this.flushByte();
    }
  }

  /** A symbol's code, most significant bit first, every bit inverted. */
  symbol(code: DclCode, s: number): void {
    const len = code.lengths[s] as number;
    const value = code.codes[s] as number;
    for (let k = len - 1; k >= 0; k--) this.bits(((value >> k) & 1) ^ 1, 1);
  }

  private flushByte(): void {
    this.bytes.push(this.buf);
    this.buf = 0;
    this.count = 0;
  }

  finish(): number[] {
    if (this.count > 0) this.flushByte();
    return this.bytes;
  }
}

export interface DclOptions {
  /** Literals through the literal code (1) or as plain bytes (0). */
  readonly coded: boolean;
  /** log2 of the window over 64: 4, 5 or 6 (1,024 to 4,096 bytes). */
  readonly dictBits: 4 | 5 | 6;
  /** Leave the end code out (a stream cut before its end). */
  readonly noEnd?: boolean;
}

function writeLength(w: BitWriter, len: number): void {
  for (let s = lengthBase.length - 1; s >= 0; s--) {
    const base = lengthBase[s] as number;
    const extra = lengthExtra[s] as number;
    if (len >= base && len - base < 1 << extra) {
      w.bits(1, 1);
      w.symbol(lengthCode, s);
      w.bits(len - base, extra);
      return;
    }
  }
  throw new Error(`no length code for ${len}`);
}

/** Writes one back-reference, which the encoder never lets reach before the output. */
export function writeMatch(w: BitWriter, len: number, distance: number, dictBits: number): void {
  writeLength(w, len);
  const lowBits = len === 2 ? 2 : dictBits;
  const d = distance - 1;
  w.symbol(distanceCode, d >> lowBits);
  w.bits(d & ((1 << lowBits) - 1), lowBits);
}

export function encodeDcl(data: Uint8Array, options: DclOptions): Uint8Array {
  const w = new BitWriter();
  const window = 64 << options.dictBits;
  // Earlier positions of each two-byte pair, so only real candidates are tried.
  const seen = new Map<number, number[]>();
  const pairAt = (k: number): number => ((data[k] as number) << 8) | (data[k + 1] as number);
  let indexed = 0;
  let at = 0;
  while (at < data.length) {
    for (; indexed < at && indexed + 1 < data.length; indexed++) {
      const key = pairAt(indexed);
      const list = seen.get(key);
      if (list === undefined) seen.set(key, [indexed]);
      else list.push(indexed);
    }
    let bestLen = 0;
    let bestDist = 0;
    const candidates = at + 1 < data.length ? (seen.get(pairAt(at)) ?? []) : [];
    for (let c = candidates.length - 1; c >= 0; c--) {
      const dist = at - (candidates[c] as number);
      if (dist > window) break;
      let len = 0;
      while (len < 518 && at + len < data.length && data[at + len] === data[at + len - dist]) len++;
      const allowed = len > 2 || (len === 2 && dist <= 256);
      if (allowed && len > bestLen) {
        bestLen = len;
        bestDist = dist;
        if (len === 518) break;
      }
    }
    if (bestLen >= 2) {
      writeMatch(w, bestLen, bestDist, options.dictBits);
      at += bestLen;
      continue;
    }
    const byte = data[at++] as number;
    w.bits(0, 1);
    if (options.coded) w.symbol(literalCode, byte);
    else w.bits(byte, 8);
  }
  if (!options.noEnd) writeLength(w, endLength);
  return Uint8Array.from([options.coded ? 1 : 0, options.dictBits, ...w.finish()]);
}

/** A stream of raw bits after a header, for hand-made damage. */
export function rawDcl(header: [number, number], write: (w: BitWriter, dictBits: number) => void): Uint8Array {
  const w = new BitWriter();
  write(w, header[1]);
  return Uint8Array.from([...header, ...w.finish()]);
}

export type { BitWriter };

/** A SignLab file: its header line, the end-of-file mark and the packed record text. */
export function cweFile(records: string, options: DclOptions = { coded: false, dictBits: 6 }, header = "Cadlink Version 6.1"): Uint8Array {
  const text = Uint8Array.from(records, (c) => c.charCodeAt(0) & 0xff);
  return Uint8Array.from([...Array.from(`${header}\r\n`, (c) => c.charCodeAt(0)), 26, ...encodeDcl(text, options)]);
}

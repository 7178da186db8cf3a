// Explode: the decoder of the PKWARE Data Compression Library implode format.

import { distanceCode, endLength, lengthBase, lengthCode, lengthExtra, literalCode, type DclCode } from "./dclCodes";
import { damageHint, importError } from "./importError";

/** Unpacked bytes one file may produce. */
export const defaultDclLimit = 134_217_728;

class EndOfInput extends Error {}

class BitReader {
  private buf = 0;
  private count = 0;

  constructor(
    private readonly bytes: Uint8Array,
    private pos: number,
  ) {}

  bits(n: number): number {
    while (this.count < n) {
      if (this.pos >= this.bytes.length) throw new EndOfInput();
      this.buf |= (this.bytes[this.pos++] as number) << this.count;
      this.count += 8;
    }
    const v = this.buf & ((1 << n) - 1);
    this.buf >>>= n;
    this.count -= n;
    return v;
  }

  /** One symbol of a canonical code whose bits travel inverted. */
  decode(code: DclCode): number {
    let value = 0;
    let first = 0;
    let index = 0;
    for (let len = 1; len < 16; len++) {
      value |= this.bits(1) ^ 1;
      const count = code.counts[len] as number;
      if (value - first < count) return code.symbols[index + value - first] as number;
      index += count;
      first = (first + count) << 1;
      value <<= 1;
    }
    return -1;
  }
}

const unknownPacking = (): Error =>
  importError("This CWE file is packed in a way this program does not know.", "Open it in SignLab and save it again, or export it to SVG.");
const cannotUnpack = (): Error => importError("This CWE file's drawing could not be unpacked.", damageHint);

/**
 * Unpacks the data that starts at `start`. Refuses a stream that is packed in
 * another way, ends early, is damaged or would unpack past `limit` bytes.
 */
export function explodeDcl(bytes: Uint8Array, start: number, limit = defaultDclLimit): Uint8Array {
  const mode = bytes[start];
  const dictBits = bytes[start + 1];
  if (mode === undefined || dictBits === undefined) throw importError("This CWE file ends too early.", damageHint);
  if (mode > 1 || dictBits < 4 || dictBits > 6) throw unknownPacking();
  const input = new BitReader(bytes, start + 2);
  let out = new Uint8Array(Math.min(Math.max(4 * (bytes.length - start), 65_536), limit));
  let length = 0;
  const room = (n: number): void => {
    if (length + n <= out.length) return;
    if (length + n > limit) throw cannotUnpack();
    let size = out.length * 2;
    while (size < length + n) size *= 2;
    const grown = new Uint8Array(Math.min(size, limit));
    grown.set(out.subarray(0, length));
    out = grown;
  };
  try {
    for (;;) {
      if (input.bits(1) === 0) {
        const literal = mode === 1 ? input.decode(literalCode) : input.bits(8);
        if (literal < 0) throw cannotUnpack();
        room(1);
        out[length++] = literal;
        continue;
      }
      const symbol = input.decode(lengthCode);
      if (symbol < 0) throw cannotUnpack();
      const len = (lengthBase[symbol] as number) + input.bits(lengthExtra[symbol] as number);
      if (len === endLength) break;
      const high = input.decode(distanceCode);
      if (high < 0) throw cannotUnpack();
      const lowBits = len === 2 ? 2 : dictBits;
      const distance = ((high << lowBits) | input.bits(lowBits)) + 1;
      if (distance > length) throw cannotUnpack();
      room(len);
      let from = length - distance;
      for (let k = 0; k < len; k++) out[length++] = out[from++] as number;
    }
  } catch (error) {
    if (error instanceof EndOfInput) throw importError("This CWE file ends too early.", damageHint);
    throw error;
  }
  return out.slice(0, length);
}

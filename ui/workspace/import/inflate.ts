// Inflate of the deflate format (RFC 1951), with the zlib wrapper (RFC 1950)
// skipped when it is there. It never throws: on damage it answers the bytes
// decoded so far with `complete` false, and it stops the same way at `limit`.

export interface InflateResult {
  readonly out: Uint8Array;
  /** True only when the final block ended cleanly. */
  readonly complete: boolean;
  /** True when decoding stopped because the output reached `limit`. */
  readonly limited: boolean;
}

const lengthBase = [3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258];
const lengthExtra = [0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0];
const distBase = [
  1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145,
  8193, 12289, 16385, 24577,
];
const distExtra = [0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13];
const codeLengthOrder = [16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15];

class Damaged extends Error {}
class Limited extends Error {}

/**
 * A canonical Huffman code as a lookup table indexed by the next `bits` input
 * bits (least significant first); each entry is symbol << 4 | code length,
 * 0 where no code lies.
 */
interface Code {
  readonly table: Int32Array;
  readonly bits: number;
}

function buildCode(lengths: ArrayLike<number>, count: number): Code {
  const perLength = new Int32Array(16);
  let bits = 0;
  for (let s = 0; s < count; s++) {
    const len = lengths[s] as number;
    perLength[len]!++;
    if (len > bits) bits = len;
  }
  perLength[0] = 0;
  // An over-subscribed set of lengths is no code at all.
  let left = 1;
  for (let len = 1; len < 16; len++) {
    left = left * 2 - perLength[len]!;
    if (left < 0) throw new Damaged();
  }
  const next = new Int32Array(16);
  let code = 0;
  for (let len = 1; len < 16; len++) {
    code = (code + perLength[len - 1]!) << 1;
    next[len] = code;
  }
  const size = 1 << Math.max(bits, 1);
  const table = new Int32Array(size);
  for (let s = 0; s < count; s++) {
    const len = lengths[s] as number;
    if (len === 0) continue;
    const c = next[len]!++;
    let reversed = 0;
    for (let k = 0; k < len; k++) reversed |= ((c >> k) & 1) << (len - 1 - k);
    for (let at = reversed; at < size; at += 1 << len) table[at] = (s << 4) | len;
  }
  return { table, bits: Math.max(bits, 1) };
}

let fixedLiterals: Code | null = null;
let fixedDistances: Code | null = null;

function fixedCodes(): [Code, Code] {
  if (fixedLiterals === null || fixedDistances === null) {
    const lengths = new Uint8Array(288);
    lengths.fill(8, 0, 144);
    lengths.fill(9, 144, 256);
    lengths.fill(7, 256, 280);
    lengths.fill(8, 280, 288);
    fixedLiterals = buildCode(lengths, 288);
    fixedDistances = buildCode(new Uint8Array(30).fill(5), 30);
  }
  return [fixedLiterals, fixedDistances];
}

class Inflater {
  private pos: number;
  private bitBuf = 0;
  private bitCount = 0;
  out: Uint8Array;
  length = 0;

  constructor(
    private readonly input: Uint8Array,
    start: number,
    private readonly limit: number,
  ) {
    this.pos = start;
    this.out = new Uint8Array(Math.min(Math.max(1024, 4 * input.length), Math.max(limit, 1)));
  }

  /** The next `n` bits (n ≤ 24); reading past the input is damage. */
  private bits(n: number): number {
    while (this.bitCount < n) {
      if (this.pos >= this.input.length) throw new Damaged();
      this.bitBuf |= (this.input[this.pos++] as number) << this.bitCount;
      this.bitCount += 8;
    }
    const v = this.bitBuf & ((1 << n) - 1);
    this.bitBuf >>>= n;
    this.bitCount -= n;
    return v;
  }

  private decode(code: Code): number {
    while (this.bitCount < code.bits && this.pos < this.input.length) {
      this.bitBuf |= (this.input[this.pos++] as number) << this.bitCount;
      this.bitCount += 8;
    }
    const entry = code.table[this.bitBuf & ((1 << code.bits) - 1)] as number;
    const len = entry & 15;
    if (len === 0 || len > this.bitCount) throw new Damaged();
    this.bitBuf >>>= len;
    this.bitCount -= len;
    return entry >> 4;
  }

  private room(n: number): void {
    const need = this.length + n;
    if (need <= this.out.length) return;
    if (need > this.limit) throw new Limited();
    let size = this.out.length * 2;
    while (size < need) size *= 2;
    const grown = new Uint8Array(Math.min(size, this.limit));
    grown.set(this.out.subarray(0, this.length));
    this.out = grown;
  }

  run(): void {
    for (;;) {
      const last = this.bits(1);
      const type = this.bits(2);
      if (type === 0) this.stored();
      else if (type === 1) this.codes(...fixedCodes());
      else if (type === 2) this.codes(...this.dynamicCodes());
      else throw new Damaged();
      if (last === 1) return;
    }
  }

  private stored(): void {
    this.bitBuf = 0;
    this.bitCount = 0;
    if (this.pos + 4 > this.input.length) throw new Damaged();
    const len = (this.input[this.pos] as number) | ((this.input[this.pos + 1] as number) << 8);
    const nlen = (this.input[this.pos + 2] as number) | ((this.input[this.pos + 3] as number) << 8);
    this.pos += 4;
    if (len !== (~nlen & 0xffff)) throw new Damaged();
    const available = Math.min(len, this.input.length - this.pos);
    this.room(available);
    this.out.set(this.input.subarray(this.pos, this.pos + available), this.length);
    this.length += available;
    this.pos += available;
    if (available < len) throw new Damaged();
  }

  private dynamicCodes(): [Code, Code] {
    const nlen = this.bits(5) + 257;
    const ndist = this.bits(5) + 1;
    const ncode = this.bits(4) + 4;
    if (nlen > 286 || ndist > 30) throw new Damaged();
    const lengths = new Uint8Array(320);
    for (let k = 0; k < ncode; k++) lengths[codeLengthOrder[k] as number] = this.bits(3);
    const lengthCode = buildCode(lengths, 19);
    lengths.fill(0);
    let at = 0;
    while (at < nlen + ndist) {
      const sym = this.decode(lengthCode);
      if (sym < 16) {
        lengths[at++] = sym;
        continue;
      }
      let repeat: number;
      let value = 0;
      if (sym === 16) {
        if (at === 0) throw new Damaged();
        value = lengths[at - 1] as number;
        repeat = 3 + this.bits(2);
      } else if (sym === 17) repeat = 3 + this.bits(3);
      else repeat = 11 + this.bits(7);
      if (at + repeat > nlen + ndist) throw new Damaged();
      lengths.fill(value, at, at + repeat);
      at += repeat;
    }
    if (lengths[256] === 0) throw new Damaged();
    return [buildCode(lengths.subarray(0, nlen), nlen), buildCode(lengths.subarray(nlen, nlen + ndist), ndist)];
  }

  private codes(literals: Code, distances: Code): void {
    for (;;) {
      const sym = this.decode(literals);
      if (sym < 256) {
        this.room(1);
        this.out[this.length++] = sym;
        continue;
      }
      if (sym === 256) return;
      const li = sym - 257;
      if (li >= 29) throw new Damaged();
      const len = (lengthBase[li] as number) + this.bits(lengthExtra[li] as number);
      const di = this.decode(distances);
      if (di >= 30) throw new Damaged();
      const dist = (distBase[di] as number) + this.bits(distExtra[di] as number);
      if (dist > this.length) throw new Damaged();
      this.room(len);
      const out = this.out;
      let from = this.length - dist;
      for (let k = 0; k < len; k++) out[this.length++] = out[from++] as number;
    }
  }
}

/** True when the two bytes are a zlib header: method 8 and the check bits hold. */
function zlibHeader(bytes: Uint8Array): boolean {
  const a = bytes[0];
  const b = bytes[1];
  return a !== undefined && b !== undefined && (a & 0x0f) === 8 && ((a << 8) | b) % 31 === 0;
}

/**
 * Inflates `bytes`; at most `limit` bytes come out. A stream that would pass
 * the limit stops at it, keeps what it decoded and is not complete.
 */
export function zlibInflate(bytes: Uint8Array, limit = Number.MAX_SAFE_INTEGER): InflateResult {
  const inflater = new Inflater(bytes, zlibHeader(bytes) ? 2 : 0, limit);
  let complete = false;
  let limited = false;
  try {
    inflater.run();
    complete = true;
  } catch (error) {
    if (error instanceof Limited) limited = true;
    else if (!(error instanceof Damaged)) throw error;
  }
  return { out: inflater.out.subarray(0, inflater.length), complete, limited };
}

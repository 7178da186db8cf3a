// The PDF object layer: objects found by scanning the file for their headers
// (no cross-reference table is needed), their values, streams, object streams
// and trailers.

export class PdfName {
  constructor(readonly name: string) {}
}

export class PdfRef {
  constructor(
    readonly num: number,
    readonly gen: number,
  ) {}
}

/** A string's bytes, one character per byte. */
export class PdfString {
  constructor(readonly bytes: string) {}
}

export type PdfDict = Map<string, PdfValue>;
export type PdfValue = number | boolean | null | PdfName | PdfRef | PdfString | PdfDict | PdfValue[];

/** A stream: its dictionary and where its data lies in the file. */
export interface PdfStream {
  readonly dict: PdfDict;
  readonly start: number;
  readonly end: number;
}

export interface PdfObject {
  readonly num: number;
  readonly value: PdfValue;
  readonly stream: PdfStream | null;
  /** Where it was defined; a later definition of a number replaces an earlier one. */
  readonly position: number;
}

export const maxNesting = 100;
export const maxReferenceDepth = 32;

class Unreadable extends Error {}

const isWhite = (c: number): boolean => c === 32 || c === 10 || c === 13 || c === 9 || c === 12 || c === 0;
const isDelimiter = (c: number): boolean =>
  c === 0x28 || c === 0x29 || c === 0x3c || c === 0x3e || c === 0x5b || c === 0x5d || c === 0x7b || c === 0x7d ||
  c === 0x2f || c === 0x25;
const isRegular = (c: number): boolean => !Number.isNaN(c) && !isWhite(c) && !isDelimiter(c);
const numberWord = /^[+-]?(?:\d+(?:\.\d*)?|\.\d+)$/;
const hexDigit = (c: number): number =>
  c >= 48 && c <= 57 ? c - 48 : c >= 65 && c <= 70 ? c - 55 : c >= 97 && c <= 102 ? c - 87 : -1;

/** Reads one value at a time from a Latin-1 text. */
export class ValueReader {
  pos: number;

  constructor(
    private readonly text: string,
    start: number,
    private readonly end = text.length,
  ) {
    this.pos = start;
  }

  private code(at = this.pos): number {
    return at < this.end ? this.text.charCodeAt(at) : NaN;
  }

  skipWhite(): void {
    while (this.pos < this.end) {
      const c = this.code();
      if (isWhite(c)) this.pos++;
      else if (c === 0x25) {
        while (this.pos < this.end && this.code() !== 10 && this.code() !== 13) this.pos++;
      } else break;
    }
  }

  /** The next plain word (number, keyword), without moving. */
  peekWord(): string {
    this.skipWhite();
    let k = this.pos;
    while (k < this.end && isRegular(this.code(k))) k++;
    return this.text.slice(this.pos, k);
  }

  private word(): string {
    const w = this.peekWord();
    this.pos += w.length;
    return w;
  }

  /** The value at the current position; throws `Unreadable` on anything malformed. */
  value(depth = 0): PdfValue {
    if (depth > maxNesting) throw new Unreadable();
    this.skipWhite();
    if (this.pos >= this.end) throw new Unreadable();
    const c = this.code();
    if (c === 0x3c && this.code(this.pos + 1) === 0x3c) return this.dict(depth);
    if (c === 0x3c) return this.hexString();
    if (c === 0x5b) return this.array(depth);
    if (c === 0x28) return this.literalString();
    if (c === 0x2f) return this.name();
    const w = this.word();
    if (w === "") throw new Unreadable();
    if (w === "true") return true;
    if (w === "false") return false;
    if (w === "null") return null;
    if (!numberWord.test(w)) throw new Unreadable();
    const n = Number(w);
    if (/^\d+$/.test(w)) {
      const save = this.pos;
      const gen = this.peekWord();
      if (/^\d+$/.test(gen)) {
        this.pos += gen.length;
        if (this.peekWord() === "R") {
          this.pos += 1;
          return new PdfRef(n, Number(gen));
        }
      }
      this.pos = save;
    }
    return n;
  }

  private dict(depth: number): PdfDict {
    this.pos += 2;
    const out: PdfDict = new Map();
    for (;;) {
      this.skipWhite();
      if (this.pos >= this.end) throw new Unreadable();
      if (this.code() === 0x3e && this.code(this.pos + 1) === 0x3e) {
        this.pos += 2;
        return out;
      }
      if (this.code() !== 0x2f) throw new Unreadable();
      const key = this.name().name;
      out.set(key, this.value(depth + 1));
    }
  }

  private array(depth: number): PdfValue[] {
    this.pos++;
    const out: PdfValue[] = [];
    for (;;) {
      this.skipWhite();
      if (this.pos >= this.end) throw new Unreadable();
      if (this.code() === 0x5d) {
        this.pos++;
        return out;
      }
      out.push(this.value(depth + 1));
    }
  }

  private name(): PdfName {
    this.pos++;
    let out = "";
    while (this.pos < this.end && isRegular(this.code())) {
      const c = this.code();
      if (c === 0x23) {
        const h = hexDigit(this.code(this.pos + 1));
        const l = hexDigit(this.code(this.pos + 2));
        if (h >= 0 && l >= 0) {
          out += String.fromCharCode(h * 16 + l);
          this.pos += 3;
          continue;
        }
      }
      out += this.text[this.pos];
      this.pos++;
    }
    return new PdfName(out);
  }

  private hexString(): PdfString {
    this.pos++;
    const digits: number[] = [];
    while (this.pos < this.end && this.code() !== 0x3e) {
      const d = hexDigit(this.code());
      if (d >= 0) digits.push(d);
      this.pos++;
    }
    if (this.pos >= this.end) throw new Unreadable();
    this.pos++;
    if (digits.length % 2 === 1) digits.push(0);
    let out = "";
    for (let k = 0; k < digits.length; k += 2) out += String.fromCharCode((digits[k] as number) * 16 + (digits[k + 1] as number));
    return new PdfString(out);
  }

  private literalString(): PdfString {
    this.pos++;
    let depth = 1;
    const parts: string[] = [];
    const escapes: Record<string, string> = { n: "\n", r: "\r", t: "\t", b: "\b", f: "\f" };
    while (this.pos < this.end) {
      const ch = this.text[this.pos] as string;
      if (ch === "\\") {
        const next = this.text[this.pos + 1] ?? "";
        if (/[0-7]/.test(next)) {
          const m = /^[0-7]{1,3}/.exec(this.text.slice(this.pos + 1, this.pos + 4)) as RegExpExecArray;
          parts.push(String.fromCharCode(parseInt(m[0], 8) & 0xff));
          this.pos += 1 + m[0].length;
          continue;
        }
        if (next === "\r") {
          this.pos += this.text[this.pos + 2] === "\n" ? 3 : 2;
          continue;
        }
        if (next === "\n") {
          this.pos += 2;
          continue;
        }
        parts.push(escapes[next] ?? next);
        this.pos += 2;
        continue;
      }
      if (ch === "(") depth++;
      else if (ch === ")" && --depth === 0) {
        this.pos++;
        return new PdfString(parts.join(""));
      }
      parts.push(ch);
      this.pos++;
    }
    throw new Unreadable();
  }
}

const objectHeader = /(?<![\d.+-])(\d+)[\0\t\n\f\r ]+(\d+)[\0\t\n\f\r ]+obj(?![^\0\t\n\f\r ()<>[\]{}/%])/g;

export function isDict(value: PdfValue | undefined): value is PdfDict {
  return value instanceof Map;
}

export function nameOf(value: PdfValue | undefined): string | null {
  return value instanceof PdfName ? value.name : null;
}

/** Where a stream's data lies, starting after the word "stream". */
function streamRange(text: string, dict: PdfDict, afterKeyword: number): [number, number] {
  let start = afterKeyword;
  if (text[start] === "\r") start++;
  if (text[start] === "\n") start++;
  const length = dict.get("Length");
  if (typeof length === "number" && Number.isInteger(length) && length >= 0 && start + length <= text.length) {
    const tail = text.slice(start + length, start + length + 32);
    if (tail.includes("endstream")) return [start, start + length];
  }
  const found = text.indexOf("endstream", start);
  let end = found < 0 ? text.length : found;
  if (end > start && text[end - 1] === "\n") end--;
  if (end > start && text[end - 1] === "\r") end--;
  return [start, end];
}

/** Reads an object's value after its header; a stream follows a dictionary. */
export function readObjectBody(
  text: string,
  num: number,
  from: number,
  position: number,
): { object: PdfObject; next: number } | null {
  const reader = new ValueReader(text, from);
  let value: PdfValue;
  try {
    value = reader.value();
  } catch (error) {
    if (error instanceof Unreadable) return null;
    throw error;
  }
  let stream: PdfStream | null = null;
  let next = reader.pos;
  if (isDict(value) && reader.peekWord() === "stream") {
    reader.pos += "stream".length;
    const [start, end] = streamRange(text, value, reader.pos);
    stream = { dict: value, start, end };
    next = end;
  }
  return { object: { num, value, stream, position }, next };
}

export interface ScannedFile {
  readonly objects: Map<number, PdfObject>;
  /** Objects in file order of their definition. */
  readonly unreadable: number;
}

/** Finds every object header in the file; a later definition of a number replaces an earlier one. */
export function scanObjects(text: string): ScannedFile {
  const objects = new Map<number, PdfObject>();
  let unreadable = 0;
  objectHeader.lastIndex = 0;
  for (;;) {
    const m = objectHeader.exec(text);
    if (m === null) break;
    const num = Number(m[1]);
    const read = readObjectBody(text, num, m.index + m[0].length, m.index);
    if (read === null) {
      unreadable++;
      continue;
    }
    objects.set(num, read.object);
    if (read.next > objectHeader.lastIndex) objectHeader.lastIndex = read.next;
  }
  return { objects, unreadable };
}

/** Reads the dictionary after the last "trailer" keyword, if any. */
export function lastTrailer(text: string): { dict: PdfDict; position: number } | null {
  const at = text.lastIndexOf("trailer");
  if (at < 0) return null;
  try {
    const value = new ValueReader(text, at + "trailer".length).value();
    return isDict(value) ? { dict: value, position: at } : null;
  } catch {
    return null;
  }
}

/** Reads the objects of an object stream's decoded data. */
export function objectStreamMembers(data: string, count: number, first: number, position: number): PdfObject[] {
  const header = new ValueReader(data, 0, Math.min(first, data.length));
  const pairs: [number, number][] = [];
  for (let k = 0; k < count; k++) {
    const a = header.peekWord();
    if (!/^\d+$/.test(a)) break;
    header.pos += a.length;
    const b = header.peekWord();
    if (!/^\d+$/.test(b)) break;
    header.pos += b.length;
    pairs.push([Number(a), Number(b)]);
  }
  const out: PdfObject[] = [];
  for (const [num, offset] of pairs) {
    const at = first + offset;
    if (at >= data.length) continue;
    try {
      out.push({ num, value: new ValueReader(data, at).value(), stream: null, position });
    } catch (error) {
      if (!(error instanceof Unreadable)) throw error;
    }
  }
  return out;
}

// The PostScript tokeniser, shared by the EPS reader and the PDF content
// streams. It reads a text of one character per byte.

export type PsToken =
  | { readonly kind: "number"; readonly value: number }
  | { readonly kind: "operator"; readonly name: string }
  | { readonly kind: "name"; readonly name: string }
  | { readonly kind: "string" }
  | { readonly kind: "open" }
  | { readonly kind: "close" };

const isBlank = (c: number): boolean => c === 32 || c === 9 || c === 10 || c === 13 || c === 12 || c === 0;
const delimiters = new Set(["(", ")", "<", ">", "[", "]", "{", "}", "/", "%"]);

const decimalNumber = /^[+-]?(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][+-]?\d+)?$/;
const radixNumber = /^(\d{1,2})#([0-9A-Za-z]+)$/;

/** A word's numeric value, or null when it is not a number. */
export function psNumber(word: string): number | null {
  if (decimalNumber.test(word)) {
    const v = Number(word);
    return Number.isFinite(v) ? v : null;
  }
  const r = radixNumber.exec(word);
  if (r !== null) {
    const base = Number(r[1]);
    if (base >= 2 && base <= 36) {
      const v = parseInt(r[2] as string, base);
      if (Number.isFinite(v) && (r[2] as string).toLowerCase().split("").every((c) => parseInt(c, base) < base)) return v;
    }
  }
  return null;
}

/** Where the tokeniser reads next; a caller may move it forward between tokens. */
export interface PsPosition {
  at: number;
}

/**
 * Tokens of `text` from `start` to `end`, one at a time. With `position`, the
 * index after each token is written there before it is handed out, and the
 * tokeniser goes on from wherever the caller has left it, so data the file
 * reads itself (an inline image) can be stepped over.
 */
export function* psTokens(text: string, start = 0, end = text.length, position?: PsPosition): Generator<PsToken> {
  let i = start;
  const at = (k: number): string => (k < end ? (text[k] as string) : "");
  const handOut = (token: PsToken): PsToken => {
    if (position !== undefined) position.at = i;
    return token;
  };
  if (position !== undefined) position.at = i;
  while (i < end) {
    if (position !== undefined && position.at > i) {
      i = position.at;
      continue;
    }
    const c = text.charCodeAt(i);
    if (isBlank(c)) {
      i++;
      continue;
    }
    const ch = text[i] as string;
    if (ch === "%") {
      while (i < end && text[i] !== "\n" && text[i] !== "\r") i++;
      continue;
    }
    if (ch === "{") {
      i = skipProcedure(text, i, end);
      continue;
    }
    if (ch === "(") {
      i = skipString(text, i, end);
      yield handOut({ kind: "string" });
      continue;
    }
    if (ch === "<") {
      if (at(i + 1) === "<") {
        i += 2;
        continue;
      }
      if (at(i + 1) === "~") {
        // An ASCII85 string ends at "~>"; a ">" inside it is data.
        const close = text.indexOf("~>", i + 2);
        i = close < 0 || close >= end ? end : close + 2;
        continue;
      }
      const close = text.indexOf(">", i + 1);
      i = close < 0 || close >= end ? end : close + 1;
      continue;
    }
    if (ch === ">") {
      i += at(i + 1) === ">" ? 2 : 1;
      continue;
    }
    if (ch === "[") {
      i++;
      yield handOut({ kind: "open" });
      continue;
    }
    if (ch === "]") {
      i++;
      yield handOut({ kind: "close" });
      continue;
    }
    if (ch === ")" || ch === "}") {
      i++;
      continue;
    }
    const slash = ch === "/";
    let j = slash ? i + 1 : i;
    if (slash && at(j) === "/") j++;
    while (j < end && !isBlank(text.charCodeAt(j)) && !delimiters.has(text[j] as string)) j++;
    const word = text.slice(slash ? (text[i + 1] === "/" ? i + 2 : i + 1) : i, j);
    i = j;
    if (slash) {
      yield handOut({ kind: "name", name: word });
      continue;
    }
    const value = psNumber(word);
    yield handOut(value === null ? { kind: "operator", name: word } : { kind: "number", value });
  }
}

/** Skips a string in parentheses (nested, with backslash escapes); answers the index after it. */
export function skipString(text: string, start: number, end = text.length): number {
  let depth = 0;
  let i = start;
  while (i < end) {
    const ch = text[i];
    if (ch === "\\") {
      i += 2;
      continue;
    }
    if (ch === "(") depth++;
    else if (ch === ")") {
      depth--;
      if (depth === 0) return i + 1;
    }
    i++;
  }
  return end;
}

/** Skips a procedure body in braces (nested, with strings); answers the index after it. */
function skipProcedure(text: string, start: number, end: number): number {
  let depth = 0;
  let i = start;
  while (i < end) {
    const ch = text[i];
    if (ch === "(") {
      i = skipString(text, i, end);
      continue;
    }
    if (ch === "%") {
      while (i < end && text[i] !== "\n" && text[i] !== "\r") i++;
      continue;
    }
    if (ch === "{") depth++;
    else if (ch === "}") {
      depth--;
      if (depth === 0) return i + 1;
    }
    i++;
  }
  return end;
}

// Byte and text helpers shared by the readers. Latin-1 is decoded by our own
// loop: the browser's "latin1" decoder is really windows-1252 and would turn
// bytes 0x80-0x9F into other characters.

/** Each byte becomes the character with the same code. */
export function latin1(bytes: Uint8Array, start = 0, end = bytes.length): string {
  const to = Math.min(end, bytes.length);
  const parts: string[] = [];
  const chunk = 8192;
  for (let at = Math.max(0, start); at < to; at += chunk) {
    parts.push(String.fromCharCode.apply(null, bytes.subarray(at, Math.min(to, at + chunk)) as unknown as number[]));
  }
  return parts.join("");
}

export type Utf16Order = "le" | "be" | null;

/** UTF-16 when the bytes begin with a byte-order mark or with "<" written in two bytes. */
export function utf16Order(bytes: Uint8Array): Utf16Order {
  const a = bytes[0];
  const b = bytes[1];
  if (a === undefined || b === undefined) return null;
  if ((a === 0xff && b === 0xfe) || (a === 0x3c && b === 0x00)) return "le";
  if ((a === 0xfe && b === 0xff) || (a === 0x00 && b === 0x3c)) return "be";
  return null;
}

export function decodeUtf16(bytes: Uint8Array, order: "le" | "be"): string {
  return new TextDecoder(order === "le" ? "utf-16le" : "utf-16be").decode(bytes);
}

export function decodeUtf8(bytes: Uint8Array): string {
  return new TextDecoder("utf-8").decode(bytes);
}

/** Where `needle` (plain ASCII) first occurs in `bytes` before `limit`, or -1. */
export function indexOfAscii(bytes: Uint8Array, needle: string, limit = bytes.length, from = 0): number {
  const last = Math.min(limit, bytes.length) - needle.length;
  const first = needle.charCodeAt(0);
  outer: for (let i = Math.max(0, from); i <= last; i++) {
    if (bytes[i] !== first) continue;
    for (let k = 1; k < needle.length; k++) if (bytes[i + k] !== needle.charCodeAt(k)) continue outer;
    return i;
  }
  return -1;
}

/**
 * Where the CadLink signature first occurs before `limit`: "Cadlink Version"
 * with its first letter exactly and the others in either case.
 */
export function indexOfCadlink(bytes: Uint8Array, limit = bytes.length): number {
  const rest = "adlink version";
  const last = Math.min(limit, bytes.length) - rest.length - 1;
  outer: for (let i = 0; i <= last; i++) {
    if (bytes[i] !== 0x43) continue;
    for (let k = 0; k < rest.length; k++) {
      let c = bytes[i + 1 + k] ?? 0;
      if (c >= 0x41 && c <= 0x5a) c += 0x20;
      if (c !== rest.charCodeAt(k)) continue outer;
    }
    return i;
  }
  return -1;
}

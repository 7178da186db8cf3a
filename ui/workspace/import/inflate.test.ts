import { deflateRawSync, deflateSync, constants } from "node:zlib";
import { describe, expect, it } from "vitest";
import { zlibInflate } from "./inflate";

function randomBytes(n: number, seed: number): Uint8Array {
  const out = new Uint8Array(n);
  let s = seed >>> 0;
  for (let k = 0; k < n; k++) {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
    out[k] = s >>> 24;
  }
  return out;
}

const text = new TextEncoder().encode("0 0 m 100 0 l 100 100 l h S\n".repeat(4000) + "Ünïcode tail");
const inputs: ReadonlyArray<readonly [string, Uint8Array]> = [
  ["text", text],
  ["random bytes", randomBytes(70_000, 7)],
  ["an empty input", new Uint8Array(0)],
  ["one byte", Uint8Array.of(42)],
  ["a long run reaching back one byte", new Uint8Array(300_000).fill(9)],
];

describe("zlibInflate against node:zlib", () => {
  const cases = inputs.flatMap(([label, data]) => [
    [`${label}, raw, best compression`, data, deflateRawSync(data, { level: 9 })],
    [`${label}, raw, stored`, data, deflateRawSync(data, { level: 0 })],
    [`${label}, raw, fixed codes`, data, deflateRawSync(data, { strategy: constants.Z_FIXED })],
    [`${label}, zlib-wrapped`, data, deflateSync(data)],
  ] as const);
  it.each(cases)("%s", (_label, data, packed) => {
    const result = zlibInflate(new Uint8Array(packed));
    expect(result.complete).toBe(true);
    expect(Buffer.from(result.out).equals(Buffer.from(data))).toBe(true);
  });

  it.each([
    ["text", text],
    ["random bytes", randomBytes(70_000, 3)],
  ])("a stream of %s cut in half answers its first part, not complete", (_label, data) => {
    const packed = deflateSync(data);
    const result = zlibInflate(new Uint8Array(packed.subarray(0, packed.length >> 1)));
    expect(result.complete).toBe(false);
    expect(result.out.length).toBeGreaterThan(0);
    expect(result.out.length).toBeLessThan(data.length);
    expect(Buffer.from(result.out).equals(Buffer.from(data.subarray(0, result.out.length)))).toBe(true);
  });

  it("stops at its limit with the bytes decoded so far", () => {
    const zeros = deflateSync(new Uint8Array(5_000_000));
    const result = zlibInflate(new Uint8Array(zeros), 1 << 20);
    expect([result.complete, result.limited]).toEqual([false, true]);
    expect(result.out.length).toBeLessThanOrEqual(1 << 20);
    expect(result.out.length).toBeGreaterThan((1 << 20) - 300);
    expect(result.out.every((b) => b === 0)).toBe(true);
  });

  it.each([
    ["block type 3", Uint8Array.of(0x07)],
    ["a distance before the start", Uint8Array.of(0x03, 0x02, 0x00)],
    ["a stored block whose lengths disagree", Uint8Array.of(0x01, 0x05, 0x00, 0x00, 0x00, 1, 2, 3, 4, 5)],
    ["nothing", new Uint8Array(0)],
  ])("answers damage softly: %s", (_label, bytes) => {
    const result = zlibInflate(bytes);
    expect(result.complete).toBe(false);
  });

  it("does not take a header with a bad check for a zlib header", () => {
    // 0x78 0x9d fails the check, so both bytes are read as deflate data.
    const raw = deflateRawSync(Buffer.from("abc"));
    const result = zlibInflate(new Uint8Array(raw));
    expect(new TextDecoder().decode(result.out)).toBe("abc");
    expect(zlibInflate(Uint8Array.of(0x78, 0x9d, ...raw)).complete).toBe(false);
  });
});

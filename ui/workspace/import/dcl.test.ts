import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { explodeDcl } from "./dcl";
import { damageHint } from "./importError";
import { encodeDcl, rawDcl, writeMatch, type DclOptions } from "./testing/dclEncoder";
import { expectRefusal } from "./testing/importTexts";

const latin = (text: string): Uint8Array => Uint8Array.from(text, (c) => c.charCodeAt(0) & 0xff);

function pseudoRandom(n: number, seed: number): Uint8Array {
  const out = new Uint8Array(n);
  let s = seed;
  for (let k = 0; k < n; k++) {
    s = (Math.imul(s, 1103515245) + 12345) >>> 0;
    out[k] = s >>> 23;
  }
  return out;
}

/** 4,096 bytes of noise, then the same bytes again: matches reaching back the whole size-6 window. */
const windowRepeat = (() => {
  const noise = pseudoRandom(4096, 5);
  return Uint8Array.from([...noise, ...noise, ...noise.subarray(0, 700)]);
})();

const samples: ReadonlyArray<readonly [string, Uint8Array]> = [
  ["empty", new Uint8Array(0)],
  ["short", latin("STRT")],
  ["record text", latin("STRT\r\nUNIT MM\r\nHOBJ\r\nPATH\r\nLINE 0 0 10 0\r\nENDP\r\n".repeat(30))],
  ["a two-byte match", latin("abab-cdcd")],
  ["every byte value", Uint8Array.from({ length: 512 }, (_, k) => k & 255)],
  ["repeats reaching back the whole window", windowRepeat],
];
const modes: ReadonlyArray<DclOptions> = [
  { coded: false, dictBits: 4 },
  { coded: true, dictBits: 5 },
  { coded: true, dictBits: 6 },
  { coded: false, dictBits: 6 },
];

describe("explodeDcl", () => {
  const cases = samples.flatMap(([label, data]) =>
    modes.map((m) => [`${label}, ${m.coded ? "coded" : "plain"} literals, dictionary ${m.dictBits}`, data, m] as const),
  );
  it.each(cases)("round trip: %s", (_label, data, mode) => {
    const packed = encodeDcl(data, mode);
    expect(Buffer.from(explodeDcl(Uint8Array.from([7, 7, 7, ...packed]), 3)).equals(Buffer.from(data))).toBe(true);
  });

  // Debian's dynamite reads only streams of plain literals; it refuses coded ones outright.
  it("the encoder's plain-literal streams unpack with Debian's dynamite to the encoder's input", () => {
    const folder = mkdtempSync(join(tmpdir(), "dcl-"));
    try {
      for (const [label, data] of samples.filter(([, d]) => d.length > 0)) {
        for (const mode of modes.filter((m) => !m.coded)) {
          const input = join(folder, "in.bin");
          const output = join(folder, "out.bin");
          writeFileSync(input, Uint8Array.from([0x41, 0x42, ...encodeDcl(data, mode)]));
          execFileSync("dynamite", [input, output, "2"], { timeout: 20_000, stdio: "ignore" });
          expect(Buffer.from(readFileSync(output)).equals(Buffer.from(data)), `${label} ${JSON.stringify(mode)}`).toBe(true);
        }
      }
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  }, 30_000);

  it("the window test really reaches back 4,096 bytes: only the size-6 dictionary packs the repeat", () => {
    const six = encodeDcl(windowRepeat, { coded: false, dictBits: 6 }).length;
    const four = encodeDcl(windowRepeat, { coded: false, dictBits: 4 }).length;
    expect(six).toBeLessThan(four * 0.6);
  });

  const unknownPacking = ["This CWE file is packed in a way this program does not know.", "Open it in SignLab and save it again, or export it to SVG."] as const;
  it.each([
    ["a first byte of 2", Uint8Array.of(2, 6, 0, 0), ...unknownPacking],
    ["a dictionary size of 7", Uint8Array.of(0, 7, 0, 0), ...unknownPacking],
    ["a dictionary size of 3", Uint8Array.of(1, 3, 0, 0), ...unknownPacking],
    ["a stream cut before its end code", encodeDcl(latin("STRT and more"), { coded: true, dictBits: 4, noEnd: true }), "This CWE file ends too early.", damageHint],
    ["only the header", Uint8Array.of(0, 6), "This CWE file ends too early.", damageHint],
    ["nothing at all", new Uint8Array(0), "This CWE file ends too early.", damageHint],
    [
      "a distance before the start of the output",
      rawDcl([0, 6], (w, bits) => {
        w.bits(0, 1);
        w.bits(65, 8);
        writeMatch(w, 5, 3, bits);
      }),
      "This CWE file's drawing could not be unpacked.",
      damageHint,
    ],
  ])("refuses %s", (_label, bytes, message, detail) => {
    expectRefusal(() => explodeDcl(bytes, 0), message, detail);
  });

  it("refuses a small stream of repeated matches that would unpack past the limit", () => {
    const packed = rawDcl([0, 4], (w, bits) => {
      w.bits(0, 1);
      w.bits(0x20, 8);
      for (let k = 0; k < 4100; k++) writeMatch(w, 518, 1, bits);
    });
    expect(packed.length).toBeLessThan(16_000);
    expectRefusal(() => explodeDcl(packed, 0, 1 << 20), "This CWE file's drawing could not be unpacked.", damageHint);
    expect(() => explodeDcl(packed, 0, 4 << 20)).toThrow();
  });
});

// Files made to make a reader stall: each must be answered (read or refused) quickly.
import { describe, expect, it } from "vitest";
import { importFile } from "./importFile";
import { ImportError } from "./importError";
import { ascii } from "./testing/importTexts";

const big = 2_000_000;
const epsHead = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n";

describe("hostile input", () => {
  it.each([
    ["a bounding box of endless digits", "x.eps", `%!PS\n%%BoundingBox: ${"1".repeat(big)}x`],
    ["an operator of endless digits", "x.eps", `${epsHead}${"9".repeat(big)}x 0 0 moveto 1 1 lineto stroke`],
    ["a procedure never closed", "x.eps", `${epsHead}0 0 moveto 1 1 lineto stroke {${"{ (".repeat(big / 3)}`],
    ["a string never closed", "x.eps", `${epsHead}0 0 moveto 1 1 lineto stroke ${"(".repeat(big)}`],
    ["gsave without end", "x.eps", `${epsHead}${"gsave ".repeat(big / 6)}0 0 moveto 1 1 lineto stroke`],
    ["a label never terminated", "x.plt", `IN;PD0,0,1,1;${"LB".repeat(big / 2)}`],
    ["a comment never closed", "x.plt", `IN;PD0,0,1,1;CO"${"IN;".repeat(big / 3)}`],
    ["sweeps of many turns", "x.plt", `IN;PD;${"AA0,0,99999999999;AR1,1,-999999999;".repeat(200)}`],

  ])("%s", (_label, name, text) => {
    const started = performance.now();
    try {
      importFile(ascii(text), name);
    } catch (error) {
      expect(error).toBeInstanceOf(ImportError);
    }
    expect(performance.now() - started).toBeLessThan(5000);
  });
});

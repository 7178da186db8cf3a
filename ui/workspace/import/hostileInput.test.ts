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
    ["a PDF array nested a million deep", "x.pdf", `%PDF-1.4\n1 0 obj\n${"[".repeat(1_000_000)}\nendobj`],
    [
      "a PDF whose references and page tree run in circles",
      "x.pdf",
      "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n2 0 obj << /Type /Pages /Kids [2 0 R 3 0 R] >> endobj\n" +
        "3 0 obj << /Type /Page /Contents 4 0 R /Rotate 5 0 R >> endobj\n4 0 obj 5 0 R endobj\n5 0 obj 4 0 R endobj\n" +
        "trailer << /Root 1 0 R >>",
    ],
    ["a PDF of endless object headers", "x.pdf", `%PDF-1.4\n${"1 0 obj << /Length 99999999 >> stream\n".repeat(big / 40)}`],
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

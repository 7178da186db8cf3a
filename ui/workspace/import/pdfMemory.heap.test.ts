// The PDF reader's memory on a small file that inflates to 128 MiB of
// end-path operators. The reader may hold 512 MiB: the decoded stream
// (128 MiB) lives outside the JavaScript heap, so this file runs with the heap
// capped at the remaining 384 MiB; a reader that holds the page's operators
// all at once needs more and ends the process.
import { deflateSync } from "node:zlib";
import { expect, it } from "vitest";
import { readPdf } from "./pdf";
import { expectRefusal } from "./testing/importTexts";
import { onePage, stream } from "./testing/pdfFixtures";

function hostilePdf(): Uint8Array {
  return onePage(stream("/Filter /FlateDecode", deflateSync(Buffer.alloc(128 * 1024 * 1024, "n\n"), { level: 9 })));
}

it("a 131 KB file inflating to 128 MiB of end-path operators is refused within the heap it may use", () => {
  const bytes = hostilePdf();
  expect(bytes.length).toBeLessThan(200 * 1024);
  expectRefusal(
    () => readPdf(bytes),
    "No artwork was found in this PDF.",
    "The page paints nothing — it may hold only live text.",
  );
});

it("a form inflating to 128 MiB of end-path operators, drawn once, is read within the heap it may use", () => {
  const form = stream("/Type /XObject /Subtype /Form /Filter /FlateDecode", deflateSync(Buffer.alloc(128 * 1024 * 1024, "n\n"), { level: 9 }));
  const bytes = onePage("0 0 m 5 5 l S /G Do", "/Resources << /XObject << /G 5 0 R >> >>", [form]);
  expect(bytes.length).toBeLessThan(200 * 1024);
  expect(readPdf(bytes).contours).toBe(1);
});

/** A page of `thousands` × 1000 filled shapes, each a move, a line, a curve, a close and a fill: five operators. */
function filledCurves(thousands: number): Uint8Array {
  const block = Array.from({ length: 1000 }, (_, k) => `${k % 500} ${k % 300} m ${k % 500 + 10} ${k % 300 + 5} l ${k % 500 + 20} ${k % 300 + 30} ${k % 500 + 5} ${k % 300 + 40} ${k % 500} ${k % 300 + 20} c h f\n`).join("");
  return onePage(stream("/Filter /FlateDecode", deflateSync(Buffer.from(block.repeat(thousands)))));
}

it("a large drawing of 500,000 filled curves is read within the heap it may use", () => {
  const drawing = readPdf(filledCurves(500));
  expect(drawing.contours).toBe(500_000);
  expect(drawing.notes).toEqual([]);
});

it("a drawing of 1,000,000 filled curves, the whole operator budget, is read within the heap it may use", () => {
  const bytes = filledCurves(1000);
  expect(bytes.length).toBeLessThan(16 * 1024 * 1024);
  const drawing = readPdf(bytes);
  expect(drawing.contours).toBe(1_000_000);
  expect(drawing.notes).toEqual([]);
  // Its 145 MiB of SVG text, whole: root, a million paths, end.
  expect(drawing.markup.length).toBe(152_020_109);
  expect(drawing.markup.slice(0, 60)).toBe(`<svg xmlns="http://www.w3.org/2000/svg" width="8.500000in" h`);
  const last =
    `\n<path d="M499.0000 693.0000 L509.0000 688.0000 C519.0000 663.0000 504.0000 653.0000 499.0000 673.0000 Z" ` +
    `fill="none" stroke="#009846" stroke-width="1"/>\n</svg>`;
  expect(drawing.markup.slice(-last.length)).toBe(last);
});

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

it("a large drawing of 500,000 filled curves is read within the heap it may use", () => {
  const block = Array.from({ length: 1000 }, (_, k) => `${k % 500} ${k % 300} m ${k % 500 + 10} ${k % 300 + 5} l ${k % 500 + 20} ${k % 300 + 30} ${k % 500 + 5} ${k % 300 + 40} ${k % 500} ${k % 300 + 20} c h f\n`).join("");
  const bytes = onePage(stream("/Filter /FlateDecode", deflateSync(Buffer.from(block.repeat(500)))));
  const drawing = readPdf(bytes);
  expect(drawing.contours).toBe(500_000);
  expect(drawing.notes).toEqual([]);
});

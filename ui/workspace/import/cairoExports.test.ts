// @vitest-environment node
//
// Pages a PDF-to-vector exporter writes as EPS and as SVG come in as the same
// contours: the EPS through its drawing library's prolog (save and restore,
// matrices, rectangles, clips and inline images), the SVG through the editor.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, describe, expect, it } from "vitest";
import { openEngine } from "../../editor/testing/fixtures";
import { importFile } from "./importFile";
import { shown } from "./testing/importTexts";
import { onePage, stream } from "./testing/pdfFixtures";

const bitmapNote = "Bitmap images in the file are ignored — only outlines can be cut.";
const clipNote =
  "{n} clipping path(s) were ignored, and each of them hid part of the page — anything the original kept out of sight comes in visible.";

function hasPdftocairo(): boolean {
  try {
    execFileSync("pdftocairo", ["-v"], { stdio: "ignore" });
    return true;
  } catch {
    return false;
  }
}

/** A letter page: a stroked frame and a filled curve each under their own matrix, a filled rectangle, a clipped inline image and an open line. */
const page =
  "q 1 0 0 1 72 72 cm 0 0 m 144 0 l 144 72 l 0 72 l h S Q\n" +
  "q 0.5 0 0 0.5 300 400 cm 0 0 m 100 0 l 100 100 50 150 0 100 c h f Q\n" +
  "200 100 50 30 re f\n" +
  "q 1 0 0 1 400 100 cm 0 0 60 40 re W n\n" +
  "q 40 0 0 20 10 10 cm BI /W 4 /H 2 /BPC 8 /CS /G ID \x00\xff\x7e\x3e\x25\x28\x6c\x20 EI Q Q\n" +
  "100 600 m 200 650 l 300 600 l S\n";

const work = mkdtempSync(join(tmpdir(), "zeft-cairo-"));
afterAll(() => rmSync(work, { recursive: true, force: true }));

/** The file `pdftocairo` writes from the page in the given form. */
function exported(form: "eps" | "svg"): Uint8Array {
  const pdf = join(work, "page.pdf");
  writeFileSync(pdf, onePage(stream("", page)));
  const out = join(work, `page.${form}`);
  execFileSync("pdftocairo", [`-${form}`, pdf, out], { stdio: "ignore" });
  return new Uint8Array(readFileSync(out));
}

/** Each contour's box in inches, from the top left of all of them, in reading order. */
async function contourBoxes(bytes: Uint8Array, name: string): Promise<number[][]> {
  const engine = await openEngine(importFile(bytes, name).markup);
  const boxes = engine.items().map((item) => item.bounds).filter((b) => b.width > 0 || b.height > 0);
  const left = Math.min(...boxes.map((b) => b.x));
  const top = Math.min(...boxes.map((b) => b.y));
  const inches = (v: number) => v / engine.unitsPerInch;
  return boxes
    .map((b) => [inches(b.x - left), inches(b.y - top), inches(b.width), inches(b.height)])
    .sort((a, b) => (a[1] as number) - (b[1] as number) || (a[0] as number) - (b[0] as number));
}

const available = hasPdftocairo();
const title = available ? "a page exported by pdftocairo" : "a page exported by pdftocairo — skipped: pdftocairo (Debian's poppler-utils) is not installed";

describe.skipIf(!available)(title, () => {
  it("comes in from its EPS as the same contours as from its SVG, within 0.01 in", async () => {
    const eps = exported("eps");
    const fromEps = await contourBoxes(eps, "page.eps");
    const fromSvg = await contourBoxes(exported("svg"), "page.svg");
    expect(fromSvg.length).toBe(4);
    expect(fromEps.length).toBe(fromSvg.length);
    fromEps.forEach((box, k) => box.forEach((v, j) => expect(Math.abs(v - (fromSvg[k]?.[j] ?? NaN))).toBeLessThan(0.01)));
    // The image's clip is the only one that hides anything, and the image is the only thing left out.
    expect(importFile(eps, "page.eps").notes).toEqual([shown(clipNote, { n: 1 }), shown(bitmapNote)]);
    // Two runs of an outside program and the editor's first document: more than the default time on a busy machine.
  }, 60_000);
});

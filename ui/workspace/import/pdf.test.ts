import { deflateSync } from "node:zlib";
import { degrees, PDFDocument, rectangle, clip, endPath, rgb, stroke, StandardFonts } from "pdf-lib";
import { describe, expect, it } from "vitest";
import { importFile } from "./importFile";
import { readPdf } from "./pdf";
import { commands, dataBounds, expectRefusal, markupOf, shown } from "./testing/importTexts";
import { flateStream, join, onePage, pdfFile, stream, tinyPng } from "./testing/pdfFixtures";

const unpackingNote =
  "Part of this PDF could not be unpacked, so some of the drawing may be missing. Check it against the original before cutting.";
const rect = "72 576 72 144 re S";

async function libPdf(build: (doc: PDFDocument) => Promise<void> | void): Promise<Uint8Array> {
  const doc = await PDFDocument.create();
  await build(doc);
  return doc.save();
}

describe("readPdf refusals", () => {
  const protectedTexts = [
    "This PDF is protected, so its drawing cannot be read.",
    "Save or print it again as an unprotected PDF, or export the drawing as SVG or EPS.",
  ] as const;

  it.each([
    ["no %PDF header in the first kilobyte", join([" ".repeat(1024), "%PDF-1.4"]), "This is not a PDF file.", "It has no %PDF header in its first kilobyte."],
    [
      "an encrypted trailer, before a broken page tree",
      pdfFile(["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [2 0 R] >>"], "<< /Root 1 0 R /Encrypt 3 0 R >>"),
      ...protectedTexts,
    ],
    [
      "an encrypting XRef stream",
      pdfFile([onePageCatalog(), stream("/Type /XRef /Encrypt 9 0 R /Root 1 0 R", "")], ""),
      ...protectedTexts,
    ],
    ["no page", pdfFile(["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] >>"]), "This PDF has no pages.", "It may be damaged or only partly copied."],
    [
      "a content stream packed with DCTDecode only",
      onePage(stream("/Filter /DCTDecode", "\xff\xd8\xff")),
      "No artwork was found in this PDF.",
      "Its page is packed in a way this program does not read ({filters}).",
    ],
    ["text only", onePage("BT /F1 12 Tf (Hi) Tj ET"), "No artwork was found in this PDF.", "The page paints nothing — it may hold only live text."],
  ])("%s", (_label, bytes, message, detail) => {
    expectRefusal(() => readPdf(bytes), message, detail, { filters: "DCTDecode" });
  });

  it("an image-only page is a scan, not outlines", async () => {
    const bytes = await libPdf(async (doc) => {
      const png = await doc.embedPng(tinyPng());
      doc.addPage([200, 200]).drawImage(png, { x: 10, y: 10, width: 50, height: 50 });
    });
    expectRefusal(
      () => readPdf(bytes),
      "No artwork was found in this PDF.",
      "The page holds only a picture — a scan, not outlines. A cutter needs vector outlines.",
    );
  });
});

function onePageCatalog(): string {
  return "<< /Type /Catalog /Pages << /Type /Pages /Kids [<< /Type /Page /Contents 9 0 R >>] >> >>";
}

describe("readPdf geometry", () => {
  it("a 72 × 144 pt rectangle on a letter page is 1 × 2 in, measured from the top", async () => {
    const bytes = await libPdf((doc) => {
      doc.addPage([612, 792]).drawRectangle({ x: 72, y: 576, width: 72, height: 144, borderWidth: 1, borderColor: rgb(0, 0, 0) });
    });
    const drawing = importFile(bytes, "part.pdf");
    const m = markupOf(drawing);
    expect([m.width, m.height, drawing.format, drawing.contours]).toEqual(["8.500000in", "11.000000in", "PDF", 1]);
    expect(dataBounds(m.paths[0]?.d ?? "")).toEqual([72, 72, 144, 216]);
    expect(m.paths[0]).toMatchObject({ stroke: "#009846", strokeWidth: "1", fillRule: null });
  });

  it.each([
    ["/Rotate 90", "/Rotate 90", ["11.000000in", "8.500000in"], [576, 72, 720, 144]],
    ["/Rotate 450 reads as 90", "/Rotate 450", ["11.000000in", "8.500000in"], [576, 72, 720, 144]],
    ["/Rotate 180", "/Rotate 180", ["8.500000in", "11.000000in"], [468, 576, 540, 720]],
    ["/Rotate -90 reads as 270", "/Rotate -90", ["11.000000in", "8.500000in"], [72, 468, 216, 540]],
    ["a crop box larger than the media box is cut to it", "/CropBox [-100 -100 900 900]", ["8.500000in", "11.000000in"], [72, 72, 144, 216]],
    ["a crop box inside the media box", "/CropBox [36 36 576 756]", ["7.500000in", "10.000000in"], [36, 36, 108, 180]],
  ])("%s", (_label, entries, size, bounds) => {
    const m = markupOf(readPdf(onePage(rect, entries)));
    expect([m.width, m.height]).toEqual(size);
    expect(dataBounds(m.paths[0]?.d ?? "")).toEqual(bounds);
  });

  it("setRotation in pdf-lib turns the size", async () => {
    const bytes = await libPdf((doc) => {
      const page = doc.addPage([612, 792]);
      page.setRotation(degrees(90));
      page.drawRectangle({ x: 0, y: 0, width: 10, height: 10, borderWidth: 1 });
    });
    expect(markupOf(readPdf(bytes)).width).toBe("11.000000in");
  });

  it("a form drawn twice with two matrices gives two shapes", async () => {
    const bytes = await libPdf(async (doc) => {
      const source = await PDFDocument.create();
      source.addPage([100, 100]).drawRectangle({ x: 0, y: 0, width: 10, height: 10, borderWidth: 1 });
      const [form] = await doc.embedPages([source.getPage(0)]);
      const page = doc.addPage([200, 200]);
      page.drawPage(form!, { x: 0, y: 0 });
      page.drawPage(form!, { x: 100, y: 100, xScale: 2, yScale: 2 });
    });
    const m = markupOf(readPdf(bytes));
    expect(m.paths.map((p) => dataBounds(p.d).map((v) => Math.round(v)))).toEqual([
      [0, 190, 10, 200],
      [100, 80, 120, 100],
    ]);
  });

  it("a form that calls itself is entered once", () => {
    const bytes = onePage("/F1 Do", "/Resources << /XObject << /F1 5 0 R >> >>", [
      stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources << /XObject << /F1 5 0 R >> >>", "0 0 m 5 5 l S /F1 Do"),
    ]);
    expect(readPdf(bytes).contours).toBe(1);
  });

  it("reads pdf-lib's object streams and XRef stream, which have no trailer keyword", async () => {
    const bytes = await libPdf((doc) => {
      doc.addPage([100, 100]).drawRectangle({ x: 10, y: 10, width: 20, height: 20, borderWidth: 1 });
    });
    const text = Buffer.from(bytes).toString("latin1");
    expect([text.includes("/ObjStm"), text.includes("/XRef"), text.includes("trailer")]).toEqual([true, true, false]);
    expect(readPdf(bytes).contours).toBe(1);
  });

  it("writes even-odd fills with their rule, curves and closings", () => {
    const m = markupOf(readPdf(onePage("0 0 m 10 0 l 10 10 l h f* 0 0 m 1 2 3 4 5 6 c 7 8 9 10 v 11 12 13 14 y b")));
    expect(m.paths.map((p) => [p.fillRule, commands(p.d).map((c) => c.op).join("")])).toEqual([
      ["evenodd", "MLLZ"],
      [null, "MCCCZ"],
    ]);
  });
});

describe("readPdf notes", () => {
  const liveText = "{n} piece(s) of live text were dropped — a cutter needs outlines, so convert text to curves before exporting.";
  const bitmap = "Bitmap images in the file are ignored — only outlines can be cut.";
  const clipped =
    "{n} shape(s) reach outside a clipping path that hid part of them in the original; they come in whole. Check the drawing against the original before cutting.";

  it("a three-page file notes the pages left first, then text, images and clipping", async () => {
    const bytes = await libPdf(async (doc) => {
      const font = await doc.embedFont(StandardFonts.Helvetica);
      const png = await doc.embedPng(tinyPng());
      const page = doc.addPage([300, 300]);
      page.drawText("Cut me", { x: 10, y: 10, font });
      page.drawImage(png, { x: 0, y: 0, width: 5, height: 5 });
      page.pushOperators(rectangle(0, 0, 50, 50), clip(), endPath(), rectangle(10, 10, 100, 20), stroke());
      page.pushOperators(rectangle(5, 5, 10, 10), stroke());
      doc.addPage();
      doc.addPage();
    });
    expect(readPdf(bytes).notes).toEqual([
      shown("This PDF has {n} pages; only the first was imported.", { n: 3 }),
      shown(liveText, { n: 1 }),
      shown(bitmap),
      shown(clipped, { n: 1 }),
    ]);
  });

  it("counts inline images and leaves their data unread", () => {
    const drawing = readPdf(onePage("BI /W 1 /H 1 /BPC 8 /CS /G ID \x00 m l S EI\n0 0 m 9 9 l S"));
    expect(drawing.notes).toEqual([shown(bitmap)]);
    expect(drawing.contours).toBe(1);
  });

  it("a flate content stream cut short keeps the paths before the cut and notes the unpacking", () => {
    const content = Array.from({ length: 400 }, (_, k) => `${k} 0 m ${k} 5 l S`).join("\n");
    const packed = deflateSync(Buffer.from(content));
    const drawing = readPdf(onePage(flateStream("", content, packed.length >> 1)));
    expect(drawing.contours).toBeGreaterThan(10);
    expect(drawing.contours).toBeLessThan(400);
    expect(drawing.notes).toEqual([shown(unpackingNote)]);
  });

  it("notes unknown operators after the unpacking note, with an unknown filter elsewhere", () => {
    const bytes = pdfFile([
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] >>",
      "<< /Type /Page /Contents [4 0 R 5 0 R] >>",
      stream("", "0 0 m 1 1 l S zz"),
      stream("/Filter /JBIG2Decode", "xx"),
    ]);
    expect(readPdf(bytes).notes).toEqual([
      shown(unpackingNote),
      shown("Operators this reader does not know were skipped ({names}). Check the drawing against the original before cutting.", { names: "zz" }),
    ]);
  });
});

describe("readPdf filters", () => {
  const content = "0 0 m 72 72 l S";
  const hex = Buffer.from(content).toString("hex").replace(/(..)/g, "$1 ");

  function ascii85(data: Buffer): string {
    let out = "";
    for (let k = 0; k < data.length; k += 4) {
      const chunk = Buffer.alloc(4);
      data.copy(chunk, 0, k, k + 4);
      let v = chunk.readUInt32BE(0);
      const n = Math.min(4, data.length - k);
      if (v === 0 && n === 4) {
        out += "z";
        continue;
      }
      const digits: string[] = [];
      for (let d = 0; d < 5; d++) {
        digits.unshift(String.fromCharCode(33 + (v % 85)));
        v = Math.floor(v / 85);
      }
      out += digits.slice(0, n + 1).join("");
    }
    return `${out}~>`;
  }

  function predicted(data: Buffer, columns: number, types: number[]): Buffer {
    const rows: number[] = [];
    for (let r = 0; r * columns < data.length; r++) {
      const type = types[r % types.length] as number;
      rows.push(type);
      for (let c = 0; c < columns; c++) {
        const x = data[r * columns + c] ?? 0;
        const up = r > 0 ? (data[(r - 1) * columns + c] ?? 0) : 0;
        const left = 0;
        const upLeft = 0;
        let pred = 0;
        if (type === 2) pred = up;
        if (type === 4) {
          const p = left + up - upLeft;
          const pa = Math.abs(p - left);
          const pb = Math.abs(p - up);
          const pc = Math.abs(p - upLeft);
          pred = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
        }
        rows.push((x - pred) & 0xff);
      }
    }
    return Buffer.from(rows);
  }

  // One-column rows keep left and upper-left at zero, so Up and Paeth both predict from above.
  const padded = Buffer.from(content);

  it.each([
    ["ASCIIHexDecode", stream("/Filter /ASCIIHexDecode", `${hex}>`)],
    ["AHx with an odd last digit", stream("/Filter /AHx", `${hex}2>`)],
    ["ASCII85Decode", stream("/Filter /ASCII85Decode", ascii85(Buffer.from(content)))],
    ["A85 then Fl", stream("/Filter [/A85 /Fl]", ascii85(deflateSync(Buffer.from(content))))],
    [
      "Flate with Up rows",
      stream("/Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 1 >>", deflateSync(predicted(padded, 1, [2]))),
    ],
    [
      "Flate with Paeth rows",
      stream("/Filter /FlateDecode /DecodeParms << /Predictor 15 /Columns 1 >>", deflateSync(predicted(padded, 1, [4, 2, 0]))),
    ],
  ])("%s decodes", (_label, body) => {
    const d = markupOf(readPdf(onePage(body))).paths[0]?.d ?? "";
    expect(commands(d).flatMap((c) => c.args)).toEqual([0, 792, 72, 720]);
  });
});

describe("readPdf limits", () => {
  it("zeros decoding past the byte limit stop there: paths so far and the unpacking note", () => {
    const content = Buffer.concat([Buffer.from("0 0 m 10 10 l S\n1 1 m 2 2 l S\n"), Buffer.alloc(1_200_000), Buffer.from("5 5 m 6 6 l S")]);
    const bytes = onePage(flateStream("", content));
    const drawing = readPdf(bytes, { maxDecodedBytes: 1 << 20, maxOperators: 5_000_000 });
    expect(drawing.contours).toBe(2);
    expect(drawing.notes).toEqual([shown(unpackingNote)]);
    expect(readPdf(bytes).contours).toBe(3);
  });

  it("a predictor's declared row length cannot pass the byte limit", () => {
    const body = stream("/Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 2000000000 >>", deflateSync(Buffer.alloc(64)));
    expectRefusal(
      () => readPdf(onePage(body), { maxDecodedBytes: 1 << 20, maxOperators: 100 }),
      "No artwork was found in this PDF.",
      "The page paints nothing — it may hold only live text.",
    );
  });

  it("ten forms each calling the next ten times stop at the operator budget with the note", () => {
    const forms = Array.from({ length: 10 }, (_, k) => {
      const calls = k < 9 ? Array(10).fill(`/G Do`).join(" ") : "";
      const next = k < 9 ? `/Resources << /XObject << /G ${6 + k} 0 R >> >>` : "";
      return stream(`/Type /XObject /Subtype /Form ${next}`, `0 0 m ${k} 1 l S ${calls}`);
    });
    const bytes = onePage("/G Do", "/Resources << /XObject << /G 5 0 R >> >>", forms);
    const started = performance.now();
    const drawing = readPdf(bytes, { maxDecodedBytes: 1 << 20, maxOperators: 10_000 });
    expect(performance.now() - started).toBeLessThan(3000);
    expect(drawing.contours).toBeGreaterThan(100);
    expect(drawing.notes).toEqual([shown(unpackingNote)]);
  });

  it("forms padded with operands are read once, so their calls cost only their operators", () => {
    const padding = "1 ".repeat(20_000);
    const forms = Array.from({ length: 6 }, (_, k) => {
      const calls = k < 5 ? Array(10).fill(`${padding}/G Do`).join(" ") : "";
      const next = k < 5 ? `/Resources << /XObject << /G ${6 + k} 0 R >> >>` : "";
      return flateStream(`/Type /XObject /Subtype /Form ${next}`, `0 0 m ${k} 1 l S ${calls}`);
    });
    const bytes = onePage("/G Do", "/Resources << /XObject << /G 5 0 R >> >>", forms);
    const started = performance.now();
    const drawing = readPdf(bytes, { maxDecodedBytes: 1 << 26, maxOperators: 200_000 });
    expect(performance.now() - started).toBeLessThan(10_000);
    expect(drawing.notes).toEqual([shown(unpackingNote)]);
  }, 30_000);

  it("an operator budget spent before anything is painted refuses", () => {
    expectRefusal(
      () => readPdf(onePage("q Q q Q 0 0 m 1 1 l S"), { maxDecodedBytes: 1 << 20, maxOperators: 3 }),
      "No artwork was found in this PDF.",
      "The page paints nothing — it may hold only live text.",
    );
  });
});

describe("readPdf forms", () => {
  // What a form draws is what the same content draws on the page: every
  // operator that reads operands, names where numbers belong, missing and
  // extra operands, and a form drawn from inside the form.
  const inner = stream("/Type /XObject /Subtype /Form", "1 1 m 4 2.5 l S");
  it.each([
    ["lines and curves", "0 0 m 10 0 l 10 10 20 20 30 10 c 5 5 40 40 v 1 2 3 4 y h S"],
    ["rectangles and a matrix", "q 2 0 0 2 3.25 -1 cm 1 1 5 5 re f Q 0 0 2 2 re S"],
    ["names where numbers belong and missing operands", "/A 3 m 7 l 1 2 3 4 5 6 7 8 l /B /C re S"],
    ["extra operands and clips", "9 9 9 9 0 0 m 50 50 l 40 0 l h W n 0 0 m 60 60 l S"],
    ["a form drawn from inside, and names it cannot draw", "/Inner Do 3 Do /Missing Do 0 0 m 1 1 l S"],
  ])("%s", (_label, content) => {
    const resources = "/Resources << /XObject << /G 5 0 R /Inner 6 0 R >> >>";
    const onPage = readPdf(onePage(content, resources, ["", inner]));
    const inForm = readPdf(
      onePage("/G Do", resources, [stream(`/Type /XObject /Subtype /Form ${resources}`, content), inner]),
    );
    expect(inForm.markup).toBe(onPage.markup);
    expect(inForm.notes).toEqual(onPage.notes);
  });
});

describe("readPdf leaves out layers the file hides", () => {
  const hiddenNote = "Left out {n} shape(s) on layers the file hides.";
  /** A square of side 20 at (x, 700), stroked. */
  const square = (x: number): string => `${x} 700 20 20 re S`;

  /**
   * Catalog (1) with optional content whose default configuration is `config`,
   * groups On (5), Off (6) and Unlisted (9), a membership dictionary (7) of
   * `membership`, a form (8) drawing one square on layer `formLayer`.
   */
  const layered = (content: string, config: string, membership = "/OCGs [5 0 R 6 0 R]", formLayer = "6 0 R"): Uint8Array =>
    pdfFile([
      `<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [5 0 R 6 0 R 9 0 R] /D << ${config} >> >> >>`,
      "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >>",
      "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Properties << /On 5 0 R /Off 6 0 R /Member 7 0 R /Unlisted 9 0 R >> /XObject << /F 8 0 R >> >> >>",
      stream("", content),
      "<< /Type /OCG /Name (Cut lines) >>",
      "<< /Type /OCG /Name (Registration marks) >>",
      `<< /Type /OCMD ${membership} >>`,
      stream(`/Type /XObject /Subtype /Form /BBox [0 0 612 792] /OC ${formLayer}`, square(500)),
      "<< /Type /OCG /Name (Notes) >>",
    ]);
  const starts = (bytes: Uint8Array): number[] => markupOf(readPdf(bytes)).paths.map((p) => commands(p.d)[0]?.args[0] ?? -1);

  it("content marked with a group the default configuration lists off is left out and counted", () => {
    const content = [
      square(10),
      `/OC /On BDC ${square(100)} EMC`,
      `/OC /Off BDC ${square(200)} 300 700 m 320 700 l S EMC`,
      // Marked content inside hidden content, and plain marked content around a hidden block.
      `/Span BMC /OC /Off BDC /Span BMC ${square(330)} EMC EMC ${square(400)} EMC`,
      "/F Do",
    ].join("\n");
    const bytes = layered(content, "/OFF [6 0 R]");
    const drawing = readPdf(bytes);
    expect(starts(bytes)).toEqual([10, 100, 400]);
    expect(drawing.contours).toBe(3);
    expect(drawing.notes).toEqual([shown(hiddenNote, { n: 4 })]);
  });

  it("a file whose configuration hides nothing draws every layer, without the note", () => {
    const drawing = readPdf(layered(`/OC /Off BDC ${square(200)} EMC /F Do`, "/Order [5 0 R 6 0 R]"));
    expect(drawing.contours).toBe(2);
    expect(drawing.notes).toEqual([]);
  });

  it("a base state of off hides every group but those listed on", () => {
    const content = `/OC /On BDC ${square(100)} EMC /OC /Off BDC ${square(200)} EMC /OC /Unlisted BDC ${square(300)} EMC`;
    expect(starts(layered(content, "/BaseState /OFF /ON [5 0 R]"))).toEqual([100]);
  });

  it.each([
    ["any on (the default policy)", "/OCGs [5 0 R 6 0 R]", true],
    ["all on", "/OCGs [5 0 R 6 0 R] /P /AllOn", false],
    ["any off", "/OCGs [5 0 R 6 0 R] /P /AnyOff", true],
    ["any off, every group on", "/OCGs [5 0 R] /P /AnyOff", false],
    ["all off", "/OCGs [6 0 R] /P /AllOff", true],
    ["all off, one group on", "/OCGs [5 0 R 6 0 R] /P /AllOff", false],
    ["a single group, not an array", "/OCGs 6 0 R", false],
    ["no groups at all", "", true],
    ["a visibility expression before the policy", "/OCGs [5 0 R 6 0 R] /P /AllOn /VE [/Or 6 0 R [/Not 6 0 R]]", true],
    ["an expression of and", "/OCGs [5 0 R] /VE [/And 5 0 R 6 0 R]", false],
  ])("a membership dictionary of %s", (_label, membership, drawn) => {
    const bytes = layered(`${square(10)} /OC /Member BDC ${square(100)} EMC`, "/OFF [6 0 R]", membership);
    const drawing = readPdf(bytes);
    expect(starts(bytes)).toEqual(drawn ? [10, 100] : [10]);
    expect(drawing.notes).toEqual(drawn ? [] : [shown(hiddenNote, { n: 1 })]);
  });

  it("a form on a shown layer is drawn", () => {
    const drawing = readPdf(layered(`${square(10)} /F Do`, "/OFF [6 0 R]", undefined, "5 0 R"));
    expect(drawing.contours).toBe(2);
    expect(drawing.notes).toEqual([]);
  });
});

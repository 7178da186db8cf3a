import { describe, expect, it } from "vitest";
import { importFile } from "./importFile";
import { readPostScript } from "./postScript";
import { psTokens } from "./psTokens";
import { ascii, commands, expectRefusal, markupOf, shown } from "./testing/importTexts";

const eps = (body: string, box = "%%BoundingBox: 0 0 200 100"): Uint8Array =>
  ascii(`%!PS-Adobe-3.0 EPSF-3.0\n${box}\n%%EndProlog\n${body}\n%%Trailer\n`);

describe("readPostScript geometry", () => {
  it("gsave, concat and grestore place each shape under its own matrix, y from the top", () => {
    const drawing = readPostScript(
      eps("gsave [2 0 0 2 10 10] concat 0 0 moveto 10 0 lineto 10 10 lineto closepath fill grestore\n0 0 moveto 5 0 lineto stroke"),
    );
    const m = markupOf(drawing);
    expect([m.width, m.height]).toEqual(["2.777778in", "1.388889in"]);
    expect(m.viewBox).toEqual([0, 0, 200, 100]);
    expect(m.paths.map((p) => p.d)).toEqual([
      "M10.0000 90.0000 L30.0000 90.0000 L30.0000 70.0000 Z",
      "M0.0000 100.0000 L5.0000 100.0000",
    ]);
    expect(m.paths.every((p) => p.stroke === "#009846" && p.strokeWidth === "1" && p.fillRule === null)).toBe(true);
    expect(drawing).toMatchObject({ format: "EPS", contours: 2, notes: [] });
  });

  it("reads the drawing program names mo, li, cv, cp and f", () => {
    const drawing = readPostScript(eps("%AI5_BeginLayer\n10 10 mo 20 10 li 20 20 30 20 30 30 cv cp f"));
    expect(commands(markupOf(drawing).paths[0]?.d ?? "")).toEqual([
      { op: "M", args: [10, 90] },
      { op: "L", args: [20, 90] },
      { op: "C", args: [20, 80, 30, 80, 30, 70] },
      { op: "Z", args: [] },
    ]);
  });

  it.each([
    ["translate, scale and rotate", "10 20 translate 2 3 scale 90 rotate 0 0 moveto 1 0 lineto stroke", [10, 80, 10, 77]],
    ["relative moves and lines", "5 5 moveto 3 4 rmoveto 1 0 rlineto stroke", [8, 91, 9, 91]],
    ["setmatrix and initmatrix", "[1 0 0 1 50 0] setmatrix 0 0 moveto initmatrix 1 0 lineto stroke", [50, 100, 1, 100]],
    ["v takes the current point as first control", "0 0 moveto 1 1 2 0 v stroke", [0, 100, 0, 100, 1, 99, 2, 100]],
    ["y takes the end as second control", "0 0 moveto 1 1 2 0 y stroke", [0, 100, 1, 99, 2, 100, 2, 100]],
    ["a lineto without a subpath starts one there", "7 7 lineto 8 7 lineto S", [7, 93, 8, 93]],
    ["a curve after closepath starts at the closing point", "0 0 m 1 0 l h 1 1 2 1 2 0 c S", [0, 100, 1, 100, 0, 100, 1, 99, 2, 99, 2, 100]],
  ])("%s", (_label, body, numbers) => {
    const d = markupOf(readPostScript(eps(body))).paths[0]?.d ?? "";
    expect(commands(d).flatMap((c) => c.args)).toEqual(numbers.map((n) => expect.closeTo(n, 4)));
  });

  it("paints even-odd with fill-rule and closes first for b", () => {
    const m = markupOf(readPostScript(eps("0 0 m 1 0 l 1 1 l b* 0 0 m 2 0 l 2 2 l f")));
    expect(m.paths.map((p) => [p.fillRule, p.d.endsWith("Z")])).toEqual([
      ["evenodd", true],
      [null, false],
    ]);
  });

  it("reads only the page: prolog procedures and the trailer are skipped", () => {
    const text =
      "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 10 10\n/p { 0 0 moveto 9 9 lineto stroke } def\n1 2 prologop\n" +
      "%%EndProlog\n(a (nested) string \\) here) pop 0 0 moveto 1 1 lineto stroke\n%%Trailer\ntraileroperator\n";
    const drawing = readPostScript(ascii(text));
    expect(drawing.contours).toBe(1);
    expect(drawing.notes).toEqual([]);
  });

  it("takes the PostScript section a DOS EPS header points at", () => {
    const ps = ascii("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 72 36\n0 0 moveto 72 36 lineto stroke\n");
    const header = new Uint8Array(30);
    const view = new DataView(header.buffer);
    view.setUint32(0, 0xc6d3d0c5, true);
    view.setUint32(4, 30, true);
    view.setUint32(8, ps.length, true);
    const preview = ascii("\x00\x01 not PostScript %%BoundingBox: 0 0 1 1");
    const file = new Uint8Array([...header, ...ps, ...preview]);
    const drawing = importFile(file, "logo.eps");
    expect([markupOf(drawing).width, markupOf(drawing).height]).toEqual(["1.000000in", "0.500000in"]);
  });

  it("prefers the HiResBoundingBox and keeps a box of no size above zero", () => {
    const hires = eps("0 0 moveto 1 1 lineto stroke", "%%BoundingBox: 0 0 100 100\n%%HiResBoundingBox: 0 0 99.5 50.25");
    expect(markupOf(readPostScript(hires)).width).toBe("1.381944in");
    const flat = markupOf(readPostScript(eps("0 0 moveto 1 0 lineto stroke", "%%BoundingBox: 0 5 10 5")));
    expect(flat.height).toBe("0.000000in");
    expect(flat.viewBox[3]).toBeGreaterThan(0);
  });
});

describe("readPostScript refusals and notes", () => {
  it.each([
    ["no %!PS", ascii("0 0 moveto 1 1 lineto stroke"), "This is not a PostScript or EPS file.", "It carries no %!PS header in its first few kilobytes.", undefined],
    [
      "no bounding box",
      ascii("%!PS\n%%BoundingBox: (atend)\n0 0 moveto 1 1 lineto stroke"),
      "This EPS declares no bounding box, so its real size cannot be read.",
      "Every conforming EPS carries a %%BoundingBox comment; this one does not.",
      undefined,
    ],
    [
      "only text",
      eps("/F 12 pop (Hi) show"),
      "No artwork was found in this EPS.",
      "The page paints nothing — it may hold only a placed image or live text.",
      undefined,
    ],
    [
      "unknown operators, the first twelve named",
      eps("o1 o2 o3 o1 o4 o5 o6 o7 o8 o9 o10 o11 o12 o13"),
      "No artwork was found in this EPS.",
      "The page used operators this reader does not know: {names}.",
      { names: "o1, o2, o3, o4, o5, o6, o7, o8, o9, o10, o11, o12" },
    ],
  ])("refuses %s", (_label, bytes, message, detail, vars) => {
    expectRefusal(() => readPostScript(bytes), message, detail, vars);
  });

  it("notes live text, hiding clips and unknown operators in that order, eight names and then an ellipsis", () => {
    const body =
      "(A) show (B) ashow u1 u2 u3 u4 u5 u6 u7 u8 u9 u1\n" +
      "10 10 moveto 20 10 lineto 20 20 lineto clip newpath\n" +
      "0 0 moveto 200 0 lineto 200 100 lineto 0 100 lineto closepath clip newpath\n" +
      "0 0 moveto 5 5 lineto stroke";
    expect(readPostScript(eps(body)).notes).toEqual([
      shown("{n} piece(s) of live text were dropped — a cutter needs outlines, so convert text to curves before exporting.", { n: 2 }),
      shown(
        "{n} clipping path(s) were ignored, and each of them hid part of the page — anything the original kept out of sight comes in visible.",
        { n: 1 },
      ),
      shown("Operators this reader does not know were skipped ({names}). Check the drawing against the original before cutting.", {
        names: "u1, u2, u3, u4, u5, u6, u7, u8, …",
      }),
    ]);
  });

  it("names exactly eight unknown operators without an ellipsis", () => {
    const notes = readPostScript(eps("a1 a2 a3 a4 a5 a6 a7 a8 0 0 moveto 1 1 lineto S")).notes;
    expect(notes).toEqual([
      shown("Operators this reader does not know were skipped ({names}). Check the drawing against the original before cutting.", {
        names: "a1, a2, a3, a4, a5, a6, a7, a8",
      }),
    ]);
  });
});

describe("readPostScript reads a drawing library's prolog", () => {
  const prolog =
    "/q { gsave } bind def\n/Q { grestore } bind def\n/cm { 6 array astore concat } bind def\n/m { moveto } bind def\n" +
    "/re { exch dup neg 3 1 roll 5 3 roll moveto 0 rlineto\n      0 exch rlineto 0 rlineto closepath } bind def\n" +
    "/cairo_image { image cairo_flush_ascii85_file } def\n";
  const withProlog = (body: string, defs = prolog): Uint8Array =>
    ascii(`%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 200 100\n%%BeginProlog\n${defs}%%EndProlog\n%%EndPageSetup\n${body}\n%%Trailer\n`);
  const numbers = (drawing: ReturnType<typeof readPostScript>): number[][] =>
    markupOf(drawing).paths.map((p) => commands(p.d).flatMap((c) => c.args));

  it.each([
    ["q, cm and Q: the matrix holds until its Q", "q 1 0 0 -1 0 100 cm 10 10 m 20 10 l S Q 10 10 m 20 10 l S", [[10, 10, 20, 10], [10, 90, 20, 90]]],
    ["re as the prolog defines it, under a flipped matrix", "q 1 0 0 -1 0 100 cm 10 20 30 -10 re f Q", [[10, 20, 40, 20, 40, 10, 10, 10]]],
    ["rectfill and rectstroke paint a rectangle and leave the current path alone", "5 5 m 10 20 30 10 rectfill 9 5 lineto S 0 0 4 4 rectstroke", [[10, 80, 40, 80, 40, 70, 10, 70], [5, 95, 9, 95], [0, 100, 4, 100, 4, 96, 0, 96]]],
    ["rectclip spanning the box hides nothing and drops the path", "0 0 m 0 0 200 100 rectclip 1 1 m 2 2 l S", [[1, 99, 2, 98]]],
  ])("%s", (_label, body, expected) => {
    const drawing = readPostScript(withProlog(body));
    expect(numbers(drawing)).toEqual(expected.map((path) => path.map((n) => expect.closeTo(n, 4))));
    expect(drawing.notes).toEqual([]);
  });

  it("without those definitions q stays silent and cm stays unknown", () => {
    const drawing = readPostScript(withProlog("q 1 0 0 -1 0 100 cm 10 10 m 20 10 l S Q", "/m { moveto } bind def\n"));
    expect(numbers(drawing)).toEqual([[10, 90, 20, 90]]);
    expect(drawing.notes).toEqual([
      shown("Operators this reader does not know were skipped ({names}). Check the drawing against the original before cutting.", { names: "cm" }),
    ]);
  });

  it("steps over an image's inline data to its end mark, and over an ASCII85 string, whatever they hold", () => {
    const body =
      "/data currentfile /ASCII85Decode filter def\n<< /ImageType 1 /DataSource data /FlateDecode filter /ImageMatrix [ 1 0 0 1 0 0 ] >>\n" +
      "cairo_image\n 0 0 m 9 9 l S (%1 l >~>\n" +
      "/more [ <~ 7 7 m > 8 8 l S ~> ] def\n" +
      "currentfile /ASCIIHexDecode filter image 1 m 2 l c~ >\n" +
      "30 30 m 40 30 l S";
    const drawing = readPostScript(withProlog(body));
    expect(numbers(drawing)).toEqual([[30, 70, 40, 70]]);
    expect(drawing.notes).toEqual([shown("Bitmap images in the file are ignored — only outlines can be cut.")]);
  });
});

describe("readPostScript data the file reads itself", () => {
  /** A stroked square of side 40 with its lower left corner at (x, 20). */
  const square = (x: number): string => `${x} 20 m ${x + 40} 20 l ${x + 40} 60 l ${x} 60 l h S`;
  /** ASCII85 text holding what would open a string, a procedure and a hex string if it were read as tokens. */
  const data = "Gb\"-V(Dh,{V8@<Z[q9M*%?M>(,)0hT<~>";

  it.each([
    [
      "a mesh shading's data kept in a reusable stream (as cairo writes it)",
      "currentfile\n/ASCII85Decode filter /FlateDecode filter /ReusableStreamDecode filter\n" +
        `${data}\n/CairoData exch def\n` +
        "<< /ShadingType 6 /ColorSpace /DeviceRGB /DataSource CairoData /BitsPerCoordinate 32 /BitsPerComponent 16 /BitsPerFlag 8\n" +
        "   /Decode [ 0 400 0 100 0 1 0 1 0 1 ] >>\nshfill",
      ["shfill"],
    ],
    [
      "a shading that reads the file as it is drawn",
      `<< /ShadingType 4 /ColorSpace /DeviceGray /DataSource currentfile /ASCII85Decode filter >> shfill\n${data}`,
      ["shfill"],
    ],
    [
      "a procedure of the file's own reading the data",
      `currentfile /ASCII85Decode filter /FlateDecode filter readmesh\n${data}`,
      ["readmesh"],
    ],
  ])("%s is stepped over, and the drawing after it is read", (_label, block, skipped) => {
    const body = `${square(10)}\n${square(60)}\n${block}\n${square(110)}\n${square(160)}`;
    const drawing = readPostScript(eps(body, "%%BoundingBox: 0 0 400 100"));
    expect(drawing.contours).toBe(4);
    expect(markupOf(drawing).paths.map((p) => commands(p.d)[0]?.args)).toEqual([
      [10, 80],
      [60, 80],
      [110, 80],
      [160, 80],
    ]);
    expect(drawing.notes).toEqual([
      shown("Operators this reader does not know were skipped ({names}). Check the drawing against the original before cutting.", {
        names: skipped.join(", "),
      }),
    ]);
  });
});

describe("psTokens", () => {
  it("splits numbers, names, operators, arrays and strings, and skips procedures, hex strings and comments", () => {
    const text = "1 -2.5 .5e1 16#ff /Name{ 1 (}) 2 }<48656c6c6f>[3](x\\)(y))%c\nop<<>>]";
    expect([...psTokens(text)]).toEqual([
      { kind: "number", value: 1 },
      { kind: "number", value: -2.5 },
      { kind: "number", value: 5 },
      { kind: "number", value: 255 },
      { kind: "name", name: "Name" },
      { kind: "open" },
      { kind: "number", value: 3 },
      { kind: "close" },
      { kind: "string" },
      { kind: "operator", name: "op" },
      { kind: "close" },
    ]);
  });
});

import { describe, expect, it } from "vitest";
import { readHpgl } from "./hpgl";
import { importFile } from "./importFile";
import { ascii, commands, expectRefusal, markupOf, shown } from "./testing/importTexts";

const unitsNote = "Read at 1016 plotter units per inch. Check the size against the real part.";
const pensNote = "The file used {n} pens ({pens}); every contour comes in on the cut layer.";
const labelsNote = "{n} text label(s) dropped: HP-GL text is not cut geometry.";
const ignoredNote = "Ignored the file's cutting conditions and modes ({names}). The machine keeps its own.";

const curves = (d: string): number => commands(d).filter((c) => c.op === "C").length;

describe("readHpgl geometry", () => {
  it("draws a pen-down run as one path of true size, y from the top", () => {
    const drawing = readHpgl("IN;PU0,0;PD1016,0,1016,1016;");
    const m = markupOf(drawing);
    expect([m.width, m.height]).toEqual(["1.000000in", "1.000000in"]);
    expect(m.paths.map((p) => [p.d, p.strokeWidth])).toEqual([["M0.000 1016.000 L1016.000 1016.000 L1016.000 0.000", "1"]]);
    expect(drawing).toMatchObject({ format: "HP-GL", contours: 1, notes: [shown(unitsNote)] });
  });

  it("draws a circle of radius 254 at 500,500 as one closed path of 12 pieces, 0.5 in across", () => {
    const drawing = readHpgl("IN;PU500,500;CI254;");
    const m = markupOf(drawing);
    expect(m.paths).toHaveLength(1);
    const d = m.paths[0]?.d ?? "";
    expect([curves(d), d.endsWith("Z"), m.width, m.height]).toEqual([12, true, "0.500000in", "0.500000in"]);
    expect(commands(d)[0]).toEqual({ op: "M", args: [508, 254] });
  });

  it("after a circle the pen and the current point are as before", () => {
    const drawing = readHpgl("IN;PU500,500;PD;CI254;PD510,500;");
    const m = markupOf(drawing);
    expect(m.paths.map((p) => commands(p.d)[0]?.args)).toEqual([
      [508, 254],
      [254, 254],
    ]);
  });

  it.each([
    ["a 90° arc about an absolute centre", "IN;PA1016,0;PD;AA0,0,90;", 3, [0, 1016]],
    ["a -45° arc about a relative centre", "IN;PA1016,0;PD;AR-1016,0,-45;", 2, [718.420, -718.420]],
    ["a 31° arc", "IN;PA1016,0;PD;AA0,0,31;", 2, [870.882, 523.279]],
    ["a sweep of a billion degrees: one turn and the rest", "IN;PA1016,0;PD;AA0,0,1000000000;", 22, [176.427, -1000.564]],
    ["the same sweep backwards", "IN;PA1016,0;PD;AA0,0,-1000000000;", 22, [176.427, 1000.564]],
    ["exactly two turns: one turn", "IN;PA1016,0;PD;AA0,0,720;", 12, [1016, 0]],
  ])("%s", (_label, text, pieces, end) => {
    const drawing = readHpgl(`${text}PR10,0;`);
    const cmds = commands(markupOf(drawing).paths[0]?.d ?? "");
    expect(cmds.filter((c) => c.op === "C")).toHaveLength(pieces);
    // The current point moved to the arc's end: the next relative line starts there.
    const lastCurve = cmds.filter((c) => c.op === "C").at(-1)?.args ?? [];
    const line = cmds.at(-1)?.args ?? [];
    expect(line[0]! - lastCurve[4]!).toBeCloseTo(10, 3);
    expect(line[1]! - lastCurve[5]!).toBeCloseTo(0, 3);
    const arcOnly = readHpgl(text);
    const bounds = /viewBox="0 0 ([\d.]+) ([\d.]+)"/.exec(arcOnly.markup);
    expect(bounds).not.toBeNull();
    const endIn = commands(markupOf(arcOnly).paths[0]?.d ?? "")
      .filter((c) => c.op !== "Z")
      .at(-1)?.args.slice(-2) ?? [];
    const first = commands(markupOf(arcOnly).paths[0]?.d ?? "")[0]?.args ?? [];
    // Relative to the start (1016, 0) as written, y flipped.
    expect(endIn[0]! - first[0]! + 1016).toBeCloseTo(end[0]!, 2);
    expect(-(endIn[1]! - first[1]!)).toBeCloseTo(end[1]!, 2);
  });

  it("an arc with the pen up only moves the current point", () => {
    const drawing = readHpgl("IN;PU1016,0;AA0,0,90;PD0,2032;");
    expect(commands(markupOf(drawing).paths[0]?.d ?? "").map((c) => c.op)).toEqual(["M", "L"]);
    expect(markupOf(drawing).width).toBe("0.000984in");
  });

  it("relative mode, pen changes and a closing run", () => {
    const drawing = readHpgl("IN;PU0,0;PD;PR100,0,0,100,-100,0,0,-100;SP2;PA0,0;PD50,50;");
    const m = markupOf(drawing);
    expect(m.paths.map((p) => p.d.endsWith("Z"))).toEqual([true, false]);
    expect(drawing.contours).toBe(2);
  });

  it.each([
    ["a path of one point", "IN;PU5,5;PD;PU;", "This plotter file draws nothing.", "It parsed as HP-GL, but the pen is never put down along a path."],
    ["no instruction", "12,34;;\n", "This file holds no HP-GL instructions.", "Nothing in it parsed as a plotter command, so it may not be a .plt file at all."],
    [
      "SC anywhere",
      "IN;PD0,0,10,10;SC0,100,0,100;",
      "This file scales its own coordinates (SC), which this importer cannot read.",
      "Export it again with scaling turned off, or send the file to ZEFT and we will add it.",
    ],
    [
      "PE",
      "IN;PE<=;PD0,0,10,10;",
      "This file uses compressed coordinates (PE), which this importer cannot read.",
      "Export it again with scaling turned off, or send the file to ZEFT and we will add it.",
    ],
    ["SC and IN inside a label", "IN;LBSC;IN\u0003;", "This plotter file draws nothing.", "It parsed as HP-GL, but the pen is never put down along a path."],
  ])("refuses %s", (_label, text, message, detail) => {
    expectRefusal(() => readHpgl(text), message, detail);
  });
});

describe("readHpgl notes", () => {
  it("gives units, pens, labels and ignored mnemonics in that order", () => {
    const text = "IN;SP3;PD0,0,10,10;SP1;VS10;PU;PD20,20;LBone\u0003;DT*;LBtwo*;SP0;FS4;PU;PD30,30,31,31;";
    expect(readHpgl(text).notes).toEqual([
      shown(unitsNote),
      shown(pensNote, { n: 2, pens: "1, 3" }),
      shown(labelsNote, { n: 2 }),
      shown(ignoredNote, { names: "FS, VS" }),
    ]);
  });

  it.each([
    ["an empty DT parameter resets the terminator to ETX", "DT*;DT;LBa*b\u0003;PD1,1;", 1],
    ["DT takes its first character after blanks and commas", "DT ,#;LBa\u0003b#PD1,1;", 1],
  ])("%s", (_label, text, paths) => {
    const drawing = readHpgl(`IN;PU0,0;${text}`);
    expect(drawing.contours).toBe(paths);
    expect(drawing.notes).toContain(shown(labelsNote, { n: 1 }));
  });

  it("swallows a comment to its semicolon, a quoted text whole, and still counts CO as ignored", () => {
    const drawing = readHpgl('IN;PU0,0;PD10,0;CO IN PD5,5 "quoted; IN;PU" done;PD20,0;');
    expect(commands(markupOf(drawing).paths[0]?.d ?? "").map((c) => c.args[0])).toEqual([0, 10, 20]);
    expect(drawing.notes.at(-1)).toBe(shown(ignoredNote, { names: "CO" }));
  });

  it("reads a file's bytes as Latin-1 through importFile", () => {
    const bytes = new Uint8Array([...ascii("IN;LB"), 0xe9, 0x80, 3, ...ascii("PU0,0;PD10,10;")]);
    const drawing = importFile(bytes, "cut.plt");
    expect(drawing.format).toBe("HP-GL");
    expect(drawing.contours).toBe(1);
  });
});

describe("readHpgl arcs, rectangles, wedges and curves", () => {
  // Each draws an outline of the given size in plotter units; none is a mode to ignore.
  it.each([
    ["a three-point arc (AT) through the top of a circle", "IN;PU0,0;PD;AT508,508,1016,0;", 1, false, [1016, 508]],
    ["a three-point arc (RT) relative to the current point", "IN;PU100,100;PD;RT508,-508,1016,0;", 1, false, [1016, 508]],
    ["an AT through three points on a line is a line", "IN;PU0,0;PD;AT508,0,1016,0;", 1, false, [1016, 1]],
    ["an edge rectangle (EA) with the pen up", "IN;PU100,100;EA1116,608;", 1, true, [1016, 508]],
    ["an edge rectangle (ER), relative", "IN;PU100,100;ER-1016,508;", 1, true, [1016, 508]],
    ["a filled rectangle (RA) gives its outline", "IN;PU0,0;RA1016,1016;", 1, true, [1016, 1016]],
    ["a filled rectangle (RR) gives its outline", "IN;PU0,0;RR1016,-508;", 1, true, [1016, 508]],
    ["a quarter wedge (EW)", "IN;PU0,0;EW1016,0,90;", 1, true, [1016, 1016]],
    ["a filled half wedge (WG) gives its outline", "IN;PU0,0;WG508,0,180;", 1, true, [1016, 508]],
    ["a full wedge is a circle", "IN;PU0,0;EW508,0,360;", 1, true, [1016, 1016]],
    ["a Bézier (BZ)", "IN;PU0,0;PD;BZ0,1016,1016,1016,1016,0;", 1, false, [1016, 1016]],
    ["two relative Béziers (BR), each from the end of the last", "IN;PU0,0;PD;BR0,508,508,508,508,0,0,-508,508,-508,508,0;", 1, false, [1016, 1016]],
  ])("%s", (_label, text, contours, closed, size) => {
    const drawing = readHpgl(text);
    const m = markupOf(drawing);
    expect(drawing.contours).toBe(contours);
    expect(m.paths.map((p) => p.d.endsWith("Z"))).toEqual([closed]);
    expect(m.viewBox[2]).toBeCloseTo(size[0]!, 0);
    expect(m.viewBox[3]).toBeCloseTo(size[1]!, 0);
    expect(drawing.notes).toEqual([shown(unitsNote)]);
  });

  it.each([
    ["a fill wedge and its edge wedge", "IN;PU0,0;WG1016,0,90;EW1016,0,90;", 1],
    ["an edge wedge and its fill wedge, a mode between", "IN;PU0,0;EW1016,0,90;FT1;WG1016,0,90;", 1],
    ["a fill rectangle and its edge rectangle", "IN;PU0,0;RA1016,1016;EA1016,1016;", 1],
    ["the same wedge filled and edged twice over", "IN;PU0,0;WG1016,0,90;EW1016,0,90;WG1016,0,90;EW1016,0,90;", 2],
    ["a fill wedge and an edge wedge of another sweep", "IN;PU0,0;WG1016,0,90;EW1016,0,180;", 2],
    ["a fill wedge and its edge wedge about another centre", "IN;PU0,0;WG1016,0,90;PU10,0;EW1016,0,90;", 2],
  ])("%s: one outline for each figure, cut once", (_label, text, contours) => {
    const drawing = readHpgl(text);
    expect(drawing.contours).toBe(contours);
    expect(markupOf(drawing).paths).toHaveLength(contours);
  });

  it.each([
    ["a pen put down without a move", "IN;PU0,0;PD1016,0;PU5080,5080;PD;PU;", 1],
    ["a pen put down on the point where it stands", "IN;PU0,0;PD1016,0;PU5080,5080;PD5080,5080;PU;", 1],
    ["a circle of no radius", "IN;PU0,0;PD1016,0;PU5080,5080;CI0;", 1],
  ])("%s is no contour and does not count in the size", (_label, text, contours) => {
    const drawing = readHpgl(text);
    expect(drawing.contours).toBe(contours);
    const m = markupOf(drawing);
    expect([m.width, m.height]).toEqual(["1.000000in", "0.000984in"]);
  });

  it("a file of dots only draws nothing", () => {
    expectRefusal(() => readHpgl("IN;PU10,10;PD10,10;PU20,20;PD;PD20,20;PU;"), "This plotter file draws nothing.", "It parsed as HP-GL, but the pen is never put down along a path.");
  });

  it("leaves the current point and pen of an edge rectangle as they were", () => {
    const drawing = readHpgl("IN;PU0,0;PD;EA100,100;PD200,0;");
    expect(drawing.contours).toBe(2);
    expect(commands(markupOf(drawing).paths[1]?.d ?? "").map((c) => c.op)).toEqual(["M", "L"]);
  });

  it("an AT moves to its end point with the pen up", () => {
    const drawing = readHpgl("IN;PU0,0;AT508,508,1016,0;PD1016,1016;");
    // One straight run up from (1016, 0): the left edge, at the bottom once y is flipped.
    expect(drawing.contours).toBe(1);
    expect(commands(markupOf(drawing).paths[0]?.d ?? "")[0]?.args).toEqual([0, 1016]);
  });

  it("skips a buffered label (BL) as text, not commands", () => {
    const drawing = readHpgl("IN;PU0,0;BLPD500,500;PU\u0003;PD100,0;");
    expect(drawing.contours).toBe(1);
    expect(markupOf(drawing).viewBox[2]).toBe(100);
  });
});

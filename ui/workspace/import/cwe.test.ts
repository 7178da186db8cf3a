import { describe, expect, it } from "vitest";
import { readCwe } from "./cwe";
import { importFile } from "./importFile";
import { damageHint } from "./importError";
import { cweFile, rawDcl, writeMatch } from "./testing/dclEncoder";
import { ascii, commands, dataBounds, expectRefusal, markupOf, shown } from "./testing/importTexts";

const records = (...lines: string[]): string => ["STRT", ...lines, "ENDS", ""].join("\r\n");
const twoLines = ["HOBJ", "PATH", "LINE 0 0 10 0", "LINE 10 0 10 20", "ENDP"];

const versionNote =
  "This file was written by {header}; the reader was checked on version 6.1 files. Compare it with the drawing in SignLab before cutting.";
const polyarcNote =
  "Some outlines in the file are SignLab polyarcs, which this program cannot read yet, and were not imported. In SignLab, convert them to Bezier curves and save again.";
const noOutlineNote =
  "Some objects in the file have no outline (text or a picture) and were not imported. Convert text to curves in SignLab if it has to be cut.";

describe("readCwe header", () => {
  it.each([
    ["plain text under a .cwe name", ascii("STRT\r\nHOBJ\r\n"), "This is not a SignLab (CadLink) file.", "It has a SignLab file name but not the CadLink signature inside.", undefined],
    [
      "the end-of-file mark 100 bytes after the signature",
      Uint8Array.from([...ascii(`Cadlink Version 6.1${" ".repeat(81)}`), 26, 0, 6]),
      "This CWE file's header is damaged.",
      damageHint,
      undefined,
    ],
    [
      "unpacked text that does not begin STRT",
      cweFile("HOBJ\r\nPATH\r\n"),
      "This CWE file is laid out in a way this program does not know.",
      "It was written by {header}. Open it in SignLab and export it to SVG.",
      { header: "Cadlink Version 6.1" },
    ],
  ])("refuses %s", (_label, bytes, message, detail, vars) => {
    expectRefusal(() => importFile(bytes, "sign.cwe"), message, detail, vars);
  });
});

describe("readCwe records", () => {
  it.each([
    ["UNIT MM", ["UNIT MM", ...twoLines], ["0.393701in", "0.787402in"]],
    ["UNIT IN, 25.4 times larger", ["UNIT in", ...twoLines], ["10.000000in", "20.000000in"]],
    ["no UNIT reads centimetres", twoLines, ["3.937008in", "7.874016in"]],
    ["the first UNIT only", ["UNIT MM", "UNIT IN", ...twoLines], ["0.393701in", "0.787402in"]],
    ["a BEZI bulging past its end points widens the bounds", ["UNIT MM", "HOBJ", "PATH", "BEZI 0 0 0 10 25.4 10 25.4 0", "ENDP"], ["1.000000in", "0.295276in"]],
    ["segments whose points coincide are dropped", ["UNIT MM", "HOBJ", "PATH", "LINE 5 5 5 5", "BEZI 1 1 1 1 1 1 1 1", "LINE 0 0 25.4 0", "ENDP"], ["1.000000in", "0.000039in"]],
  ])("%s", (_label, lines, size) => {
    const drawing = readCwe(cweFile(records(...lines)));
    const m = markupOf(drawing);
    expect([m.width, m.height]).toEqual(size);
    expect(drawing).toMatchObject({ format: "SignLab CWE", contours: 1, notes: [] });
    expect(m.paths[0]).toMatchObject({ strokeWidth: "0.5", stroke: "#009846" });
  });

  it("TMAT scales and shifts the path, y measured from the top", () => {
    const m = markupOf(readCwe(cweFile(records("UNIT MM", "TMAT 2 0 0 2 5 5", ...twoLines))));
    expect(commands(m.paths[0]?.d ?? "")).toEqual([
      { op: "M", args: [0, 40] },
      { op: "L", args: [20, 40] },
      { op: "L", args: [20, 0] },
    ]);
    expect(m.viewBox).toEqual([0, 0, 20, 40]);
  });

  it("PRCT gives one closed rectangle of its corner and size under its own matrix", () => {
    const m = markupOf(readCwe(cweFile(records("UNIT MM", "HOBJ", "PRCT", "1 0 0 1 100 0 0 10 20 0 30 40"))));
    expect(m.paths).toHaveLength(1);
    expect(m.paths[0]?.d.endsWith("Z")).toBe(true);
    expect(dataBounds(m.paths[0]?.d ?? "")).toEqual([0, 0, 30, 40]);
  });

  it("POLY runs: a flag of 1 ends a run, a far start opens a new subpath, a run back to its start closes", () => {
    const poly = ["POLY 7", "0 0 0", "10 0 0", "10 10 0", "0 0 1", "50 50 0", "60 50 1", "70 70 0"];
    const d = markupOf(readCwe(cweFile(records("UNIT MM", "HOBJ", ...poly)))).paths[0]?.d ?? "";
    expect(commands(d).map((c) => c.op).join("")).toBe("MLLLZML");
  });

  it("joins segments whose ends meet within 0.001 mm, and no further", () => {
    const lines = ["UNIT MM", "HOBJ", "PATH", "LINE 0 0 10 0", "LINE 10.0009 0 10 10", "LINE 10.01 10 0 10", "ENDP"];
    expect(commands(markupOf(readCwe(cweFile(records(...lines)))).paths[0]?.d ?? "").map((c) => c.op).join("")).toBe("MLLML");
  });

  it.each([
    ["POLY 5 with three lines left", ["HOBJ", "POLY 5", "0 0 0", "1 1 0", "2 2 1"], "This CWE file has a damaged {tag} record.", damageHint, { tag: "POLY" }],
    ["POLY of a fraction", ["HOBJ", "POLY 1.5", "0 0 0", "1 1 0"], "This CWE file has a damaged {tag} record.", damageHint, { tag: "POLY" }],
    ["a LINE of three numbers", ["HOBJ", "PATH", "LINE 0 0 1", "ENDP"], "This CWE file has a damaged {tag} record.", damageHint, { tag: "LINE" }],
    ["a TMAT of five numbers", ["TMAT 1 0 0 1 0"], "This CWE file has a damaged {tag} record.", damageHint, { tag: "TMAT" }],
    ["a PRCT without its line", ["HOBJ", "PRCT"], "This CWE file has a damaged {tag} record.", damageHint, { tag: "PRCT" }],
    ["UNIT FT", ["UNIT ft", ...twoLines], "This CWE file uses units this program does not know.", 'The file says its units are "{unit}".', { unit: "FT" }],
    [
      "polyarcs only",
      ["HOBJ", "PARC", "HOBJ", "PARC"],
      "This CWE file draws nothing.",
      "Its outlines are SignLab polyarcs, which this program cannot read yet. In SignLab, select everything, convert it to Bezier curves and save, or export the drawing to SVG.",
      undefined,
    ],
    ["objects without outlines", ["HOBJ", "HOBJ", "PATH", "ENDP"], "This CWE file draws nothing.", "It opened, but none of its objects has an outline to cut.", undefined],
  ])("refuses %s", (_label, lines, message, detail, vars) => {
    expectRefusal(() => readCwe(cweFile(records(...lines))), message, detail, vars);
  });
});

describe("readCwe notes", () => {
  it.each([
    ["a version 8.0 writer", "Cadlink Version 8.0", twoLines, [shown(versionNote, { header: "Cadlink Version 8.0" })]],
    ["the checked version in capitals", "CADLINK VERSION 6.1", twoLines, []],
    ["polyarcs beside a path", "Cadlink Version 6.1", ["HOBJ", "PARC", ...twoLines], [shown(polyarcNote)]],
    ["an object without an outline", "Cadlink Version 6.1", ["HOBJ", "SGRP", "HOBJ", ...twoLines, "HOBJ"], [shown(noOutlineNote)]],
    [
      "all three, in order",
      "Cadlink Version 7",
      ["HOBJ", "PARC", "HOBJ", ...twoLines],
      [shown(versionNote, { header: "Cadlink Version 7" }), shown(polyarcNote), shown(noOutlineNote)],
    ],
  ])("%s", (_label, header, lines, notes) => {
    expect(readCwe(cweFile(records(...lines), { coded: true, dictBits: 5 }, header)).notes).toEqual(notes);
  });
});

describe("readCwe unpacking limit", () => {
  it("a small stream of repeated matches past the limit is refused", () => {
    const packed = rawDcl([0, 4], (w, bits) => {
      for (const c of "STRT") {
        w.bits(0, 1);
        w.bits(c.charCodeAt(0), 8);
      }
      for (let k = 0; k < 4100; k++) writeMatch(w, 518, 4, bits);
    });
    const file = Uint8Array.from([...ascii("Cadlink Version 6.1\r\n"), 26, ...packed]);
    expectRefusal(() => readCwe(file, 1 << 20), "This CWE file's drawing could not be unpacked.", damageHint);
  });
});

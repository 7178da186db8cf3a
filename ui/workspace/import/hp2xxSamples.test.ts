// The plotter samples that Debian's hp2xx package ships, read as a shop would receive them.
import { gunzipSync } from "node:zlib";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { importFile } from "./importFile";
import { commands, expectRefusal, markupOf, shown } from "./testing/importTexts";

const folder = "/usr/share/doc/hp2xx/hp-tests";

function sample(name: string): Uint8Array {
  const raw = readFileSync(join(folder, name));
  return new Uint8Array(name.endsWith(".gz") ? gunzipSync(raw) : raw);
}

// hp2xx names its plotter files ".hp"; a shop saves them as ".plt", which is how they arrive here.
const read = (name: string) => importFile(sample(name), name.replace(/\.gz$/, "").replace(/\.hp$/, ".plt"));

describe("hp2xx samples", () => {
  it.each([
    ["arcs.hp", "This file scales its own coordinates (SC), which this importer cannot read.", "Export it again with scaling turned off, or send the file to ZEFT and we will add it.", undefined],
    ["acad.hp.gz", "This file scales its own coordinates (SC), which this importer cannot read.", "Export it again with scaling turned off, or send the file to ZEFT and we will add it.", undefined],
    ["pages.2.eps", "No artwork was found in this EPS.", "The page used operators this reader does not know: {names}.", { names: "eop, @end" }],
  ])("%s is refused", (name, message, detail, vars) => {
    expectRefusal(() => read(name), message, detail, vars);
  });

  it("pages.hp: its three page frames, drawn by edge rectangles with the pen up, and its labels skipped", () => {
    const drawing = read("pages.hp");
    const m = markupOf(drawing);
    expect(m.paths.map((p) => p.d.endsWith("Z"))).toEqual([true, true, true]);
    expect([m.width, m.height]).toEqual(["0.984252in", "0.984252in"]);
    expect(drawing.notes).toContain(shown("{n} text label(s) dropped: HP-GL text is not cut geometry.", { n: 3 }));
  });

  it("colors.hp: seven closed squares on seven pens", () => {
    const drawing = read("colors.hp");
    const m = markupOf(drawing);
    expect(m.paths).toHaveLength(7);
    expect(m.paths.every((p) => p.d.endsWith("Z"))).toBe(true);
    expect([m.width, m.height]).toEqual(["1.377953in", "1.377953in"]);
    expect(drawing.notes).toEqual([
      shown("Read at 1016 plotter units per inch. Check the size against the real part."),
      shown("The file used {n} pens ({pens}); every contour comes in on the cut layer.", { n: 7, pens: "1, 2, 3, 4, 5, 6, 7" }),
    ]);
  });

  it("ci.hp: four closed circles, its comment and line widths ignored", () => {
    const drawing = read("ci.hp");
    const m = markupOf(drawing);
    expect(m.paths.map((p) => [commands(p.d).filter((c) => c.op === "C").length, p.d.endsWith("Z")])).toEqual(
      Array(4).fill([12, true]),
    );
    expect(drawing.notes.at(-1)).toBe(
      shown("Ignored the file's cutting conditions and modes ({names}). The machine keeps its own.", { names: "CO, PW" }),
    );
  });

  it("inter.hp: three pens and three ignored mnemonics", () => {
    const notes = read("inter.hp.gz").notes;
    expect(notes).toContain(
      shown("The file used {n} pens ({pens}); every contour comes in on the cut layer.", { n: 3, pens: "1, 2, 3" }),
    );
    expect(notes).toContain(
      shown("Ignored the file's cutting conditions and modes ({names}). The machine keeps its own.", { names: "CA, LT, PG" }),
    );
  });
});

// @vitest-environment node
import paper from "paper";
import { describe, expect, it, vi } from "vitest";
import { addGhost, partData } from "../document/partData";
import { EditorEngine } from "./EditorEngine";
import { ruDictionary } from "../../foundation/ruDictionary";
import { translate } from "../../foundation/translate";
import { foreignSquare, openEngine, ourFile, part, recorder, square, strokeHex, twoPartFixture } from "../testing/fixtures";

const golden =
  '<?xml version="1.0" encoding="UTF-8"?>\n' +
  '<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" version="1.1" width="12.5in" height="2in" viewBox="100 50 1200 192" data-zeft-units-per-inch="96">\n' +
  "<title>ZEFT Software pattern</title>\n" +
  '<g id="doc" fill="none" fill-rule="nonzero" stroke-linecap="butt" stroke-linejoin="miter" stroke-miterlimit="10" stroke-dasharray="" stroke-dashoffset="0" paint-order="fill">' +
  '<path d="M100,50h1200v192z" data-paper-data="{&quot;zeft.partName&quot;:&quot;Hood&quot;,&quot;zeft.price&quot;:40}" id="hood" stroke="#000080" stroke-width="2"/>' +
  '<path d="M200.123,100h96v96h-96z" id="roof" stroke="#ff8080" stroke-width="1"/></g>\n' +
  "</svg>\n";

/** A part drawn in the engine (no file colours), as the drawing tools make them. */
function drawnPart(engine: EditorEngine, colour: string | null): paper.Path {
  engine.activate();
  const path = new paper.Path.Rectangle(new paper.Rectangle(0, 0, 20, 10));
  path.strokeColor = new paper.Color(engine.cutColour());
  path.strokeWidth = 1;
  path.strokeScaling = false;
  if (colour !== null) partData.colour.write(path, colour);
  engine.content!.addChild(path);
  return path;
}

describe("export", () => {
  it("writes the golden file of the two-part fixture", async () => {
    const engine = await openEngine(twoPartFixture);
    expect(engine.exportSVG()).toBe(golden);
  });

  it("reads back with the same units, coordinates and data", async () => {
    for (const unitsPerInch of [96, 72]) {
      const first = await openEngine(ourFile(square("a", 10.5, -20.25, 30, { "zeft.partName": "Door", "zeft.level": 3 }) + square("b", 200, 40, 5), unitsPerInch));
      const again = await openEngine(first.exportSVG());
      expect(again.unitsPerInch).toBe(unitsPerInch);
      expect(again.items().map((p) => [p.name, p.bounds.x, p.bounds.y, p.bounds.width, p.data])).toEqual(
        first.items().map((p) => [p.name, p.bounds.x, p.bounds.y, p.bounds.width, p.data]),
      );
      expect(again.metrics()).toEqual(first.metrics());
    }
  });

  it("keeps every point of a long outline within half a thousandth, and leaves the drawing as it was", async () => {
    // 600 corners and a circle of curves, none of them on the thousandth grid:
    // written as steps, each rounded on its own, the outline would drift along its length.
    const corners = Array.from({ length: 600 }, (_, i) => {
      const a = (i / 600) * 2 * Math.PI;
      return `${(10.1234567 + 5.0004321 * Math.cos(a)).toFixed(7)} ${(7.7654321 + 3.3334444 * Math.sin(a)).toFixed(7)}`;
    });
    const body = `<path id="ring" d="M${corners.join(" L")} Z" stroke="#000000" fill="none"/>` + square("sq", 0.1111, 0.2222, 1.0004);
    const first = await openEngine(ourFile(body, 1));
    first.activate();
    const circle = new paper.Path.Circle(new paper.Point(20.12345, 3.45678), 2.3456789);
    circle.name = "circle";
    circle.strokeColor = new paper.Color(first.cutColour());
    first.content!.addChild(circle);
    const ends = (engine: EditorEngine) =>
      engine.items().map((p) => (p as paper.Path).segments.flatMap((s) => [s.point, s.point.add(s.handleIn), s.point.add(s.handleOut)].map((p) => ({ x: p.x, y: p.y }))));
    const drawn = ends(first);
    const again = await openEngine(first.exportSVG());
    expect(ends(first)).toEqual(drawn);
    const read = ends(again);
    expect(read.map((ring) => ring.length)).toEqual(drawn.map((ring) => ring.length));
    const worst = Math.max(...drawn.flatMap((ring, r) => ring.map((p, i) => Math.max(Math.abs(p.x - read[r]![i]!.x), Math.abs(p.y - read[r]![i]!.y)))));
    expect(worst).toBeLessThanOrEqual(0.0005 + 1e-9);
  });

  it("writes a part read as navy width 2 back so, and shows it in the cut colour meanwhile", async () => {
    const engine = await openEngine(twoPartFixture);
    const hood = part(engine, "hood");
    expect([strokeHex(hood), hood.strokeWidth, hood.strokeScaling]).toEqual(["#4fd07f", 1, false]);
    expect(engine.exportSVG()).toContain('id="hood" stroke="#000080" stroke-width="2"');
  });

  it("writes a part drawn here with a part colour as the cut colour at units per inch / 96", async () => {
    const engine = await openEngine(ourFile(square("a", 0, 0, 10), 72));
    drawnPart(engine, "#ff00ff").name = "drawn";
    drawnPart(engine, null).name = "plain";
    const text = engine.exportSVG();
    expect(text).toMatch(/id="drawn" stroke="#009846" stroke-width="0.75"/);
    expect(text).toMatch(/id="plain" stroke="#009846" stroke-width="0.75"/);
  });

  it("puts the display colours back after an export that throws", async () => {
    const engine = await openEngine(twoPartFixture);
    vi.spyOn(engine.content!, "exportSVG").mockImplementation(() => {
      throw new Error("disk full");
    });
    expect(() => engine.exportSVG()).toThrow("disk full");
    const hood = part(engine, "hood");
    expect([strokeHex(hood), hood.strokeWidth, hood.strokeScaling, hood.fillColor]).toEqual(["#4fd07f", 1, false, null]);
  });

  it("refuses a document without parts", () => {
    const engine = new EditorEngine({ width: 100, height: 100 });
    expect(() => engine.exportSVG()).toThrow("This document has no geometry to save.");
  });
});

describe("open", () => {
  it("puts a foreign drawing 14 in above the film with its left edge at 0", async () => {
    const engine = await openEngine(foreignSquare);
    const b = engine.content!.bounds;
    expect([b.left, b.bottom, b.width]).toEqual([0, -14 * 96, 96]);
  });

  it("leaves a file of ours where it was saved when there are no blanks", async () => {
    const engine = await openEngine(ourFile(square("a", 50, 60, 96)));
    expect([engine.content!.bounds.left, engine.content!.bounds.top]).toEqual([50, 60]);
  });

  it("moves a file of ours that lies beside every blank, not one on a blank", async () => {
    const engine = new EditorEngine({ width: 500, height: 500 });
    engine.setBlanks([{ id: "b", atYIn: 0, widthIn: 10, heightIn: 10, origin: 4, material: "", materialRollId: null, thicknessIn: null, orientation: "landscape" }], "b");
    await engine.open(ourFile(square("a", 50, 60, 96)));
    expect(engine.content!.bounds.left).toBe(50);
    await engine.open(ourFile(square("a", 5000, 60, 96)));
    expect([engine.content!.bounds.left, engine.content!.bounds.bottom]).toEqual([0, -14 * 96]);
  });

  it("moves the content by the viewBox origin so coordinates are the file's", async () => {
    const engine = await openEngine(`<svg xmlns="http://www.w3.org/2000/svg" viewBox="-40 30 500 500" data-zeft-units-per-inch="96">${square("a", -30, 35, 10)}</svg>`);
    expect([engine.content!.bounds.left, engine.content!.bounds.top]).toEqual([-30, 35]);
  });

  it.each([
    ["an empty file", ourFile("")],
    ["only an empty group", ourFile("<g><g/></g>")],
  ])("refuses %s and keeps the open document", async (_name, text) => {
    const engine = await openEngine(twoPartFixture);
    await expect(engine.open(text)).rejects.toThrow("SVG contained no drawable geometry");
    expect(engine.items().map((p) => p.name)).toEqual(["hood", "roof"]);
  });

  it.each([
    ["x of inherit", '<rect id="bad" x="inherit" y="0" width="10" height="10" stroke="#000"/>'],
    ["a text of a named font size", '<text id="bad" x="0" y="0" font-size="xx-large">A</text>'],
  ])("leaves out a part whose size cannot be worked out (%s), with a warning", async (_name, bad) => {
    const r = recorder();
    const engine = await openEngine(
      `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 200 100">${bad}<rect id="good" x="10" y="20" width="30" height="40" stroke="#000"/></svg>`,
      r,
    );
    const names = engine.items().map((p) => p.name);
    expect(names).toContain("good");
    expect(names).not.toContain("bad");
    expect([engine.content!.bounds.width, engine.content!.bounds.height].every(Number.isFinite)).toBe(true);
    const note = "Left out {n} part(s) of the file whose size could not be worked out.";
    expect(ruDictionary.has(note)).toBe(true);
    expect(r.notices).toContainEqual([translate(note, { n: 1 }), "warn"]);
  });

  it("refuses a file whose only part has no size it can work out", async () => {
    const engine = new EditorEngine({ width: 100, height: 100 });
    await expect(
      engine.open('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><rect x="inherit" width="5" height="5" stroke="#000"/></svg>'),
    ).rejects.toThrow("SVG contained no drawable geometry");
  });

  it("turns symbol uses and clipped shapes into paths and removes clip masks at every depth", async () => {
    const engine = await openEngine(
      '<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" viewBox="0 0 200 100">' +
        '<defs><symbol id="glyph" overflow="visible"><path d="M0 0h10v10h-10z" stroke="#000"/></symbol>' +
        '<clipPath id="clip"><rect x="0" y="0" width="150" height="90"/></clipPath></defs>' +
        '<g id="text"><use xlink:href="#glyph" x="50" y="20"/><use xlink:href="#glyph" x="70" y="20"/></g>' +
        '<g id="outer"><g id="inner" clip-path="url(#clip)"><rect id="box" x="100" y="40" width="20" height="30" stroke="#000"/>' +
        '<circle id="dot" cx="140" cy="80" r="5" stroke="#000"/></g></g></svg>',
    );
    const all: paper.Item[] = [];
    const walk = (item: paper.Item): void => {
      all.push(item);
      for (const child of item.children ?? []) walk(child);
    };
    walk(engine.content!);
    expect(all.filter((i) => i instanceof paper.SymbolItem || i instanceof paper.Shape || i.clipMask)).toEqual([]);
    const paths = all.filter((i): i is paper.Path => i instanceof paper.Path);
    // Every path's own points, relative to the rectangle: the open moves the drawing as a whole.
    const boxes = paths.map((p) => {
      const xs = p.segments.map((s) => s.point.x);
      const ys = p.segments.map((s) => s.point.y);
      return [Math.min(...xs), Math.min(...ys), Math.max(...xs) - Math.min(...xs), Math.max(...ys) - Math.min(...ys)];
    });
    const [ox = 0, oy = 0] = boxes[2] ?? [];
    // Two glyph squares where they were placed, the rectangle and the circle whole, and nothing of the clip.
    expect(boxes.map(([x = 0, y = 0, w = 0, h = 0]) => [x - ox, y - oy, w, h].map((v) => Math.round(v)))).toEqual([
      [-50, -20, 10, 10],
      [-30, -20, 10, 10],
      [0, 0, 20, 30],
      [35, 35, 10, 10],
    ]);
  });

  it("passes the reader's refusal on", async () => {
    const engine = new EditorEngine({ width: 100, height: 100 });
    await expect(engine.open("<html/>")).rejects.toThrow("Not a valid SVG file");
  });

  it("reads item data by its documented shape only", async () => {
    const engine = await openEngine(
      ourFile(
        square("bare", 0, 0, 5, { "zeft.ghost": ["M0 0L5 5"], "zeft.level": 5 }) +
          square("half", 10, 0, 5, { "zeft.level": 2.5, "zeft.ghost": [{ by: "outline" }, { d: "M1 1", by: "outline" }] }) +
          square("plain", 20, 0, 5, { "zeft.wrap": { base: "M0 0", evenOdd: false, allowances: [] }, "zeft.level": 4 }) +
          `<path id="hole" d="M40 0h20v20h-20z M45 5h5v5h-5z" fill-rule="nonzero" stroke="#000" data-paper-data='${JSON.stringify({ "zeft.wrap": { base: "M0 0", evenOdd: false, allowances: [] } })}'/>` +
          square("nobase", 70, 0, 5, { "zeft.wrap": { evenOdd: false, allowances: [] } }),
      ),
    );
    expect(partData.ghost.read(part(engine, "bare"))).toEqual([{ d: "M0 0L5 5", by: "earlier" }]);
    expect(partData.ghost.read(part(engine, "half"))).toEqual([{ d: "M1 1", by: "outline" }]);
    expect(["bare", "half", "plain"].map((n) => partData.level.read(part(engine, n)))).toEqual([null, null, 4]);
    expect(partData.wrap.read(part(engine, "plain"))?.evenOdd).toBe(true);
    expect(partData.wrap.read(part(engine, "hole"))?.evenOdd).toBe(false);
    expect(partData.wrap.read(part(engine, "nobase"))).toBeNull();
    expect(part(engine, "nobase").data["zeft.wrap"]).toEqual({ evenOdd: false, allowances: [] });
  });

  it("keeps the first ghost and the newest three", () => {
    const item = new paper.Path();
    for (const d of ["1", "2", "3", "4", "5"]) addGhost(item, { d, by: "outline" });
    expect(partData.ghost.read(item)?.map((g) => g.d)).toEqual(["1", "3", "4", "5"]);
    partData.ghost.write(item, []);
    expect("zeft.ghost" in item.data).toBe(false);
  });
});

describe("metrics and stats", () => {
  it("measures the fixture", async () => {
    const engine = await openEngine(twoPartFixture);
    expect(engine.metrics()).toEqual({
      bboxMm: [26.458, 13.229, 343.958, 64.029],
      nodeCount: 7,
      unitsPerInch: 96,
      widthIn: 12.5,
      heightIn: 2,
      objects: 2,
    });
  });

  it("measures an empty engine as nothing", () => {
    const m = new EditorEngine({ width: 10, height: 10 }).metrics();
    expect([m.bboxMm, m.nodeCount, m.objects, m.widthIn, m.heightIn]).toEqual([null, 0, 0, 0, 0]);
  });

  it("reports the documented defaults before a document is open", () => {
    const engine = new EditorEngine({ width: 300, height: 200 });
    engine.guidesVisible = true;
    expect(engine.stats()).toEqual({
      objects: 0, selected: 0, nodes: 0, x: 0, y: 0, w: 0, h: 0, shapesOnly: false, sizeEditable: false,
      zoom: 1, screenScale: 1, showGrid: false, guidesVisible: false, guideSel: null, edge: null, contour: null,
      nodeSel: null, overlaps: null, oversize: null, offSheet: null, quotePicked: null, rotating: null,
      ghosts: null, placing: null, slice: null, guide: null,
    });
  });

  it("reports the unsaved-changes flag only when it changes", async () => {
    const r = recorder();
    const engine = await openEngine(twoPartFixture, r);
    engine.setDirty(true);
    engine.setDirty(true);
    engine.markSaved();
    engine.markSaved();
    expect(r.dirty).toEqual([true, false]);
    expect(engine.isDirty()).toBe(false);
  });

  it("keeps each engine's document in its own scene", async () => {
    const one = new EditorEngine({ width: 200, height: 200 });
    const two = new EditorEngine({ width: 200, height: 200 });
    expect(two.docId).toBe(one.docId + 1);
    await one.open(twoPartFixture);
    await two.open(foreignSquare);
    expect(one.items().map((p) => p.name)).toEqual(["hood", "roof"]);
    expect(two.items().map((p) => p.name)).toEqual(["sq"]);
    expect(one.exportSVG()).not.toContain('id="sq"');
    expect(two.exportSVG()).toContain('id="sq"');
    expect(one.scope.project).not.toBe(two.scope.project);
  });
});

describe("reporting and lifecycle", () => {
  it("sends refusals as warnings and information as info, both to the status line", () => {
    const r = recorder();
    const engine = new EditorEngine({ width: 100, height: 100 }, r.callbacks);
    engine.refuse("This document has no geometry to save.");
    engine.say("Fit to Page");
    expect(r.notices).toEqual([
      ["В документе нет контуров для сохранения.", "warn"],
      ["Вписать страницу", "info"],
    ]);
    expect(r.status).toEqual(["В документе нет контуров для сохранения.", "Вписать страницу"]);
  });

  it("resizes only to a size above 0 both ways", () => {
    const engine = new EditorEngine({ width: 100, height: 80 });
    for (const [w, h] of [[0, 50], [50, 0], [-1, 10], [Number.NaN, 10]]) engine.resize(w!, h!);
    expect([engine.viewState().width, engine.viewState().height]).toEqual([100, 80]);
    engine.resize(640, 480);
    expect([engine.viewState().width, engine.viewState().height]).toEqual([640, 480]);
  });

  it("orders the layers from the blanks up to the marks", () => {
    const engine = new EditorEngine({ width: 100, height: 100 });
    expect(engine.scope.project.layers.map((l) => l.name)).toEqual(["sheet", "grid", "ghost", "art", "chrome"]);
    expect([engine.scope.settings.handleSize, engine.scope.settings.hitTolerance]).toEqual([6, 0]);
  });
});

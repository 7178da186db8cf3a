// @vitest-environment node
import { describe, expect, it } from "vitest";
import { partData } from "../document/partData";
import type { EditorEngine } from "../engine/EditorEngine";
import { openEngine, ourFile, part, recorder, square, type Recorder } from "../testing/fixtures";
import { newOtherWorkId, newPieceId, normaliseJob } from "./jobRecord";

const holed = '<path id="roof" d="M200 0h192v192h-192z M248 48h96v96h-96z" stroke="#000" fill="none"/>';
/** A named hood, a locked door, a holed roof (3 sq in net) and a part with no name. */
const shop = ourFile(
  square("hood", 0, 0, 96, { "zeft.partName": "Hood", "zeft.package": "Front" }) +
    square("door", 0, 200, 96, { "zeft.package": "Front" }) +
    holed +
    '<path d="M500 0h48v96h-48z" stroke="#000" fill="none"/>',
);

async function shopEngine(r: Recorder = recorder()): Promise<EditorEngine> {
  const engine = await openEngine(shop, r);
  part(engine, "door").locked = true;
  engine.markSaved();
  return engine;
}
const idOf = (engine: EditorEngine, name: string) => String(part(engine, name).id);
const quoteMarks = (engine: EditorEngine) => engine.layers.chrome.children.filter((c) => c.data?.quoteMark === true);

describe("rows and lines", () => {
  it("quotes every unlocked part until one is picked, names them and nets holed areas", async () => {
    const engine = await shopEngine();
    const rows = engine.partRows();
    expect(rows.map((r) => [r.name, r.customName, r.inQuote, r.picked])).toEqual([
      ["Hood", "Hood", true, false],
      ["roof", null, true, false],
      ["Деталь 3", null, true, false],
    ]);
    const roof = rows[1]!;
    expect(roof.areaSqIn).toBeCloseTo(3, 6);
    expect([roof.widthIn, roof.heightIn, roof.box]).toEqual([2, 2, { x: 200, y: 0, w: 192, h: 192 }]);
    expect(roof.paths).toHaveLength(1);
    expect(engine.quoteLines().map((l) => l.id)).toEqual(rows.map((r) => r.id));
    expect(engine.quoteLines().flatMap((l) => l.memberIds)).not.toContain(idOf(engine, "door"));
    expect(rows.map((r) => r.id)).not.toContain(idOf(engine, "door"));

    expect(engine.setPartInQuote([roof.id], true)).toBe(1);
    expect(engine.partRows().map((r) => r.inQuote)).toEqual([false, true, false]);
    expect(engine.quoteLines().map((l) => [l.kind, l.id, l.boxSqIn])).toEqual([["part", roof.id, 192 * 192]]);
    expect([engine.quotePicks(), engine.stats().quotePicked, engine.isDirty()]).toEqual([1, 1, true]);
  });

  it("gathers a group's path data at most six levels deep", async () => {
    const nest = (depth: number): string => (depth === 0 ? square("leaf", 0, 0, 10) : `<g>${nest(depth - 1)}</g>`);
    const engine = await openEngine(ourFile(`<g id="deep">${nest(6)}</g><g id="shallow">${nest(4)}</g>${square("x", 50, 50, 5)}`));
    const rows = engine.partRows();
    expect(rows.map((r) => r.paths.length)).toEqual([0, 1, 1]);
  });

  it("packages in document order, and selected ids", async () => {
    const engine = await shopEngine();
    engine.setPackage([idOf(engine, "roof")], "Roof kit");
    expect(engine.packages()).toEqual(["Front", "Roof kit"]);
    engine.setSelection([part(engine, "roof")]);
    expect(engine.selectedIds()).toEqual([idOf(engine, "roof")]);
  });
});

describe("writers", () => {
  it("stores level 5 but reads it as no level; a negative hours value removes the key", async () => {
    const engine = await shopEngine();
    const hood = idOf(engine, "hood");
    expect(engine.setPartCosting([hood], "level", 5)).toBe(1);
    expect(part(engine, "hood").data["zeft.level"]).toBe(5);
    expect(engine.partRows()[0]!.level).toBeNull();
    engine.setPartCosting([hood], "hours", 2.5);
    expect(engine.partRows()[0]!.hours).toBe(2.5);
    engine.setPartCosting([hood], "hours", -1);
    expect(Object.keys(part(engine, "hood").data)).not.toContain("zeft.hours");
  });

  it("a blank name removes the part's own name and marks the document changed", async () => {
    const r = recorder();
    const engine = await shopEngine(r);
    engine.setPartName(idOf(engine, "hood"), "   ");
    expect(partData.partName.read(part(engine, "hood"))).toBeNull();
    expect(engine.partRows()[0]!.name).toBe("hood");
    expect(engine.isDirty()).toBe(true);
    expect(r.dirty.at(-1)).toBe(true);
  });

  it.each([
    ["the same name", (e: EditorEngine) => e.setPartName(idOf(e, "hood"), " Hood ")],
    ["no price on a part without one", (e: EditorEngine) => e.setPartPrice(idOf(e, "roof"), null)],
    ["unpicking an unpicked part", (e: EditorEngine) => e.setPartInQuote([idOf(e, "roof")], false)],
    ["clearing picks when none", (e: EditorEngine) => e.clearQuotePicks()],
    ["the package a part is in", (e: EditorEngine) => e.setPackage([idOf(e, "hood")], "Front")],
    ["renaming a package to itself", (e: EditorEngine) => e.renamePackage("Front", " Front ")],
    ["removing hours that are not there", (e: EditorEngine) => e.setPartCosting([idOf(e, "roof")], "hours", null)],
    ["the same comment", (e: EditorEngine) => e.setQuoteComment("   ")],
    ["the mode it has", (e: EditorEngine) => e.setJobMode("labour")],
    ["a locked part's name", (e: EditorEngine) => e.setPartName(idOf(e, "door"), "Door")],
  ])("%s leaves the document clean", async (_, run) => {
    const engine = await shopEngine();
    const before = engine.exportSVG();
    run(engine);
    expect(engine.isDirty()).toBe(false);
    expect(engine.exportSVG()).toBe(before);
  });

  it("says what a package change did", async () => {
    const r = recorder();
    const engine = await shopEngine(r);
    const ids = [idOf(engine, "hood"), idOf(engine, "roof")];
    expect(engine.setPackage(ids, "  Full front ")).toBe(2);
    expect(r.status.at(-1)).toBe("2 детали в “Full front”");
    expect(engine.renamePackage("Full front", "PPF front")).toBe(2);
    expect(r.status.at(-1)).toBe("“Full front” теперь “PPF front” — 2 детали");
    expect(engine.setPackage([ids[0]!], "")).toBe(1);
    expect(r.status.at(-1)).toBe("1 деталь вынута из своего пакета");
    expect(engine.partRows().map((row) => row.pkg)).toEqual([null, "PPF front", null]);
  });
});

describe("pieces", () => {
  it("refuses a piece of one part", async () => {
    const r = recorder();
    const engine = await shopEngine(r);
    expect(engine.makePiece([idOf(engine, "hood"), "no-such-id"], "Bonnet")).toBeNull();
    expect(r.notices.at(-1)).toEqual(["Выберите две детали или больше, чтобы продавать их одним изделием.", "warn"]);
    expect(engine.isDirty()).toBe(false);
  });

  it("quotes two parts as one line at the first member, and on their own again after unmaking", async () => {
    const r = recorder();
    const engine = await shopEngine(r);
    const [hood, roof, third] = engine.partRows().map((row) => row.id);
    const id = engine.makePiece([third!, hood!], "Bonnet set")!;
    expect(r.notices.at(-1)).toEqual(['2 детали теперь одно изделие — "Bonnet set".', "info"]);
    engine.setPieceCosting(id, "hours", 3);
    engine.setPieceCosting(id, "level", 7);
    const lines = engine.quoteLines();
    expect(lines.map((l) => l.id)).toEqual([`piece:${id}`, roof]);
    const piece = lines[0]!;
    expect([piece.kind, piece.name, piece.count, piece.memberIds, piece.hours, piece.level]).toEqual(["piece", "Bonnet set", 2, [hood, third], 3, null]);
    expect(piece.areaSqIn).toBeCloseTo(1 + 0.5, 6);
    expect(piece.box).toEqual({ x: 0, y: 0, w: 548, h: 96 });
    expect(piece.boxSqIn).toBe(96 * 96 + 48 * 96);
    expect(piece.paths).toHaveLength(2);

    engine.unmakePiece(id);
    expect(r.notices.at(-1)).toEqual(["2 детали снова оцениваются отдельно.", "info"]);
    expect(engine.jobRecord().pieces).toEqual({});
    expect(engine.quoteLines().map((l) => l.kind)).toEqual(["part", "part", "part"]);
  });

  it("quotes the parts of a piece the job record does not know as separate lines", async () => {
    const engine = await shopEngine();
    for (const name of ["hood", "roof"]) partData.piece.write(part(engine, name), "p-gone");
    expect(engine.quoteLines().map((l) => l.kind)).toEqual(["part", "part", "part"]);
  });
});

describe("job record", () => {
  it.each([
    ["nothing stored", undefined, { mode: "labour", pieces: {}, terms: {}, comment: null, extras: [] }],
    ["a list", [1, 2], { mode: "labour", pieces: {}, terms: {}, comment: null, extras: [] }],
    [
      "pre-cuts with odd pieces, terms as a list and extras without ids",
      {
        mode: "precut",
        pieces: { a: { name: "Set", hours: -2, level: 3, material: " ", price: 10 }, b: "x", c: null, d: [1] },
        terms: ["net 30"],
        comment: 4,
        extras: [{ id: "ow-1-abcd", name: 7, price: "12" }, { name: "no id" }, { id: "" }, "x"],
      },
      {
        mode: "precut",
        pieces: { a: { name: "Set", hours: null, markup: null, material: null, level: 3, worker: null, price: 10 } },
        terms: {},
        comment: null,
        extras: [{ id: "ow-1-abcd", name: "", price: null }],
      },
    ],
    ["an unknown mode", { mode: "PRECUT", terms: { days: 30 }, comment: "Call first" }, { mode: "labour", pieces: {}, terms: { days: 30 }, comment: "Call first", extras: [] }],
  ])("reads %s", (_, stored, expected) => {
    expect(normaliseJob(stored)).toEqual(expected);
  });

  it("stores a blank comment as null and writes an unchanged comment not at all", async () => {
    const engine = await shopEngine();
    engine.setQuoteComment("Bring the car washed");
    expect(engine.jobRecord().comment).toBe("Bring the car washed");
    engine.markSaved();
    engine.setQuoteComment("Bring the car washed");
    expect(engine.isDirty()).toBe(false);
    engine.setQuoteComment("  \n ");
    expect([engine.jobRecord().comment, engine.isDirty()]).toEqual([null, true]);
  });

  it("says which way the mode went", async () => {
    const r = recorder();
    const engine = await shopEngine(r);
    engine.setJobMode("precut");
    expect(r.notices.at(-1)).toEqual(["Только выкройки — часы сохранены, но не оплачиваются.", "info"]);
    engine.setJobMode("labour");
    expect(r.notices.at(-1)).toEqual(["С работой — часы снова оплачиваются.", "info"]);
    expect(engine.jobRecord().mode).toBe("labour");
  });

  it("merges terms, and adds, changes and removes other work", async () => {
    const engine = await shopEngine();
    engine.setQuoteTerms({ days: 14 });
    engine.setQuoteTerms({ deposit: 0.5 });
    const id = engine.addOtherWork();
    engine.setOtherWork(id, { name: "Wash", price: 20 });
    const kept = engine.addOtherWork();
    engine.removeOtherWork(id);
    const job = engine.jobRecord();
    expect([job.terms, job.extras]).toEqual([{ days: 14, deposit: 0.5 }, [{ id: kept, name: "", price: null }]]);
    const saved = await openEngine(engine.exportSVG());
    expect(saved.jobRecord().terms).toEqual({ days: 14, deposit: 0.5 });
  });
});

describe("selecting and marks", () => {
  it("selects by package, refusing an empty one", async () => {
    const r = recorder();
    const engine = await shopEngine(r);
    expect(engine.selectPackage("Front")).toBe(1);
    expect(engine.selection()).toEqual([part(engine, "hood")]);
    expect(r.status.at(-1)).toBe("1 деталь в “Front”");
    expect(engine.selectPackage("Rear")).toBe(0);
    expect(r.notices.at(-1)).toEqual(["В “Rear” ничего нет.", "warn"]);
  });

  it("selects by id and the picked parts", async () => {
    const r = recorder();
    const engine = await shopEngine(r);
    expect(engine.selectParts([idOf(engine, "hood"), idOf(engine, "roof")])).toBe(2);
    expect(r.status.at(-1)).toBe("Выбрано 2 детали");
    engine.setPartInQuote([idOf(engine, "roof")], true);
    engine.zoomBy(0.1);
    expect(engine.selectQuotePicked()).toBe(1);
    expect(engine.selection()).toEqual([part(engine, "roof")]);
    expect(engine.scope.view.bounds.contains(part(engine, "roof").bounds)).toBe(true);
    expect(engine.scope.view.bounds.height).toBeLessThan(192 * 1.2);
  });

  it("draws the picks in the accent colour and redraws them after clearing and undo", async () => {
    const engine = await shopEngine();
    engine.setPartInQuote([idOf(engine, "hood"), idOf(engine, "door")], true);
    const marks = quoteMarks(engine);
    expect(marks).toHaveLength(1);
    expect([marks[0]!.fillColor?.toCSS(true), marks[0]!.fillColor?.alpha, marks[0]!.strokeWidth]).toEqual(["#9ffe0a", 0.16, 1.5]);
    expect(engine.clearQuotePicks()).toBe(1);
    expect(quoteMarks(engine)).toHaveLength(0);
    engine.setPartInQuote([idOf(engine, "roof")], true);
    engine.selectAll();
    await engine.weedBorderSelection(0.1);
    engine.clearQuotePicks();
    expect([quoteMarks(engine).length, engine.stats().quotePicked]).toEqual([0, null]);
    engine.undo();
    expect(quoteMarks(engine)).toHaveLength(1);
    expect(engine.stats().quotePicked).toBe(1);
    expect(quoteMarks(await openEngine(engine.exportSVG()))).toHaveLength(1);
  });
});

describe("ids", () => {
  it("makes piece and other-work ids of the documented shapes", () => {
    expect(newPieceId(Date.UTC(2026, 0, 1), () => 0.999999)).toMatch(/^p[0-9a-z]+$/);
    expect(newPieceId(1000, () => 0.5)).toBe(`p${(1000).toString(36)}${(500000).toString(36)}`);
    expect(newOtherWorkId()).toMatch(/^ow-[0-9a-z]+-[0-9a-z]{4}$/);
    expect(newOtherWorkId(36 * 36, () => 0.99)).toBe("ow-100-zzzz");
  });
});

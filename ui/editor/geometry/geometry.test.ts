// @vitest-environment node
import paper from "paper";
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { fileColoursOf } from "../document/fileColours";
import { partData } from "../document/partData";
import { EditorEngine } from "../engine/EditorEngine";
import { openEngine, ourFile, part, recorder, square } from "../testing/fixtures";
import { clipBoolean, geometryReady, loadGeometryEngine, ringArea, stillLoading, useGeometryLoader } from "./clipperEngine";
import { itemArea, itemToClipperPaths, removeSpikes, ringsToItem, simplifyRings } from "./rings";

const holed = (id = "ring", data?: unknown) =>
  `<path id="${id}" d="M0 0h192v192h-192z M48 48h96v96h-96z" stroke="#000000" fill="none"${data === undefined ? "" : ` data-paper-data='${JSON.stringify(data)}'`}/>`;
const press = (x: number, y: number, shiftKey = false) => ({ point: new paper.Point(x, y), button: 0, shiftKey });
const size = (item: paper.Item) => [item.bounds.width, item.bounds.height].map((v) => Math.round(v * 1000) / 1000);

beforeAll(async () => {
  await loadGeometryEngine();
});
afterEach(async () => {
  useGeometryLoader(null);
  await loadGeometryEngine();
});

describe("loading", () => {
  it("refuses polygon work until Clipper has loaded", () => {
    useGeometryLoader(() => new Promise(() => {}));
    void loadGeometryEngine();
    expect(geometryReady()).toBe(false);
    expect(() => clipBoolean("union", [[{ x: 0, y: 0 }, { x: 1, y: 0 }, { x: 1, y: 1 }]])).toThrow(stillLoading);
  });

  it("reports a failed load at construction with its reason, and from each operation", async () => {
    useGeometryLoader(() => Promise.reject(new Error("wasm blocked")));
    const r = recorder();
    const engine = new EditorEngine({ width: 400, height: 400 }, r.callbacks);
    await engine.open(ourFile(square("a", 0, 0, 96) + square("b", 48, 48, 96)));
    await Promise.resolve();
    expect(r.notices[0]).toEqual(["Геометрический модуль не загрузился — сварка и эквидистанты недоступны (wasm blocked)", "warn"]);
    engine.selectAll();
    await engine.weldSelection("union");
    expect(r.notices.at(-1)).toEqual(["Геометрический модуль недоступен", "warn"]);
    expect(engine.items()).toHaveLength(2);
    expect(r.busy.at(-1)).toBeNull();
  });
});

describe("rings", () => {
  it("gives an even-odd part with a hole two rings of opposite sign and leaves it unchanged", async () => {
    const engine = await openEngine(ourFile(holed()));
    const ring = part(engine, "ring");
    const before = ring.exportJSON();
    const rings = itemToClipperPaths(ring, 96);
    expect(rings).toHaveLength(2);
    expect(Math.sign(ringArea(rings[0]!))).toBe(-Math.sign(ringArea(rings[1]!)));
    expect(Math.abs(ringArea(rings[0]!))).toBe(2_000_000 * 2_000_000);
    expect(itemArea([ring], 96)).toBeCloseTo(3, 9);
    expect(ring.exportJSON()).toBe(before);
  });

  it("turns rings back into a path, an even-odd compound path or nothing", () => {
    const tri = [{ x: 0, y: 0 }, { x: 1_000_000, y: 0 }, { x: 0, y: 1_000_000 }];
    expect(ringsToItem([], 96)).toBeNull();
    expect(ringsToItem([tri], 96)?.bounds.width).toBe(96);
    const two = ringsToItem([tri, tri.map((p) => ({ x: p.x + 5_000_000, y: p.y }))], 72) as paper.CompoundPath;
    expect([two.className, two.fillRule, two.children.length, two.bounds.width]).toEqual(["CompoundPath", "evenodd", 2, 72 * 6]);
  });

  it("drops collinear points and spikes", () => {
    const line = Array.from({ length: 10 }, (_, i) => ({ x: i * 100_000, y: 0 }));
    const strip = [...line, { x: 900_000, y: 500_000 }, { x: 0, y: 500_000 }];
    expect(simplifyRings([strip], 0.001)[0]).toEqual([{ x: 0, y: 0 }, { x: 900_000, y: 0 }, { x: 900_000, y: 500_000 }, { x: 0, y: 500_000 }]);
    const spiked = [{ x: 0, y: 0 }, { x: 100, y: 0 }, { x: 100, y: 100 }, { x: 100, y: 900 }, { x: 100, y: 100 }, { x: 0, y: 100 }];
    expect(removeSpikes([spiked])[0]).not.toContainEqual({ x: 100, y: 900 });
  });
});

describe("Outline and Inline", () => {
  it("grows a 1 in square by 0.125 in into a 1.25 in square with four sharp corners", async () => {
    const r = recorder();
    const engine = await openEngine(ourFile(square("sq", 0, 0, 96)), r);
    engine.selectAll();
    await engine.offsetSelection(0.125);
    const grown = part(engine, "sq") as paper.Path;
    expect(size(grown)).toEqual([120, 120]);
    expect(grown.segments).toHaveLength(4);
    expect(grown.segments.every((s) => s.handleIn.isZero() && s.handleOut.isZero())).toBe(true);
    expect(partData.ghost.read(grown)).toEqual([{ d: "M0,0h96v96h-96z", by: "outline" }]);
    expect(r.status.at(-1)).toBe("Эквидистанта наружу — 1 объект");
    expect(engine.selection()).toEqual([grown]);
  });

  it.each([
    [-0.6, "Смещение схлопнуло все контуры — попробуйте меньшую величину"],
    [0, "Смещение на ноль ничего не меняет"],
  ])("Inline by %s in of a 1 in strip refuses", async (amount, text) => {
    const r = recorder();
    const engine = await openEngine(ourFile('<path id="strip" d="M0 0h960v96h-960z" stroke="#000" fill="none"/>'), r);
    engine.selectAll();
    await engine.offsetSelection(amount);
    expect(r.notices.at(-1)).toEqual([text, "warn"]);
    expect(size(part(engine, "strip"))).toEqual([960, 96]);
  });

  it("keeps the original beside the result when asked", async () => {
    const engine = await openEngine(ourFile(square("sq", 0, 0, 96, { "zeft.price": 5 })));
    engine.selectAll();
    await engine.offsetSelection(-0.25, { keepOriginal: true });
    const [original, inner] = engine.items();
    expect(size(original!)).toEqual([96, 96]);
    expect(size(inner!)).toEqual([48, 48]);
    expect(partData.ghost.read(original!)).toBeNull();
    expect(partData.price.read(inner!)).toBeNull();
  });

  it("rebases a wrap record that carried allowances and says so", async () => {
    const r = recorder();
    const wrap = { base: "M0,0h96v96h-96z", evenOdd: true, allowances: [{ ring: 0, fromNode: 0, toNode: 0, amountIn: 1, inward: false, angleDeg: 0, radiusIn: 0 }] };
    const engine = await openEngine(ourFile(square("sq", 0, 0, 96, { "zeft.wrap": wrap, "zeft.copied": true })), r);
    engine.selectAll();
    await engine.offsetSelection(0.125);
    const grown = part(engine, "sq");
    const record = partData.wrap.read(grown)!;
    expect([record.evenOdd, record.allowances]).toEqual([true, []]);
    const base = new paper.Path({ pathData: record.base, insert: false });
    expect([base.bounds.x, base.bounds.y, base.bounds.width, base.bounds.height]).toEqual([-12, -12, 120, 120]);
    expect(partData.copied.read(grown)).toBeNull();
    expect(r.notices).toContainEqual(["Припуски на загиб теперь вошли в этот контур — следующий загиб начнётся от этой формы.", "info"]);
  });

  it("grows only the picked hole and names it", async () => {
    const r = recorder();
    const engine = await openEngine(ourFile(holed()), r);
    engine.selectAll();
    engine.setTool("contour");
    engine.pickContour(press(48, 100));
    await engine.offsetSelection(0.125);
    const ring = part(engine, "ring") as paper.CompoundPath;
    expect(ring.children.map(size)).toEqual([[192, 192], [120, 120]]);
    expect(r.status.at(-1)).toBe("Эквидистанта наружу 0.125 in — линия 2 из 2");
    expect(itemArea([ring], 96)).toBeCloseTo(4 - 1.25 * 1.25, 6);
  });

  it.each([
    [-0.6, false, ["Эквидистанта внутрь 0.600 in: контур схлопнулся (линия 2 из 2) — попробуйте меньшую величину", "warn"], 1],
    [0.125, true, null, 2],
  ] as const)("the hole alone by %s in (keep original %s)", async (amount, keepOriginal, notice, parts) => {
    const r = recorder();
    const engine = await openEngine(ourFile(holed()), r);
    engine.selectAll();
    engine.setTool("contour");
    engine.pickContour(press(48, 100));
    r.notices.length = 0;
    await engine.offsetSelection(amount, { keepOriginal });
    expect(r.notices.at(-1) ?? null).toEqual(notice);
    expect(engine.items()).toHaveLength(parts);
    expect(part(engine, "ring").children.map(size)).toEqual([[192, 192], [96, 96]]);
    if (keepOriginal) {
      expect(size(engine.items()[1]!)).toEqual([120, 120]);
      expect(r.status.at(-1)).toBe("Эквидистанта наружу 0.125 in — линия 2 из 2, рядом с исходной");
    }
  });

  it("leaves picked lines that collapse as they were", async () => {
    const r = recorder();
    const engine = await openEngine(ourFile(holed()), r);
    engine.selectAll();
    engine.setTool("contour");
    engine.pickContour(press(48, 100, true));
    expect(engine.stats().contour?.rings).toEqual([1, 2]);
    await engine.offsetSelection(-0.6);
    expect(r.notices.at(-1)).toEqual(["Часть выбранных линий схлопнулась и оставлена как была — попробуйте меньшую величину", "warn"]);
    const ring = part(engine, "ring") as paper.CompoundPath;
    expect(ring.children.map(size)).toEqual([[76.8, 76.8], [96, 96]]);
  });
});

describe("welds", () => {
  const three = ourFile(square("a", 0, 0, 96, { "zeft.price": 1 }) + square("b", 48, 0, 96) + square("top", 24, 48, 96));

  it("Subtract cuts only the topmost part out of the others", async () => {
    const r = recorder();
    const engine = await openEngine(three, r);
    engine.selectAll();
    await engine.weldSelection("subtract");
    expect(engine.items()).toHaveLength(1);
    const result = engine.items()[0]!;
    expect(itemArea([result], 96)).toBeCloseTo(1, 6);
    expect(result.contains(new paper.Point(72, 72))).toBe(false);
    expect(result.contains(new paper.Point(10, 10))).toBe(true);
    expect(result.contains(new paper.Point(130, 10))).toBe(true);
    expect(result.data).toEqual({});
    expect(engine.selection()).toEqual([result]);
    expect(r.status.at(-1)).toBe("Вычитание — результат многоугольный; выполните «Преобразовать в кривые», чтобы вернуть кривые");
  });

  it.each([
    ["union", ourFile(square("a", 0, 0, 96)), "Сварка: нужно не меньше двух объектов"],
    ["intersect", ourFile(square("a", 0, 0, 96) + square("b", 500, 0, 96)), "Сварка «И»: ничего не получилось — объекты, возможно, не пересекаются"],
  ] as const)("%s refuses", async (op, file, text) => {
    const r = recorder();
    const engine = await openEngine(file, r);
    engine.selectAll();
    await engine.weldSelection(op);
    expect(r.notices.at(-1)).toEqual([text, "warn"]);
    expect(engine.items().length).toBe(engine.selection().length);
  });

  it("puts the result on top of unselected parts", async () => {
    const engine = await openEngine(ourFile(square("a", 0, 0, 96) + square("b", 48, 0, 96) + square("c", 500, 0, 10)));
    engine.setSelection([part(engine, "a"), part(engine, "b")]);
    await engine.weldSelection("union");
    expect(engine.items().map((p) => p.name)).toEqual(["c", null]);
    expect(size(engine.items()[1]!)).toEqual([144, 96]);
  });
});

describe("file colours on changed shapes", () => {
  const navy = (id: string, x: number) => square(id, x, 0, 96, undefined, 'stroke="#000080" stroke-width="2" fill="none"');

  /** The colours a saved file gives its parts when it is read again (what the cut sees). */
  async function savedColours(engine: EditorEngine) {
    const again = await openEngine(engine.exportSVG());
    return again.items().map((p) => fileColoursOf(p));
  }

  it("keeps navy at width 2 after Outline", async () => {
    const engine = await openEngine(ourFile(navy("n", 0) + square("other", 300, 0, 10)));
    engine.setSelection([part(engine, "n")]);
    await engine.offsetSelection(0.125);
    expect(engine.exportSVG()).toMatch(/id="n" stroke="#000080" stroke-width="2"/);
    expect((await savedColours(engine))[0]).toMatchObject({ stroke: "#000080", width: 2 });
  });

  it("takes the topmost part's colours for a Basic Weld", async () => {
    const engine = await openEngine(ourFile(square("black", 0, 0, 96) + navy("n", 48)));
    engine.selectAll();
    await engine.weldSelection("union");
    expect(await savedColours(engine)).toEqual([{ stroke: "#000080", fill: null, width: 2 }]);
  });
});

describe("contour tool", () => {
  it("picks the outer contour when entered with a holed part selected", async () => {
    const r = recorder();
    const engine = await openEngine(ourFile(holed()), r);
    engine.selectAll();
    engine.setTool("contour");
    expect(r.status.at(-1)).toBe("Эквидистанта — линия 1 из 2");
    expect(engine.stats().contour).toEqual({ rings: [1], of: 2, parts: 1, lines: 1 });
    expect(engine.layers.chrome.children.filter((c) => c.data?.contourPick === true)).toHaveLength(1);
  });

  it("refuses a group's line and drops every pick on a press on nothing", async () => {
    const r = recorder();
    const engine = await openEngine(ourFile(holed() + `<g id="grp">${square("g1", 500, 0, 50)}${square("g2", 600, 0, 50)}</g>`), r);
    engine.setSelection([part(engine, "ring")]);
    engine.setTool("contour");
    engine.pickContour(press(500, 20));
    expect(r.notices.at(-1)).toEqual(["Эквидистанта строится по контуру — сначала разгруппируйте объект", "warn"]);
    engine.pickContour(press(48, 100, true));
    expect(engine.stats().contour).toEqual({ rings: [1, 2], of: 2, parts: 1, lines: 2 });
    engine.pickContour(press(1000, 1000));
    expect(engine.stats().contour).toEqual({ rings: [], of: 0, parts: 0, lines: 0 });
    expect(r.status.at(-1)).toBe("Эквидистанта — вся деталь (ничего не выбрано)");
  });

  it("a second press on the only picked line drops it; Escape drops picks before the selection", async () => {
    const engine = await openEngine(ourFile(holed()));
    engine.selectAll();
    engine.setTool("contour");
    engine.pickContour(press(48, 100));
    engine.pickContour(press(48, 100));
    expect(engine.stats().contour?.lines).toBe(0);
    engine.pickContour(press(0, 100));
    engine.handleKeyDown({ key: "Escape" });
    expect([engine.stats().contour?.lines, engine.selection().length]).toEqual([0, 1]);
  });
});

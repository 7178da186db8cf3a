// @vitest-environment node
import paper from "paper";
import { beforeAll, describe, expect, it } from "vitest";
import { fileColoursOf } from "../document/fileColours";
import { partData } from "../document/partData";
import type { EditorEngine } from "../engine/EditorEngine";
import { openEngine, ourFile, part, recorder, square } from "../testing/fixtures";
import { loadGeometryEngine } from "./clipperEngine";

beforeAll(async () => {
  await loadGeometryEngine();
});

const path = (id: string, d: string, extra = 'stroke="#000000" fill="none"') => `<path id="${id}" d="${d}" ${extra}/>`;
const polyline = (points: ReadonlyArray<readonly [number, number]>, closed = false) =>
  "M" + points.map(([x, y]) => `${x} ${y}`).join("L") + (closed ? "Z" : "");
const near = (item: paper.Item, x: number, y: number, within: number) =>
  (item instanceof paper.CompoundPath ? (item.children as paper.Path[]) : [item as paper.Path]).some((p) =>
    p.segments.some((s) => s.point.getDistance(new paper.Point(x, y)) <= within),
  );
const pathsIn = (item: paper.Item): paper.Path[] => (item instanceof paper.CompoundPath ? (item.children as paper.Path[]) : [item as paper.Path]);

/** The L: 2 × 2 in with a 1 × 1 in notch at the bottom right; its notch corner is at (96, 96). */
const lShape = path("L", "M0 0H192V96H96V192H0Z");
const convex: ReadonlyArray<readonly [number, number]> = [[0, 0], [192, 0], [192, 96], [96, 192], [0, 192]];

describe("Round Corner", () => {
  it.each([
    ["outer", convex, [[96, 96]]],
    ["inner", [[96, 96]], convex],
  ] as const)("%s rounds only its corners of an L at 0.25 in", async (corners, rounded, sharp) => {
    const r = recorder();
    const engine = await openEngine(ourFile(lShape), r);
    engine.selectAll();
    await engine.roundCornersSelection(0.25, corners);
    const result = part(engine, "L");
    for (const [x, y] of rounded) expect(near(result, x, y, 0.05 * 96), `rounded ${x},${y}`).toBe(false);
    // A kept corner comes back within Clipper's arc tolerance (0.001 in) of where it was.
    for (const [x, y] of sharp) expect(near(result, x, y, 0.002 * 96), `sharp ${x},${y}`).toBe(true);
    expect(partData.ghost.read(result)?.map((g) => g.by)).toEqual(["round-corner"]);
    expect(r.status.at(-1)).toBe("Скругление углов 0.250 in");
    expect(engine.selection()).toEqual([result]);
  });

  it.each([
    [0, "all", "Радиус скругления должен быть больше нуля"],
    [-0.1, "outer", "Радиус скругления должен быть больше нуля"],
    [0.25, "outer", "Скругление схлопнуло форму — попробуйте меньший радиус"],
    [0.25, "all", "Скругление схлопнуло форму — попробуйте меньший радиус"],
  ] as const)("radius %s (%s) on a 0.1 in strip refuses and keeps the strip", async (radius, corners, text) => {
    const r = recorder();
    const engine = await openEngine(ourFile(path("strip", "M0 0h96v9.6h-96z")), r);
    engine.selectAll();
    await engine.roundCornersSelection(radius, corners);
    expect(r.notices.at(-1)).toEqual([text, "warn"]);
    expect(pathsIn(part(engine, "strip"))[0]!.segments).toHaveLength(4);
    expect(partData.ghost.read(part(engine, "strip"))).toBeNull();
  });
});

describe("Weed Border and Power Weed", () => {
  it("adds one border part in the cut colour round two parts and selects it", async () => {
    const r = recorder();
    const engine = await openEngine(ourFile(square("a", 0, 0, 96) + square("b", 300, 0, 96)), r);
    engine.selectAll();
    await engine.weedBorderSelection(0.1);
    const items = engine.items();
    expect(items).toHaveLength(3);
    const border = items[2]!;
    expect(partData.generated.read(border)).toBe("weed-border");
    expect(border.strokeColor?.toCSS(true)).toBe(engine.cutColour());
    expect(engine.selection()).toEqual([border]);
    expect([border.bounds.width, border.bounds.height].map((v) => Math.round(v * 100) / 100)).toEqual([396 + 19.2, 96 + 19.2]);
    expect(r.status.at(-1)).toBe("Рамка выборки 0.100 in — 2 контура вокруг выбранного");
    expect(engine.exportSVG()).toMatch(/stroke="#009846"/);
  });

  it.each([
    ["Weed Border", (e: EditorEngine) => e.weedBorderSelection(0)],
    ["Power Weed", (e: EditorEngine) => e.powerWeedSelection(-1, 2, 0)],
  ])("%s with no offset refuses", async (_, run) => {
    const r = recorder();
    const engine = await openEngine(ourFile(square("a", 0, 0, 96)), r);
    engine.selectAll();
    await run(engine);
    expect(r.notices.at(-1)).toEqual(["Отступ рамки выборки должен быть больше нуля", "warn"]);
    expect(engine.items()).toHaveLength(1);
  });

  it("Power Weed with two vertical cuts draws the lines a third and two thirds across the border, inside it", async () => {
    const r = recorder();
    const engine = await openEngine(ourFile(path("panel", "M0 0h960v384h-960z")), r);
    engine.selectAll();
    await engine.powerWeedSelection(0.1, 2, 0);
    const [, border, ...lines] = engine.items();
    expect(partData.generated.read(border!)).toBe("weed-border");
    expect(lines).toHaveLength(2);
    const box = border!.bounds;
    lines.forEach((line, i) => {
      expect(partData.generated.read(line)).toBe("power-weed");
      const b = line.bounds;
      expect(b.width).toBeCloseTo(0, 6);
      expect(b.left).toBeCloseTo(box.left + (box.width * (i + 1)) / 3, 3);
      expect(b.top).toBeGreaterThanOrEqual(box.top - 1e-6);
      expect(b.bottom).toBeLessThanOrEqual(box.bottom + 1e-6);
      expect(b.height).toBeGreaterThan(box.height - 0.01 * 96);
    });
    expect(r.status.at(-1)).toBe("Рамка с линиями выборки — рамка и 2 линии");
  });

  it("breaks a weed line where it leaves the border and back", async () => {
    const engine = await openEngine(ourFile(lShape));
    engine.selectAll();
    await engine.powerWeedSelection(0.1, 0, 1);
    const lines = engine.items().filter((p) => partData.generated.read(p) === "power-weed");
    expect(lines).toHaveLength(1);
    // The horizontal line at mid-height runs across the L's upper arm only: up to the border past x = 192.
    expect(lines[0]!.bounds.right).toBeCloseTo(192 + 9.6, 0);
  });

  it.each([
    [10001, 0, 10001],
    [5000, 5001, 10001],
    [10000.6, 0, 10001],
  ])("refuses %s × %s cuts before drawing anything", async (cols, rows, n) => {
    const r = recorder();
    const engine = await openEngine(ourFile(square("a", 0, 0, 96)), r);
    engine.selectAll();
    const before = engine.exportSVG();
    await engine.powerWeedSelection(0.1, cols, rows);
    expect(r.notices.at(-1)).toEqual([`Получилась бы ${n} линия выборки — за раз можно не больше 10000; уменьшите число разрезов`, "warn"]);
    expect(engine.exportSVG()).toBe(before);
    expect([engine.canUndo(), engine.isDirty()]).toEqual([false, false]);
  });

  it.each([
    [1500, []],
    [1501, ["Строим рамку выборки…"]],
  ])("a %s-curve selection shows the busy text %j before the border", async (count, busy) => {
    const events: string[] = [];
    const r = recorder();
    r.callbacks.onBusy = (b) => events.push(`busy:${b}`);
    r.callbacks.onStatus = (s) => events.push(`status:${s}`);
    const ring = Array.from({ length: count }, (_, i) => {
      const a = (2 * Math.PI * i) / count;
      return [Math.round((48 + 48 * Math.cos(a)) * 1000) / 1000, Math.round((48 + 48 * Math.sin(a)) * 1000) / 1000] as const;
    });
    const engine = await openEngine(ourFile(path("round", polyline(ring, true))), r);
    engine.selectAll();
    events.length = 0;
    await engine.weedBorderSelection(0.1);
    expect(events).toEqual([...busy.map((b) => `busy:${b}`), "status:Рамка выборки 0.100 in — 1 контур вокруг выбранного", "busy:null"]);
  });
});

describe("Reduce Nodes", () => {
  it("leaves three of ten collinear nodes and a ghost", async () => {
    const r = recorder();
    const line = Array.from({ length: 10 }, (_, i) => [i * 96, 0] as const);
    const engine = await openEngine(ourFile(path("line", polyline(line))), r);
    engine.selectAll();
    await engine.reduceNodesSelection(0.002);
    const reduced = part(engine, "line") as paper.Path;
    expect(reduced.segments).toHaveLength(3);
    expect([reduced.firstSegment.point.x, reduced.lastSegment.point.x]).toEqual([0, 864]);
    expect(partData.ghost.read(reduced)?.map((g) => g.by)).toEqual(["reduce"]);
    expect(engine.stats().ghosts).toEqual(["reduce"]);
    expect(r.notices.at(-1)?.[1]).toBe("info");
    expect(r.notices.at(-1)?.[0]).toMatch(/^Сокращение узлов — удалено 7 узлов, 0 оставлено ради формы; линия реза сместилась не больше чем на 0\.000\d in$/);
  });

  it("says nothing can go from a circle of four nodes", async () => {
    const r = recorder();
    const engine = await openEngine(ourFile('<circle id="c" cx="48" cy="48" r="48" stroke="#000" fill="none"/>'), r);
    engine.selectAll();
    const before = engine.exportSVG();
    await engine.reduceNodesSelection(0.002);
    expect(r.notices.at(-1)).toEqual([
      "Сокращение узлов — при допуске 0.002 in ни один узел нельзя убрать, не сместив линию реза дальше допуска",
      "info",
    ]);
    expect(engine.exportSVG()).toBe(before);
  });

  it("puts a path back whole when removals that each pass add up beyond the tolerance", async () => {
    // A gentle parabola: each node sits within the tolerance of the chord that would replace it,
    // but the chord over several removed nodes strays further.
    const r = recorder();
    const a = (0.002 * 96) / 3.5;
    const curve = Array.from({ length: 10 }, (_, k) => [k * 96, a * k * k] as const);
    const engine = await openEngine(ourFile(path("arc", polyline(curve))), r);
    engine.selectAll();
    await engine.reduceNodesSelection(0.002);
    const after = part(engine, "arc") as paper.Path;
    expect(after.segments.map((s) => [s.point.x, s.point.y])).toEqual(curve.map(([x, y]) => [x, expect.closeTo(y, 6)]));
    expect(partData.ghost.read(after)).toBeNull();
    expect(r.notices.at(-1)?.[0]).toMatch(/; 1 контур возвращён целиком$/);
  });
});

describe("Convert to Polyarc and Polygon", () => {
  async function flatCircle(r = recorder()) {
    const engine = await openEngine(ourFile('<circle id="c" cx="48" cy="48" r="48" stroke="#000" fill="none"/>'), r);
    (part(engine, "c") as paper.Path).flatten(0.001 * 96);
    engine.selectAll();
    return engine;
  }
  const centre = new paper.Point(48, 48);

  it("fits a flattened 1 in circle with arcs of at most 90 degrees and their exact handles", async () => {
    const r = recorder();
    const engine = await flatCircle(r);
    const flatNodes = (part(engine, "c") as paper.Path).segments.length;
    await engine.convertSelection("polyarc", 0.001);
    const result = part(engine, "c") as paper.Path;
    expect(result.closed).toBe(true);
    for (const curve of result.curves) {
      const span = Math.abs(curve.point1.subtract(centre).getDirectedAngle(curve.point2.subtract(centre)));
      expect(span).toBeLessThanOrEqual(90 + 1e-6);
      const handle = (4 / 3) * Math.tan((span * Math.PI) / 180 / 4) * 48;
      expect(curve.handle1.length).toBeCloseTo(handle, 2);
      expect(curve.handle2.length).toBeCloseTo(handle, 2);
      for (let k = 0; k <= 16; k++) expect(Math.abs(curve.getPointAtTime(k / 16).getDistance(centre) - 48)).toBeLessThanOrEqual(0.00075 * 96);
    }
    const notice = r.notices.at(-1)!;
    expect(notice[1]).toBe("info");
    expect(notice[0]).toMatch(new RegExp(`^Узлов было: ${flatNodes}, стало: ${result.segments.length}\\. Линия сместилась не больше чем на 0\\.000\\d in\\.$`));
    expect(result.segments.length).toBeLessThan(10);
  });

  it("keeps a square as four lines", async () => {
    const engine = await openEngine(ourFile(square("sq", 0, 0, 96)));
    engine.selectAll();
    await engine.convertSelection("polyarc", 0.001);
    const sq = part(engine, "sq") as paper.Path;
    expect(sq.segments.map((s) => [s.point.x, s.point.y])).toEqual([[0, 0], [96, 0], [96, 96], [0, 96]]);
    expect(sq.segments.every((s) => s.handleIn.isZero() && s.handleOut.isZero())).toBe(true);
  });

  it("turns a circle into corner nodes within 0.01 in of it", async () => {
    const engine = await openEngine(ourFile('<circle id="c" cx="48" cy="48" r="48" stroke="#000" fill="none"/>'));
    engine.selectAll();
    await engine.convertSelection("polygon", 0.01);
    const result = part(engine, "c") as paper.Path;
    expect(result.closed).toBe(true);
    expect(result.segments.length).toBeGreaterThan(8);
    expect(result.segments.every((s) => s.handleIn.isZero() && s.handleOut.isZero())).toBe(true);
    for (const curve of result.curves) {
      for (let k = 0; k <= 8; k++) expect(Math.abs(curve.getPointAtTime(k / 8).getDistance(centre) - 48)).toBeLessThanOrEqual(0.01 * 96);
    }
  });
});

describe("Convert to Curves", () => {
  it("refits a polyline once and then says every path already has curves", async () => {
    const r = recorder();
    const wave = Array.from({ length: 10 }, (_, i) => [i * 24, Math.round(48 * Math.sin(i / 2) * 100) / 100] as const);
    const engine = await openEngine(ourFile(path("wave", polyline(wave))), r);
    engine.selectAll();
    await engine.convertToCurves();
    expect(r.status.at(-1)).toBe("Преобразовать в кривые — перестроен 1 контур");
    const refitted = part(engine, "wave") as paper.Path;
    expect(refitted.segments.some((s) => !s.handleOut.isZero())).toBe(true);
    expect([refitted.firstSegment.point.x, refitted.lastSegment.point.x]).toEqual([0, 216]);
    await engine.convertToCurves();
    expect(r.status.at(-1)).toBe("Преобразовать в кривые — все контуры уже состоят из кривых");
  });
});

describe("path clean-ups", () => {
  const navy = 'stroke="#000080" stroke-width="2" fill="none"';

  it("Make Path needs two objects", async () => {
    const r = recorder();
    const engine = await openEngine(ourFile(square("a", 0, 0, 96)), r);
    engine.selectAll();
    engine.makePath();
    expect(r.notices.at(-1)).toEqual(["Для составного контура нужно не меньше двух объектов", "warn"]);
    expect(engine.items()).toHaveLength(1);
  });

  it("Make Path combines two parts into one even-odd path in the first part's colours, and Break Path splits it again", async () => {
    const r = recorder();
    const engine = await openEngine(ourFile(square("a", 0, 0, 96, undefined, navy) + path("b", "M200 0h96v96h-96zM224 24h48v48h-48z")), r);
    engine.selectAll();
    engine.makePath();
    const combined = engine.items();
    expect(combined).toHaveLength(1);
    const compound = combined[0] as paper.CompoundPath;
    expect([compound.className, compound.fillRule, compound.children.length]).toEqual(["CompoundPath", "evenodd", 3]);
    expect(fileColoursOf(compound)).toMatchObject({ stroke: "#000080", width: 2 });
    expect(r.status.at(-1)).toBe("Составной контур — объединено 3 контура");
    const saved = await openEngine(engine.exportSVG());
    expect(fileColoursOf(saved.items()[0]!)).toMatchObject({ stroke: "#000080", width: 2 });

    engine.breakPath();
    expect(engine.items().map((p) => p.className)).toEqual(["Path", "Path", "Path"]);
    expect(engine.selection()).toHaveLength(3);
    expect(engine.items().map((p) => fileColoursOf(p)?.stroke)).toEqual(["#000080", "#000080", "#000080"]);
    expect(r.status.at(-1)).toBe("Разбить контур — 3 объекта");
  });

  it("Close Graphics closes open paths of more than two segments, then says every contour is closed", async () => {
    const r = recorder();
    const engine = await openEngine(ourFile(path("open", "M0 0L96 0L96 96") + path("stroke", "M200 0L300 0")), r);
    engine.selectAll();
    engine.closeGraphics();
    expect([(part(engine, "open") as paper.Path).closed, (part(engine, "stroke") as paper.Path).closed]).toEqual([true, false]);
    expect(r.status.at(-1)).toBe("Замкнуть контуры — замкнут 1 контур");
    engine.closeGraphics();
    expect(r.notices.at(-1)).toEqual(["Все контуры уже замкнуты", "warn"]);
  });

  it("Toggle Direction reverses each path's node order", async () => {
    const r = recorder();
    const engine = await openEngine(ourFile(path("open", "M0 0L96 0L96 96") + path("ring", "M200 0h96v96h-96zM224 24h48v48h-48z")), r);
    const order = () => engine.items().flatMap(pathsIn).map((p) => p.segments.map((s) => `${s.point.x},${s.point.y}`));
    const before = order();
    engine.selectAll();
    engine.toggleDirection();
    expect(order()).toEqual(before.map((nodes) => [...nodes].reverse()));
    expect(r.status.at(-1)).toBe("Сменить направление — развёрнуто 3 контура");
  });
});

describe("one undo step each", () => {
  it.each([
    ["Round Corner", (e: EditorEngine) => e.roundCornersSelection(0.1, "all")],
    ["Weed Border", (e: EditorEngine) => e.weedBorderSelection(0.1)],
    ["Power Weed", (e: EditorEngine) => e.powerWeedSelection(0.1, 2, 1)],
    ["Reduce Nodes", (e: EditorEngine) => e.reduceNodesSelection(0.002)],
    ["Convert to Polyarc", (e: EditorEngine) => e.convertSelection("polyarc", 0.005)],
    ["Convert to Curves", (e: EditorEngine) => e.convertToCurves()],
    ["Make Path", (e: EditorEngine) => e.makePath()],
    ["Toggle Direction", (e: EditorEngine) => e.toggleDirection()],
  ])("%s is undone by one Undo", async (_, run) => {
    const engine = await openEngine(ourFile(lShape + path("line", polyline(Array.from({ length: 6 }, (_, i) => [300 + i * 20, 0] as const)))));
    const before = engine.exportSVG();
    engine.selectAll();
    await run(engine);
    expect(engine.exportSVG()).not.toBe(before);
    expect(engine.history).toHaveLength(1);
    engine.undo();
    expect(engine.exportSVG()).toBe(before);
  });
});

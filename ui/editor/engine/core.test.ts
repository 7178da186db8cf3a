// @vitest-environment node
import paper from "paper";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { setUnits } from "../../foundation/units";
import { fileColoursOf } from "../document/fileColours";
import { partData } from "../document/partData";
import { foreignSquare, openEngine, ourFile, part, recorder, square, strokeHex, twoPartFixture } from "../testing/fixtures";
import { loadGeometryEngine } from "../geometry/clipperEngine";
import { clearClipboard } from "./clipboard";
import { EditorEngine } from "./EditorEngine";
import { ghostOpacity } from "./ghosts";
import type { EnginePointer } from "./types";

const press = (x: number, y: number, button = 0): EnginePointer => ({ point: new paper.Point(x, y), button });
const key = (k: string, mods: Partial<{ ctrlKey: boolean; metaKey: boolean; shiftKey: boolean; altKey: boolean }> = {}, target?: unknown) => ({
  key: k,
  ...mods,
  target,
});

beforeAll(async () => {
  await loadGeometryEngine();
});
beforeEach(() => clearClipboard());
afterEach(() => {
  vi.useRealTimers();
  setUnits("imperial");
});

describe("history", () => {
  it("keeps 40 steps: the 41st drops the first", async () => {
    const engine = await openEngine(ourFile(square("a", 0, 0, 10)));
    const a = () => part(engine, "a");
    for (let i = 1; i <= 41; i++) {
      engine.setSelection([a()]);
      engine.nudge(1, 0);
    }
    expect(engine.history.length).toBe(40);
    for (let i = 0; i < 40; i++) engine.undo();
    expect(a().bounds.x).toBe(1);
    const r = recorder();
    Object.assign(engine.callbacks, r.callbacks);
    engine.undo();
    expect(r.status).toEqual(["Нечего отменять"]);
    expect(a().bounds.x).toBe(1);
  }, 30_000);

  it("undo then a new step clears redo; empty stacks say so", async () => {
    const r = recorder();
    const engine = await openEngine(ourFile(square("a", 0, 0, 10)), r);
    engine.redo();
    engine.setSelection([part(engine, "a")]);
    engine.nudge(5, 0);
    engine.undo();
    expect(engine.canRedo()).toBe(true);
    engine.redo();
    expect(part(engine, "a").bounds.x).toBe(5);
    engine.undo();
    engine.setSelection([part(engine, "a")]);
    engine.nudge(0, 5);
    expect(engine.canRedo()).toBe(false);
    engine.redo();
    expect(r.status.filter((s) => s.startsWith("Нечего"))).toEqual(["Нечего повторять", "Нечего повторять"]);
  });

  it("a drag that moves nothing leaves a step and no dirty flag; a save reports clean once", async () => {
    const r = recorder();
    const engine = await openEngine(twoPartFixture, r);
    engine.begin(false);
    expect([engine.canUndo(), engine.isDirty(), r.dirty]).toEqual([true, false, []]);
    engine.begin();
    engine.markSaved();
    engine.markSaved();
    expect(r.dirty).toEqual([true, false]);
  });

  it("counts every change, undo and redo in its revision; a save of an older revision leaves the drawing dirty", async () => {
    const r = recorder();
    const engine = await openEngine(twoPartFixture, r);
    const seen = [engine.revision];
    engine.setSelection([part(engine, "hood")]);
    engine.nudge(1, 0);
    seen.push(engine.revision);
    const exported = engine.revision;
    engine.nudge(1, 0);
    seen.push(engine.revision);
    engine.undo();
    seen.push(engine.revision);
    engine.redo();
    seen.push(engine.revision);
    expect(new Set(seen).size).toBe(seen.length);
    expect(engine.markSaved(exported)).toBe(false);
    expect([engine.isDirty(), r.dirty]).toEqual([true, [true]]);
    expect(engine.markSaved(engine.revision)).toBe(true);
    expect([engine.isDirty(), r.dirty]).toEqual([false, [true, false]]);
  });

  it("an undo brings a part's file colours back with it", async () => {
    const engine = await openEngine(twoPartFixture);
    engine.setSelection([part(engine, "hood")]);
    engine.nudge(10, 0);
    engine.undo();
    expect(fileColoursOf(part(engine, "hood"))).toEqual({ stroke: "#000080", fill: null, width: 2 });
    expect(engine.exportSVG()).toContain('id="hood" stroke="#000080" stroke-width="2"');
    expect(engine.selection()).toEqual([]);
  });

  it.each([
    ["Duplicate", (e: EditorEngine) => e.duplicate()],
    ["Array", (e: EditorEngine) => e.array(3, 1, 0.5)],
  ])("%s copies keep the file colours, so a copy of a pen line still exports as a pen line", async (_name, copy) => {
    const engine = await openEngine(twoPartFixture);
    engine.setSelection([part(engine, "hood")]);
    copy(engine);
    const copies = engine.items().filter((p) => partData.partName.read(p) === "Hood");
    expect(copies.length).toBeGreaterThan(1);
    for (const c of copies) expect(fileColoursOf(c)).toEqual({ stroke: "#000080", fill: null, width: 2 });
    expect(engine.exportSVG().match(/stroke="#000080"/g)?.length).toBe(copies.length);
  });
});

describe("view", () => {
  it.each([
    [96, false, 0.01],
    [72, false, 0.01 * (96 / 72)],
    [96, true, 0.0001],
    [48, true, 0.0001 * 2],
  ])("at %s units per inch with super zoom %s Zoom Out stops at %s and says so", async (upi, superZoom, min) => {
    const r = recorder();
    const engine = await openEngine(ourFile(square("a", 0, 0, 10), upi), r);
    engine.setSuperZoom(superZoom);
    for (let i = 0; i < 200 && engine.scope.view.zoom > min * 1.0000001; i++) engine.zoomStep(-1);
    expect(engine.scope.view.zoom).toBeCloseTo(min, 12);
    const before = engine.viewState();
    r.notices.length = 0;
    engine.zoomStep(-1);
    expect(engine.viewState()).toEqual(before);
    expect(r.notices).toHaveLength(1);
    expect(r.notices[0]![0]).toMatch(/^Уменьшить — [0-9.]+% — минимум$/);
    expect(r.notices[0]![1]).toBe("warn");
  });

  it("Zoom In reports the percentage and stops at 64 × 96 / units per inch", async () => {
    const r = recorder();
    const engine = await openEngine(twoPartFixture, r);
    engine.restoreView({ zoom: 1, cx: 0, cy: 0 });
    engine.zoomStep(1);
    expect(r.status.at(-1)).toBe("Увеличить — 125.0%");
    for (let i = 0; i < 40; i++) engine.zoomStep(1);
    expect(engine.scope.view.zoom).toBe(64);
    expect(r.notices.at(-1)).toEqual(["Увеличить — 6400.0% — максимум", "warn"]);
  });

  it("fits a 10 × 5 in rectangle with a margin of 1.08", async () => {
    const engine = await openEngine(twoPartFixture, recorder(), { width: 1000, height: 800 });
    engine.fitTo(new paper.Rectangle(0, 0, 960, 480), "Fit to Page");
    expect(engine.scope.view.zoom).toBeCloseTo(Math.min(1000 / (960 * 1.08), 800 / (480 * 1.08)), 12);
    expect(engine.scope.view.center.x).toBeCloseTo(480, 9);
    expect(engine.scope.view.center.y).toBeCloseTo(240, 9);
  });

  it.each([
    [{ zoom: Number.NaN, cx: 0, cy: 0 }, false],
    [{ zoom: 0, cx: 0, cy: 0 }, false],
    [{ zoom: 2, cx: Infinity, cy: 0 }, false],
    [{ zoom: "2", cx: 0, cy: 0 }, false],
    [{ zoom: 2, cx: 10, cy: 20 }, true],
  ])("restoreView %j → %s", async (saved, ok) => {
    const engine = await openEngine(twoPartFixture);
    const before = engine.viewState();
    expect(engine.restoreView(saved)).toBe(ok);
    if (!ok) expect(engine.viewState()).toEqual(before);
    else expect([engine.scope.view.zoom, engine.scope.view.center.x, engine.scope.view.center.y]).toEqual([2, 10, 20]);
  });

  it("refuses to fit a blank that is not set and a selection that is empty", async () => {
    const r = recorder();
    const engine = await openEngine(twoPartFixture, r);
    engine.fitBlank();
    engine.fitSelection();
    expect(r.notices).toEqual([
      ["Заготовка не задана — Раскладка → Заготовки плёнки", "warn"],
      ["Ничего не выбрано", "warn"],
    ]);
  });

  it("zooms with the wheel about the pointer, which keeps its place", async () => {
    const r = recorder();
    const engine = await openEngine(twoPartFixture, r);
    engine.restoreView({ zoom: 1, cx: 0, cy: 0 });
    const under = engine.scope.view.viewToProject(new paper.Point(100, 50));
    const statuses = r.status.length;
    engine.handleWheel({ deltaY: -3, viewX: 100, viewY: 50 });
    expect(engine.scope.view.zoom).toBeCloseTo(1.12, 12);
    const after = engine.scope.view.projectToView(under);
    expect([after.x, after.y].map((v) => Math.round(v * 1e6) / 1e6)).toEqual([100, 50]);
    engine.handleWheel({ deltaY: 3, viewX: 100, viewY: 50 });
    expect(engine.scope.view.zoom).toBeCloseTo(1, 12);
    expect(r.status.length).toBe(statuses);
  });

  it("pans with the pan tool and with Space held", async () => {
    const engine = await openEngine(twoPartFixture);
    for (const arm of [() => (engine.toolId = "pan"), () => engine.handleKeyDown(key(" "))]) {
      engine.toolId = "select";
      engine.handleKeyUp(key(" "));
      arm();
      engine.restoreView({ zoom: 1, cx: 0, cy: 0 });
      engine.pointerDown({ point: new paper.Point(0, 0), button: 0, viewX: 0, viewY: 0 });
      engine.pointerDrag({ point: new paper.Point(0, 0), button: 0, viewX: 5, viewY: 0 });
      engine.pointerUp({ point: new paper.Point(0, 0), button: 0, viewX: 5, viewY: 0 });
      expect(engine.scope.view.center.x).toBeCloseTo(-5, 9);
    }
  });

  it("pans with the middle button from any tool", async () => {
    const engine = await openEngine(twoPartFixture);
    engine.restoreView({ zoom: 2, cx: 100, cy: 100 });
    engine.pointerDown({ point: new paper.Point(0, 0), button: 1, viewX: 10, viewY: 10 });
    engine.pointerDrag({ point: new paper.Point(0, 0), button: 1, viewX: 30, viewY: 50 });
    engine.pointerUp({ point: new paper.Point(0, 0), button: 1, viewX: 30, viewY: 50 });
    expect(engine.scope.view.center.x).toBeCloseTo(90, 9);
    expect(engine.scope.view.center.y).toBeCloseTo(80, 9);
    expect(engine.pan).toBeNull();
  });
});

describe("clipboard", () => {
  async function pasteFrom96Into72() {
    const source = await openEngine(
      ourFile(
        `<path id="hood" d="M0 0h96v48h-96z" stroke="#000080" stroke-width="2" fill="none" data-paper-data='${JSON.stringify({
          "zeft.ghost": [{ d: "M0 0h96v48h-96z", by: "outline" }],
        })}'/>` +
          `<path id="txt" d="M192 0h96v96h-96z" stroke="#000000" fill="none" data-paper-data='${JSON.stringify({
            text: { text: "AB", fontId: "f", size: 96, tracking: 8, lineSpacing: 1.2, align: "left" },
          })}'/>` +
          square("plain", 0, 96, 48),
        96,
      ),
    );
    source.selectAll();
    source.copy();
    const r = recorder();
    const target = await openEngine(ourFile(square("own", 0, 0, 10), 72), r);
    target.paste();
    return { source, target, r };
  }

  it("pastes from 96 into 72 units per inch at 0.75, keeping file colours and live text size", async () => {
    const { target, r } = await pasteFrom96Into72();
    expect(target.stats().placing).toEqual({ count: 3, fromAnotherFile: true });
    expect(r.status.at(-1)).toBe("Вставка — щёлкните там, где должны встать 3 объекта");
    target.pointerDown(press(500, 700));
    const [hood, txt, plain] = ["hood", "txt", "plain"].map((n) => part(target, n));
    expect([hood!.bounds.x, hood!.bounds.y, hood!.bounds.width, hood!.bounds.height]).toEqual([500, 700, 72, 36]);
    expect([txt!.bounds.x, txt!.bounds.width]).toEqual([500 + 192 * 0.75, 72]);
    expect(partData.text.read(txt!)).toMatchObject({ size: 72, tracking: 6 });
    expect(partData.ghost.read(hood!)).toEqual([{ d: "M500,700h72v36h-72z", by: "outline" }]);
    expect([partData.copied.read(hood!), partData.copied.read(plain!)]).toEqual([true, null]);
    expect(target.selection().map((p) => p.name)).toEqual(["hood", "txt", "plain"]);
    expect(target.exportSVG()).toContain('id="hood" stroke="#000080" stroke-width="1.5"');
    expect(r.status.at(-1)).toBe("Вставка — 3 объекта");
    expect(r.notices.at(-1)).toEqual([
      "Вставлено 3 объекта из файла другого масштаба — размер сохранён, поэтому они измеряются так же, как там.",
      "info",
    ]);
    target.undo();
    expect(target.items().map((p) => p.name)).toEqual(["own"]);
  });

  it("Escape cancels only the waiting paste, the next one clears the selection", async () => {
    const { target, r } = await pasteFrom96Into72();
    target.selectAll();
    target.paste();
    target.handleKeyDown(key("Escape"));
    expect([target.pendingPaste, r.status.at(-1), target.selection().length]).toEqual([null, "Вставка отменена", 1]);
    target.handleKeyDown(key("Escape"));
    expect(target.selection()).toEqual([]);
    expect(target.items().map((p) => p.name)).toEqual(["own"]);
  });

  it("swallows a context menu up to 500 ms after a cancelled paste", async () => {
    vi.useFakeTimers();
    const { target } = await pasteFrom96Into72();
    target.pointerDown(press(0, 0, 2));
    expect(target.pendingPaste).toBeNull();
    vi.advanceTimersByTime(400);
    expect(target.swallowContextMenu()).toBe(true);
    vi.advanceTimersByTime(200);
    expect(target.swallowContextMenu()).toBe(false);
  });

  it("refuses an empty clipboard and copying nothing", async () => {
    const r = recorder();
    const engine = await openEngine(twoPartFixture, r);
    engine.paste();
    engine.copy();
    expect(r.notices.map(([t]) => t)).toEqual(["Буфер обмена пуст", "Ничего не выбрано"]);
  });

  it("duplicates in place with the copied mark on parts that carry ghosts", async () => {
    const engine = await openEngine(ourFile(square("g", 0, 0, 10, { "zeft.ghost": ["M0 0h10v10h-10z"] }) + square("p", 20, 0, 10)));
    engine.selectAll();
    engine.handleKeyDown(key("d", { ctrlKey: true }));
    const names = engine.items().map((p) => [p.name, partData.copied.read(p), p.bounds.x]);
    expect(names).toEqual([["g", null, 0], ["p", null, 20], ["g 1", true, 0], ["p 1", null, 20]]);
    expect(engine.selection().map((p) => p.index)).toEqual([2, 3]);
  });
});

describe("keys", () => {
  async function keyed() {
    const r = recorder();
    const engine = await openEngine(ourFile(square("a", 0, 0, 10)), r);
    engine.setSelection([part(engine, "a")]);
    return { engine, r };
  }

  it.each([
    ["Ctrl+Z", key("z", { ctrlKey: true }), "Отменить"],
    ["Meta+Z", key("z", { metaKey: true }), "Отменить"],
    ["Ctrl+Shift+Z", key("Z", { ctrlKey: true, shiftKey: true }), "Повторить"],
    ["Ctrl+Y", key("y", { ctrlKey: true }), "Повторить"],
  ])("%s", async (_name, event, status) => {
    const { engine, r } = await keyed();
    engine.nudge(3, 0);
    if (status === "Повторить") engine.undo();
    r.status.length = 0;
    expect(engine.handleKeyDown(event)).toBe(true);
    expect(r.status).toEqual([status]);
  });

  it("Ctrl+Shift+I inverts the selection; Ctrl+I alone is not the engine's", async () => {
    const engine = await openEngine(ourFile(square("a", 0, 0, 10) + square("b", 20, 0, 10) + square("c", 40, 0, 10)));
    engine.setSelection([part(engine, "b")]);
    expect(engine.handleKeyDown(key("i", { ctrlKey: true }))).toBe(false);
    expect(engine.handleKeyDown(key("I", { ctrlKey: true, shiftKey: true }))).toBe(true);
    expect(engine.selection().map((p) => p.name)).toEqual(["a", "c"]);
  });

  it("F8 fits the page", async () => {
    const { engine, r } = await keyed();
    engine.handleKeyDown(key("F8"));
    expect(r.status.at(-1)).toMatch(/^Вписать страницу — [0-9.]+%$/);
  });

  it.each([
    ["imperial", false, 0.1],
    ["imperial", true, 0.01],
    ["metric", false, 1 / 25.4],
    ["metric", true, 0.1 / 25.4],
  ] as const)("arrows in %s units (Shift %s) move %s in, one step each", async (units, shiftKey, inches) => {
    setUnits(units);
    const { engine, r } = await keyed();
    engine.handleKeyDown(key("ArrowRight", { shiftKey }));
    engine.handleKeyDown(key("ArrowDown", { shiftKey }));
    const a = part(engine, "a");
    expect(a.bounds.x).toBeCloseTo(inches * 96, 9);
    expect(a.bounds.y).toBeCloseTo(inches * 96, 9);
    expect(engine.history.length).toBe(2);
    expect(r.status.at(-1)).toBe("Сдвиг");
  });

  it("keys typed into a text field, or sent to an inactive engine, reach no engine", async () => {
    const { engine } = await keyed();
    for (const target of [{ tagName: "INPUT", type: "text" }, { tagName: "textarea" }, { tagName: "DIV", isContentEditable: true }]) {
      expect(engine.handleKeyDown(key("ArrowRight", {}, target))).toBe(false);
      expect(engine.handleKeyDown(key("z", { ctrlKey: true }, target))).toBe(false);
    }
    engine.setActive(false);
    expect(engine.handleKeyDown(key("ArrowRight"))).toBe(false);
    expect(part(engine, "a").bounds.x).toBe(0);
    expect(engine.history).toEqual([]);
  });

  it("reads the keys of a Russian layout by the Latin letter of the same key", async () => {
    const engine = await openEngine(ourFile(square("a", 0, 0, 10) + square("b", 20, 0, 10)));
    expect(engine.handleKeyDown({ key: "ф", code: "KeyA", ctrlKey: true })).toBe(true);
    expect(engine.selection()).toHaveLength(2);
    engine.setSelection([part(engine, "a")]);
    expect(engine.handleKeyDown({ key: "Ш", code: "KeyI", ctrlKey: true, shiftKey: true })).toBe(true);
    expect(engine.selection().map((p) => p.name)).toEqual(["b"]);
    engine.toolId = "pan";
    expect(engine.handleKeyDown({ key: "ы", code: "KeyS" })).toBe(true);
    expect(engine.toolId).toBe("select");
  });

  it("S takes the select tool and tells the shell", async () => {
    const { engine } = await keyed();
    const tools: string[] = [];
    engine.callbacks.onToolChange = (t) => tools.push(t);
    engine.toolId = "pan";
    engine.handleKeyDown(key("s"));
    expect([engine.toolId, tools]).toEqual(["select", ["select"]]);
  });
});

describe("colours and ghosts", () => {
  it("draws three ghost entries at 0.6, 0.3 + 0.4 × 2/3 and 0.7", async () => {
    const engine = await openEngine(ourFile(square("a", 0, 0, 10, { "zeft.ghost": ["M0 0h1v1z", { d: "M0 0h2v2z", by: "outline" }, { d: "M0 0h3v3z", by: "node" }] })));
    const lines = engine.layers.ghost.children;
    const expected = [0.6, 0.3 + (0.4 * 2) / 3, 0.7];
    lines.forEach((l, i) => expect(l.opacity).toBeCloseTo(expected[i]!, 12));
    expect(lines).toHaveLength(3);
    expect(lines.map((l) => strokeHex(l))).toEqual(["#6d8f9c", "#b09ad0", "#d08fa8"]);
    expect(lines.every((l) => l.dashArray.join() === "4,3")).toBe(true);
    expect(engine.stats().ghosts).toEqual(["earlier", "outline", "node"]);
    expect(ghostOpacity(1, 1)).toBeCloseTo(0.7, 12);
    engine.setShowGhosts(false);
    expect([engine.layers.ghost.children.length, engine.stats().ghosts]).toEqual([0, null]);
  });

  it("clears ghosts of the selected parts, or says none carries one", async () => {
    const r = recorder();
    const engine = await openEngine(ourFile(square("a", 0, 0, 10, { "zeft.ghost": ["M0 0h1v1z"] }) + square("b", 20, 0, 10)), r);
    engine.setSelection([part(engine, "b")]);
    engine.clearGhosts();
    engine.selectAll();
    engine.clearGhosts();
    expect(r.notices.at(-1)).toEqual(["Ни у одной выбранной детали нет прежней формы", "warn"]);
    expect(r.status.at(-1)).toBe("Тень исходной формы убрана — 1 деталь");
    expect(partData.ghost.read(part(engine, "a"))).toBeNull();
  });

  it.each([
    ["dark", "file", "#000080", "#4fd07f"],
    ["light", "file", "#000080", "#000080"],
    ["light", "black", "#000080", "#111111"],
    ["dark", "file", "#ff8080", "#ff8080"],
    ["light", "black", "#ff8080", "#111111"],
  ] as const)("in the %s scene with %s ink a part read as %s shows %s", async (scene, ink, file, shown) => {
    const engine = await openEngine(ourFile(square("a", 0, 0, 10, undefined, `stroke="${file}" fill="none"`)));
    engine.setTheme("light", "file");
    engine.setTheme(scene, ink);
    expect(strokeHex(part(engine, "a"))).toBe(shown);
  });

  it("recolours a drawn cut line with the scheme and paints part colours and the fill view", async () => {
    const engine = await openEngine(foreignSquare);
    engine.activate();
    const drawn = new paper.Path.Rectangle(new paper.Rectangle(0, 0, 5, 5));
    drawn.strokeColor = new paper.Color(engine.cutColour());
    engine.content!.addChild(drawn);
    engine.setTheme("light", "file");
    expect(strokeHex(drawn)).toBe("#009846");
    engine.setSelection([drawn]);
    engine.setPartColour("#ff0000");
    engine.setShowFill(true);
    expect([strokeHex(drawn), drawn.fillColor?.toCSS(true), drawn.fillColor?.alpha]).toEqual(["#ff0000", "#ff0000", 0.55]);
    engine.setPartColour(null);
    expect(strokeHex(drawn)).toBe("#009846");
    expect(drawn.fillColor?.toCSS(true)).toBe("#8a8a8a");
    const box = () => engine.layers.chrome.children.find((c) => c.data?.selectionMark === true);
    expect(strokeHex(box()!)).toBe("#977e01");
    engine.setTheme("dark", "file");
    expect(strokeHex(box()!)).toBe("#c2a100");
  });
});

describe("operations on the selection", () => {
  it("withGeometry shows the busy text for a frame and a timer, and always clears it", async () => {
    vi.useFakeTimers();
    const r = recorder();
    const engine = await openEngine(twoPartFixture, r);
    engine.selectAll();
    const seen: Array<Array<string | null>> = [];
    const running = engine.withGeometry("Outline", () => {
      seen.push([...r.busy]);
      throw new Error("boom");
    }, "Drawing the weed border…");
    await vi.waitFor(() => expect(r.busy).toEqual(["Строим рамку выборки…"]), { timeout: 10_000 });
    expect(seen).toEqual([]);
    const settled = running.catch((e: Error) => e.message);
    await vi.runAllTimersAsync();
    expect(await settled).toBe("boom");
    expect(seen).toEqual([["Строим рамку выборки…"]]);
    expect(r.busy).toEqual(["Строим рамку выборки…", null]);
  });

  it("an operation with nothing selected refuses and leaves no step", async () => {
    const r = recorder();
    const engine = await openEngine(twoPartFixture, r);
    engine.withSelection("Move", () => "never");
    expect([engine.history.length, r.notices.at(-1)]).toEqual([0, ["Ничего не выбрано", "warn"]]);
  });
});

it("two engines keep apart", async () => {
  const one = new EditorEngine({ width: 10, height: 10 });
  await one.open(twoPartFixture);
  const two = await openEngine(foreignSquare);
  one.selectAll();
  one.duplicate();
  expect([one.items().length, two.items().length]).toEqual([4, 1]);
});

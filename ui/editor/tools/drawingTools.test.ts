// @vitest-environment node
import paper from "paper";
import { describe, expect, it, vi } from "vitest";
import { translate } from "../../foundation/translate";
import type { EditorEngine } from "../engine/EditorEngine";
import type { EnginePointer } from "../engine/types";
import { openEngine, ourFile, part, recorder, square, type Recorder } from "../testing/fixtures";
import { badgeCentre } from "./measure/measurements";

vi.setConfig({ testTimeout: 20_000 });

type Mods = Partial<Pick<EnginePointer, "shiftKey" | "ctrlKey" | "altKey">>;
const upi = 96;

async function engineAt(body: string, zoom = 1, r: Recorder = recorder()): Promise<EditorEngine> {
  const engine = await openEngine(ourFile(body), r, { width: 1000, height: 800 });
  engine.scope.view.zoom = zoom;
  engine.scope.view.center = new paper.Point(500 / zoom, 400 / zoom);
  return engine;
}

function pointer(engine: EditorEngine, x: number, y: number, mods: Mods = {}): EnginePointer {
  const at = engine.scope.view.projectToView(new paper.Point(x, y));
  return { point: new paper.Point(x, y), button: 0, viewX: at.x, viewY: at.y, ...mods };
}

function drag(engine: EditorEngine, from: [number, number], steps: Array<[number, number]>, mods: Mods = {}): void {
  engine.pointerDown(pointer(engine, from[0], from[1], mods));
  for (const [x, y] of steps) engine.pointerDrag({ ...pointer(engine, x, y, mods), buttons: 1 });
  const end = steps[steps.length - 1] ?? from;
  engine.pointerUp(pointer(engine, end[0], end[1], mods));
}

const last = (r: Recorder) => r.status[r.status.length - 1];
const lastNotice = (r: Recorder) => r.notices[r.notices.length - 1];
const far = square("far", 900, 700, 10);

describe("shapes and freehand", () => {
  it("draws a 3 × 3 in square with Ctrl from (0, 0) to (3, 1) in, as one selected step", async () => {
    const r = recorder();
    const engine = await engineAt(far, 1, r);
    engine.setTool("rect");
    const steps = engine.history.length;
    drag(engine, [0, 0], [[100, 50], [3 * upi, 1 * upi]], { ctrlKey: true });
    const drawn = engine.items().at(-1)!;
    expect([drawn.bounds.left, drawn.bounds.top, drawn.bounds.width, drawn.bounds.height]).toEqual([0, 0, 3 * upi, 3 * upi]);
    expect(drawn.data["zeft.shape"]).toBe("rect");
    expect(engine.selection()).toEqual([drawn]);
    expect([engine.history.length, last(r)]).toEqual([steps + 1, translate("rect created")]);
  });

  it.each([
    ["star", 10],
    ["triangle", 3],
    ["polygon", 6],
  ] as const)("draws a %s centred in the box with radius half its smaller side", async (tool, nodes) => {
    const engine = await engineAt(far);
    engine.setTool(tool);
    drag(engine, [0, 0], [[200, 100]]);
    const drawn = engine.items().at(-1) as paper.Path;
    const radii = drawn.segments.map((s) => s.point.getDistance(new paper.Point(100, 50)));
    expect(drawn.segments).toHaveLength(nodes);
    expect(Math.max(...radii)).toBeCloseTo(50, 9);
    if (tool === "star") expect(Math.min(...radii)).toBeCloseTo(50 / 2.4, 9);
  });

  it("adds nothing for a box under 1e-6 in both ways", async () => {
    const engine = await engineAt(far);
    engine.setTool("ellipse");
    drag(engine, [10, 10], [[10 + 5e-5, 10]]);
    expect(engine.items()).toHaveLength(1);
  });

  it("refuses a 5 px freehand stroke and closes a loop whose ends meet within 12 px", async () => {
    const r = recorder();
    const engine = await engineAt(far, 1, r);
    engine.setTool("pencil");
    drag(engine, [100, 100], [[102, 101], [105, 100]]);
    expect(lastNotice(r)).toEqual([translate("Too short to draw — drag further"), "warn"]);
    expect(engine.items()).toHaveLength(1);
    const loop: Array<[number, number]> = [];
    for (let a = 0; a <= 350; a += 10) loop.push([300 + 100 * Math.cos((a * Math.PI) / 180), 300 + 100 * Math.sin((a * Math.PI) / 180)]);
    drag(engine, [400, 300], loop.slice(1));
    const line = engine.items().at(-1) as paper.Path;
    expect([line.closed, line.data["zeft.shape"], last(r)]).toEqual([true, "pencil", translate("Freehand line, closed")]);
    drag(engine, [100, 500], [[200, 520], [300, 500], [400, 540]]);
    expect([(engine.items().at(-1) as paper.Path).closed, last(r)]).toEqual([false, translate("Freehand line")]);
  });

  it("sets the text insertion point: clears the selection, draws the caret, says where; leaving the tool removes it", async () => {
    const r = recorder();
    let anchors = 0;
    r.callbacks.onTextAnchor = () => anchors++;
    const engine = await engineAt(far, 1, r);
    engine.selectAll();
    engine.setTool("text");
    drag(engine, [100, 200], []);
    const caret = engine.layers.chrome.children.filter((c) => c.data?.textCaret === true);
    expect([engine.selection().length, caret.length, anchors]).toEqual([0, 2, 1]);
    expect(caret[0]!.bounds.height).toBeCloseTo(48, 9);
    expect(last(r)).toBe(translate("Text insertion point ({x}, {y}) {unit}", { x: "1.04", y: "2.08", unit: "in" }));
    engine.setTool("select");
    expect([engine.textAnchor, engine.layers.chrome.children.filter((c) => c.data?.textCaret === true).length]).toEqual([null, 0]);
  });
});

describe("typed size", () => {
  it.each([
    ["nothing selected", "", () => [2, 3], "Select a shape first"],
    ["a part not drawn here", "plain", () => [2, 3], "Only shapes drawn here can be resized — arm the Resize tool to change a pattern's size"],
    ["a shape without size", "flat", () => [2, 3], "That shape has no size to change"],
    ["a size of 0", "shape", () => [0, 3], "A size has to be greater than zero"],
    ["a side over 1000 in", "shape", () => [1001, 2], "{size} is larger than any roll — check the number"],
  ])("refuses %s", async (_name, pick, size, text) => {
    const r = recorder();
    const engine = await engineAt(
      square("plain", 0, 0, 96) + square("flat", 200, 0, 0, { "zeft.shape": "rect" }) + square("shape", 400, 0, 96, { "zeft.shape": "rect" }),
      1,
      r,
    );
    if (pick !== "") engine.setSelection([part(engine, pick)]);
    const [w, h] = size();
    const steps = engine.history.length;
    engine.resizeShapes(w!, h!);
    expect(lastNotice(r)).toEqual([translate(text, { size: "1001 x 2" }), "warn"]);
    expect(engine.history.length).toBe(steps);
  });

  it("sets a drawn square to 2 × 3 in about its top-left corner; the resize tool takes any part", async () => {
    const r = recorder();
    const engine = await engineAt(far, 1, r);
    engine.setTool("rect");
    drag(engine, [96, 48], [[192, 144]]);
    engine.resizeShapes(2, 3);
    const drawn = engine.selection()[0]!;
    expect([drawn.bounds.left, drawn.bounds.top, drawn.bounds.width, drawn.bounds.height]).toEqual([96, 48, 192, 288]);
    expect(last(r)).toBe(translate("Resized to {size}", { size: "2.00 x 3.00 in" }));
    engine.setSelection([part(engine, "far")]);
    engine.setTool("resize");
    engine.resizeShapes(1, 1);
    expect(part(engine, "far").bounds.width).toBe(96);
  });
});

describe("measuring", () => {
  it("keeps a drag of 3 px or more and says how many there are; 2 px leaves nothing", async () => {
    const r = recorder();
    const engine = await engineAt(far, 1, r);
    engine.setTool("measure");
    drag(engine, [100, 100], [[102, 100]]);
    expect(engine.measurementCount()).toBe(0);
    drag(engine, [100, 100], [[100 + 1.5 * upi, 100]]);
    expect(engine.measurementCount()).toBe(1);
    expect(last(r)).toBe(translate("Measure {length} — {n} measurements on the drawing", { length: "1.50 in", n: 1 }));
    expect(last(r)).toMatch(/1 измерение$/);
    drag(engine, [100, 300], [[100, 300 + upi]]);
    expect(last(r)).toMatch(/2 измерения$/);
    expect(engine.measurementLabel(1)).toBe("1.00 in");
  });

  it("snaps to a node within 10 px, and Alt does not", async () => {
    const engine = await engineAt(square("a", 100, 100, 100));
    engine.setTool("measure");
    drag(engine, [108, 105], [[400, 105]]);
    expect(engine.measurements[0]!.from.equals(new paper.Point(100, 100))).toBe(true);
    drag(engine, [108, 105], [[400, 105]], { altKey: true });
    expect(engine.measurements[1]!.from.equals(new paper.Point(108, 105))).toBe(true);
  });

  it("deletes through the badge, refuses a missing index, removes those on the selection and clears", async () => {
    const r = recorder();
    const engine = await engineAt(square("a", 600, 100, 100), 1, r);
    engine.setTool("measure");
    drag(engine, [100, 100], [[300, 100]]);
    drag(engine, [100, 400], [[300, 400]]);
    drag(engine, [650, 150], [[650, 400]], { altKey: true });
    engine.pointerMove(pointer(engine, 200, 103));
    expect(engine.hoveredMeasurement).toBe(0);
    const badge = badgeCentre(engine, engine.measurements[0]!);
    drag(engine, [badge.x, badge.y], []);
    expect([engine.measurementCount(), last(r)]).toEqual([2, translate("Dimension removed — {length}", { length: "2.08 in" })]);
    engine.deleteMeasurement(7);
    expect(lastNotice(r)).toEqual([translate("No measurement there"), "warn"]);
    engine.removeMeasurementsOnSelection();
    expect(lastNotice(r)![0]).toBe(translate("Select the part whose measurements to remove"));
    engine.setSelection([part(engine, "a")]);
    engine.removeMeasurementsOnSelection();
    expect([engine.measurementCount(), last(r)]).toEqual([1, translate("Removed {n} measurements", { n: 1 })]);
    engine.clearMeasurements();
    expect(last(r)).toBe(translate("Cleared {n} measurements", { n: 1 }));
    engine.clearMeasurements();
    expect(lastNotice(r)![0]).toBe(translate("No measurements on the drawing"));
  });
});

describe("guides", () => {
  it("removes a vertical guide dropped left of the view and says where it was", async () => {
    const r = recorder();
    const engine = await engineAt(far, 1, r);
    engine.guidesX = [120];
    drag(engine, [121, 300], [[60, 300], [-50, 300]]);
    expect(engine.guidesX).toEqual([]);
    expect(last(r)).toBe(translate("Guide removed — {position}", { position: "-0.52 in" }));
    engine.deleteGuide("v", 0);
    expect(lastNotice(r)).toEqual([translate("No guide there"), "warn"]);
  });

  it("moves a guide by dragging and by typing, and deletes one", async () => {
    const r = recorder();
    const engine = await engineAt(far, 1, r);
    engine.guidesY = [100];
    drag(engine, [400, 103], [[400, 192]]);
    expect([engine.guidesY, last(r)]).toEqual([[192], translate("Guide {position}", { position: "2.00 in" })]);
    expect(engine.stats().guideSel).toEqual({ axis: "h", index: 0, coordIn: 2 });
    engine.setGuideCoordIn("h", 0, 3);
    expect([engine.guidesY, engine.guideLabel("h", 0)]).toEqual([[288], "3.00 in"]);
    engine.deleteGuide("h", 0);
    expect([engine.guidesY, last(r)]).toEqual([[], translate("Guide removed — {position}", { position: "3.00 in" })]);
  });

  it("makes a horizontal guide from the top ruler and a vertical one with V through the view centre", async () => {
    const r = recorder();
    const engine = await engineAt(far, 1, r);
    engine.guidesVisible = false;
    engine.startRulerGuide("h", 300, 2);
    expect([engine.guidesVisible, last(r)]).toEqual([true, translate("Insert Guide")]);
    engine.dragRulerGuide(300, 150);
    engine.endRulerGuide(300, 200);
    expect(engine.guidesY).toEqual([200]);
    engine.handleKeyDown({ key: "v" });
    expect([engine.guidesX, last(r)]).toEqual([[500], translate("Insert Vertical Guide")]);
    engine.toggleGuides();
    expect(last(r)).toBe(translate("Guides hidden"));
    engine.toggleGuides();
    expect(last(r)).toBe(translate("Show Guides — {n} guide(s); V and H insert more", { n: 2 }));
    engine.clearGuides();
    expect([engine.guidesX, engine.guidesY, last(r)]).toEqual([[], [], translate("Clear Guides")]);
  });
});

describe("grid", () => {
  it.each([
    [1, 1, 1, "1 in"],
    [0.25, 0.1, 1.25, "0.25 in, drawn every 1.25 in at this zoom"],
    [0.5, 0.2, 1, "0.5 in, drawn every 1 in at this zoom"],
    [0.25, 1e-10, null, "0.25 in — too fine to draw at this zoom"],
  ])("size %s in at zoom %s draws every %s in", async (size, zoom, step, text) => {
    const r = recorder();
    const engine = await engineAt(far, zoom, r);
    engine.setGridSize(size);
    engine.setShowGrid(true, true);
    const [lines] = engine.layers.grid.children as paper.CompoundPath[];
    if (step === null) expect(lines).toBeUndefined();
    else {
      const xs = lines!.children.map((l) => (l as paper.Path).firstSegment.point.x).filter((x, i, all) => i === 0 || x !== all[i - 1]);
      expect(xs[1]! - xs[0]!).toBeCloseTo(step * upi, 6);
    }
    const [sizeText, rest] = text.includes(",") ? text.split(", drawn every ") : text.split(" — ");
    const want =
      step === null
        ? translate("{size} — too fine to draw at this zoom", { size: sizeText! })
        : rest
          ? translate("{size}, drawn every {step} at this zoom", { size: sizeText!, step: rest.replace(" at this zoom", "") })
          : sizeText!;
    expect(last(r)).toBe(translate("Show Grid — {step}", { step: want }));
    engine.setGridSize(size, true);
    expect(last(r)).toBe(translate("Grid — {step}", { step: want }));
  });

  it("covers the view grown by its size on each side and hides with a sentence", async () => {
    const r = recorder();
    const engine = await engineAt(far, 1, r);
    engine.setShowGrid(true);
    expect([engine.layers.grid.bounds.left, engine.layers.grid.bounds.top]).toEqual([-1000, -800]);
    expect([engine.layers.grid.bounds.width, engine.layers.grid.bounds.height]).toEqual([3000, 2400]);
    engine.setShowGrid(false, true);
    expect([engine.layers.grid.children.length, last(r)]).toEqual([0, translate("Grid hidden")]);
  });
});

describe("arrangement", () => {
  const three = square("a", 0, 0, 96) + square("b", 200, 50, 96) + square("c", 1000, 100, 48);

  it.each([
    ["rotate", (e: EditorEngine) => e.rotate(90), translate("Rotate {degrees}°", { degrees: "90" })],
    ["mirror h", (e: EditorEngine) => e.mirror("h"), translate("Horizontal Mirror")],
    ["mirror v", (e: EditorEngine) => e.mirror("v"), translate("Vertical Mirror")],
    ["to front", (e: EditorEngine) => e.order("front"), translate("To Front")],
    ["backward", (e: EditorEngine) => e.order("backward"), translate("Send Backward")],
    ["align x", (e: EditorEngine) => e.align("x"), translate("Align Centres (vertical)")],
    ["align left", (e: EditorEngine) => e.alignTo("left"), translate("Align Left")],
    ["center v", (e: EditorEngine) => e.alignTo("centerV"), translate("Center Vertically")],
    ["distribute", (e: EditorEngine) => e.distribute("x"), translate("Equal Horizontal Spacing")],
    ["lock", (e: EditorEngine) => e.setLocked(true), translate("Locked {n} object(s)", { n: 3 })],
    ["group", (e: EditorEngine) => e.group(), translate("Group")],
  ])("%s says so as one step", async (_name, run, status) => {
    const r = recorder();
    const engine = await engineAt(three, 1, r);
    engine.selectAll();
    const steps = engine.history.length;
    run(engine);
    expect([last(r), engine.history.length]).toEqual([status, steps + 1]);
  });

  it("moves the parts as each operation says", async () => {
    const engine = await engineAt(three);
    const sel = () => engine.setSelection(engine.items());
    sel();
    engine.alignTo("left");
    expect(engine.items().map((p) => p.bounds.left)).toEqual([0, 0, 0]);
    engine.undo();
    sel();
    engine.distribute("x");
    expect(engine.items().map((p) => p.bounds.left)).toEqual([0, (1048 - 240) / 2 + 96, 1000]);
    sel();
    engine.group();
    expect(engine.items()).toHaveLength(1);
    engine.ungroup();
    expect(engine.items().map((p) => p.name)).toEqual(["a", "b", "c"]);
    expect(engine.selection()).toHaveLength(3);
  });

  it("refuses equal spacing of two parts, an array without rows and an array of more than 10000 copies", async () => {
    const r = recorder();
    const engine = await engineAt(square("a", 0, 0, 96) + square("b", 200, 0, 96), 1, r);
    engine.selectAll();
    engine.distribute("y");
    expect(lastNotice(r)![0]).toBe(translate("Equal spacing needs at least three objects"));
    engine.array(3, 0, 0);
    expect(lastNotice(r)![0]).toBe(translate("Array needs at least one row and column"));
    engine.setSelection([part(engine, "a")]);
    engine.array(200, 60, 0.5);
    expect(lastNotice(r)![0]).toBe(
      translate("Array {c} × {r} would make {n} copies — at most 10000 at a time; use fewer rows or columns", { c: 200, r: 60, n: 11999 }),
    );
    expect(engine.items()).toHaveLength(2);
    engine.array(2, 2, 1);
    expect(engine.items()).toHaveLength(5);
    expect(last(r)).toBe(translate("Array {c} × {r} — {n} object(s)", { c: 2, r: 2, n: 4 }));
    expect(engine.selection().map((p) => [p.bounds.left, p.bounds.top])).toEqual([
      [0, 0],
      [192, 0],
      [0, 192],
      [192, 192],
    ]);
  });

  it("skips a locked part in hit tests; measures the net area of a holed even-odd part, or nothing", async () => {
    const r = recorder();
    const holed = `<path id="h" fill-rule="evenodd" d="M0 0h192v192h-192zM48 48h96v96h-96z" stroke="#000" fill="none"/>`;
    const engine = await engineAt(holed + square("a", 400, 0, 96), 1, r);
    engine.setSelection([part(engine, "a")]);
    engine.setLocked(true);
    engine.selectNone();
    drag(engine, [400, 50], []);
    expect(engine.selection()).toEqual([]);
    engine.setSelection([part(engine, "h")]);
    engine.reportTotalArea();
    expect(last(r)).toBe(translate("Object Total Area — {area} over {n} object(s)", { area: "3.000 in²", n: 1 }));
    engine.selectNone();
    for (const p of engine.items()) p.remove();
    engine.reportTotalArea();
    expect(lastNotice(r)).toEqual([translate("Nothing to measure"), "warn"]);
  });
});

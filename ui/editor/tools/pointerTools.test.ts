// @vitest-environment node
import paper from "paper";
import { describe, expect, it, vi } from "vitest";
import { decimalText, translate } from "../../foundation/translate";
import type { EditorEngine } from "../engine/EditorEngine";
import type { EnginePointer } from "../engine/types";
import { openEngine, ourFile, part, recorder, square, type Recorder } from "../testing/fixtures";
import type { MaterialBlank } from "../blanks/materialBlank";
import type { FrameClock } from "./autoPan";
import { copyCursor, rotateCursor } from "./cursors";
import { gripCursors } from "./handles";
import { nodeToolOnePart } from "./select/Idle";
import { drawSelectionMarks } from "../engine/selection";
import { snapAxis, snapRanks } from "./snapping";

vi.setConfig({ testTimeout: 20_000 });

type Mods = Partial<Pick<EnginePointer, "shiftKey" | "ctrlKey" | "altKey" | "buttons">>;

/** An engine whose view shows document (0, 0) at its top-left corner at the given zoom. */
async function engineAt(body: string, zoom = 1, r: Recorder = recorder()): Promise<EditorEngine> {
  const engine = await openEngine(ourFile(body), r, { width: 1000, height: 800 });
  const view = engine.scope.view;
  view.zoom = zoom;
  view.center = new paper.Point(500 / zoom, 400 / zoom);
  return engine;
}

function pointer(engine: EditorEngine, x: number, y: number, mods: Mods = {}): EnginePointer {
  const at = engine.scope.view.projectToView(new paper.Point(x, y));
  return { point: new paper.Point(x, y), button: 0, viewX: at.x, viewY: at.y, ...mods };
}

function drag(engine: EditorEngine, from: [number, number], steps: Array<[number, number]>, mods: Mods = {}): void {
  engine.pointerDown(pointer(engine, from[0], from[1], mods));
  for (const [x, y] of steps) engine.pointerDrag(pointer(engine, x, y, { ...mods, buttons: 1 }));
  const last = steps[steps.length - 1] ?? from;
  engine.pointerUp(pointer(engine, last[0], last[1], mods));
}

function blank(id: string, widthIn: number, heightIn: number, atYIn = 0): MaterialBlank {
  return { id, atYIn, widthIn, heightIn, origin: 4, material: "", materialRollId: null, thicknessIn: null, orientation: "landscape" };
}

const left = (engine: EditorEngine, name: string) => part(engine, name).bounds.left;
/** The selection's marks on the chrome layer. */
const selectionMarks = (engine: EditorEngine) => engine.layers.chrome.children.filter((c) => c.data?.selectionMark === true);
/** Each selection mark's kind and bounds, sorted: what the marks show, whichever objects draw them. */
const markShapes = (engine: EditorEngine) =>
  selectionMarks(engine)
    .map((m) => `${m.data.kind} ${[m.bounds.left, m.bounds.top, m.bounds.width, m.bounds.height].map((v) => v.toFixed(6)).join(" ")}`)
    .sort();
const last = (r: Recorder) => r.status[r.status.length - 1];

describe("moving with snapping", () => {
  // The part "m" is 100 units square at (100, 1000); it is pressed inside and dragged along x.
  const mover = square("m", 100, 1000, 100);
  const press: [number, number] = [150, 1050];

  it.each([
    ["8 px from a guide snaps onto it", 1, 192, 300],
    ["9 px away does not", 1, 191, 291],
    ["at zoom 2, 4 units (8 px) snaps", 2, 196, 300],
    ["at zoom 2, 4.5 units (9 px) does not", 2, 195.5, 295.5],
  ])("a left edge %s", async (_name, zoom, dx, want) => {
    const engine = await engineAt(mover, zoom);
    engine.guidesX = [300];
    drag(engine, press, [[press[0] + dx, press[1]]]);
    expect(left(engine, "m")).toBeCloseTo(want, 9);
  });

  it("holds the guide until the pointer has taken the edge 20 px away, and Alt turns snapping off", async () => {
    const engine = await engineAt(mover);
    engine.guidesX = [300];
    engine.pointerDown(pointer(engine, ...press));
    const to = (dx: number, mods: Mods = {}) => {
      engine.pointerDrag(pointer(engine, press[0] + dx, press[1], { buttons: 1, ...mods }));
      return left(engine, "m");
    };
    expect([to(192), to(181), to(180), to(192, { altKey: true }), to(192)]).toEqual([300, 300, 280, 292, 300]);
    expect(engine.layers.chrome.children.filter((c) => c.data?.snapLine === true)).toHaveLength(1);
    engine.pointerUp(pointer(engine, press[0] + 192, press[1]));
    expect(engine.layers.chrome.children.filter((c) => c.data?.snapLine === true)).toHaveLength(0);
  });

  it.each([
    ["without the magnet the nearer part edge wins", false, 302],
    ["with the magnet the blank edge 6 px away wins", true, 306],
  ])("%s", async (_name, magnet, want) => {
    // Part "p" ends at x = 302; the blank ends at x = 306; "m" is dragged so that its left edge is at 300.
    const engine = await engineAt(mover + square("p", 202, 1000, 100));
    engine.setBlanks([blank("b", 306 / 96, 1, 0)], "b");
    engine.setBlankMagnet(magnet);
    drag(engine, press, [[press[0] + 200, press[1]]]);
    expect(left(engine, "m")).toBeCloseTo(want, 9);
  });

  it("gives an exact tie to the guide over the grid", async () => {
    const engine = await engineAt(mover);
    engine.guidesX = [305];
    engine.setGridSize(295 / 96);
    engine.setShowGrid(true);
    drag(engine, press, [[press[0] + 200, press[1]]]);
    expect(left(engine, "m")).toBeCloseTo(305, 9);
  });

  it.each([
    ["nearest wins", [[10, 2], [6, 1]], false, 6],
    ["tie to the lower rank", [[5, 3], [-5, 0]], false, -5],
    ["magnet: rank before distance", [[2, 2], [6, 1]], true, 6],
    ["magnet caps the grid at the part's rank", [[3, 3], [5, 2]], true, 3],
  ] as const)("snapAxis: %s", (_name, lines, magnet, want) => {
    const got = snapAxis([0, 50, 100], lines.map(([value, rank]) => ({ value, rank })), null, null, { reach: 8, holdReach: 20, magnet });
    expect(got.shift).toBe(want);
    expect(snapRanks.guide).toBe(0);
  });

  it("moves the wrap and ghost data on release; a press and release that moves nothing leaves a clean step", async () => {
    const r = recorder();
    const engine = await engineAt(square("w", 100, 1000, 100, { "zeft.wrap": { base: "M100 1000h100v100h-100z", evenOdd: true, allowances: [] } }), 1, r);
    const steps = engine.history.length;
    drag(engine, [150, 1050], []);
    expect([engine.history.length, engine.isDirty(), r.dirty]).toEqual([steps + 1, false, []]);
    drag(engine, [150, 1050], [[160, 1050], [170, 1080]]);
    expect(engine.isDirty()).toBe(true);
    const wrap = part(engine, "w").data["zeft.wrap"] as { base: string };
    expect(new paper.Path(wrap.base).bounds.topLeft.equals(new paper.Point(120, 1030))).toBe(true);
    engine.undo();
    expect(left(engine, "w")).toBe(100);
  });
});

describe("rotating and resizing", () => {
  const body = square("a", 100, 100, 100);
  const around = (degrees: number): [number, number] => {
    const a = ((-135 + degrees) * Math.PI) / 180;
    return [150 + 80 * Math.cos(a), 150 + 80 * Math.sin(a)];
  };

  it.each([
    [22, "15.0"],
    [23, "30.0"],
    [-8, "-15.0"],
  ])("with Shift a %s degree turn rotates by %s", async (turn, shown) => {
    const r = recorder();
    const engine = await engineAt(body, 1, r);
    engine.setSelection([part(engine, "a")]);
    engine.pointerDown(pointer(engine, 100, 100));
    expect(last(r)).toBe(translate("Rotate"));
    engine.pointerDrag(pointer(engine, ...around(turn / 2), { shiftKey: true, buttons: 1 }));
    engine.pointerDrag(pointer(engine, ...around(turn), { shiftKey: true, buttons: 1 }));
    expect(last(r)).toBe(translate("Rotate {degrees}°", { degrees: decimalText(Number(shown), 1) }));
    expect(engine.stats().rotating).toEqual({ degrees: Number(shown), snapped: true });
    engine.pointerUp(pointer(engine, ...around(turn)));
    expect(last(r)).toBe(translate("Rotate {degrees}°", { degrees: decimalText(Number(shown), 1) }));
    expect(part(engine, "a").bounds.width).toBeGreaterThan(100);
  });

  it("turning back to 0 releases with Rotate; a rotation is one undo step", async () => {
    const r = recorder();
    const engine = await engineAt(body, 1, r);
    engine.setSelection([part(engine, "a")]);
    const steps = engine.history.length;
    drag(engine, [100, 100], [around(10), around(40), around(0)]);
    expect(last(r)).toBe(translate("Rotate"));
    expect(part(engine, "a").bounds.width).toBeCloseTo(100, 6);
    drag(engine, [100, 100], [around(45)]);
    expect(engine.history.length).toBe(steps + 2);
    engine.undo();
    expect(part(engine, "a").bounds.width).toBeCloseTo(100, 6);
  });

  it("an edge grip dragged to twice its distance from the anchor doubles that axis; the scale stops at 0.01", async () => {
    const r = recorder();
    const engine = await engineAt(body, 1, r);
    engine.setTool("resize");
    engine.setSelection([part(engine, "a")]);
    const steps = engine.history.length;
    drag(engine, [200, 150], [[250, 150], [300, 150]]);
    expect([part(engine, "a").bounds.width, part(engine, "a").bounds.height, part(engine, "a").bounds.left]).toEqual([200, 100, 100]);
    expect(last(r)).toBe(translate("Resized to {size}", { size: "2.08 x 1.04 in" }));
    expect(engine.history.length).toBe(steps + 1);
    drag(engine, [300, 150], [[0, 150]]);
    expect(part(engine, "a").bounds.width).toBeCloseTo(2, 9);
    drag(engine, [101, 200], [[101, 250]]);
    expect(part(engine, "a").bounds.height).toBeCloseTo(150, 9);
    engine.undo();
    expect(part(engine, "a").bounds.height).toBeCloseTo(100, 9);
    engine.setSelection([part(engine, "a")]);
    drag(engine, [101, 200], []);
    expect(last(r)).toBe(translate("Resize"));
  });

  it("a corner grip scales both axes by the projection on its diagonal", async () => {
    const engine = await engineAt(body);
    engine.setTool("resize");
    engine.setSelection([part(engine, "a")]);
    drag(engine, [200, 200], [[300, 250]]);
    const b = part(engine, "a").bounds;
    expect([b.left, b.top, b.width, b.height].map((v) => Math.round(v * 1e6) / 1e6)).toEqual([100, 100, 175, 175]);
  });
});

describe("presses", () => {
  it("never hits a locked part", async () => {
    const engine = await engineAt(square("a", 100, 100, 100));
    part(engine, "a").locked = true;
    drag(engine, [100, 150], []);
    drag(engine, [150, 150], []);
    expect(engine.selection()).toEqual([]);
  });

  it("among nested filled areas selects the one with the smallest box; Shift on a line toggles", async () => {
    const engine = await engineAt(square("big", 0, 0, 400) + square("small", 100, 100, 100) + square("c", 600, 0, 50));
    drag(engine, [150, 150], []);
    expect(engine.selection().map((p) => p.name)).toEqual(["small"]);
    drag(engine, [600, 25], [], { shiftKey: true });
    expect(engine.selection().map((p) => p.name)).toEqual(["small", "c"]);
    drag(engine, [150, 150], [], { shiftKey: true });
    expect(engine.selection().map((p) => p.name)).toEqual(["small", "c"]);
    drag(engine, [100, 150], [], { shiftKey: true });
    expect(engine.selection().map((p) => p.name)).toEqual(["c"]);
    drag(engine, [300, 300], []);
    expect(engine.selection().map((p) => p.name)).toEqual(["big"]);
  });

  it("a Ctrl+left press selects like a plain left press", async () => {
    const engine = await engineAt(square("a", 100, 100, 100));
    drag(engine, [100, 150], [], { ctrlKey: true });
    expect(engine.selection().map((p) => p.name)).toEqual(["a"]);
  });

  it("in the node tool Shift on another part refuses", async () => {
    const r = recorder();
    const engine = await engineAt(square("a", 100, 100, 100) + square("b", 400, 100, 100), 1, r);
    engine.setSelection([part(engine, "a")]);
    engine.setTool("node");
    drag(engine, [400, 150], [], { shiftKey: true });
    expect(r.notices.at(-1)).toEqual([translate(nodeToolOnePart), "warn"]);
    expect(engine.selection().map((p) => p.name)).toEqual(["a"]);
    drag(engine, [400, 150], []);
    expect([engine.selection().map((p) => p.name), last(r)]).toEqual([["b"], translate("Node Edit")]);
  });

  it("a marquee adds the parts inside; without Shift the selection is cleared first", async () => {
    const r = recorder();
    const engine = await engineAt(square("a", 100, 100, 100) + square("b", 300, 100, 100) + square("c", 700, 100, 100), 1, r);
    engine.setSelection([part(engine, "c")]);
    drag(engine, [50, 50], [[200, 200], [450, 250]]);
    expect(engine.selection().map((p) => p.name)).toEqual(["a", "b"]);
    expect(last(r)).toBe(translate("Marquee Select — {n} object(s)", { n: 2 }));
    expect(last(r)).toMatch(/2 объекта$/);
    drag(engine, [650, 50], [[850, 250]], { shiftKey: true });
    expect(engine.selection().map((p) => p.name)).toEqual(["a", "b", "c"]);
  });
});

describe("auto-pan", () => {
  function fakeClock(): FrameClock & { tick(ms: number): void } {
    let now = 0;
    let queue: Array<() => void> = [];
    return {
      now: () => now,
      request(run) {
        queue.push(run);
        return queue.length;
      },
      cancel() {
        queue = [];
      },
      tick(ms) {
        now += ms;
        const due = queue;
        queue = [];
        for (const run of due) run();
      },
    };
  }

  it("scrolls right at 200 px per second 20 px inside the right edge, a slow frame counting as 50 ms", async () => {
    const engine = await engineAt(square("a", 100, 100, 100));
    const clock = fakeClock();
    engine.frameClock = clock;
    engine.pointerDown(pointer(engine, 150, 150));
    engine.pointerDrag(pointer(engine, 151, 150, { buttons: 1 }));
    clock.tick(20);
    expect(engine.scope.view.center.x).toBe(500);
    engine.pointerDrag(pointer(engine, 153, 150, { buttons: 1 }));
    const view = () => engine.scope.view.bounds.left;
    engine.pointerDrag({ ...pointer(engine, 980, 150), buttons: 1 });
    const partAt = left(engine, "a");
    clock.tick(20);
    expect(view()).toBeCloseTo(4, 9);
    expect(left(engine, "a")).toBeCloseTo(partAt + 4, 9);
    clock.tick(200);
    expect(view()).toBeCloseTo(14, 9);
    engine.pointerUp(pointer(engine, 994, 150));
    clock.tick(20);
    expect(view()).toBeCloseTo(14, 9);
  });
});

describe("cursors", () => {
  it.each([
    ["pan", "grab"],
    ["zoom-in", "zoom-in"],
    ["zoom-out", "zoom-in"],
    ["text", "text"],
    ["measure", "crosshair"],
    ["rect", "crosshair"],
    ["slice", "crosshair"],
    ["edge", "pointer"],
    ["select", "default"],
  ])("the %s tool shows %s", async (tool, want) => {
    const engine = await engineAt(square("a", 100, 100, 100));
    engine.setTool(tool);
    engine.pointerMove(pointer(engine, 700, 700));
    expect(engine.cursor).toBe(want);
  });

  it("shows the rotate handle, each grip, a guide and a waiting paste", async () => {
    const engine = await engineAt(square("a", 100, 100, 100));
    engine.setSelection([part(engine, "a")]);
    const at = (x: number, y: number) => {
      engine.pointerMove(pointer(engine, x, y));
      return engine.cursor;
    };
    expect([at(104, 96), at(196, 204)]).toEqual([rotateCursor, rotateCursor]);
    expect(rotateCursor).toMatch(/^url\(.*\) 16 16, grab$/);
    engine.setTool("resize");
    const grips: Array<[number, number]> = [[100, 100], [150, 100], [200, 100], [200, 150], [200, 200], [150, 200], [100, 200], [100, 150]];
    expect(grips.map(([x, y]) => at(x + 3, y - 3))).toEqual([...gripCursors]);
    engine.guidesX = [600];
    engine.guidesY = [500];
    expect([at(604, 700), at(800, 495)]).toEqual(["col-resize", "row-resize"]);
    engine.copy();
    engine.paste();
    expect(at(700, 700)).toBe(copyCursor);
    expect(copyCursor).toMatch(/ 6 6, copy$/);
  });
});

describe("context menu and double-click", () => {
  it("picks the part under the pointer for the menu, and clears on nothing outside the selection", async () => {
    const engine = await engineAt(square("a", 100, 100, 100) + square("b", 400, 100, 100));
    expect(engine.pickForMenu(150, 100)).toEqual({ hit: true, selected: 1 });
    expect(engine.selection().map((p) => p.name)).toEqual(["a"]);
    expect(engine.pickForMenu(150, 150)).toEqual({ hit: true, selected: 1 });
    expect(engine.pickForMenu(800, 600)).toEqual({ hit: false, selected: 0 });
    expect(engine.selection()).toEqual([]);
  });

  it("a double-click on a part arms the node tool; on nothing the blank under the pointer becomes active", async () => {
    const changes: string[] = [];
    const r = recorder();
    r.callbacks.onToolChange = (id) => changes.push(id);
    const engine = await engineAt(square("a", 100, 100, 100), 1, r);
    engine.setBlanks([blank("one", 5, 1, 3), blank("two", 5, 1, 6)], "one");
    engine.doubleClick?.(new paper.Point(2 * 96, 6.5 * 96));
    expect(engine.activeBlank()?.id).toBe("two");
    engine.doubleClick?.(new paper.Point(150, 100));
    expect([engine.toolId, changes, engine.selection().map((p) => p.name)]).toEqual(["node", ["node"], ["a"]]);
  });
});

describe("tools and handles", () => {
  it("takes the 18 tool ids and ignores others; the zoom tools zoom by 1.6 about the point, Alt reversing", async () => {
    const r = recorder();
    const engine = await engineAt(square("a", 100, 100, 100), 1, r);
    engine.setTool("lasso");
    expect(engine.currentTool()).toBe("select");
    engine.setTool("zoom-in");
    drag(engine, [200, 200], []);
    expect(engine.scope.view.zoom).toBeCloseTo(1.6, 12);
    expect(engine.scope.view.projectToView(new paper.Point(200, 200)).x).toBeCloseTo(200, 9);
    expect(last(r)?.startsWith(translate("Zoom In"))).toBe(true);
    drag(engine, [200, 200], [], { altKey: true });
    expect(engine.scope.view.zoom).toBeCloseTo(1, 12);
    engine.setTool("zoom-out");
    drag(engine, [200, 200], []);
    expect(engine.scope.view.zoom).toBeCloseTo(1 / 1.6, 12);
  });

  it("carries the selection's marks along a drag, showing at each move what drawing them afresh shows", async () => {
    const engine = await engineAt(square("a", 0, 100, 100) + square("b", 300, 100, 50));
    engine.setBlanks([blank("b", 5, 5, 0)], "b");
    engine.setBlankMagnet(true);
    engine.setSelection([part(engine, "a"), part(engine, "b")]);
    const marks = () => selectionMarks(engine);
    const seen = () => markShapes(engine);
    engine.pointerDown(pointer(engine, 50, 150));
    // Down and right, then up until the box lies on the blank's top edge at y = 0, then off it again.
    const moves: Array<[number, number]> = [[60, 150], [70, 120], [70, 50], [80, 60]];
    const outlineMarks = () => marks().filter((m) => m.data.kind === "outline");
    let outlines: paper.Item[] | null = null;
    for (const [i, [x, y]] of moves.entries()) {
      engine.pointerDrag(pointer(engine, x, y, { buttons: 1, altKey: true }));
      // Moved, not cloned again.
      if (outlines) expect(outlineMarks().every((m, k) => m === outlines![k]) && outlineMarks().length === 2).toBe(true);
      const carried = seen();
      expect(carried.filter((m) => m.startsWith("magnet")).length > 0).toBe(i === 2);
      drawSelectionMarks(engine);
      expect(carried).toEqual(seen());
      outlines = outlineMarks();
    }
    engine.pointerUp(pointer(engine, 80, 60));
    expect([part(engine, "a").bounds.left, part(engine, "a").bounds.top]).toEqual([30, 10]);
  });

  it("carries the marks the selection has at the press from a drag's first move, and draws them afresh when they are not its own", async () => {
    const engine = await engineAt(square("a", 0, 100, 100) + square("b", 300, 100, 50));
    const outlines = () => engine.layers.chrome.children.filter((c) => c.data?.selectionMark === true && c.data.kind === "outline");
    const seen = () => outlines().map((m) => [m.bounds.left, m.bounds.top, m.bounds.width].map((v) => v.toFixed(6)).join(" "));
    for (const stale of [false, true]) {
      engine.setSelection([part(engine, "a"), part(engine, "b")]);
      // One outline short: the marks do not show this selection.
      if (stale) outlines()[0]!.remove();
      const atPress = outlines();
      engine.pointerDown(pointer(engine, 50, 150));
      engine.pointerDrag(pointer(engine, 60, 150, { buttons: 1, altKey: true }));
      expect(outlines().length).toBe(2);
      expect(outlines().some((m) => atPress.includes(m))).toBe(!stale);
      const carried = seen();
      drawSelectionMarks(engine);
      expect(carried).toEqual(seen());
      engine.pointerUp(pointer(engine, 60, 150, { altKey: true }));
    }
  });

  it("outlines the selection with 8 handles and, with the magnet on, draws the blank edges it lies on", async () => {
    const engine = await engineAt(square("a", 0, 100, 100));
    engine.setBlanks([blank("b", 5, 5, 0)], "b");
    engine.setSelection([part(engine, "a")]);
    const marks = (kind: string) => engine.layers.chrome.children.filter((c) => c.data?.selectionMark === true && c.data?.kind === kind);
    expect([marks("box").length, marks("outline").length, marks("handle").length, marks("magnet").length]).toEqual([1, 1, 8, 0]);
    expect(marks("box")[0]!.dashArray).toEqual([3, 3]);
    expect(marks("handle")[0]!.bounds.width).toBeCloseTo(7, 9);
    engine.setBlankMagnet(true);
    engine.setSelection([part(engine, "a")]);
    const magnet = marks("magnet");
    expect(magnet.map((m) => [m.strokeColor!.toCSS(true), m.strokeWidth, m.bounds.left, m.bounds.height])).toEqual([["#e040fb", 2, 0, 480]]);
  });

  it("carries the selection's marks along an arrow nudge, showing what drawing them afresh shows, and draws them afresh when they were not the selection's", async () => {
    const engine = await engineAt(square("a", 10, 9.6, 100) + square("b", 300, 100, 50) + square("c", 600, 100, 50));
    engine.setBlanks([blank("b", 5, 5, 0)], "b");
    engine.setBlankMagnet(true);
    engine.setSelection([part(engine, "a"), part(engine, "b")]);
    const marks = () => selectionMarks(engine);
    const seen = () => markShapes(engine);
    const outlines = () => marks().filter((m) => m.data.kind === "outline");
    // Up a tenth of an inch a press: the box's top reaches the blank's edge at y = 0 on the first, leaves it on the second.
    for (const [i, k] of ["ArrowUp", "ArrowUp", "ArrowUp"].entries()) {
      const before = outlines();
      engine.handleKeyDown({ key: k });
      expect(outlines().length === 2 && outlines().every((m, j) => m === before[j])).toBe(true);
      const carried = seen();
      expect(carried.filter((m) => m.startsWith("magnet")).length > 0).toBe(i === 0);
      drawSelectionMarks(engine);
      expect(carried).toEqual(seen());
    }
    // The selection changed without its marks being drawn: the nudge draws them for what it moved.
    engine.sel = new Set([part(engine, "c")]);
    engine.handleKeyDown({ key: "ArrowRight" });
    const carried = seen();
    drawSelectionMarks(engine);
    expect(carried).toEqual(seen());
    expect(outlines()).toHaveLength(1);
  });
});

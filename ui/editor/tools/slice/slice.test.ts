// @vitest-environment node
import paper from "paper";
import { beforeAll, describe, expect, it, vi } from "vitest";
import { translate } from "../../../foundation/translate";
import type { EditorEngine } from "../../engine/EditorEngine";
import type { EnginePointer } from "../../engine/types";
import { loadGeometryEngine } from "../../geometry/clipperEngine";
import { openEngine, ourFile, part, recorder, type Recorder } from "../../testing/fixtures";
import { draftPoints } from "./SliceTool";

vi.setConfig({ testTimeout: 20_000 });

beforeAll(async () => {
  await loadGeometryEngine();
});

const upi = 96;
const ns = 'stroke="#000000" fill="none"';
const path = (id: string, d: string, extra = ns) => `<path id="${id}" d="${d}" ${extra}/>`;
const P = (x: number, y: number) => new paper.Point(x, y);
const last = (r: Recorder) => r.status[r.status.length - 1];

async function sliceEngine(body: string, selected: string[] = [], r: Recorder = recorder()): Promise<EditorEngine> {
  const engine = await openEngine(ourFile(body), r, { width: 1000, height: 800 });
  engine.scope.view.zoom = 1;
  engine.scope.view.center = P(500, 400);
  engine.setTool("slice");
  engine.setSelection(selected.map((name) => part(engine, name)));
  return engine;
}

function pointer(engine: EditorEngine, x: number, y: number, mods: Partial<EnginePointer> = {}): EnginePointer {
  const at = engine.scope.view.projectToView(P(x, y));
  return { point: P(x, y), button: 0, viewX: at.x, viewY: at.y, ...mods };
}

/** Press, drag through the points and release; answers the guide as it was before the release. */
function stroke(engine: EditorEngine, from: [number, number], to: Array<[number, number]>, mods: Partial<EnginePointer> = {}): [paper.Point, paper.Point] | null {
  engine.pointerDown(pointer(engine, ...from, mods));
  for (const [x, y] of to) engine.pointerDrag(pointer(engine, x, y, { ...mods, buttons: 1 }));
  const guide = engine.slice.guide ? ([engine.slice.guide[0].clone(), engine.slice.guide[1].clone()] as [paper.Point, paper.Point]) : null;
  const end = to[to.length - 1] ?? from;
  engine.pointerUp(pointer(engine, end[0], end[1], mods));
  return guide;
}

const angleOf = (g: [paper.Point, paper.Point]) => (Math.atan2(g[1].y - g[0].y, g[1].x - g[0].x) * 180) / Math.PI;
const deg = (d: number) => (d * Math.PI) / 180;

describe("drawing the line", () => {
  // A part far from the strokes, so that nothing is cut and only the guide is looked at.
  const away = path("away", "M900 700h50v50h-50z");

  it.each([
    ["3 degrees becomes horizontal", 3, false, 0],
    ["6 degrees stays", 6, false, 6],
    ["6 degrees with Shift becomes horizontal", 6, true, 0],
  ])("%s", async (_name, angle, shiftKey, want) => {
    const engine = await sliceEngine(away);
    const end: [number, number] = [100 + 200 * Math.cos(deg(angle)), 300 + 200 * Math.sin(deg(angle))];
    const guide = stroke(engine, [100, 300], [end], { shiftKey });
    expect(angleOf(guide!)).toBeCloseTo(want, 6);
    // A snapped line keeps its midpoint and half-length.
    expect(guide![0].add(guide![1]).divide(2).x).toBeCloseTo((100 + end[0]) / 2, 6);
    expect(guide![0].getDistance(guide![1])).toBeCloseTo(200, 6);
  });

  it("keeps a line on the axis up to 9 degrees once it is there", async () => {
    const engine = await sliceEngine(away);
    const at = (angle: number): [number, number] => [100 + 200 * Math.cos(deg(angle)), 300 + 200 * Math.sin(deg(angle))];
    const guide = stroke(engine, [100, 300], [at(2), at(8)]);
    expect(angleOf(guide!)).toBeCloseTo(0, 6);
  });

  it.each([
    ["9 px from the selection's centre is moved onto it", 9, true],
    ["12 px away is not", 12, false],
  ])("a line passing %s", async (_name, off, centred) => {
    // The square's centre is (300, 300); the stroke runs vertically `off` px to its left, outside the part.
    const engine = await sliceEngine(path("sq", "M250 250h100v100h-100z"), ["sq"]);
    engine.pointerDown(pointer(engine, 300 - off, 100));
    engine.pointerDrag(pointer(engine, 300 - off, 200, { buttons: 1 }));
    expect(engine.slice.guide![0].x).toBeCloseTo(centred ? 300 : 300 - off, 6);
    expect(engine.slice.centred).toBe(centred);
    engine.cancelGesture();
  });
});

describe("the guide's looks", () => {
  it("is solid at 2 px with its axis when latched, dashed at 1 px otherwise", async () => {
    const engine = await sliceEngine(path("sq", "M250 250h100v100h-100z"), ["sq"]);
    const guides = () => engine.layers.chrome.children.filter((c) => c.data?.sliceGuide === true);
    engine.pointerDown(pointer(engine, 100, 302));
    engine.pointerDrag(pointer(engine, 500, 303, { buttons: 1 }));
    expect(engine.stats().slice).toMatchObject({ stage: "chord", axis: "h", latched: true });
    expect(guides().map((g) => [g.strokeWidth, (g as paper.Path).dashArray.length])).toEqual([
      [2, 0],
      [2, 0],
    ]);
    engine.pointerDrag(pointer(engine, 500, 600, { buttons: 1 }));
    expect(engine.stats().slice).toMatchObject({ latched: false });
    expect(guides().map((g) => [g.strokeWidth, (g as paper.Path).dashArray])).toEqual([[1, [6, 3]]]);
    engine.cancelGesture();
  });
});

describe("arc drafts", () => {
  const away = path("away", "M900 700h50v50h-50z");

  it("holds the rise at 0.9 × half the chord, cuts straight under 0.001 in, and needs a 3 px chord", async () => {
    const r = recorder();
    const engine = await sliceEngine(away, [], r);
    engine.setSliceMode("arc");
    expect(last(r)).toBe(translate("Slice — arc"));
    stroke(engine, [100, 300], [[300, 300]]);
    expect(engine.hasSliceDraft()).toBe(true);
    expect(last(r)).toBe(translate("Slice — move to bend the cut, click to cut"));
    engine.pointerMove(pointer(engine, 200, 500));
    expect(engine.slice.draft!.rise).toBeCloseTo(0.9 * 100, 9);
    expect(draftPoints(engine, engine.slice.draft!).length).toBeGreaterThan(2);
    engine.pointerMove(pointer(engine, 200, 300 + 0.0005 * upi));
    expect(draftPoints(engine, engine.slice.draft!)).toHaveLength(2);
    expect(engine.stats().slice).toMatchObject({ stage: "bulge", mode: "arc" });

    const short = await sliceEngine(away, [], r);
    short.setSliceMode("arc");
    stroke(short, [100, 300], [[102, 300]]);
    expect(short.hasSliceDraft()).toBe(false);
  });

  it("a right press cancels the draft", async () => {
    const r = recorder();
    const engine = await sliceEngine(away, [], r);
    engine.setSliceMode("arc");
    stroke(engine, [100, 300], [[300, 300]]);
    engine.pointerDown(pointer(engine, 200, 350, { button: 2 }));
    expect(engine.hasSliceDraft()).toBe(false);
    expect(last(r)).toBe(translate("Slice cancelled"));
  });

  it("bends the cut through the rise it was given", async () => {
    const r = recorder();
    // A 4 in square; an arc stroke across its middle, bent 40 units down.
    const engine = await sliceEngine(path("sq", "M100 100h384v384h-384z"), ["sq"], r);
    engine.setSliceMode("arc");
    stroke(engine, [50, 250], [[534, 250]]);
    engine.pointerMove(pointer(engine, 292, 330));
    engine.pointerDown(pointer(engine, 292, 330));
    engine.pointerUp(pointer(engine, 292, 330));
    expect(await engine.slice.lastCommit).toBe(true);
    expect(engine.items()).toHaveLength(2);
    // The arc's lowest point is under the pointer, in the square's middle.
    const upper = engine.items().find((p) => p.bounds.top < 150)!;
    expect(upper.bounds.bottom).toBeCloseTo(330, 0);
  });
});

describe("committing a slice", () => {
  // 10 in × 2 in at (0, 0).
  const wide = path("wide", `M0 0h${10 * upi}v${2 * upi}h${-10 * upi}z`);
  const third: [paper.Point, paper.Point] = [P((10 / 3) * upi, upi), P((20 / 3) * upi, upi)];

  it("divides a part along a short stroke with reach edges, and only nicks it with reach drawn", async () => {
    const r = recorder();
    const engine = await sliceEngine(wide, ["wide"], r);
    expect(await engine.commitSlice(third)).toBe(true);
    expect(engine.items()).toHaveLength(2);
    expect(engine.items().map((p) => Math.round(p.bounds.height))).toEqual([upi, upi]);
    expect(last(r)).toBe(translate("{label} — {n} object(s) divided", { label: translate("Slice"), n: 1 }));

    const drawn = await sliceEngine(wide, ["wide"], r);
    drawn.setSliceReach("drawn");
    expect(await drawn.commitSlice(third)).toBe(true);
    expect(drawn.items()).toHaveLength(1);
    expect(last(r)).toBe(translate("{label} — {n} object(s) cut where the line was drawn", { label: translate("Slice"), n: 1 }));
  });

  it("gives each side of a holed part its half of the hole", async () => {
    const engine = await sliceEngine(path("ring", "M0 0h300v300h-300zM100 100h100v100h-100z", `fill-rule="evenodd" ${ns}`), ["ring"]);
    expect(await engine.commitSlice([P(-20, 150), P(320, 150)])).toBe(true);
    const pieces = engine.items();
    expect(pieces).toHaveLength(2);
    for (const piece of pieces) {
      expect(piece.bounds.width).toBeCloseTo(300, 1);
      expect(piece.bounds.height).toBeCloseTo(150, 1);
      // Each half keeps the hole's half: a point inside the hole is outside both pieces.
      expect((piece as paper.PathItem).contains(P(150, piece.bounds.center.y > 150 ? 175 : 125))).toBe(false);
    }
  });

  it("cuts a drawn loop out of a panel as a piece of its own", async () => {
    const engine = await sliceEngine(path("panel", "M0 0h600v300h-600z"), ["panel"]);
    const loop = Array.from({ length: 24 }, (_, k) => P(300 + 80 * Math.cos((k * Math.PI) / 12), 150 + 50 * Math.sin((k * Math.PI) / 12)));
    expect(await engine.commitSlice(loop)).toBe(true);
    const pieces = engine.items();
    expect(pieces).toHaveLength(2);
    expect(pieces.map((p) => Math.round(p.bounds.width)).sort((a, b) => a - b)).toEqual([160, 600]);
  });

  it("leaves the contours open with path open", async () => {
    const r = recorder();
    const engine = await sliceEngine(path("sq", "M0 0h200v200h-200z"), ["sq"], r);
    engine.setSlicePath("open");
    expect(await engine.commitSlice([P(100, -20), P(100, 220)])).toBe(true);
    expect(engine.items()).toHaveLength(2);
    expect(engine.items().every((p) => p instanceof paper.Path && !p.closed)).toBe(true);
    expect(last(r)).toBe(translate("{label} — {n} object(s) subdivided, contours left open", { label: translate("Slice"), n: 1 }));
  });

  it.each([
    ["over empty space", [P(700, 700), P(800, 700)], "{label} — nothing under the line"],
    // The L's notch is its top right quarter: inside its bounds, outside the part.
    ["in the notch of an L", [P(220, 40), P(280, 60)], "{label} — the line does not touch the part"],
  ])("refuses a line %s and changes nothing", async (_name, line, text) => {
    const r = recorder();
    const engine = await sliceEngine(path("L", "M0 0h100v100h200v100h-300z"), [], r);
    const before = engine.exportSVG();
    expect(await engine.commitSlice(line)).toBe(false);
    expect(last(r)).toBe(translate(text, { label: translate("Slice") }));
    expect(engine.exportSVG()).toBe(before);
  });

  it("cuts a part inside a group into pieces inside the group, with the part's recorded stroke", async () => {
    const body = `<g id="grp">${path("inner", "M0 0h200v100h-200z", 'stroke="#000080" fill="none"')}</g>` + path("other", "M400 400h10v10h-10z");
    const engine = await sliceEngine(body, ["grp"]);
    expect(await engine.commitSlice([P(100, -20), P(100, 120)])).toBe(true);
    const group = part(engine, "grp");
    expect(group.children).toHaveLength(2);

    const loose = await sliceEngine(path("navy", "M0 0h200v100h-200z", 'stroke="#000080" fill="none"') + path("other", "M400 400h10v10h-10z"), ["navy"]);
    expect(await loose.commitSlice([P(100, -20), P(100, 120)])).toBe(true);
    expect(loose.exportSVG().match(/stroke="#000080"/g)).toHaveLength(2);
  });

  it("logs the gesture with its settings", async () => {
    const info = vi.spyOn(console, "info").mockImplementation(() => {});
    const engine = await sliceEngine(path("sq", "M0 0h200v200h-200z"), ["sq"]);
    stroke(engine, [100, -20], [[100, 220]]);
    await engine.slice.lastCommit;
    const line = info.mock.calls.map((c) => String(c[0])).find((l) => l.startsWith("slice gesture "));
    info.mockRestore();
    expect(JSON.parse(line!.slice("slice gesture ".length))).toEqual({
      mode: "straight",
      path: "close",
      reach: "edges",
      fromIn: [1.04, -0.21],
      toIn: [1.04, 2.29],
      selected: 1,
    });
  });
});

describe("Cut in Half", () => {
  const pair = path("a", "M0 0h100v100h-100z") + path("b", "M200 0h100v100h-100z");

  it("divides both parts horizontally", async () => {
    const r = recorder();
    const engine = await sliceEngine(pair, ["a", "b"], r);
    expect(await engine.cutInHalf("h")).toBe(true);
    expect(engine.items()).toHaveLength(4);
    expect(last(r)).toBe(translate("{label} — {n} object(s) divided", { label: translate("Cut in Half — horizontal"), n: 2 }));
  });

  it("refuses a vertical line in the gap, and nothing selected", async () => {
    const r = recorder();
    const engine = await sliceEngine(pair, ["a", "b"], r);
    const before = engine.exportSVG();
    expect(await engine.cutInHalf("v")).toBe(false);
    expect(last(r)).toBe(translate("{label} — the line does not touch the part", { label: translate("Cut in Half — vertical") }));
    expect(engine.exportSVG()).toBe(before);
    engine.selectNone();
    expect(await engine.cutInHalf("h")).toBe(false);
    expect(last(r)).toBe(translate("{label} — nothing selected", { label: translate("Cut in Half — horizontal") }));
  });
});

// @vitest-environment node
import paper from "paper";
import { beforeAll, describe, expect, it, vi } from "vitest";
import { log } from "../../../foundation/log";
import { translate } from "../../../foundation/translate";
import { formatLength } from "../../../foundation/units";
import { partData } from "../../document/partData";
import type { EditorEngine } from "../../engine/EditorEngine";
import type { EnginePointer } from "../../engine/types";
import { loadGeometryEngine } from "../../geometry/clipperEngine";
import { openEngine, ourFile, recorder, type Recorder } from "../../testing/fixtures";

vi.setConfig({ testTimeout: 20_000 });

beforeAll(async () => {
  await loadGeometryEngine();
});

const upi = 96;
const ns = 'stroke="#000000" fill="none"';
const P = (x: number, y: number) => new paper.Point(x, y);
const last = (r: Recorder) => r.status[r.status.length - 1] ?? "";
const lastNotice = (r: Recorder) => r.notices[r.notices.length - 1]?.[0] ?? "";
const path = (id: string, d: string, data?: unknown) =>
  `<path id="${id}" d="${d}" ${ns}${data === undefined ? "" : ` data-paper-data='${JSON.stringify(data)}'`}/>`;
/** A 10 × 10 in square from (20, 20), nodes: top-left, top-right, bottom-right, bottom-left. */
const square = "M20 20h960v960h-960z";
const holed = (data?: unknown) =>
  `<path id="holed" fill-rule="evenodd" d="M20 20h960v960h-960z M308 308v384h384v-384z" ${ns}${data === undefined ? "" : ` data-paper-data='${JSON.stringify(data)}'`}/>`;

async function edgeEngine(body: string, selected: string[], r: Recorder = recorder()): Promise<EditorEngine> {
  const engine = await openEngine(ourFile(body), r, { width: 1200, height: 1200 });
  engine.scope.view.zoom = 1;
  engine.scope.view.center = P(500, 500);
  engine.setTool("edge");
  engine.setSelection(engine.items().filter((i) => selected.includes(i.name ?? "")));
  return engine;
}

function pointer(engine: EditorEngine, x: number, y: number, mods: Partial<EnginePointer> = {}): EnginePointer {
  const at = engine.scope.view.projectToView(P(x, y));
  return { point: P(x, y), button: 0, viewX: at.x, viewY: at.y, ...mods };
}

function click(engine: EditorEngine, x: number, y: number, mods: Partial<EnginePointer> = {}): void {
  engine.pointerDown(pointer(engine, x, y, mods));
  engine.pointerUp(pointer(engine, x, y, mods));
}

const item = (engine: EditorEngine, name: string) => engine.items().find((i) => i.name === name)!;
const boundsIn = (i: paper.Item) => [i.bounds.left, i.bounds.top, i.bounds.width, i.bounds.height].map((v) => v / upi);
function areaIn(i: paper.Item): number {
  const area = i instanceof paper.CompoundPath || i instanceof paper.Path ? i.area : 0;
  return Math.abs(area) / (upi * upi);
}
const corners = (i: paper.Item) =>
  (i instanceof paper.Path ? [i] : (i.children as paper.Path[])).flatMap((p) => p.segments.map((s) => [s.point.x, s.point.y]));
const hasCorner = (i: paper.Item, x: number, y: number) => corners(i).some(([a, b]) => Math.abs(a! - x) < 0.01 && Math.abs(b! - y) < 0.01);
const group = `<g id="grp">${path("inner", square)}${path("inner2", "M1000 20h50v50h-50z")}</g>${path("other", "M1100 1100h20v20h-20z")}`;
const wrapOf = (engine: EditorEngine, name: string) => partData.wrap.read(item(engine, name));

describe("whole contours", () => {
  it("grows a square outward with sharp corners and gives it back when wrapped the same inward", async () => {
    const engine = await edgeEngine(path("sq", square), ["sq"]);
    await engine.applyEdgeWrap(0.5, false);
    const grown = item(engine, "sq");
    expect(boundsIn(grown).map((v) => +v.toFixed(4))).toEqual([-0.5 + 20 / upi, -0.5 + 20 / upi, 11, 11].map((v) => +v.toFixed(4)));
    expect(areaIn(grown)).toBeCloseTo(121, 4);
    expect(wrapOf(engine, "sq")!.allowances).toHaveLength(1);
    expect(partData.ghost.read(grown)).toEqual([{ d: wrapOf(engine, "sq")!.base, by: "edge-wrap" }]);

    await engine.applyEdgeWrap(0.5, true);
    const back = item(engine, "sq");
    expect(boundsIn(back).map((v) => +v.toFixed(4))).toEqual([20 / upi, 20 / upi, 10, 10].map((v) => +v.toFixed(4)));
    expect(areaIn(back)).toBeCloseTo(100, 4);
    expect(wrapOf(engine, "sq")!.allowances).toEqual([]);
  });

  it("reports a holed part with its holes, inward with a true minus, and the run-out and radius when set", async () => {
    const r = recorder();
    const engine = await edgeEngine(holed(), ["holed"], r);
    await engine.applyEdgeWrap(0.25, false);
    const where = translate("whole contour, {n} hole(s) included", { n: 1 });
    expect(last(r)).toBe(translate("Edge Wrap {detail} — {where}, {n} part(s){only}{again}", { detail: `+${formatLength(0.25)}`, where, n: 1, only: "", again: "" }));
    // The outline grew and the hole shrank: 10.5² − 4.5²... the hole's band is unioned with the part.
    expect(areaIn(item(engine, "holed"))).toBeCloseTo(10.5 * 10.5 - 3.5 * 3.5, 3);

    await engine.applyEdgeWrap(0.1, true, { angleDeg: 45, radiusIn: 0.1 });
    const shown = last(r);
    expect(shown).toContain(`\u2212${formatLength(0.1)}`);
    expect(shown).toContain(translate(", {deg}° run-out", { deg: 45 }));
    expect(shown).toContain(translate(", radius {len}", { len: formatLength(0.1) }));
    expect(shown).toContain(translate(" · that line now carries {len}", { len: formatLength(0.15) }));
  });

  it("opens a picked hole up with an inward allowance", async () => {
    const engine = await edgeEngine(holed(), ["holed"]);
    click(engine, 500, 308);
    click(engine, 500, 308);
    expect(engine.edgeSummary()).toMatchObject({ runs: 1, whole: true });
    await engine.applyEdgeWrap(0.5, true);
    const part = item(engine, "holed");
    expect(areaIn(part)).toBeCloseTo(100 - 25, 3);
    expect(boundsIn(part)[2]).toBeCloseTo(10, 6);
  });
});

describe("stretches", () => {
  // The top side's middle six inches: x from 212 to 788 on y = 20.
  async function stepEngine(r: Recorder = recorder()) {
    const engine = await edgeEngine(path("sq", square), ["sq"], r);
    click(engine, 212, 20);
    click(engine, 788, 20);
    return engine;
  }

  it.each([
    ["angle 0 raises a square step", 0, 100 + 6 * 0.5, [[212, -28], [788, -28]]],
    ["angle 45 runs the ends out at 45 degrees", 45, 100 + ((6 + 5) / 2) * 0.5, [[260, -28], [740, -28]]],
  ] as const)("%s", async (_name, angleDeg, area, points) => {
    const engine = await stepEngine();
    await engine.applyEdgeWrap(0.5, false, { angleDeg });
    const part = item(engine, "sq");
    expect(areaIn(part)).toBeCloseTo(area, 3);
    for (const [x, y] of points) expect(hasCorner(part, x, y)).toBe(true);
    expect(hasCorner(part, 212, 20)).toBe(true);
    expect(wrapOf(engine, "sq")!.allowances).toHaveLength(1);
  });

  it("runs an inward allowance's ends out at the angle inside the part", async () => {
    const engine = await stepEngine();
    await engine.applyEdgeWrap(0.5, true, { angleDeg: 45 });
    const part = item(engine, "sq");
    expect(areaIn(part)).toBeCloseTo(100 - ((6 + 5) / 2) * 0.5, 3);
    for (const [x, y] of [[212, 20], [260, 68], [740, 68], [788, 20]]) expect(hasCorner(part, x!, y!)).toBe(true);
  });

  it("rounds the step's corners with a radius and leaves the square's own corners sharp", async () => {
    const engine = await stepEngine();
    await engine.applyEdgeWrap(0.5, false, { radiusIn: 0.1 });
    const part = item(engine, "sq");
    for (const [x, y] of [[212, -28], [788, -28], [212, 20], [788, 20]]) expect(hasCorner(part, x!, y!)).toBe(false);
    for (const [x, y] of [[20, 20], [980, 20], [980, 980], [20, 980]]) expect(hasCorner(part, x!, y!)).toBe(true);
    // The rounded outer corners lose about as much as the rounded inner ones gain.
    expect(areaIn(part)).toBeCloseTo(103, 2);
    expect(corners(part).length).toBeGreaterThan(20);
  });

  it("places a stretch picked on the wrapped line onto the same base stretch and adds the amounts", async () => {
    const r = recorder();
    const engine = await stepEngine(r);
    await engine.applyEdgeWrap(0.5, false);
    // The raised step's top edge now stands where the picks go.
    click(engine, 212, -28);
    click(engine, 788, -28);
    expect(engine.edgeSummary()?.carriedIn).toBeCloseTo(0.5, 9);
    await engine.applyEdgeWrap(0.25, false);
    const record = wrapOf(engine, "sq")!;
    expect(record.allowances).toHaveLength(1);
    expect(record.allowances[0]).toMatchObject({ ring: 0, amountIn: 0.75, inward: false });
    expect(last(r).endsWith(translate(" · that line now carries {len}", { len: formatLength(0.75) }))).toBe(true);
    expect(areaIn(item(engine, "sq"))).toBeCloseTo(100 + 6 * 0.75, 3);
  });
});

describe("refusals", () => {
  it.each([
    ["an amount of zero", path("sq", square), ["sq"], 0, false, "Wrap Amount of zero does nothing"],
    ["an amount that is not a number", path("sq", square), ["sq"], Number.NaN, false, "Wrap Amount of zero does nothing"],
    ["a selected group", group, ["grp"], 0.5, false, "Edge Wrap works on a contour — ungroup the selection first"],
    ["an inward amount wider than the part", path("sq", square), ["sq"], 6, true, "Edge Wrap collapsed the contour — try a smaller amount"],
  ] as const)("refuses %s", async (_name, body, selected, amount, inward, text) => {
    const r = recorder();
    const engine = await edgeEngine(body, [...selected], r);
    const before = engine.items().map((i) => i.exportJSON());
    await engine.applyEdgeWrap(amount, inward);
    expect(last(r)).toBe(translate(text));
    expect(lastNotice(r)).toBe(translate(text));
    expect(engine.items().map((i) => i.exportJSON())).toEqual(before);
  });

  it("refuses a press on a group's line in the edge tool", async () => {
    const r = recorder();
    const engine = await edgeEngine(group, []);
    engine.callbacks.onStatus = (t) => r.status.push(t);
    click(engine, 500, 20);
    expect(last(r)).toBe(translate("Edge Wrap works on a contour — ungroup this object first"));
  });
});

describe("picking", () => {
  it("picks the whole contour when the start point is clicked again", async () => {
    const r = recorder();
    const engine = await edgeEngine(path("sq", square), [], r);
    click(engine, 500, 20);
    expect(engine.selection().map((i) => i.name)).toEqual(["sq"]);
    expect(last(r)).toBe(
      translate("Edge — {already}start point on the {name} · click the end point, or click here again for the whole contour", { already: "", name: translate("outline") }),
    );
    click(engine, 502, 20);
    expect(engine.edgeSummary()).toMatchObject({ runs: 1, whole: true, totalIn: 40 });
    expect(last(r)).toBe(engine.describeEdgeSel());
  });

  it("takes the shorter way round a closed contour", async () => {
    const engine = await edgeEngine(path("sq", square), ["sq"]);
    // From the middle of the top side to the middle of the left side: round the top-left corner, 10 in.
    click(engine, 500, 20);
    click(engine, 20, 500);
    const summary = engine.edgeSummary()!;
    expect(summary.pickedIn).toBeCloseTo(10, 6);
    expect(summary.whole).toBe(false);
  });

  it("merges two stretches 4 px apart and keeps ones farther apart", async () => {
    const engine = await edgeEngine(path("sq", square), ["sq"]);
    click(engine, 100, 20);
    click(engine, 300, 20);
    click(engine, 304, 20);
    click(engine, 500, 20);
    expect(engine.edgeSummary()).toMatchObject({ runs: 1 });
    expect(engine.edgeSummary()!.pickedIn).toBeCloseTo(400 / upi, 6);
    click(engine, 700, 20);
    click(engine, 900, 20);
    expect(engine.edgeSummary()).toMatchObject({ runs: 2 });
    // A press inside a picked stretch takes it off.
    click(engine, 800, 20);
    expect(engine.edgeSummary()).toMatchObject({ runs: 1 });
  });

  it("sweeps a stretch by dragging from the start point", async () => {
    const engine = await edgeEngine(path("sq", square), ["sq"]);
    engine.pointerDown(pointer(engine, 100, 20));
    engine.pointerDrag(pointer(engine, 300, 22, { buttons: 1 }));
    expect(engine.edgeSummary()).toBeNull();
    engine.pointerDrag(pointer(engine, 400, 22, { buttons: 1 }));
    engine.pointerUp(pointer(engine, 400, 22));
    expect(engine.edgeSummary()!.pickedIn).toBeCloseTo(300 / upi, 6);
  });

  it("inverts a stretch into the rest of its contour and refuses when it cannot", async () => {
    const r = recorder();
    const engine = await edgeEngine(path("sq", square), ["sq"], r);
    engine.invertEdgeSelection();
    expect(last(r)).toBe(translate("Nothing picked — Invert turns the picked stretch into everything else"));
    click(engine, 100, 20);
    engine.invertEdgeSelection();
    expect(last(r)).toBe(translate("Invert needs a stretch — click the end point first"));
    click(engine, 500, 20);
    engine.invertEdgeSelection();
    expect(engine.edgeSummary()!.pickedIn).toBeCloseTo(40 - 400 / upi, 6);
    expect(last(r)).toBe(translate("Inverted · {description}", { description: engine.describeEdgeSel() }));
    engine.clearEdgeSelection();
    expect(last(r)).toBe(translate("Edge Wrap — whole contour of {n} part(s)", { n: 1 }));
    click(engine, 500, 20);
    click(engine, 500, 20);
    engine.invertEdgeSelection();
    expect(last(r)).toBe(translate("The whole contour is picked — inverting it would leave nothing"));
  });

  it("drops the picks on a press in empty space", async () => {
    const r = recorder();
    const engine = await edgeEngine(path("sq", square), ["sq"], r);
    click(engine, 100, 20);
    click(engine, 1100, 1100);
    expect(engine.edgeSummary()).toBeNull();
    expect(last(r)).toBe(translate("Edge Wrap — whole contour (nothing picked)"));
  });
});

describe("Reset to original", () => {
  it("gives the first contour back after two wraps and drops the ghost equal to it", async () => {
    const r = recorder();
    const engine = await edgeEngine(path("sq", square) + path("old", "M1000 1000h50v50h-50z", { "zeft.generated": "edge-wrap" }), ["sq"], r);
    await engine.applyEdgeWrap(0.5, false);
    await engine.applyEdgeWrap(0.25, false);
    const base = wrapOf(engine, "sq")!.base;
    engine.clearEdgeWrap();
    const part = item(engine, "sq");
    expect(boundsIn(part)[2]).toBeCloseTo(10, 6);
    expect(areaIn(part)).toBeCloseTo(100, 6);
    expect(partData.ghost.read(part)).toBeNull();
    expect(wrapOf(engine, "sq")).toEqual({ base, evenOdd: true, allowances: [] });
    expect(engine.items().some((i) => i.name === "old")).toBe(false);
    expect(last(r).startsWith(translate("Clear All — {what}", { what: translate("{n} part(s) back to their original contour", { n: 1 }) }))).toBe(true);
    engine.undo();
    expect(areaIn(item(engine, "sq"))).toBeCloseTo(11.5 * 11.5, 4);
  });

  it("has nothing to clear when no part is wrapped", async () => {
    const r = recorder();
    const engine = await edgeEngine(path("sq", square), ["sq"], r);
    engine.clearEdgeWrap();
    expect(last(r)).toBe(translate("No Edge Wrap allowances to clear"));
  });
});

describe("records", () => {
  it("records a copy's present shape as its ghost and drops the copy mark", async () => {
    const base = "M0 0h100v100h-100z";
    const engine = await edgeEngine(path("copy", square, { "zeft.copied": true, "zeft.wrap": { base, evenOdd: true, allowances: [] } }), ["copy"]);
    const present = (item(engine, "copy") as paper.Path).pathData;
    await engine.applyEdgeWrap(0.5, false);
    const part = item(engine, "copy");
    expect(partData.copied.read(part)).toBeNull();
    const ghosts = partData.ghost.read(part)!;
    expect(ghosts).toHaveLength(1);
    expect(ghosts[0]!.by).toBe("edge-wrap");
    expect(new paper.CompoundPath({ pathData: ghosts[0]!.d, insert: false }).bounds.width).toBeCloseTo(new paper.CompoundPath({ pathData: present, insert: false }).bounds.width, 6);
  });

  it("logs a rebuild slowed past 250 ms", async () => {
    const engine = await edgeEngine(path("sq", square), ["sq"]);
    let t = 0;
    engine.frameClock = { ...engine.frameClock, now: () => (t += 300) };
    const info = vi.spyOn(log, "info");
    await engine.applyEdgeWrap(0.5, false, { radiusIn: 0.2 });
    const call = info.mock.calls.find((c) => c[0] === "edge wrap rebuild");
    expect(call?.[1]).toEqual({ ms: 300, allowances: 1, radiusIn: 0.2, curves: 4 });
    info.mockRestore();
  });
});

describe("more picking and statuses", () => {
  it("extends the nearest picked stretch to a Shift press", async () => {
    const engine = await edgeEngine(path("sq", square), ["sq"]);
    click(engine, 300, 20);
    click(engine, 500, 20);
    click(engine, 700, 20, { shiftKey: true });
    expect(engine.edgeSummary()).toMatchObject({ runs: 1 });
    expect(engine.edgeSummary()!.pickedIn).toBeCloseTo(400 / upi, 6);
    // Round the corner: the start end is nearer going back.
    click(engine, 20, 100, { shiftKey: true });
    expect(engine.edgeSummary()!.pickedIn).toBeCloseTo(760 / upi, 6);
  });

  it("wraps only the part carrying the picks and says the others were left alone", async () => {
    const r = recorder();
    const engine = await edgeEngine(path("sq", square) + path("other", "M1000 1000h100v100h-100z"), [], r);
    click(engine, 212, 20);
    click(engine, 788, 20);
    engine.setSelection(engine.items());
    await engine.applyEdgeWrap(0.5, false);
    expect(last(r)).toBe(
      translate("Edge Wrap {detail} — {where}, {n} part(s){only}{again}", {
        detail: `+${formatLength(0.5)}`,
        where: translate("{n} edge run(s)", { n: 1 }),
        n: 1,
        only: translate(" — {n} other selected part(s) left alone, the picked lines are on one part", { n: 1 }),
        again: "",
      }),
    );
    expect(boundsIn(item(engine, "other"))[2]).toBeCloseTo(100 / upi, 9);
  });

  it("draws the unpicked line dashed, the picked stretch solid with end marks and the waiting start point", async () => {
    const engine = await edgeEngine(path("sq", square), ["sq"]);
    const marks = () => engine.layers.chrome.children.filter((c) => c.data?.edgeMark === true);
    click(engine, 212, 20);
    click(engine, 788, 20);
    expect(marks().filter((m) => (m as paper.Path).dashArray?.length === 2)).toHaveLength(1);
    expect(marks().filter((m) => (m as paper.Path).strokeWidth === 3)).toHaveLength(1);
    expect(marks().filter((m) => m.fillColor !== null)).toHaveLength(2);
    click(engine, 500, 980);
    expect(marks().some((m) => m.bounds.width === 8 && m.bounds.height === 8)).toBe(true);
    // The marks follow the selection.
    engine.setSelection([]);
    expect(marks()).toHaveLength(0);
    engine.setSelection(engine.items());
    expect(marks().length).toBeGreaterThan(0);
    engine.setTool("select");
    expect(marks()).toHaveLength(0);
  });
});

// @vitest-environment node
import paper from "paper";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { seededRandom } from "../../foundation/testing/seededRandom";
import { translate } from "../../foundation/translate";
import { setUnits } from "../../foundation/units";
import type { MaterialBlank } from "../blanks/materialBlank";
import type { EditorEngine } from "../engine/EditorEngine";
import { loadGeometryEngine } from "../geometry/clipperEngine";
import { filmAreaSqft } from "../geometry/filmArea";
import { openEngine, ourFile, part, recorder, type Recorder } from "../testing/fixtures";
import { overlapPairs, runScan, scanDelayMs } from "./filmChecks";

vi.setConfig({ testTimeout: 20_000 });

const upi = 96;

beforeAll(async () => {
  await loadGeometryEngine();
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  setUnits("imperial");
});

function blank(id = "b", extra: Partial<MaterialBlank> = {}): MaterialBlank {
  return { id, atYIn: 0, widthIn: 100, heightIn: 48, origin: 4, material: "", materialRollId: null, thicknessIn: null, orientation: "landscape", ...extra };
}
const path = (id: string, d: string, extra = 'stroke="#000080" fill="none"') => `<path id="${id}" d="${d}" ${extra}/>`;
const rect = (id: string, x: number, y: number, w: number, h: number) => path(id, `M${x * upi} ${y * upi}h${w * upi}v${h * upi}h${-w * upi}z`);
const mm = (v: number) => (v / 25.4) * upi;
const lastNotice = (r: Recorder) => r.notices[r.notices.length - 1];

async function setUp(body: string, blanks: MaterialBlank[] = [blank()], r: Recorder = recorder()): Promise<EditorEngine> {
  const engine = await openEngine(ourFile(body), r);
  engine.setBlanks(blanks, blanks[0]?.id ?? null);
  return engine;
}

describe("cut geometry", () => {
  it("gives a two-contour part suffixed ids and a one-contour part its bare id, both naming the part", async () => {
    const engine = await setUp(path("two", "M0 0h96v96h-96z M192 0h96v96h-96z") + rect("one", 5, 0, 1, 1));
    engine.selectAll();
    const { contours } = engine.cutGeometry("selection");
    const two = String(part(engine, "two").id);
    const one = String(part(engine, "one").id);
    expect(contours.map((c) => [c.id, c.part, c.closed])).toEqual([
      [`${two}.0`, two, true],
      [`${two}.1`, two, true],
      [one, one, true],
    ]);
    expect(contours[2]!.points).toEqual([
      [5, 0],
      [6, 0],
      [6, 1],
      [5, 1],
    ]);
  });

  it.each([
    ["0.4 mm apart", mm(0.4), true, 4],
    ["0.6 mm apart", mm(0.6), false, 4],
    ["on the first point", 0, true, 3],
  ])("an open path whose ends lie %s", async (_, gap, closed, count) => {
    const engine = await setUp(path("open", `M0 0L192 0L192 192L0 ${gap}`));
    engine.selectAll();
    const [contour] = engine.cutGeometry("selection").contours;
    expect(contour!.closed).toBe(closed);
    expect(contour!.points).toHaveLength(count);
  });

  it("sends the file's stroke (also after Outline), the file cut colour for a part drawn here, and shows the screen colours after", async () => {
    const engine = await setUp(rect("filed", 0, 0, 1, 1) + rect("outlined", 3, 0, 1, 1));
    engine.setSelection([part(engine, "outlined")]);
    await engine.offsetSelection(0.1);
    const drawn = new paper.Path.Rectangle({ rectangle: new paper.Rectangle(6 * upi, 0, upi, upi), insert: false });
    drawn.strokeColor = new paper.Color(engine.cutColour());
    engine.content!.addChild(drawn);
    engine.setSelection([drawn]);
    engine.setPartColour("#ff0000");
    const shown = engine.items().map((p) => [p.strokeColor?.toCSS(true), p.strokeWidth]);
    engine.selectAll();
    const { contours } = engine.cutGeometry("selection");
    expect(contours.map((c) => c.colour)).toEqual(["#000080", "#000080", "#009846"]);
    expect(engine.items().map((p) => [p.strokeColor?.toCSS(true), p.strokeWidth])).toEqual(shown);
  });

  it("counts locked and empty parts, leaves hidden ones out, and measures the witness over the parts sent", async () => {
    const engine = await setUp(
      rect("a", 1, 1, 2, 1) + rect("b", 4, 2, 1, 3) + rect("locked", 20, 20, 1, 1) + rect("hidden", 30, 30, 1, 1) + path("dot", "M500 500"),
    );
    part(engine, "locked").locked = true;
    part(engine, "hidden").visible = false;
    engine.setSelection(engine.items());
    const result = engine.cutGeometry("selection");
    expect(result.contours).toHaveLength(2);
    expect([result.lockedSkipped, result.emptySkipped]).toEqual([1, 1]);
    expect(result.witness).toEqual({ width_in: 4, height_in: 4 });
    expect(engine.cutScopeCounts()).toEqual({ selection: 3, blank: 3 });
    // The lone point is no contour, but it is a visible part of the scope.
    expect(engine.contentBoundsIn("selection")).toEqual({ left: 1, top: 1, right: expect.closeTo(500 / upi, 6), bottom: expect.closeTo(500 / upi, 6) });
  });

  it("summarises a scope with a compound path as one part, locked and hidden parts counted", async () => {
    const engine = await setUp(path("two", "M0 0h96v96h-96z M192 0h96v96h-96z") + rect("locked", 5, 0, 1, 2) + rect("hidden", 7, 0, 1, 1));
    part(engine, "locked").locked = true;
    part(engine, "hidden").visible = false;
    expect(engine.cutSummary("blank")).toEqual({
      paths: 4,
      parts: 3,
      cutLengthIn: 4 + 4 + 6 + 4,
      widthIn: 8,
      heightIn: 2,
      alongRollIn: 8,
      acrossRollIn: 2,
    });
  });
});

describe("overlaps", () => {
  it("ignores parts touching along an edge and slivers under 0.001 sq in; sorts pairs largest first", async () => {
    // The sliver shares 1 × 0.0005 in with "a" and only an edge with "big".
    const engine = await setUp(
      rect("a", 0, 0, 2, 2) + rect("touch", 2, 0, 2, 2) + rect("sliver", 0, 1.9995, 1, 1) + rect("small", 3.9, 1.9, 1, 1) + rect("big", 1, 1, 2, 2),
    );
    const pairs = overlapPairs(engine, engine.items()).map((p) => [p.a.name, p.b.name, Number(p.areaSqIn.toFixed(4))]);
    expect(pairs).toEqual([
      ["a", "big", 1],
      ["touch", "big", 1],
      ["touch", "small", 0.01],
    ]);
  });

  it("says there are none, names the worst pair and selects it, or says nothing can overlap", async () => {
    const r = recorder();
    const engine = await setUp(rect("a", 0, 0, 2, 2) + rect("b", 5, 0, 1, 1), [blank()], r);
    expect(await engine.checkOverlaps({ whole: true })).toMatchObject({ pairs: 0, checked: 2, ok: true });
    expect(lastNotice(r)).toEqual([translate("No overlaps — {n} parts on the material checked, by true shape", { n: 2 }), "info"]);
    expect(r.busy).toEqual([translate("Checking {n} parts for overlaps…", { n: 2 }), null]);

    engine.setSelection([part(engine, "b")]);
    engine.nudge(-3.5 * upi, 0);
    engine.selectNone();
    const found = await engine.checkOverlaps();
    expect(found).toMatchObject({ pairs: 1, worstSqIn: 0.5, ok: false });
    const pairsText = translate("{n} overlapping pair(s) — worst shares {area}. Cutting these will slice through both parts.", { n: 1, area: "0.500 in²" });
    expect(lastNotice(r)).toEqual([pairsText, "warn"]);
    expect(engine.selection().map((p) => p.name)).toEqual(["a", "b"]);
    expect(engine.stats().overlaps).toEqual({ pairs: 1, worstSqIn: 0.5 });

    engine.setSelection([part(engine, "b")]);
    const notices = r.notices.length;
    expect(await engine.checkOverlaps({ whole: true, quiet: true, select: false })).toMatchObject({ pairs: 1, message: pairsText });
    expect(r.notices).toHaveLength(notices);
    expect(engine.selection().map((p) => p.name)).toEqual(["b"]);

    expect(await engine.checkOverlaps()).toMatchObject({ ok: false, checked: 1 });
    expect(lastNotice(r)).toEqual([translate("Nothing can overlap — fewer than two parts are on the material"), "warn"]);
    engine.setBlanks([], null);
    expect((await engine.checkOverlaps({ quiet: true })).message).toBe(translate("No blank set — Layout → Material Blanks"));
  });
});

describe("off the film and too wide", () => {
  it("measures a part across two blanks against the one it lies on more", async () => {
    const r = recorder();
    // A lies 0 to 10 in across, B 16 to 26; the part spans 7 to 18: 3 in on A, 2 on B.
    const engine = await setUp(rect("across", 10, 7, 1, 11) + rect("inside", 1, 1, 1, 1), [blank("A", { heightIn: 10 }), blank("B", { atYIn: 16, heightIn: 10 })], r);
    expect(await runScan(engine)).toBe(true);
    expect(engine.stats().offSheet).toEqual({ parts: 1, byIn: 8 });
    engine.selectOffSheet();
    expect(engine.selection().map((p) => p.name)).toEqual(["across"]);
    expect(lastNotice(r)![0]).toBe(
      translate(
        "{n} part(s) run off the edge of the film — the furthest by {by}. A plotter cuts from the material, so a job reaching past the blank is refused; move them onto it.",
        { n: 1, by: "8.00 in" },
      ),
    );
  });

  it.each([
    ["no part off the film", [blank()], "Every part is on the film"],
    ["no blanks", [], "No blank set — Layout → Material Blanks"],
  ])("Select Off-Film refuses with %s", async (_, blanks, text) => {
    const r = recorder();
    const engine = await setUp(rect("a", 1, 1, 1, 1), blanks, r);
    engine.selectOffSheet();
    expect(lastNotice(r)).toEqual([translate(text), "warn"]);
  });

  it.each([
    ["imperial", 48.1],
    ["metric", 1220 / 25.4],
  ] as const)("counts parts too wide with the clearance and rounds the blank needed up in %s units", async (units, needed) => {
    setUnits(units);
    const r = recorder();
    // 47.9 + 0.125 is past 48 − 0.001; 47.8 + 0.125 is not.
    const engine = await setUp(rect("wide", 0, 0, 47.9, 47.9) + rect("fits", 50, 0, 47.8, 47.8), [blank()], r);
    await runScan(engine);
    const oversize = engine.stats().oversize!;
    expect(oversize.parts).toBe(1);
    expect(oversize.widestIn).toBeCloseTo(48.025, 6);
    expect(oversize.neededIn).toBeCloseTo(needed, 9);
    expect(engine.neededBlankWidthIn()).toBeCloseTo(needed, 9);
    engine.selectOversize();
    expect(engine.selection().map((p) => p.name)).toEqual(["wide"]);

    engine.nestClearanceIn = 0;
    engine.selectOversize();
    expect(lastNotice(r)).toEqual([translate("Every part fits across the blank"), "warn"]);
    expect(engine.neededBlankWidthIn()).toBeNull();
  });
});

describe("film area", () => {
  const squareContour = (side: number) => ({
    closed: true,
    points: [
      [0, 0],
      [side, 0],
      [side, side],
      [0, side],
    ] as Array<[number, number]>,
  });

  it.each([
    ["a 10 in square, 2 copies, fed 20 in on 48", { contours: [squareContour(10)], copies: 2, feedIn: 20, blankHeightIn: 48 }, 1.39],
    ["capped by the blank fed", { contours: [squareContour(10)], copies: 2, feedIn: 3, blankHeightIn: 48 }, 1],
    ["a tiny part", { contours: [squareContour(0.05)], copies: 1, feedIn: 20, blankHeightIn: 48 }, 0.01],
    ["open contours only", { contours: [{ ...squareContour(10), closed: false }], copies: 1, feedIn: 20, blankHeightIn: 48 }, 0.01],
    ["no blank height", { contours: [squareContour(10)], copies: 1, feedIn: 20, blankHeightIn: 0 }, null],
    ["nothing fed", { contours: [squareContour(10)], copies: 1, feedIn: 0, blankHeightIn: 48 }, 0],
  ])("%s", (_, input, want) => {
    expect(filmAreaSqft(input)).toBe(want);
  });

  it("closes gaps under an inch between parts and counts their union once", () => {
    // Two 4 × 4 in squares 0.5 in apart, one of them drawn the other way round: the gap is film too.
    const a = squareContour(4);
    const b = { closed: true, points: ([[4.5, 0], [4.5, 4], [8.5, 4], [8.5, 0]] as Array<[number, number]>) };
    expect(filmAreaSqft({ contours: [a, b, a], copies: 1, feedIn: 100, blankHeightIn: 48 })).toBe(Math.round((8.5 * 4 * 100) / 144) / 100);
  });
});

describe("the background scan", () => {
  it("runs once 400 ms after the last of several changes", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const engine = await setUp(rect("a", 1, 1, 1, 1));
    vi.advanceTimersByTime(scanDelayMs);
    const start = engine.filmChecks.seq;
    engine.selectAll();
    for (let i = 0; i < 3; i++) {
      engine.nudge(1, 0);
      vi.advanceTimersByTime(scanDelayMs - 100);
    }
    expect(engine.filmChecks.seq).toBe(start);
    vi.advanceTimersByTime(100);
    expect(engine.filmChecks.seq).toBe(start + 1);
    engine.undo();
    vi.advanceTimersByTime(scanDelayMs);
    expect(engine.filmChecks.seq).toBe(start + 2);
  });

  it("never runs during a drag, however long it lasts, and runs once after the release", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const engine = await setUp(rect("a", 1, 1, 1, 1) + rect("b", 5, 5, 1, 1));
    vi.advanceTimersByTime(scanDelayMs);
    const start = engine.filmChecks.seq;
    engine.setSelection([part(engine, "a")]);
    const press = (x: number) => ({ point: new paper.Point(x, 1.5 * upi), button: 0, buttons: 1 });
    engine.pointerDown(press(1.5 * upi));
    for (let i = 1; i <= 4; i++) {
      engine.pointerDrag(press(1.5 * upi + i * 20));
      vi.advanceTimersByTime(scanDelayMs * 2);
    }
    expect(engine.filmChecks.seq).toBe(start);
    engine.pointerUp(press(1.5 * upi + 80));
    expect(part(engine, "a").bounds.left).toBeCloseTo(upi + 80, 6);
    vi.advanceTimersByTime(scanDelayMs - 1);
    expect(engine.filmChecks.seq).toBe(start);
    vi.advanceTimersByTime(1);
    expect(engine.filmChecks.seq).toBe(start + 1);
  });

  it("measures the drawing as it is after the wait for the polygon engine, not before", async () => {
    const engine = await setUp(rect("a", 0, 0, 2, 2) + rect("b", 1, 1, 2, 2));
    expect(await runScan(engine)).toBe(true);
    expect(engine.stats().overlaps).toEqual({ pairs: 1, worstSqIn: 1 });
    let loaded: (ready: boolean) => void = () => {};
    vi.spyOn(engine, "geometryWait").mockImplementation(() => new Promise<boolean>((resolve) => (loaded = resolve)));
    const scan = runScan(engine);
    // B moves half an inch further onto A while the run waits.
    engine.setSelection([part(engine, "b")]);
    engine.nudge(-upi / 2, 0);
    loaded(true);
    expect(await scan).toBe(true);
    expect(engine.stats().overlaps).toEqual({ pairs: 1, worstSqIn: 1.5 });
  });

  it("lets a newer run win: the older one paints nothing", async () => {
    const engine = await setUp(rect("a", 0, 0, 2, 2) + rect("b", 1, 1, 2, 2));
    const first = runScan(engine);
    const second = runScan(engine);
    expect(await Promise.all([first, second])).toEqual([false, true]);
    expect(engine.stats().overlaps).toEqual({ pairs: 1, worstSqIn: 1 });
    expect(engine.layers.chrome.children.filter((c) => c.data?.filmMark === "overlap")).toHaveLength(3);
  });

  it.each([
    ["the polygon engine cannot load", async () => false],
    ["the wait fails", () => Promise.reject(new Error("wasm gone"))],
  ])("shows no error and no notice when %s", async (_, wait) => {
    const r = recorder();
    const engine = await setUp(rect("a", 0, 0, 2, 2) + rect("b", 1, 1, 2, 2), [blank()], r);
    vi.spyOn(engine, "geometryWait").mockImplementation(wait);
    const notices = r.notices.length;
    expect(await runScan(engine)).toBe(false);
    expect(r.notices).toHaveLength(notices);
    expect(engine.stats().overlaps).toBeNull();
  });
});

describe("the scan flattens only what changed", () => {
  /** What a scan found, by part ids, to compare one run with another. */
  function findings(engine: EditorEngine): unknown {
    const c = engine.filmChecks;
    return {
      overlaps: c.overlaps.map((p) => [p.a.id, p.b.id, p.areaSqIn.toFixed(6), p.shared.length]),
      offFilm: c.offFilm.map((f) => [f.item.id, f.offSqIn.toFixed(6), f.byIn.toFixed(6)]),
      oversize: c.oversize && [c.oversize.items.map((i) => i.id), c.oversize.widestIn.toFixed(6)],
    };
  }

  const curve = (id: string, x: number, y: number) =>
    path(id, `M${x * upi} ${y * upi}c${upi} ${-upi} ${3 * upi} ${-upi} ${4 * upi} 0l0 ${3 * upi}c${-upi} ${upi} ${-3 * upi} ${upi} ${-4 * upi} 0z`);
  const holed = (id: string, x: number, y: number) =>
    path(id, `M${x * upi} ${y * upi}h${5 * upi}v${5 * upi}h${-5 * upi}zM${(x + 1) * upi} ${(y + 1) * upi}h${2 * upi}v${2 * upi}h${-2 * upi}z`);

  it("finds after every one of a run of random edits what a scan from scratch finds", async () => {
    const body = [rect("a", 1, 1, 6, 4), rect("b", 5, 3, 6, 4), curve("c", 9, 6), holed("d", 2, 5), rect("e", 96, 40, 6, 10), rect("f", 20, 20, 3, 3)].join("");
    const engine = await setUp(body, [blank("b", { heightIn: 48 })]);
    const random = seededRandom(117);
    const pickSome = () => {
      const parts = engine.items();
      const chosen = parts.filter(() => random() < 0.4);
      engine.setSelection(chosen.length > 0 ? chosen : [parts[Math.floor(random() * parts.length)]!]);
    };
    const edits: Array<() => void> = [
      () => (pickSome(), engine.nudge((random() - 0.5) * 6 * upi, (random() - 0.5) * 6 * upi)),
      () => (pickSome(), engine.rotate(Math.round(random() * 90))),
      () => (pickSome(), engine.mirror(random() < 0.5 ? "h" : "v")),
      () => (pickSome(), engine.duplicate()),
      () => (engine.items().length > 3 ? (pickSome(), engine.remove()) : undefined),
      () => engine.undo(),
      () => engine.redo(),
      // One node moved: the part stays the same item, only its path changes.
      () => {
        const parts = engine.items();
        const item = parts[Math.floor(random() * parts.length)]!;
        const p = (item instanceof paper.Path ? item : (item.children![0] as paper.Path)).segments[0]!;
        engine.begin();
        p.point = p.point.add(new paper.Point((random() - 0.5) * 2 * upi, (random() - 0.5) * 2 * upi));
      },
    ];
    let seen = 0;
    for (let step = 0; step < 40; step++) {
      edits[Math.floor(random() * edits.length)]!();
      expect(await runScan(engine)).toBe(true);
      const incremental = findings(engine);
      engine.filmChecks.shapes = new WeakMap();
      expect(await runScan(engine)).toBe(true);
      expect(incremental).toEqual(findings(engine));
      if (engine.filmChecks.overlaps.length > 0) seen += 1;
    }
    // The run is no empty comparison: it met overlaps along the way.
    expect(seen).toBeGreaterThan(5);
  });
});

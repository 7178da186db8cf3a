// @vitest-environment node
import { lengthShown, measureShown } from "../../foundation/shownUnits";
import { setUnits } from "../../foundation/units";
import paper from "paper";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { clearHooks } from "../../foundation/testing/fakeShell";
import { currentLanguage, decimalText, translate } from "../../foundation/translate";
import type { MaterialBlank } from "../blanks/materialBlank";
import { partData } from "../document/partData";
import type { EditorEngine } from "../engine/EditorEngine";
import { loadGeometryEngine } from "../geometry/clipperEngine";
import { openEngine, ourFile, part, recorder, square, type Recorder } from "../testing/fixtures";
import { noNestingShell, type NestReply, type NestRequest, type PlaceReply, type PlaceRequest } from "./nestCalls";
import { acrossExtent, partOutlineForNest, type InchPoint } from "./nestOutline";
import { defaultNestSettings, readNestSettings } from "./nestSettings";

vi.setConfig({ testTimeout: 20_000 });

const upi = 96;

beforeAll(async () => {
  await loadGeometryEngine();
});

beforeEach(() => {
  // Outside the desktop shell the calls' log lines go to the console.
  for (const level of ["info", "warn", "error"] as const) vi.spyOn(console, level).mockImplementation(() => {});
});

afterEach(() => {
  clearHooks();
  vi.restoreAllMocks();
});

function blank(extra: Partial<MaterialBlank> = {}): MaterialBlank {
  return { id: "b", atYIn: 0, widthIn: 100, heightIn: 48, origin: 4, material: "", materialRollId: null, thicknessIn: null, orientation: "landscape", ...extra };
}

const path = (id: string, d: string, extra = 'stroke="#000000" fill="none"') => `<path id="${id}" d="${d}" ${extra}/>`;
/** A rectangle in inches. */
const rect = (id: string, x: number, y: number, w: number, h: number, extra?: string) =>
  path(id, `M${x * upi} ${y * upi}h${w * upi}v${h * upi}h${-w * upi}z`, extra);

interface Fake<Req> {
  requests: Req[];
}

/** Installs `__nest` answering the given replies in turn (a function answers from the request; an Error is thrown). */
function fakeNest(...replies: Array<Partial<NestReply> | Error | ((req: NestRequest) => Partial<NestReply>)>): Fake<NestRequest> {
  const fake: Fake<NestRequest> = { requests: [] };
  (globalThis as Record<string, unknown>).__nest = (req: NestRequest) => {
    fake.requests.push(JSON.parse(JSON.stringify(req)) as NestRequest);
    const next = replies.shift();
    if (next instanceof Error) throw next;
    const body = typeof next === "function" ? next(req) : (next ?? {});
    return { placements: [], used_length_in: 0, density: 0, seconds: 0.1, placed: body.placements?.length ?? 0, retried: false, in_holes: 0, ...body };
  };
  return fake;
}

function fakePlace(...replies: Array<Partial<PlaceReply> | ((req: PlaceRequest) => Partial<PlaceReply>)>): Fake<PlaceRequest> {
  const fake: Fake<PlaceRequest> = { requests: [] };
  (globalThis as Record<string, unknown>).__place = (req: PlaceRequest) => {
    fake.requests.push(JSON.parse(JSON.stringify(req)) as PlaceRequest);
    const next = replies.shift();
    const body = typeof next === "function" ? next(req) : (next ?? {});
    return { placements: [], unplaced: [], used_length_in: 0, seconds: 0.1, ...body };
  };
  return fake;
}

const placement = (id: string, tx: number, ty: number, rotation = 0) => ({ id, copy: 0, rotation_deg: rotation, translation_in: [tx, ty] as [number, number] });

/** Every placement puts its part at its own place unmoved (translation 0). */
const inPlace = (req: NestRequest): Partial<NestReply> => ({ placements: req.parts.map((p) => placement(p.id, 0, 0)) });

async function setUp(body: string, b: MaterialBlank = blank(), r: Recorder = recorder()): Promise<EditorEngine> {
  const engine = await openEngine(ourFile(body), r);
  engine.setBlanks([b], b.id);
  return engine;
}

const inches = (v: number) => v / upi;
const boxIn = (item: paper.Item) => {
  const b = item.bounds;
  return { left: inches(b.left), top: inches(b.top), right: inches(b.right), bottom: inches(b.bottom) };
};
/** Shoelace area of an outline, square inches. */
const area = (outline: readonly InchPoint[]) =>
  Math.abs(outline.reduce((sum, [x, y], i) => {
    const [nx, ny] = outline[(i + 1) % outline.length]!;
    return sum + x * ny - nx * y;
  }, 0)) / 2;
const pointsIn = (item: paper.Item) =>
  (item instanceof paper.CompoundPath ? (item.children as paper.Path[]) : [item as paper.Path]).flatMap((p) =>
    p.segments.map((s) => [inches(s.point.x), inches(s.point.y)] as const),
  );
const lastNotice = (r: Recorder) => r.notices[r.notices.length - 1];

describe("stored settings", () => {
  it.each([
    ["nothing stored", null, {}],
    ["every field valid", { clearanceIn: 0, rotations: "none", seconds: 120, place: "repack", keepOriginal: true, intoHoles: true, maxBlockIn: 99_999 }, { clearanceIn: 0, rotations: "none", seconds: 120, place: "repack", keepOriginal: true, intoHoles: true, maxBlockIn: 99_999 }],
    ["out of range numbers", { clearanceIn: 12, seconds: 0.5, maxBlockIn: 100_000 }, {}],
    ["negative and non-numbers", { clearanceIn: -0.1, seconds: "5", maxBlockIn: -1 }, {}],
    ["unknown words", { rotations: "any", place: "elsewhere" }, {}],
    ["truthy but not true", { keepOriginal: 1, intoHoles: "true" }, {}],
    ["not an object", [1, 2], {}],
  ])("%s", (_, stored, changed) => {
    expect(readNestSettings(stored)).toEqual({ ...defaultNestSettings, ...changed });
  });
});

describe("outlines for the service", () => {
  it.each([
    ["none", 0, 50],
    ["quarter", 90, 20],
    ["free", 0, 20],
  ] as const)("across extent of a 20 × 50 in rectangle with %s", (mode, _, want) => {
    const outline: InchPoint[] = [[0, 0], [20, 0], [20, 50], [0, 50]];
    expect(acrossExtent(outline, mode)).toBeCloseTo(want, 6);
  });

  it("a long thin diagonal bar is narrowest at an angle only free rotation reaches", () => {
    // A 60 in bar at 30 degrees, 1 in thick: none and quarter see it about 31 in and 52 in across.
    const t = Math.PI / 6;
    const along: InchPoint = [60 * Math.cos(t), 60 * Math.sin(t)];
    const side: InchPoint = [-Math.sin(t), Math.cos(t)];
    const bar: InchPoint[] = [[0, 0], along, [along[0] + side[0], along[1] + side[1]], side];
    expect(acrossExtent(bar, "quarter")).toBeGreaterThan(30);
    expect(acrossExtent(bar, "free")).toBeLessThan(1.01);
  });

  it("a holed part keeps its hole; separate islands become their hull; a line has no outline", async () => {
    const engine = await openEngine(
      ourFile(
        path("ring", "M0 0h288v288h-288z M96 96v96h96v-96z", 'stroke="#000" fill="none" fill-rule="evenodd"') +
          path("two", "M0 0h96v96h-96z M192 0h96v96h-96z") +
          path("line", "M0 0L96 96"),
      ),
    );
    const ring = partOutlineForNest(part(engine, "ring"), upi)!;
    expect(area(ring.outline)).toBeCloseTo(9, 6);
    expect(ring.holes.map(area)).toEqual([expect.closeTo(1, 6)]);
    const two = partOutlineForNest(part(engine, "two"), upi)!;
    expect(two.holes).toEqual([]);
    expect(area(two.outline)).toBeCloseTo(3, 6);
    expect(partOutlineForNest(part(engine, "line"), upi)).toBeNull();
  });
});

describe("Auto Nest: the request", () => {
  it("sends each part grown by half the gap with round corners, in inches, without a clearance key", async () => {
    const engine = await setUp(square("a", 0, -200, upi) + square("b", 300, -200, upi) + square("c", 600, -200, upi));
    const fake = fakeNest(inPlace);
    engine.setSelection([part(engine, "a"), part(engine, "b")]);
    expect(await engine.autoNest({ clearanceIn: 0.25, rotations: "quarter", timeLimitSecs: 7 })).toBe(true);
    const [req] = fake.requests;
    expect(Object.keys(req!).sort()).toEqual(["into_holes", "parts", "roll_width_in", "rotations", "seed", "time_limit_secs"]);
    expect(req).toMatchObject({ roll_width_in: 48, time_limit_secs: 7, seed: null, rotations: "quarter", into_holes: false });
    expect(req!.parts.map((p) => [p.id, p.quantity, p.holes])).toEqual([
      ["0", 1, []],
      ["1", 1, []],
    ]);
    expect(Math.abs(area(req!.parts[0]!.outline) - (1 + 0.5 + Math.PI * 0.125 ** 2))).toBeLessThan(0.001);
    // Absolute inches: the first square spans x 0 to 1 in, grown by 0.125 in.
    const xs = req!.parts[0]!.outline.map(([x]) => x);
    expect(Math.min(...xs)).toBeCloseTo(-0.125, 3);
    expect(Math.max(...xs)).toBeCloseTo(1.125, 3);
    expect(engine.nestClearanceIn).toBe(0.25);
  });

  it("sends a holed part's hole with Auto Nest, and the hull of two islands without holes", async () => {
    const engine = await setUp(
      path("ring", "M0 0h288v288h-288z M96 96v96h96v-96z", 'stroke="#000" fill="none" fill-rule="evenodd"') + path("two", "M400 0h96v96h-96z M592 0h96v96h-96z"),
    );
    const fake = fakeNest(inPlace);
    engine.selectAll();
    await engine.autoNest({ clearanceIn: 0 });
    const [ring, two] = fake.requests[0]!.parts;
    expect(ring!.holes).toHaveLength(1);
    expect(area(ring!.holes[0]!)).toBeCloseTo(1, 6);
    expect(two!.holes).toEqual([]);
    expect(area(two!.outline)).toBeCloseTo(3, 6);
  });

  it("refuses a part too wide for the blank with rotations none, naming it, and sends it with free rotation", async () => {
    const r = recorder();
    const engine = await setUp(rect("Wide strip", 0, -60, 20, 50), blank(), r);
    const fake = fakeNest(inPlace);
    engine.selectAll();
    expect(await engine.autoNest({ clearanceIn: 0, rotations: "none" })).toBe(false);
    expect(fake.requests).toHaveLength(0);
    const note = translate(
      "{n} part(s) too wide for the {roll} blank, left in place — {names}; the widest needs {extent} across, so a {size} blank would take it",
      { n: 1, roll: measureShown("48.0 in"), names: '"Wide strip"', extent: measureShown("50.00 in"), size: measureShown("50.1 in") },
    );
    expect(lastNotice(r)).toEqual([translate("Auto Nest — {why}", { why: note }), "warn"]);

    expect(await engine.autoNest({ clearanceIn: 0, rotations: "free" })).toBe(true);
    expect(fake.requests).toHaveLength(1);
    expect(fake.requests[0]!.parts).toHaveLength(1);
  });

  it.each([
    ["locked", rect("a", 0, -5, 1, 1), (e: EditorEngine) => (part(e, "a").locked = true), translate("Every selected object is locked — Arrange → Unlock Object first ({n})", { n: 1 })],
    ["a line", path("a", "M0 -200L96 -100"), () => {}, translate("None of these objects has a contour to nest")],
  ])("refuses a selection that is only %s without asking", async (_, body, prepare, text) => {
    const r = recorder();
    const engine = await setUp(body, blank(), r);
    const fake = fakeNest(inPlace);
    engine.setSelection(engine.items());
    prepare(engine);
    expect(await engine.autoNest()).toBe(false);
    expect(fake.requests).toHaveLength(0);
    expect(lastNotice(r)).toEqual([text, "warn"]);
  });

  it.each([
    ["no selection", (e: EditorEngine) => e.selectNone(), "Select the parts to nest first — Auto Nest never picks for you"],
    ["no blank", (e: EditorEngine) => e.setBlanks([], null), "No blank set — Layout → Material Blanks"],
  ])("refuses with %s", async (_, prepare, text) => {
    const r = recorder();
    const engine = await setUp(rect("a", 0, -5, 1, 1), blank(), r);
    engine.selectAll();
    prepare(engine);
    expect(await engine.autoNest()).toBe(false);
    expect(lastNotice(r)).toEqual([translate(text), "warn"]);
  });
});

describe("Auto Nest: applying the reply", () => {
  it("turns a placement about (0, 0) and moves it by the translation plus the blank's place across the roll", async () => {
    // The triangle (1,1) (3,1) (1,2) turned 90° is (-1,1) (-1,3) (-2,1); moved by (5, 45) and 10 in across it
    // ends with its bottom on the blank's bottom edge (10 + 48 in), so the datum leaves it there.
    const engine = await setUp(path("t", `M${upi} ${upi}L${3 * upi} ${upi}L${upi} ${2 * upi}Z`), blank({ atYIn: 10 }));
    fakeNest({ placements: [placement("0", 5, 45, 90)] });
    engine.selectAll();
    await engine.autoNest({ clearanceIn: 0 });
    const points = pointsIn(part(engine, "t")).map(([x, y]) => [Number(x.toFixed(6)), Number(y.toFixed(6))]);
    expect(points).toEqual([
      [4, 56],
      [4, 58],
      [3, 56],
    ]);
    expect(partData.nestFrom.read(part(engine, "t"))).toEqual({ x: 2 * upi, y: 1.5 * upi, a: 90 });
  });

  it("lays the new layout one gap past the parts already on the blank", async () => {
    const r = recorder();
    const engine = await setUp(rect("there", 20, 40, 10, 8) + rect("new", 0, -20, 2, 2), blank(), r);
    fakeNest({ placements: [placement("0", 0, 20)], used_length_in: 2.25, density: 0.5 });
    engine.setSelection([part(engine, "new")]);
    await engine.autoNest({ clearanceIn: 0.25, place: "beside" });
    expect(boxIn(part(engine, "new")).left).toBeCloseTo(30.25, 6);
    expect(boxIn(part(engine, "there"))).toEqual({ left: 20, top: 40, right: 30, bottom: 48 });
    expect(r.status.at(-1)).toContain(translate("laid past the {length} already on the blank", { length: measureShown("30.00 in") }));
  });

  it.each([
    ["bottom", (b: ReturnType<typeof boxIn>) => b.bottom, 58],
    ["top", (b: ReturnType<typeof boxIn>) => b.top, 10],
    ["centre", (b: ReturnType<typeof boxIn>) => (b.top + b.bottom) / 2, 34],
  ] as const)("lays the block against the %s datum", async (datum, edge, want) => {
    const engine = await setUp(rect("a", 0, -20, 2, 2) + rect("b", 3, -20, 2, 4), blank({ atYIn: 10 }));
    engine.setAcrossDatum(datum);
    fakeNest({ placements: [placement("0", 0, 20), placement("1", 0, 25)] });
    engine.selectAll();
    await engine.autoNest({ clearanceIn: 0 });
    const joint = [part(engine, "a"), part(engine, "b")].map((p) => p.bounds).reduce((a, b) => a.unite(b));
    expect(edge({ left: 0, right: 0, top: inches(joint.top), bottom: inches(joint.bottom) })).toBeCloseTo(want, 6);
  });

  it("reports the result pieces in their order", async () => {
    const r = recorder();
    const engine = await setUp(
      rect("there", 0, 1, 30, 5) +
        rect("new", 0, -20, 2, 2) +
        rect("locked", 5, -20, 1, 1) +
        path("line", "M0 -300L96 -200") +
        rect("tall", 10, -60, 1, 50),
      blank({ widthIn: 40 }),
      r,
    );
    engine.setAcrossDatum("top");
    fakeNest({ placements: [placement("0", 0, 0)], used_length_in: 12.5, density: 0.4567, in_holes: 2 });
    engine.setSelection(["new", "locked", "line", "tall"].map((n) => part(engine, n)));
    part(engine, "locked").locked = true;
    await engine.autoNest({ clearanceIn: 0, rotations: "none" });
    const pieces = r.notices.at(-1)![0].split(" · ");
    expect(pieces[3]).toMatch(currentLanguage() === "ru" ? /^\d+,\d / : /^\d+\.\d /);
    pieces[3] = "*";
    expect(pieces).toEqual([
      translate("Auto Nest — {n} part(s)", { n: 1 }),
      translate("{length} of roll", { length: measureShown("12.50 in") }),
      translate("{percent}% density", { percent: decimalText(45.7, 1) }),
      "*",
      translate("{n} inside another part's hole", { n: 2 }),
      translate("{n} object(s) with no area left in place", { n: 1 }),
      translate("{n} locked object(s) skipped", { n: 1 }),
      translate(
        "{n} part(s) too wide for the {roll} blank, left in place — {names}; the widest needs {extent} across, so a {size} blank would take it",
        { n: 1, roll: measureShown("48.0 in"), names: '"tall"', extent: measureShown("50.00 in"), size: measureShown("50.1 in") },
      ),
      translate("laid past the {length} already on the blank", { length: measureShown("30.00 in") }),
      translate("longer than the {length} blank — set a longer one", { length: measureShown("40.0 in") }),
      translate("laid against the top edge — this machine measures from there"),
    ]);
    expect(r.status.at(-1)).toBe(r.notices.at(-1)![0]);
  });

  it("names the first three too-wide parts and counts the rest", async () => {
    const r = recorder();
    const engine = await setUp(["w1", "w2", "w3", "w4"].map((n, i) => rect(n, i * 2, -60, 1, 49 + i)).join("") + rect("ok", 20, -5, 1, 1), blank(), r);
    fakeNest(inPlace);
    engine.selectAll();
    await engine.autoNest({ clearanceIn: 0, rotations: "none" });
    expect(r.status.at(-1)).toContain(`"w1", "w2", "w3"${translate(" and {k} more", { k: 1 })};`);
  });
});

describe("a machine narrower than the blank", () => {
  const note = (limit: number, width: number) =>
    translate("the {machine} cuts only {limit} across, and this blank is {width} — narrow the blank to the machine's width or pick a machine that cuts it", {
      machine: "Generic HP-GL cutter",
      limit: lengthShown(limit, "normal"),
      width: lengthShown(width, "normal"),
    });
  afterEach(() => setUnits("imperial"));

  it.each([
    ["Auto Nest, a 24 in machine on a 48 in blank", "nest", 24, true],
    ["Auto Nest, a 60 in machine", "nest", 60, false],
    ["Add to Blank, a 24 in machine on a 48 in blank", "place", 24, true],
    ["Add to Blank, no machine", "place", null, false],
  ] as const)("%s", async (_label, how, widthIn, said) => {
    setUnits("metric");
    const r = recorder();
    const engine = await setUp(rect("a", 0, -10, 1, 1) + rect("b", 3, -10, 1, 1), blank(), r);
    engine.setMachineCut(widthIn === null ? null : { name: "Generic HP-GL cutter", widthIn });
    engine.selectAll();
    if (how === "nest") {
      fakeNest({ ...inPlace({ parts: [{ id: "0" }, { id: "1" }] } as NestRequest), used_length_in: 4 });
      await engine.autoNest({ clearanceIn: 0, rotations: "none" });
    } else {
      fakePlace({ placements: [placement("0", 0, 0), placement("1", 3, 0)], used_length_in: 4 });
      await engine.addToBlank({ clearanceIn: 0 });
    }
    const line = r.notices.at(-1)![0];
    const pieces = line.split(" · ");
    // Said once, in the operator's unit, with the decimal comma beside the other figures.
    expect(pieces.filter((p) => p === note(widthIn ?? 0, 48))).toHaveLength(said ? 1 : 0);
    if (said) expect(line).toContain("609,6 мм");
    expect(line).not.toMatch(/\d\.\d/);
  });
});

describe("Keep original, Undo and failures", () => {
  it("nests a linked copy and leaves the part; one Undo takes the whole nest back", async () => {
    const engine = await setUp(rect("a", 0, -10, 2, 2) + rect("b", 5, -10, 1, 1));
    const before = engine.exportSVG();
    const steps = engine.history.length;
    fakeNest({ placements: [placement("0", 0, 10), placement("1", 3, 10)] });
    engine.selectAll();
    await engine.autoNest({ clearanceIn: 0, keepOriginal: true });
    expect(engine.history.length).toBe(steps + 1);
    const items = engine.items();
    expect(items).toHaveLength(4);
    for (const at of [0, 2]) {
      // Each copy lies just above its part.
      const [original, copy] = [items[at], items[at + 1]];
      const link = partData.nestOrigin.read(original!);
      expect(link).toMatch(/^n[0-9a-z]+-[0-9a-z]+$/);
      expect(partData.nestCopy.read(copy!)).toBe(link);
      expect(partData.nestOrigin.read(copy!)).toBeNull();
      expect(boxIn(original!).top).toBe(-10);
    }
    // Both copies went down together until the taller one met the blank's bottom edge.
    expect(boxIn(items[1]!).bottom).toBeCloseTo(48, 6);
    expect(boxIn(items[3]!).top).toBeCloseTo(46, 6);
    expect(partData.nestOrigin.read(items[0]!)).not.toBe(partData.nestOrigin.read(items[2]!));
    expect(engine.layers.chrome.children.filter((c) => c.data?.nestMark === true)).toHaveLength(2);

    engine.undo();
    expect(engine.exportSVG()).toBe(before);
    expect(engine.layers.chrome.children.filter((c) => c.data?.nestMark === true)).toHaveLength(0);
  });

  it.each([
    ["a failing hook", () => fakeNest(new Error("boom")), "boom"],
    ["a hook rejecting with a bare text", () => ((globalThis as Record<string, unknown>).__nest = () => Promise.reject("boom")), "boom"],
    ["neither shell nor hook", () => {}, translate(noNestingShell)],
  ])("%s refuses and leaves the document and history as they were", async (_, install, why) => {
    const r = recorder();
    const engine = await setUp(rect("a", 0, -10, 2, 2), blank(), r);
    engine.selectAll();
    const before = engine.exportSVG();
    const steps = engine.history.length;
    install();
    expect(await engine.autoNest()).toBe(false);
    expect(lastNotice(r)).toEqual([translate("Auto Nest — {why}", { why }), "warn"]);
    expect(engine.exportSVG()).toBe(before);
    expect(engine.history.length).toBe(steps);
    expect(r.busy.at(-1)).toBeNull();
  });

  it("logs the call, its answer and a retried layout", async () => {
    const info = vi.mocked(console.info);
    const warn = vi.mocked(console.warn);
    const error = vi.mocked(console.error);
    const engine = await setUp(
      path("ring", "M0 -300h288v288h-288z M96 -204v96h96v-96z", 'stroke="#000" fill="none" fill-rule="evenodd"') + rect("b", 5, -10, 1, 1),
    );
    fakeNest({ placements: [placement("0", 0, 10), placement("1", 4, 10)], used_length_in: 5.126, in_holes: 0, retried: true }, new Error("boom"));
    engine.selectAll();
    await engine.autoNest({ intoHoles: true });
    const lines = info.mock.calls.map(([l]) => String(l));
    expect(lines[0]).toBe('nest_parts → {"parts":2,"roll":48,"intoHoles":1,"holed":1}');
    expect(lines[1]).toMatch(/^nest_parts ← ok \{"ms":\d+\}$/);
    expect(lines[2]).toBe('nest answered {"placed":2,"usedLengthIn":5.13,"inHoles":0}');
    expect(warn.mock.calls.map(([l]) => String(l))).toEqual(['nest_parts ← the first solve panicked; this is the retry\'s layout {"parts":2}']);
    await engine.autoNest();
    expect(String(error.mock.calls[0]?.[0])).toMatch(/^nest_parts ← failed \{"ms":\d+,"error":"boom"\}$/);
  });
});

describe("Unnest and Group Nest", () => {
  it("turns a part nested twice (90° then 45°) back by 135° to where it was", async () => {
    const r = recorder();
    const engine = await setUp(path("L", `M0 -300H${2 * upi}V${-300 + upi}H${upi}V${-300 + 2 * upi}H0Z`), blank(), r);
    const start = pointsIn(part(engine, "L"));
    fakeNest({ placements: [placement("0", 10, 5, 90)] }, { placements: [placement("0", 40, 5, 45)] });
    engine.selectAll();
    await engine.autoNest({ clearanceIn: 0 });
    await engine.autoNest({ clearanceIn: 0 });
    expect(partData.nestFrom.read(part(engine, "L"))!.a).toBe(135);
    expect(engine.hasNestedSelection()).toBe(true);
    expect(engine.hasNestedOnBlank()).toBe(true);
    await engine.unnest("selection");
    const back = pointsIn(part(engine, "L"));
    expect(back).toHaveLength(start.length);
    back.forEach(([x, y], i) => {
      expect(x).toBeCloseTo(start[i]![0], 6);
      expect(y).toBeCloseTo(start[i]![1], 6);
    });
    expect(partData.nestFrom.read(part(engine, "L"))).toBeNull();
    expect(lastNotice(r)).toEqual([translate("{n} part(s) back where they came from", { n: 1 }), "info"]);
  });

  it("deletes a nested copy and its origin's link, in one step", async () => {
    const r = recorder();
    const engine = await setUp(rect("a", 0, -10, 2, 2), blank(), r);
    fakeNest({ placements: [placement("0", 0, 10)] });
    engine.selectAll();
    await engine.autoNest({ clearanceIn: 0, keepOriginal: true });
    const steps = engine.history.length;
    await engine.unnest("blank");
    expect(engine.history.length).toBe(steps + 1);
    expect(engine.items()).toHaveLength(1);
    expect(partData.nestOrigin.read(engine.items()[0]!)).toBeNull();
    expect(lastNotice(r)).toEqual([translate("{n} copy(s) taken off the material", { n: 1 }), "info"]);
  });

  it("refuses a part that was moved by hand", async () => {
    const r = recorder();
    const engine = await setUp(rect("a", 0, 10, 2, 2), blank(), r);
    engine.selectAll();
    engine.nudge(10, 0);
    const steps = engine.history.length;
    await engine.unnest("selection");
    expect(lastNotice(r)).toEqual([translate("None of those was put there by nesting — drag it, or press Undo"), "warn"]);
    expect(engine.history.length).toBe(steps);
    expect(engine.hasNestedSelection()).toBe(false);
  });

  it("takes the selection off and re-packs the nested parts left on the blank, in one step", async () => {
    const engine = await setUp(rect("a", 0, -10, 2, 2) + rect("b", 5, -10, 1, 1));
    const fake = fakeNest({ placements: [placement("0", 0, 10), placement("1", 3, 10)] }, { placements: [placement("0", 0, 30)] });
    engine.selectAll();
    await engine.autoNest({ clearanceIn: 0 });
    const steps = engine.history.length;
    engine.setSelection([part(engine, "a")]);
    await engine.unnest("selection", { clearanceIn: 0, rotations: "none", timeLimitSecs: 2 });
    expect(engine.history.length).toBe(steps + 1);
    expect(boxIn(part(engine, "a")).top).toBe(-10);
    expect(fake.requests[1]).toMatchObject({ rotations: "none", time_limit_secs: 2 });
    expect(fake.requests[1]!.parts).toHaveLength(1);
    expect(boxIn(part(engine, "b")).bottom).toBeCloseTo(48, 6);
  });

  it("groups the parts on the blank, and refuses with fewer than two", async () => {
    const r = recorder();
    const engine = await setUp(rect("a", 0, 1, 2, 2) + rect("b", 5, 1, 1, 1) + rect("off", 0, -10, 1, 1), blank(), r);
    expect(engine.groupNest()).toBe(true);
    expect(engine.items()).toHaveLength(2);
    expect(engine.selection()[0]!.children!.map((c) => c.name)).toEqual(["a", "b"]);
    expect(lastNotice(r)).toEqual([translate("Group Nest — {n} part(s) on the blank are one object now", { n: 2 }), "info"]);
    expect(engine.groupNest()).toBe(false);
    expect(lastNotice(r)).toEqual([translate("Nest at least two parts onto the blank first"), "warn"]);
  });
});

describe("Add to Blank", () => {
  it("sends outlines measured from the blank's top edge, every other part on the blank as an obstacle, and no holes", async () => {
    const engine = await setUp(
      rect("locked", 0, 11, 2, 2) +
        rect("hidden", 5, 11, 2, 2) +
        rect("off", 0, -30, 1, 1) +
        path("new", "M0 -300h288v288h-288z M96 -204v96h96v-96z", 'stroke="#000" fill="none" fill-rule="evenodd"'),
      blank({ atYIn: 10 }),
    );
    part(engine, "locked").locked = true;
    part(engine, "hidden").visible = false;
    engine.setAcrossDatum("bottom");
    const fake = fakePlace({ placements: [placement("0", 8, 1)] });
    engine.setSelection([part(engine, "new")]);
    await engine.addToBlank({ clearanceIn: 0, rotations: "quarter" });
    const [req] = fake.requests;
    expect(req).toMatchObject({ roll_width_in: 48, roll_length_in: 100, rotations: "quarter", across_from: "high" });
    expect(req!.parts).toHaveLength(1);
    expect(req!.parts[0]!.holes).toEqual([]);
    const ys = req!.parts[0]!.outline.map(([, y]) => y);
    expect(Math.min(...ys)).toBeCloseTo(-300 / upi - 10, 6);
    expect(req!.obstacles).toHaveLength(2);
    expect(req!.obstacles.map((o) => Math.min(...o.map(([, y]) => y)))).toEqual([expect.closeTo(1, 6), expect.closeTo(1, 6)]);
    // Placed: translated by (8, 1) in from where it was sent.
    expect(boxIn(part(engine, "new"))).toEqual({ left: 8, top: expect.closeTo(-300 / upi + 1, 6), right: 11, bottom: expect.closeTo(-300 / upi + 4, 6) });
  });

  it.each([
    ["bottom", "high"],
    ["top", "low"],
    ["centre", "low"],
  ] as const)("lays against the far edge for a %s datum (%s)", async (datum, side) => {
    const engine = await setUp(rect("a", 0, -10, 1, 1));
    engine.setAcrossDatum(datum);
    const fake = fakePlace({ placements: [placement("0", 0, 0)] });
    engine.selectAll();
    await engine.addToBlank();
    expect(fake.requests[0]!.across_from).toBe(side);
  });

  it("sends two parts as one block, their hull as part \"0\", and moves both by its placement", async () => {
    const r = recorder();
    const engine = await setUp(rect("a", 0, -10, 1, 1) + rect("b", 3, -8, 1, 1), blank(), r);
    const fake = fakePlace({ placements: [placement("0", 10, 20)], used_length_in: 14 });
    engine.selectAll();
    await engine.addToBlank({ clearanceIn: 0, asOneBlock: true });
    const [req] = fake.requests;
    expect(req!.parts.map((p) => p.id)).toEqual(["0"]);
    expect(area(req!.parts[0]!.outline)).toBeCloseTo(1 + 1 + 3 * 2 - 1.5 - 1.5 + 1, 6);
    expect(boxIn(part(engine, "a"))).toEqual({ left: 10, top: 10, right: 11, bottom: 11 });
    expect(boxIn(part(engine, "b"))).toEqual({ left: 13, top: 12, right: 14, bottom: 13 });
    expect(lastNotice(r)![0]).toBe(
      [
        translate("Add to Blank — {n} part(s) placed as one block; the film between them goes with them", { n: 2 }),
        translate("{length} of roll used", { length: measureShown("14.00 in") }),
      ].join(" · "),
    );
  });

  it("refuses when the reply places nothing, and changes nothing", async () => {
    const r = recorder();
    const engine = await setUp(rect("a", 0, -10, 1, 1), blank(), r);
    fakePlace({ placements: [], unplaced: ["0"] });
    engine.selectAll();
    const before = engine.exportSVG();
    const steps = engine.history.length;
    expect(await engine.addToBlank()).toBe(false);
    expect(lastNotice(r)).toEqual([translate("No room left on the blank for that — clear some parts or set a longer blank"), "warn"]);
    expect(engine.exportSVG()).toBe(before);
    expect(engine.history.length).toBe(steps);
  });

  it("names the parts that found no room", async () => {
    const r = recorder();
    const engine = await setUp(rect("a", 0, -10, 1, 1) + rect("b", 3, -10, 1, 1), blank(), r);
    fakePlace({ placements: [placement("0", 0, 0)], unplaced: ["1"] });
    engine.selectAll();
    await engine.addToBlank({ clearanceIn: 0 });
    expect(lastNotice(r)![0]).toBe(
      [translate("Add to Blank — {n} part(s) placed", { n: 1 }), translate("{n} found no room: {names}", { n: 1, names: '"b"' })].join(" · "),
    );
  });
});

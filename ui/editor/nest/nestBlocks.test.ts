// @vitest-environment node
//
// Nesting in blocks with a scripted nest function, and the block refusal and
// result pieces of Auto Nest on the engine.
import { measureShown } from "../../foundation/shownUnits";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { clearHooks } from "../../foundation/testing/fakeShell";
import { translate } from "../../foundation/translate";
import type { MaterialBlank } from "../blanks/materialBlank";
import { loadGeometryEngine } from "../geometry/clipperEngine";
import { openEngine, ourFile, recorder } from "../testing/fixtures";
import type { NestReply, NestRequest, Placement } from "./nestCalls";
import type { InchPoint } from "./nestOutline";
import { nestInBlocks, partsLongerThanBlock, shortestAlongRoll } from "./nestBlocks";

vi.setConfig({ testTimeout: 20_000 });

const rectangle = (w: number, h: number): InchPoint[] => [
  [0, 0],
  [w, 0],
  [w, h],
  [0, h],
];

const request = (outlines: InchPoint[][], timeLimitSecs = 6): NestRequest => ({
  parts: outlines.map((outline, i) => ({ id: String(i), outline, holes: [], quantity: 1 })),
  roll_width_in: 24,
  time_limit_secs: timeLimitSecs,
  seed: null,
  rotations: "none",
  into_holes: false,
});

const placement = (id: string, tx: number, rotation = 0): Placement => ({ id, copy: 0, rotation_deg: rotation, translation_in: [tx, 0] });

/**
 * Lays the parts it is given side by side along the roll, 8 in apart, in the
 * order given; part "5" always lands at 30 in, past any 20 in block.
 */
function scripted() {
  const calls: NestRequest[] = [];
  const nest = async (req: NestRequest): Promise<NestReply> => {
    calls.push(req);
    let x = 0;
    const placements = req.parts.map((p) => {
      if (p.id === "5") return placement(p.id, 30);
      const at = placement(p.id, x);
      x += 8;
      return at;
    });
    return { placements, used_length_in: 38, density: 0.5, seconds: 0.25, placed: placements.length, retried: false, in_holes: p(req) };
  };
  // One part in a hole per round, to see the counts add up.
  const p = (_: NestRequest) => 1;
  return { calls, nest };
}

describe("nestInBlocks", () => {
  it("keeps what fits in each 20 in block, sends the rest again, and stops at a round that keeps nothing", async () => {
    const six = Array.from({ length: 6 }, () => rectangle(8, 20));
    const { calls, nest } = scripted();
    const reply = await nestInBlocks(request(six), 20, nest);

    // B = max(2, ceil(6 × 160 / (20 × 24 × 0.7))) = 3, so the first round gets 6 / 3 s.
    expect(calls[0]!.time_limit_secs).toBe(2);
    expect(calls.map((c) => c.parts.map((p) => p.id))).toEqual([
      ["0", "1", "2", "3", "4", "5"],
      ["2", "3", "4", "5"],
      ["4", "5"],
      ["5"],
    ]);
    // Kept placements move along by round × 20 in; what reached past 20 in went round again.
    expect(reply.placements.map((p) => [p.id, p.translation_in[0]])).toEqual([
      ["0", 0],
      ["1", 8],
      ["2", 20],
      ["3", 28],
      ["4", 40],
    ]);
    expect(reply.blocks).toBe(3);
    expect(reply.unplaced).toEqual(["5"]);
    expect(reply.used_length_in).toBe(2 * 20 + 8);
    expect(reply.in_holes).toBe(3);
    expect(reply.placed).toBe(5);
    expect(reply.density).toBeCloseTo((5 * 160) / (48 * 24), 12);
  });

  it("gives later rounds the time left over the blocks still needed, never under half a second", async () => {
    const { calls, nest } = scripted();
    await nestInBlocks(request(Array.from({ length: 6 }, () => rectangle(8, 20)), 1), 20, nest);
    expect(calls.map((c) => c.time_limit_secs)).toEqual([0.5, 0.5, 0.5, 0.5]);
  });

  it("measures a turned placement by its turned outline", async () => {
    // A 30 × 6 in part turned 90° covers 6 in along the roll: it is kept.
    const nest = async (): Promise<NestReply> => ({
      placements: [placement("0", 6, 90)],
      used_length_in: 6,
      density: 0,
      seconds: 0,
      placed: 1,
      retried: false,
      in_holes: 0,
    });
    const reply = await nestInBlocks({ ...request([rectangle(30, 6)]), rotations: "quarter" }, 20, nest);
    expect(reply.unplaced).toEqual([]);
    expect(reply.used_length_in).toBeCloseTo(6, 9);
  });
});

describe("parts longer than a block", () => {
  it.each([
    ["30 × 6 with no turning", rectangle(30, 6), "none", true],
    ["22 × 6 turned a quarter", rectangle(22, 6), "quarter", false],
    ["30 × 6 fits across only lying along", rectangle(30, 6), "quarter", true],
    ["26 × 2 at 45° in free turning", rectangle(26, 2), "free", false],
    ["19 × 19 as drawn", rectangle(19, 19), "none", false],
  ] as const)("%s", (_, outline, rotations, longer) => {
    const req = { ...request([outline]), rotations };
    expect(partsLongerThanBlock(req, 20)).toEqual(longer ? ["0"] : []);
  });

  it("the shortest length is the least along-roll extent among the angles that fit across", () => {
    expect(shortestAlongRoll(rectangle(22, 6), "quarter", 24)).toBeCloseTo(6, 9);
    expect(shortestAlongRoll(rectangle(30, 30), "free", 24)).toBe(Infinity);
  });
});

describe("Auto Nest with a longest block", () => {
  const upi = 96;
  const rect = (id: string, x: number, y: number, w: number, h: number) =>
    `<path id="${id}" d="M${x * upi} ${y * upi}h${w * upi}v${h * upi}h${-w * upi}z" stroke="#000000" fill="none"/>`;
  const blank: MaterialBlank = { id: "b", atYIn: 0, widthIn: 100, heightIn: 24, origin: 4, material: "", materialRollId: null, thicknessIn: null, orientation: "landscape" };

  beforeAll(async () => {
    await loadGeometryEngine();
  });
  beforeEach(() => {
    for (const level of ["info", "warn", "error"] as const) vi.spyOn(console, level).mockImplementation(() => {});
  });
  afterEach(() => {
    clearHooks();
    vi.restoreAllMocks();
  });

  it("refuses parts longer than the block whichever way they turn, without asking", async () => {
    const r = recorder();
    const engine = await openEngine(ourFile(rect("Rocker panel", 0, -40, 30, 6) + rect("Mirror", 0, -20, 4, 3)), r);
    engine.setBlanks([blank], "b");
    const nest = vi.fn();
    (globalThis as Record<string, unknown>).__nest = nest;
    engine.selectAll();
    expect(await engine.autoNest({ clearanceIn: 0, rotations: "none", maxBlockIn: 20 })).toBe(false);
    expect(nest).not.toHaveBeenCalled();
    expect(r.notices.at(-1)).toEqual([
      translate("Auto Nest — {n} part(s) longer than the {block} block, whichever way they turn: {names}", { n: 1, block: measureShown("20.0 in"), names: '"Rocker panel"' }),
      "warn",
    ]);
  });

  it("nests in rounds and says how many blocks, and which parts found none", async () => {
    const r = recorder();
    const engine = await openEngine(ourFile(rect("A", 0, -40, 8, 20) + rect("B", 0, -70, 8, 20) + rect("C", 0, -100, 8, 20)), r);
    engine.setBlanks([blank], "b");
    let round = 0;
    (globalThis as Record<string, unknown>).__nest = (req: NestRequest) => {
      round += 1;
      // First round: the first part fits, the others reach past the block; then only part 1 fits, part 2 never.
      const placements = req.parts.map((p, i) => {
        const x0 = Math.min(...p.outline.map((q) => q[0]));
        const y0 = Math.min(...p.outline.map((q) => q[1]));
        const fits = (round === 1 && p.id === "0") || (round === 2 && p.id === "1");
        return { id: p.id, copy: 0, rotation_deg: 0, translation_in: [(fits ? 0 : 25 + i) - x0, -y0] };
      });
      return { placements, used_length_in: 40, density: 0.4, seconds: 0.1, placed: placements.length, retried: false, in_holes: 0 };
    };
    engine.selectAll();
    expect(await engine.autoNest({ clearanceIn: 0, rotations: "none", maxBlockIn: 20, timeLimitSecs: 1 })).toBe(true);
    expect(round).toBe(3);
    const text = r.notices.at(-1)![0];
    expect(text).toContain(translate("in {n} block(s) of at most {block} — cut the roll every {block}", { n: 2, block: measureShown("20.0 in") }));
    expect(text).toContain(translate("{n} found no block: {names}", { n: 1, names: '"C"' }));
    expect(text).toContain(translate("Auto Nest — {n} part(s)", { n: 2 }));
  });
});

// @vitest-environment node
// Auto Nest and Add to Blank against the program's own nesting commands: the
// hooks hand each request, exactly as the editor built it, to the native
// dispatcher (tools/zeft-invoke) and answer its reply. Skipped where the
// native build is not there.
import { execFile } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { clearHooks } from "../../foundation/testing/fakeShell";
import type { MaterialBlank } from "../blanks/materialBlank";
import type { EditorEngine } from "../engine/EditorEngine";
import { clipBoolean, intPerInch, loadGeometryEngine, ringArea, type Ring } from "../geometry/clipperEngine";
import { openEngine, ourFile, part, recorder, square } from "../testing/fixtures";
import { partOutlineForNest } from "./nestOutline";

const buildDir = process.env.ZEFT_BUILD_DIR ?? fileURLToPath(new URL("../../../build", import.meta.url));
const invoke = join(buildDir, "tools", "zeft-invoke");
const upi = 96;

vi.setConfig({ testTimeout: 60_000 });

let dataHome = "";
beforeAll(async () => {
  await loadGeometryEngine();
  dataHome = mkdtempSync(join(tmpdir(), "zeft-nest-"));
});
afterAll(() => {
  if (dataHome !== "") rmSync(dataHome, { recursive: true, force: true });
});
beforeEach(() => {
  for (const level of ["info", "warn", "error"] as const) vi.spyOn(console, level).mockImplementation(() => {});
});
afterEach(() => {
  clearHooks();
  vi.restoreAllMocks();
});

/** Runs one command through the native dispatcher; resolves its reply, rejects with its rejection. */
function native(command: string, request: unknown): Promise<unknown> {
  return new Promise((resolve, reject) => {
    execFile(
      invoke,
      [command, JSON.stringify({ request })],
      { timeout: 50_000, env: { ...process.env, XDG_DATA_HOME: dataHome } },
      (error, stdout, stderr) => {
        let answer: unknown;
        try {
          answer = JSON.parse(stdout);
        } catch {
          reject(new Error(`${command}: no JSON answer (${error?.message ?? ""} ${stderr})`));
          return;
        }
        if (error) reject(answer);
        else resolve(answer);
      },
    );
  });
}

function useNative(): Array<[string, unknown]> {
  const sent: Array<[string, unknown]> = [];
  const hooks = globalThis as Record<string, unknown>;
  hooks.__nest = (request: unknown) => (sent.push(["nest_parts", request]), native("nest_parts", request));
  hooks.__place = (request: unknown) => (sent.push(["place_parts", request]), native("place_parts", request));
  return sent;
}

const blank: MaterialBlank = {
  id: "b",
  atYIn: 5,
  widthIn: 60,
  heightIn: 12,
  origin: 4,
  material: "",
  materialRollId: null,
  thicknessIn: null,
  orientation: "landscape",
};

const ring = (id: string, x: number, y: number) =>
  `<path id="${id}" d="M${x} ${y}h${4 * upi}v${4 * upi}h${-4 * upi}z M${x + upi} ${y + upi}v${2 * upi}h${2 * upi}v${-2 * upi}z" stroke="#000" fill="none" fill-rule="evenodd"/>`;
const triangle = (id: string, x: number, y: number) => `<path id="${id}" d="M${x} ${y}l${3 * upi} 0l${-3 * upi} ${2 * upi}z" stroke="#000" fill="none"/>`;

/** Each part's shape grown by `byIn` as integer rings (holes kept). */
function grown(engine: EditorEngine, byIn: number): Ring[][] {
  return engine.items().map((p) => {
    const shape = partOutlineForNest(p, upi, { inflateIn: byIn })!;
    const toRing = (pts: ReadonlyArray<readonly [number, number]>): Ring => pts.map(([x, y]) => ({ x: Math.round(x * intPerInch), y: Math.round(y * intPerInch) }));
    return [toRing(shape.outline), ...shape.holes.map(toRing)];
  });
}

/** The largest area shared by two parts grown by `byIn`, square inches. */
function worstOverlapSqIn(engine: EditorEngine, byIn: number): number {
  const shapes = grown(engine, byIn);
  let worst = 0;
  for (let i = 0; i < shapes.length; i++) {
    for (let j = i + 1; j < shapes.length; j++) {
      const shared = clipBoolean("intersect", clipBoolean("xor", shapes[i]!), clipBoolean("xor", shapes[j]!));
      worst = Math.max(worst, Math.abs(shared.reduce((sum, r) => sum + ringArea(r), 0)) / intPerInch ** 2);
    }
  }
  return worst;
}

function onBlank(engine: EditorEngine): boolean {
  const slack = 0.01 * upi;
  return engine.items().every((p) => {
    const b = p.bounds;
    return b.left >= -slack && b.right <= blank.widthIn * upi + slack && b.top >= blank.atYIn * upi - slack && b.bottom <= (blank.atYIn + blank.heightIn) * upi + slack;
  });
}

describe.skipIf(!existsSync(invoke))("nesting through the native commands", () => {
  it("Auto Nest lays holed and plain parts on the blank with the gap between them", async () => {
    const r = recorder();
    const engine = await openEngine(
      ourFile(ring("ring", 0, -800) + square("small", 600, -800, upi) + triangle("tri", 800, -800) + triangle("tri2", 1200, -800)),
      r,
    );
    engine.setBlanks([blank], "b");
    const sent = useNative();
    engine.selectAll();
    expect(await engine.autoNest({ clearanceIn: 0.25, rotations: "quarter", timeLimitSecs: 1, intoHoles: true })).toBe(true);
    expect(sent.map(([c]) => c)).toEqual(["nest_parts"]);
    expect(r.notices.at(-1)![1]).toBe("info");
    expect(onBlank(engine)).toBe(true);
    // Grown by a little under half the gap, no two parts meet.
    expect(worstOverlapSqIn(engine, 0.12)).toBeLessThan(0.001);
    for (const name of ["ring", "small", "tri", "tri2"]) expect(part(engine, name).bounds.top).toBeGreaterThanOrEqual(blank.atYIn * upi - 1);
  });

  it("Auto Nest of three parts for 1 s on a 24 in blank is one undo step, and Add to Blank then finds room for a fourth beside them", async () => {
    const wide: MaterialBlank = { ...blank, atYIn: 0, heightIn: 24 };
    const r = recorder();
    const engine = await openEngine(
      ourFile(ring("ring", 0, -800) + square("small", 600, -800, upi) + triangle("tri", 800, -800) + triangle("fourth", 1400, -800)),
      r,
    );
    engine.setBlanks([wide], "b");
    const sent = useNative();
    const before = engine.items().map((p) => p.bounds.clone());
    const undoSteps = engine.history.length;
    engine.setSelection(["ring", "small", "tri"].map((n) => part(engine, n)));
    expect(await engine.autoNest({ clearanceIn: 0.125, rotations: "free", timeLimitSecs: 1 })).toBe(true);
    expect(engine.history.length).toBe(undoSteps + 1);
    const three = ["ring", "small", "tri"].map((n) => part(engine, n));
    for (const p of three) {
      const b = p.bounds;
      expect(b.top).toBeGreaterThanOrEqual(-1);
      expect(b.bottom).toBeLessThanOrEqual(wide.heightIn * upi + 1);
      expect(b.left).toBeGreaterThanOrEqual(-1);
    }
    expect(worstOverlapSqIn(engine, 0)).toBeLessThan(0.001);

    engine.setSelection([part(engine, "fourth")]);
    expect(await engine.addToBlank({ clearanceIn: 0.125, rotations: "free" })).toBe(true);
    expect(sent.map(([c]) => c)).toEqual(["nest_parts", "place_parts"]);
    const fourth = part(engine, "fourth").bounds;
    expect(fourth.top).toBeGreaterThanOrEqual(-1);
    expect(fourth.bottom).toBeLessThanOrEqual(wide.heightIn * upi + 1);
    expect(worstOverlapSqIn(engine, 0)).toBeLessThan(0.001);

    // The nest was one step: undoing Add to Blank and then Auto Nest puts every part back.
    engine.undo();
    engine.undo();
    engine.items().forEach((p, i) => expect(p.bounds.equals(before[i]!)).toBe(true));
  });

  it("Add to Blank finds room beside a part already on the blank, and the native refusal reaches the operator", async () => {
    const r = recorder();
    const engine = await openEngine(ourFile(square("there", 0, blank.atYIn * upi, 10 * upi) + triangle("new", 0, -600)), r);
    engine.setBlanks([blank], "b");
    const sent = useNative();
    engine.setSelection([part(engine, "new")]);
    expect(await engine.addToBlank({ clearanceIn: 0.25, rotations: "free" })).toBe(true);
    expect(sent.map(([c]) => c)).toEqual(["place_parts"]);
    expect(onBlank(engine)).toBe(true);
    expect(worstOverlapSqIn(engine, 0.12)).toBeLessThan(0.001);

    // A blank as wide as nothing: the editor never sends one, so the native side's own sentence is what shows.
    (globalThis as Record<string, unknown>).__place = (request: Record<string, unknown>) => native("place_parts", { ...request, roll_width_in: 0 });
    expect(await engine.addToBlank()).toBe(false);
    expect(r.notices.at(-1)![0]).toContain("The blank must have a width and a length");
  });
});

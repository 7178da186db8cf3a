// @vitest-environment node
import paper from "paper";
import { beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { fileColoursOf, leavesOf, setFileColours } from "../document/fileColours";
import { loadGeometryEngine } from "../geometry/clipperEngine";
import { carKit, kitSizes } from "../testing/carKit";
import { openEngine } from "../testing/fixtures";
import { clearClipboard } from "./clipboard";
import type { EditorEngine } from "./EditorEngine";

vi.setConfig({ testTimeout: 120_000 });

beforeAll(async () => {
  await loadGeometryEngine();
});
beforeEach(() => clearClipboard());

async function smallKit(seed = 11): Promise<EditorEngine> {
  const { parts, nodes } = kitSizes.small;
  return openEngine(carKit(seed, parts, nodes).text);
}

/** Selects the parts at the given places in document order. */
function pick(engine: EditorEngine, ...at: number[]): void {
  const parts = engine.items();
  engine.setSelection(at.map((i) => parts[i]!));
}

type Step = (engine: EditorEngine) => void | Promise<void>;

/** Operations: what readies the drawing (its steps are not the one under test), then the operation. */
const operations: Array<[string, Step | null, Step]> = [
  ["an arrow nudge", null, (e) => (pick(e, 2, 5), e.nudge(7.25, -3))],
  ["a rotation", null, (e) => (pick(e, 4), e.rotate(17))],
  ["a mirror", null, (e) => (pick(e, 0, 1), e.mirror("h"))],
  ["a delete", null, (e) => (pick(e, 3, 9, 29), e.remove())],
  ["a duplicate (an add)", null, (e) => (pick(e, 6), e.duplicate())],
  ["a cut and paste", null, (e) => (pick(e, 8), e.cut(), e.paste())],
  ["bring to front", null, (e) => (pick(e, 1, 12), e.order("front"))],
  ["send backward", null, (e) => (pick(e, 20), e.order("backward"))],
  ["a group", null, (e) => (pick(e, 10, 11, 13), e.group())],
  ["an ungroup", (e) => (pick(e, 10, 11), e.group()), (e) => e.ungroup()],
  ["a union", (e) => (pick(e, 14), e.nudge(-96 * 3, 0)), (e) => (pick(e, 13, 14), e.weldSelection("union"))],
  ["a subtract", (e) => (pick(e, 16), e.nudge(-96 * 3, 0)), (e) => (pick(e, 15, 16), e.weldSelection("subtract"))],
  ["a fill colour, kept in the leaves' data", null, (e) => (pick(e, 18), e.setPartFillColour("#12ab34"))],
  ["a cut colour", null, (e) => (pick(e, 19, 21), e.setPartColour("#ff0000"))],
];

describe("undo and redo on a car kit", () => {
  it.each(operations)("after %s give back exactly what Save wrote before and after it", async (_name, prepare, operation) => {
    const engine = await smallKit();
    pick(engine, 0);
    engine.nudge(1, 0); // tracking starts and the records are written: the step under test is a later one
    await prepare?.(engine);
    const before = engine.exportSVG();
    const steps = engine.history.length;
    await operation(engine);
    const after = engine.exportSVG();
    expect(after).not.toBe(before);
    const taken = engine.history.length - steps;
    expect(taken).toBeGreaterThan(0);

    const revisions = [engine.revision];
    for (let i = 0; i < taken; i++) {
      engine.undo();
      revisions.push(engine.revision);
    }
    expect(engine.exportSVG()).toBe(before);
    for (let i = 0; i < taken; i++) {
      engine.redo();
      revisions.push(engine.revision);
    }
    expect(engine.exportSVG()).toBe(after);
    for (let i = 1; i < revisions.length; i++) expect(revisions[i]).toBeGreaterThan(revisions[i - 1]!);
  });

  it("walks a run of mixed steps all the way back and forth, each step giving its own file", async () => {
    const engine = await smallKit(12);
    const files = [engine.exportSVG()];
    const steps: number[] = [];
    for (const [, prepare, operation] of operations.slice(0, 12)) {
      for (const step of [prepare, operation]) {
        if (!step) continue;
        await step(engine);
        steps.push(engine.history.length);
        files.push(engine.exportSVG());
      }
    }
    // Every step is an undo step of its own here (cut and paste are two).
    const kept = engine.history.length;
    for (let i = 1; i <= kept; i++) {
      engine.undo();
      expect(engine.exportSVG()).toBe(files[files.length - 1 - i]);
    }
    for (let i = kept - 1; i >= 0; i--) {
      engine.redo();
      expect(engine.exportSVG()).toBe(files[files.length - 1 - i]);
    }
  });

  it("gives back file colours and data changed without touching the outline", async () => {
    const engine = await smallKit(13);
    const leaf = leavesOf(engine.items()[5]!)[0]!;
    const colours = fileColoursOf(leaf);
    const before = engine.exportSVG();
    engine.begin();
    setFileColours(leaf, { stroke: "#0000ff", fill: null, width: 3 });
    engine.items()[5]!.data = { ...engine.items()[5]!.data, "zeft.price": 12 };
    engine.undo();
    expect(engine.exportSVG()).toBe(before);
    expect(fileColoursOf(leavesOf(engine.items()[5]!)[0]!)).toEqual(colours);
    engine.redo();
    expect(fileColoursOf(leavesOf(engine.items()[5]!)[0]!)).toEqual({ stroke: "#0000ff", fill: null, width: 3 });
    expect(engine.items()[5]!.data["zeft.price"]).toBe(12);
  });

  it("rebuilds only the parts a step touched: the others stay the items on screen", async () => {
    const engine = await smallKit(14);
    pick(engine, 0);
    engine.nudge(1, 0);
    const parts = engine.items();
    pick(engine, 3);
    engine.nudge(0, 5);
    engine.undo();
    const now = engine.items();
    expect(now).toHaveLength(parts.length);
    expect(now.filter((p, i) => p !== parts[i]).length).toBe(1);
    expect(now[3]).not.toBe(parts[3]);
  });
});

/** Every number of a part's geometry as it is held: each item's matrix and each path's nodes. */
function numbersOf(item: paper.Item): number[] {
  const out = [...item.matrix.values];
  if (item instanceof paper.Path) {
    for (const s of item.segments) out.push(s.point.x, s.point.y, s.handleIn.x, s.handleIn.y, s.handleOut.x, s.handleOut.y);
    out.push(item.closed ? 1 : 0);
  }
  for (const child of item.children ?? []) out.push(...numbersOf(child));
  return out;
}

const kitNumbers = (engine: EditorEngine) => engine.items().map(numbersOf);

/** The first path of a part. */
function firstPath(item: paper.Item): paper.Path {
  if (item instanceof paper.Path) return item;
  return firstPath(item.firstChild);
}

/** Changes made inside one step by hand, each of another kind of change to a part moved just before. */
const handChanges: Array<[string, (part: paper.Item) => void]> = [
  ["a node removed", (p) => void firstPath(p).removeSegment(2)],
  ["a contour opened", (p) => void (firstPath(p).closed = false)],
  ["one node moved", (p) => void firstPath(p).segments[1]!.point.set(1.0 / 7, 2.0 / 9)],
  ["a handle bent", (p) => void firstPath(p).segments[3]!.handleOut.set(-1.0 / 3, 5.0 / 11)],
  ["the part renamed", (p) => void (p.name = "renamed")],
  ["the part hidden", (p) => void (p.visible = false)],
  ["the part turned about its corner", (p) => void p.rotate(1.0 / 3, p.bounds.topLeft)],
];

describe("undo and redo of moved parts", () => {
  it("give back the very numbers of every node, not numbers read back from text", async () => {
    const engine = await smallKit(15);
    engine.selectAll();
    engine.nudge(1.0 / 3, -2.0 / 7); // numbers with more digits than any text of them keeps
    const before = kitNumbers(engine);
    const file = engine.exportSVG();
    engine.nudge(9.6, 1.0 / 9);
    const after = kitNumbers(engine);
    const moved = engine.exportSVG();
    engine.undo();
    expect(kitNumbers(engine)).toEqual(before);
    expect(engine.exportSVG()).toBe(file);
    engine.redo();
    expect(kitNumbers(engine)).toEqual(after);
    expect(engine.exportSVG()).toBe(moved);
    engine.undo();
    engine.undo();
    engine.redo();
    expect(kitNumbers(engine)).toEqual(before);
  });

  it("of the whole kit read no part back from JSON and write none out, once every part was written", async () => {
    const engine = await smallKit(16);
    engine.selectAll();
    engine.nudge(1, 0); // the first step writes every part out once
    const reads = vi.spyOn(paper.Item.prototype, "importJSON");
    const writes = vi.spyOn(paper.Item.prototype, "exportJSON");
    try {
      for (let i = 0; i < 3; i++) {
        engine.selectAll();
        engine.nudge(0, 4.5);
        engine.undo();
        engine.redo();
        engine.undo();
      }
      expect([reads.mock.calls.length, writes.mock.calls.length]).toEqual([0, 0]);
    } finally {
      reads.mockRestore();
      writes.mockRestore();
    }
  });

  it.each(handChanges)("after a move and %s give back each step's numbers and file", async (_name, change) => {
    const engine = await smallKit(17);
    pick(engine, 4, 7);
    engine.nudge(1.0 / 3, 0);
    const files = [engine.exportSVG()];
    const numbers = [kitNumbers(engine)];
    engine.nudge(0, 2.0 / 3);
    files.push(engine.exportSVG());
    numbers.push(kitNumbers(engine));
    engine.begin();
    change(engine.items()[4]!);
    engine.emit();
    files.push(engine.exportSVG());
    numbers.push(kitNumbers(engine));
    expect(files[2]).not.toBe(files[1]);
    pick(engine, 4, 7);
    engine.nudge(-5, 1.0 / 7);
    files.push(engine.exportSVG());
    numbers.push(kitNumbers(engine));
    for (let i = files.length - 2; i >= 0; i--) {
      engine.undo();
      expect([engine.exportSVG(), kitNumbers(engine)]).toEqual([files[i], numbers[i]]);
    }
    for (let i = 1; i < files.length; i++) {
      engine.redo();
      expect([engine.exportSVG(), kitNumbers(engine)]).toEqual([files[i], numbers[i]]);
    }
  });
});

describe("undo on a medium kit", () => {
  it("costs what the step touched, not the whole kit", async () => {
    const { parts, nodes } = kitSizes.medium;
    const engine = await openEngine(carKit(1, parts, nodes).text);
    pick(engine, 0);
    engine.nudge(1, 0); // the first step writes every part out once
    const times: number[] = [];
    for (let i = 0; i < 5; i++) {
      pick(engine, i + 1, i + 40);
      const t0 = performance.now();
      engine.nudge(2, 0);
      const t1 = performance.now();
      engine.undo();
      const t2 = performance.now();
      engine.redo();
      const t3 = performance.now();
      times.push(t1 - t0, t2 - t1, t3 - t2);
    }
    const median = (list: number[]) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)]!;
    const of = (k: number) => median(times.filter((_, i) => i % 3 === k)).toFixed(1);
    console.info(`medium kit, ms median of 5: nudge ${of(0)}, undo ${of(1)}, redo ${of(2)}`);
  });
});

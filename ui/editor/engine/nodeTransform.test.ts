// @vitest-environment node
import paper from "paper";
import { afterEach, describe, expect, it, vi } from "vitest";
import { carKit, kitSizes } from "../testing/carKit";
import { openEngine } from "../testing/fixtures";
import type { EditorEngine } from "./EditorEngine";
import { libraryTransformNodes, useNodeTransform } from "./nodeTransform";

vi.setConfig({ testTimeout: 60_000 });

afterEach(() => useNodeTransform());

const scope = new paper.PaperScope();
scope.setup(new paper.Size(100, 100));

/** Every number of the paths inside `item`, points and handles, in walk order. */
function nodeNumbers(item: paper.Item): number[] {
  const out: number[] = [];
  const visit = (i: paper.Item) => {
    if (i instanceof paper.Path) {
      for (const s of i.segments) out.push(s.point.x, s.point.y, s.handleIn.x, s.handleIn.y, s.handleOut.x, s.handleOut.y);
    }
    for (const child of i.children ?? []) visit(child);
  };
  visit(item);
  return out;
}

/** Equal to the last bit, the sign of zero included. */
function expectSameNumbers(actual: readonly number[], expected: readonly number[]): void {
  expect(actual.length).toBe(expected.length);
  const first = actual.findIndex((v, i) => !Object.is(v, expected[i]));
  expect(first === -1 ? null : { at: first, actual: actual[first], expected: expected[first] }).toBeNull();
}

/** Runs `work` on a fresh item from `make` with the library's node transform and with ours: both answer the same numbers. */
function sameAsLibrary(make: () => paper.Item, work: (item: paper.Item) => void): void {
  scope.activate();
  useNodeTransform(libraryTransformNodes);
  const theirs = make();
  work(theirs);
  useNodeTransform();
  const ours = make();
  work(ours);
  expectSameNumbers(nodeNumbers(ours), nodeNumbers(theirs));
  expect(ours.bounds.equals(theirs.bounds)).toBe(true);
}

describe("a path's nodes transformed in one loop", () => {
  // Handles below the library's zero (1e-12 on both axes) stay as they are; zeros keep their sign.
  const outline = () =>
    new paper.CompoundPath({
      insert: false,
      children: [
        new paper.Path({
          segments: [
            [[-0, 0], [0, 0], [33.3333333, -7.1]],
            [[100.123456789, -0], [-1e-13, 5e-13], [2e-12, 0]],
            [[100.1, 50.7], [-0.1, 1e-12], [-1e-12, -0]],
            [[0.3, 49.9], [12.5, 0.1], [0, 0]],
          ],
          closed: true,
          insert: false,
        }),
        new paper.Path({ segments: [[20, 20], [30.000001, 20.5], [25, 33.3]], closed: true, insert: false }),
      ],
    });
  const cases: Array<[string, (item: paper.Item) => void]> = [
    ["steps of a drag, one after another", (item) => [0.1, 0.2, 5 / 3, -0, -7.25, 1e-9].forEach((dx, i) => item.translate(new paper.Point(dx, -i * 0.3)))],
    ["a move straight down (no x)", (item) => item.translate(new paper.Point(0, 19.2))],
    ["a rotation about a point", (item) => item.rotate(17, new paper.Point(3.5, -2))],
    ["a mirror", (item) => item.scale(-1, 1)],
    ["a scale", (item) => item.scale(1.37, 0.61, new paper.Point(40, 40))],
    ["a skewed matrix", (item) => item.transform(new paper.Matrix(1.1, 0.2, -0.3, 0.9, 12.345, -6.789))],
  ];
  it.each(cases)("%s", (_, work) => sameAsLibrary(outline, work));
});

describe("kit operations give the numbers the library's transform gives", () => {
  /** A small kit with its first parts selected. */
  async function kit(): Promise<EditorEngine> {
    const { parts, nodes } = kitSizes.small;
    const engine = await openEngine(carKit(3, parts, nodes).text);
    engine.setSelection(engine.items().slice(0, 12));
    return engine;
  }

  /** A drag of the selection by pointer moves of a fraction of a unit, pressed on a selected part's outline. */
  function dragSelection(engine: EditorEngine): void {
    const part = engine.selection()[0]!;
    const path = (part instanceof paper.CompoundPath ? part.firstChild : part) as paper.Path;
    const start = path.segments[0]!.point;
    const at = (dx: number, dy: number, buttons: number) => {
      const point = start.add(new paper.Point(dx, dy));
      const v = engine.scope.view.projectToView(point);
      return { point, button: 0, buttons, viewX: v.x, viewY: v.y, altKey: true };
    };
    engine.setTool("select");
    engine.pointerDown(at(0, 0, 1));
    for (let i = 1; i <= 12; i++) engine.pointerDrag(at(i * 3.7, -i * 1.3, 1));
    engine.pointerUp(at(12 * 3.7, -12 * 1.3, 0));
  }

  const operations: Array<[string, (engine: EditorEngine) => void]> = [
    ["a drag", dragSelection],
    ["arrow nudges", (e) => (e.nudge(9.6, 0), e.nudge(0, -0.96), e.nudge(-1 / 3, 2 / 7))],
    ["a drag, undone", (e) => (dragSelection(e), e.undo())],
    ["a nudge, undone and redone", (e) => (e.nudge(2 / 3, 9.6), e.undo(), e.redo())],
    ["a rotation and a drag", (e) => (e.rotate(33), dragSelection(e))],
  ];
  it.each(operations)("%s", async (_, operation) => {
    const results: Array<{ numbers: number[]; saved: string }> = [];
    for (const transform of [libraryTransformNodes, undefined]) {
      useNodeTransform(transform);
      const engine = await kit();
      operation(engine);
      results.push({ numbers: engine.items().flatMap(nodeNumbers), saved: engine.exportSVG() });
      engine.destroy();
    }
    const [theirs, ours] = results as [(typeof results)[0], (typeof results)[0]];
    expectSameNumbers(ours.numbers, theirs.numbers);
    expect(ours.saved).toBe(theirs.saved);
  });
});

// @vitest-environment node
import paper from "paper";
import { describe, expect, it } from "vitest";
import { translateParts } from "./partTransform";

const scope = new paper.PaperScope();
scope.setup(new paper.Size(100, 100));

/** A number written so that every bit of it shows (the sign of zero included). */
const exact = (v: number) => (Object.is(v, -0) ? "-0" : String(v));

interface Internals {
  _bounds?: Record<string, { rect: paper.Rectangle; nonscaling?: boolean }>;
  _position?: paper.Point;
  _matrix: paper.Matrix;
  _applyMatrix: boolean;
}

/** Everything a transform may change on the items inside `root`, each number exactly: matrices, nodes, cached bounds and positions. */
function state(root: paper.Item): string[] {
  const out: string[] = [];
  const visit = (item: paper.Item, at: string) => {
    const raw = item as unknown as Internals;
    out.push(`${at} ${item.className} matrix ${raw._matrix.values.map(exact).join(" ")} apply ${raw._applyMatrix}`);
    if (item instanceof paper.Path) {
      for (const s of item.segments) out.push(`${at} node ${[s.point.x, s.point.y, s.handleIn.x, s.handleIn.y, s.handleOut.x, s.handleOut.y].map(exact).join(" ")}`);
    }
    for (const key of Object.keys(raw._bounds ?? {}).sort()) {
      const c = raw._bounds![key]!;
      out.push(`${at} bounds ${key} ${[c.rect.x, c.rect.y, c.rect.width, c.rect.height].map(exact).join(" ")} ${c.nonscaling === true}`);
    }
    out.push(`${at} position ${raw._position ? `${exact(raw._position.x)} ${exact(raw._position.y)}` : "none"}`);
    (item.children ?? []).forEach((child, i) => visit(child, `${at}.${i}`));
  };
  visit(root, "0");
  return out;
}

/** What the project logged since the last call, by place in `root` and flags. */
function logged(root: paper.Item): string[] {
  const places = new Map<paper.Item, string>();
  const visit = (item: paper.Item, at: string) => {
    places.set(item, at);
    (item.children ?? []).forEach((child, i) => visit(child, `${at}.${i}`));
  };
  visit(root, "0");
  const changes = (root.project.takeChanges() ?? []) as Array<{ item?: paper.Item; flags: number }>;
  return changes.map((c) => `${c.item ? (places.get(c.item) ?? c.item.className) : "-"} ${c.flags}`);
}

const ring = (x: number, y: number, r: number) =>
  new paper.Path({
    segments: [
      [[x, y - r], [-r * 0.55, 1e-13], [r * 0.5523, 0]],
      [[x + r + 0.1234567, y], [0, -r * 0.55], [0, r / 3]],
      [[x, y + r], [r * 0.55, -0], [-r * 0.5, 0.1]],
      [[x - r, y + 1 / 3], [0, 0], [0, 0]],
    ],
    closed: true,
    insert: false,
  });

type Make = () => paper.Item;
const compound: Make = () => new paper.CompoundPath({ children: [ring(50, 40, 30), ring(50, 40, 10), ring(90.7, 12.25, 3)], insert: false });

/** Parts, and what was read of them before the move (which bounds it cached). */
const parts: Array<[string, Make]> = [
  ["a compound path, nothing cached", compound],
  ["a compound path, its bounds read", () => (c => (void c.bounds, c))(compound())],
  ["a compound path, stroke and internal bounds read", () => (c => (void c.strokeBounds, void c.internalBounds, void c.handleBounds, c))(compound())],
  ["a compound path, its paths' bounds read one by one", () => (c => (c.children.forEach((p) => void p.bounds), void c.bounds, c))(compound())],
  ["a stroked compound path that does not scale its stroke", () => (c => ((c.strokeColor = new paper.Color("red")), (c.strokeScaling = false), void c.strokeBounds, void c.bounds, c))(compound())],
  ["a stroked path that does not scale its stroke", () => (p => ((p.strokeColor = new paper.Color("red")), (p.strokeScaling = false), void p.bounds, p))(ring(3, 3, 8))],
  ["a path, position read", () => (p => (void p.position, void p.strokeBounds, p))(ring(-4, 7.5, 12))],
  ["a path in a gradient (the library's way)", () => (p => ((p.fillColor = new paper.Color({ gradient: { stops: ["red", "blue"] }, origin: [0, 0], destination: [9, 9] }) as paper.Color), void p.bounds, p))(ring(1, 2, 3))],
  ["a compound path with a path that keeps its matrix (the library's way)", () => (c => ((c.lastChild!.applyMatrix = false), c.lastChild!.rotate(10), void c.bounds, c))(compound())],
  ["a group (the library's way)", () => (g => (void g.bounds, g))(new paper.Group({ children: [ring(0, 0, 5), compound()], insert: false }))],
];

/** Steps of a move: several in a row, as a drag takes them. */
const steps: Array<[string, Array<[number, number]>]> = [
  ["one step", [[7.25, -3]]],
  ["a drag's steps", [[0.1, 0], [0.2, -0.30000000000000004], [5 / 3, 1e-9], [-0, 2.5], [-7.1, -0.05]]],
];

describe("moving parts by a translation gives what the library's transform gives", () => {
  const cases = parts.flatMap(([what, make]) => steps.map(([how, moves]): [string, string, Make, Array<[number, number]>] => [what, how, make, moves]));
  it.each(cases)("%s, %s", (_, __, make, moves) => {
    scope.activate();
    const run = (move: (item: paper.Item, matrix: paper.Matrix) => void) => {
      const layer = new paper.Layer();
      const item = make();
      layer.addChild(item);
      void layer.bounds;
      scope.project.trackChanges = true;
      scope.project.takeChanges();
      const log: string[] = [];
      for (const [dx, dy] of moves) {
        move(item, new paper.Matrix().translate(dx, dy));
        log.push(...logged(item), `layer bounds cached ${(layer as unknown as Internals)._bounds !== undefined}`);
        void item.bounds;
      }
      const result = [...state(item), ...log];
      layer.remove();
      return result;
    };
    const theirs = run((item, matrix) => item.transform(matrix));
    const ours = run((item, matrix) => translateParts([item], matrix));
    expect(ours).toEqual(theirs);
  });
});

// @vitest-environment node
import paper from "paper";
import { describe, expect, it, vi } from "vitest";
import { translate } from "../../../foundation/translate";
import { partData } from "../../document/partData";
import type { EditorEngine } from "../../engine/EditorEngine";
import type { EnginePointer } from "../../engine/types";
import { openEngine, ourFile, part, recorder, type Recorder } from "../../testing/fixtures";
import { maxNodeMarks } from "./nodePicks";

vi.setConfig({ testTimeout: 20_000 });

const upi = 96;
const ns = 'stroke="#000000" fill="none"';
const path = (id: string, d: string) => `<path id="${id}" d="${d}" ${ns}/>`;

/** An engine in the node tool with the named part selected; the view shows document (0, 0) at its top-left at zoom 1. */
async function nodeEngine(body: string, selected: string[] = [], r: Recorder = recorder()): Promise<EditorEngine> {
  const engine = await openEngine(ourFile(body), r, { width: 1000, height: 800 });
  engine.scope.view.zoom = 1;
  engine.scope.view.center = new paper.Point(500, 400);
  engine.setTool("node");
  engine.setSelection(selected.map((name) => part(engine, name)));
  return engine;
}

function pointer(engine: EditorEngine, x: number, y: number, mods: Partial<EnginePointer> = {}): EnginePointer {
  const at = engine.scope.view.projectToView(new paper.Point(x, y));
  return { point: new paper.Point(x, y), button: 0, viewX: at.x, viewY: at.y, ...mods };
}

function drag(engine: EditorEngine, from: [number, number], to: Array<[number, number]>, mods: Partial<EnginePointer> = {}): void {
  engine.pointerDown(pointer(engine, from[0], from[1], mods));
  for (const [x, y] of to) engine.pointerDrag(pointer(engine, x, y, { ...mods, buttons: 1 }));
  const end = to[to.length - 1] ?? from;
  engine.pointerUp(pointer(engine, end[0], end[1], mods));
}

const last = (r: Recorder) => r.status[r.status.length - 1];
const points = (p: paper.Path) => p.segments.map((s) => [Math.round(s.point.x * 1e6) / 1e6, Math.round(s.point.y * 1e6) / 1e6]);
const asPath = (item: paper.Item) => item as paper.Path;

// A 1 in square at (100, 100): nodes 0 (100,100), 1 (196,100), 2 (196,196), 3 (100,196).
const square = path("sq", "M100 100h96v96h-96z");

describe("deleting nodes", () => {
  it("keeps a closed contour at three nodes and says how many picks it kept", async () => {
    const r = recorder();
    const engine = await nodeEngine(square, ["sq"], r);
    engine.setNodeSelection([1, 2]);
    const steps = engine.history.length;
    engine.deleteNode();
    expect(asPath(part(engine, "sq")).segments).toHaveLength(3);
    expect(engine.history.length).toBe(steps + 1);
    expect(r.notices).toContainEqual([translate("{n} node(s) kept — a contour needs at least three.", { n: 1 }), "info"]);
    expect(last(r)).toBe(translate("Delete Node — {what}", { what: translate("{n} node(s) removed", { n: 1 }) }));
    expect(partData.ghost.read(part(engine, "sq"))?.map((g) => g.by)).toEqual(["node"]);
  });

  it("removes a picked inner contour of a holed part whole", async () => {
    const r = recorder();
    const holed = `<path id="ring" d="M0 0h300v300h-300zM100 100h100v100h-100z" fill-rule="evenodd" ${ns}/>`;
    const engine = await nodeEngine(holed, ["ring"], r);
    engine.setNodeSelection([4, 5, 6, 7]);
    engine.deleteNode();
    const ring = part(engine, "ring") as paper.CompoundPath;
    expect(ring.children).toHaveLength(1);
    expect(points(ring.children[0] as paper.Path)).toEqual([[0, 0], [300, 0], [300, 300], [0, 300]]);
    expect(r.notices).toContainEqual([translate("{n} whole contour(s) removed from the part.", { n: 1 }), "info"]);
  });

  it.each([
    ["the part's only contour, every node picked", [0, 1, 2, 3], "Delete Node — that is the part's only contour. Use the Select tool to delete the part"],
    ["nothing picked", [], "Delete Node — click a node with the Node tool first"],
  ])("refuses %s and changes nothing", async (_name, picks, text) => {
    const r = recorder();
    const engine = await nodeEngine(square, ["sq"], r);
    engine.setNodeSelection(picks);
    const steps = engine.history.length;
    engine.deleteNode();
    expect(last(r)).toBe(translate(text));
    expect(engine.history.length).toBe(steps);
    expect(asPath(part(engine, "sq")).segments).toHaveLength(4);
  });
});

describe("rounding picked corners", () => {
  it("puts the tangent points r from the corner with the arc's handles", async () => {
    const r = recorder();
    const engine = await nodeEngine(square, ["sq"], r);
    engine.setNodeSelection([1]);
    engine.roundPickedCorners(0.1);
    const sq = asPath(part(engine, "sq"));
    expect(sq.segments).toHaveLength(5);
    const a = sq.segments[1]!;
    const b = sq.segments[2]!;
    expect(a.point.x).toBeCloseTo(196 - 9.6, 9);
    expect(a.point.y).toBeCloseTo(100, 9);
    expect(b.point.x).toBeCloseTo(196, 9);
    expect(b.point.y).toBeCloseTo(100 + 9.6, 9);
    const k = (4 / 3) * Math.tan(Math.PI / 8) * 9.6;
    expect(a.handleOut.x).toBeCloseTo(k, 9);
    expect(a.handleOut.y).toBeCloseTo(0, 9);
    expect(b.handleIn.x).toBeCloseTo(0, 9);
    expect(b.handleIn.y).toBeCloseTo(-k, 9);
    expect(last(r)).toBe(translate("Round — {n} corner(s)", { n: 1 }));
    expect(engine.nodeSelectionCount()).toBe(0);
  });

  it("rounds one corner at 0.6 in, and with all four picked each is too tight", async () => {
    const r = recorder();
    const engine = await nodeEngine(square, ["sq"], r);
    engine.setNodeSelection([2]);
    engine.roundPickedCorners(0.6);
    expect(last(r)).toBe(translate("Round — {n} corner(s)", { n: 1 }));

    const again = await nodeEngine(square, ["sq"], r);
    again.setNodeSelection([0, 1, 2, 3]);
    const steps = again.history.length;
    again.roundPickedCorners(0.6);
    expect(last(r)).toBe(translate("Round — too tight for this radius; try a smaller one"));
    expect(again.history.length).toBe(steps);
    expect(asPath(part(again, "sq")).segments).toHaveLength(4);
  });

  it("refuses a spike", async () => {
    const r = recorder();
    const engine = await nodeEngine(path("spike", "M0 0L400 2L0 4Z"), ["spike"], r);
    engine.setNodeSelection([1]);
    engine.roundPickedCorners(0.01);
    expect(last(r)).toBe(translate("Round — that is a spike, not a corner; it cannot be rounded"));
  });
});

describe("node types and segments", () => {
  it("Smooth lays the handles along previous-to-next at a third of each distance; Corner zeroes them", async () => {
    const r = recorder();
    // Node 1 at (100, 0): 100 from (0, 0) and 200 from (300, 0)... along a bent line.
    const engine = await nodeEngine(path("bent", "M0 0L100 0L100 200"), ["bent"], r);
    engine.setNodeSelection([1]);
    engine.setNodeType("smooth");
    const node = asPath(part(engine, "bent")).segments[1]!;
    const unit = new paper.Point(100, 200).normalize();
    expect(node.handleIn.x).toBeCloseTo((-unit.x * 100) / 3, 9);
    expect(node.handleIn.y).toBeCloseTo((-unit.y * 100) / 3, 9);
    expect(node.handleOut.x).toBeCloseTo((unit.x * 200) / 3, 9);
    expect(node.handleOut.y).toBeCloseTo((unit.y * 200) / 3, 9);
    expect(last(r)).toBe(translate("Make Smooth — {n} node(s)", { n: 1 }));
    engine.setNodeSelection([1]);
    engine.setNodeType("corner");
    const cornered = asPath(part(engine, "bent")).segments[1]!;
    expect(cornered.handleIn.isZero() && cornered.handleOut.isZero()).toBe(true);
    expect(last(r)).toBe(translate("Make Corner — {n} node(s)", { n: 1 }));
  });

  it.each([
    ["Corner with parallel end tangents", "M0 0L100 0L100 100L0 100", [0, 3], "corner", "{label} — the two ends run parallel, so they meet nowhere", "Segment: Corner"],
    ["Arc on three collinear points", "M0 0L50 0L100 0", [0, 2], "arc", "{label} — nothing to change on that stretch", "Segment: Arc"],
  ] as const)("%s refuses with no undo step", async (_name, d, picks, tool, text, label) => {
    const r = recorder();
    const engine = await nodeEngine(path("p", d), ["p"], r);
    engine.setNodeSelection([...picks]);
    const steps = engine.history.length;
    engine.segmentTool(tool);
    expect(last(r)).toBe(translate(text, { label: translate(label) }));
    expect(engine.history.length).toBe(steps);
  });

  it("Divide puts the nodes at equal lengths; Corner meets the tangents; Arc passes through the middle", async () => {
    const r = recorder();
    const engine = await nodeEngine(path("line", "M0 0L400 0"), ["line"], r);
    engine.setNodeSelection([0, 1]);
    engine.segmentTool("divide", 3);
    expect(points(asPath(part(engine, "line")))).toEqual([[0, 0], [100, 0], [200, 0], [300, 0], [400, 0]]);
    expect(last(r)).toBe(translate("Divide — {n} node(s)", { n: 3 }));

    // A rounded corner between two lines: its arc's end tangents meet at (200, 0).
    const corner = await nodeEngine(path("c", "M0 0L100 0C155 0 200 45 200 100L200 200"), ["c"], r);
    corner.setNodeSelection([1, 2]);
    corner.segmentTool("corner");
    expect(points(asPath(part(corner, "c")))).toEqual([[0, 0], [100, 0], [200, 0], [200, 100], [200, 200]]);

    const arc = await nodeEngine(path("a", "M0 0L100 100L200 0"), ["a"], r);
    arc.setNodeSelection([0, 2]);
    arc.segmentTool("arc");
    const bent = asPath(part(arc, "a"));
    // A half circle round (100, 0): two quarter pieces meeting at its middle.
    expect(points(bent)).toEqual([[0, 0], [100, 100], [200, 0]]);
    const k = (4 / 3) * Math.tan(Math.PI / 8) * 100;
    expect(bent.segments[0]!.handleOut.y).toBeCloseTo(k, 9);
    expect(bent.segments[1]!.handleIn.x).toBeCloseTo(-k, 9);
    expect(last(r)).toBe(translate("Segment: Arc"));
  });

  it("Delete Segment opens a closed path and parts an open one in two", async () => {
    const engine = await nodeEngine(square, ["sq"]);
    engine.setNodeSelection([0, 1]);
    engine.segmentTool("delete");
    const opened = asPath(part(engine, "sq"));
    expect(opened.closed).toBe(false);
    expect(points(opened)).toEqual([[196, 100], [196, 196], [100, 196], [100, 100]]);

    const open = await nodeEngine(path("o", "M0 0L100 0L200 0L300 0"), ["o"]);
    open.setNodeSelection([1, 2]);
    open.segmentTool("delete");
    expect(open.items().map((i) => points(asPath(i)))).toEqual([
      [[0, 0], [100, 0]],
      [[200, 0], [300, 0]],
    ]);
  });

  it("Trim to Line cuts the loose end back to the crossing; Extend to Line carries it to the nearest path", async () => {
    const r = recorder();
    const wall = path("wall", "M100 0L100 200");
    const trim = await nodeEngine(path("t", "M0 100L200 100") + wall, ["t"], r);
    trim.setNodeSelection([1]);
    trim.segmentTool("trim");
    expect(points(asPath(part(trim, "t")))).toEqual([[0, 100], [100, 100]]);
    expect(last(r)).toBe(translate("Trim to Line"));

    const extend = await nodeEngine(path("e", "M0 100L50 100") + wall, ["e"], r);
    extend.setNodeSelection([1]);
    extend.segmentTool("extend");
    expect(points(asPath(part(extend, "e")))).toEqual([[0, 100], [50, 100], [100, 100]]);

    const alone = await nodeEngine(path("n", "M0 100L50 100"), ["n"], r);
    alone.setNodeSelection([1]);
    alone.segmentTool("trim");
    expect(last(r)).toBe(translate("{label} — the end meets no other line", { label: translate("Trim to Line") }));
  });

  it("refuses picks on two contours", async () => {
    const r = recorder();
    const engine = await nodeEngine(`<path id="two" d="M0 0h300v300h-300zM100 100h100v100h-100z" ${ns}/>`, ["two"], r);
    engine.setNodeSelection([0, 5]);
    engine.segmentTool("divide");
    expect(last(r)).toBe(translate("{label} — the two nodes are on different contours", { label: translate("Divide") }));
  });
});

describe("join, break and start point", () => {
  it("closes one path, joins two, and refuses three picks", async () => {
    const r = recorder();
    const engine = await nodeEngine(path("v", "M0 0L100 100L200 0"), ["v"], r);
    engine.setNodeSelection([0, 2]);
    engine.joinNodes();
    expect(asPath(part(engine, "v")).closed).toBe(true);
    expect(last(r)).toBe(translate("Join — contour closed"));

    const two = await nodeEngine(path("a", "M0 0L100 0") + path("b", "M300 0L200 0"), ["a", "b"], r);
    two.setNodeSelection([1, 3]);
    two.joinNodes();
    expect(two.items()).toHaveLength(1);
    expect(points(asPath(part(two, "a")))).toEqual([[0, 0], [100, 0], [200, 0], [300, 0]]);
    expect(last(r)).toBe(translate("Join — two contours became one"));

    const three = await nodeEngine(square, ["sq"], r);
    three.setNodeSelection([0, 1, 2]);
    three.joinNodes();
    expect(last(r)).toBe(translate("Join — two nodes, not {n}", { n: 3 }));
  });

  it("sets the start point of a closed path only, and Break opens a closed path at the node", async () => {
    const r = recorder();
    const open = await nodeEngine(path("o", "M0 0L100 0L100 100"), ["o"], r);
    open.setNodeSelection([1]);
    open.setStartPoint();
    expect(last(r)).toBe(translate("Set Start Point — the contour must be closed"));

    const engine = await nodeEngine(square, ["sq"], r);
    engine.setNodeSelection([2]);
    engine.setStartPoint();
    expect(points(asPath(part(engine, "sq")))).toEqual([[196, 196], [100, 196], [100, 100], [196, 100]]);
    engine.setNodeSelection([1]);
    engine.breakAtNode();
    const broken = asPath(part(engine, "sq"));
    expect(broken.closed).toBe(false);
    expect(points(broken)).toEqual([[100, 196], [100, 100], [196, 100], [196, 196]]);
  });
});

describe("the node tool's pointer and keys", () => {
  it("closes an open path when its last node is dragged onto its first, and records the ghost", async () => {
    const r = recorder();
    const engine = await nodeEngine(path("v", "M100 100L200 200L300 100"), [], r);
    drag(engine, [300, 100], [[200, 150], [103, 101]]);
    const v = asPath(part(engine, "v"));
    expect(v.closed).toBe(true);
    expect(points(v)).toEqual([[100, 100], [200, 200]]);
    expect(last(r)).toBe(translate("Node Edit — contour closed"));
    expect(partData.ghost.read(v)?.map((g) => g.by)).toEqual(["node"]);
  });

  it("picks the nodes inside a marquee, Shift adding to the picks", async () => {
    const r = recorder();
    const engine = await nodeEngine(square, ["sq"], r);
    drag(engine, [90, 90], [[150, 150], [200, 150]]);
    expect(engine.nodeSelectionCount()).toBe(2);
    expect(last(r)).toBe(translate("Marquee Select — {n} node(s)", { n: 2 }));
    drag(engine, [90, 180], [[120, 210]], { shiftKey: true });
    expect(engine.nodeSelectionCount()).toBe(3);
    drag(engine, [90, 180], [[120, 210]]);
    expect(engine.nodeSelectionCount()).toBe(1);
  });

  it("refuses Shift on a node of another part", async () => {
    const r = recorder();
    const engine = await nodeEngine(square + path("other", "M300 300L400 300"), ["sq"], r);
    drag(engine, [300, 300], [[310, 310]], { shiftKey: true });
    expect(last(r)).toBe(translate("The Node tool works on one part — click a part to edit that one instead"));
    expect(asPath(part(engine, "other")).segments[0]!.point.x).toBe(300);
  });

  it("makes a held arrow key's repeats one undo step, and refuses without picks", async () => {
    const r = recorder();
    const engine = await nodeEngine(square, ["sq"], r);
    engine.handleKeyDown({ key: "ArrowRight" });
    expect(last(r)).toBe(translate("Node Edit — pick a node first, or use the Select tool to move the part"));
    engine.setNodeSelection([0, 1]);
    const steps = engine.history.length;
    engine.handleKeyDown({ key: "ArrowRight" });
    engine.handleKeyDown({ key: "ArrowRight", repeat: true });
    engine.handleKeyDown({ key: "ArrowRight", repeat: true });
    expect(engine.history.length).toBe(steps + 1);
    expect(last(r)).toBe(translate("Node Edit — {n} node(s) moved", { n: 2 }));
    expect(asPath(part(engine, "sq")).segments[0]!.point.x).toBeCloseTo(100 + 0.3 * upi, 6);
    engine.handleKeyDown({ key: "ArrowRight" });
    expect(engine.history.length).toBe(steps + 2);
    engine.undo();
    expect(asPath(part(engine, "sq")).segments[0]!.point.x).toBeCloseTo(100 + 0.3 * upi, 6);
  });

  it("inserts a picked node with a double-click on the line, and refuses off it", async () => {
    const r = recorder();
    const engine = await nodeEngine(square, ["sq"], r);
    engine.doubleClick?.(new paper.Point(150, 103));
    const sq = asPath(part(engine, "sq"));
    expect(points(sq)).toContainEqual([150, 100]);
    expect(engine.nodeSelectionCount()).toBe(1);
    expect(last(r)).toBe(translate("Insert Node"));
    engine.doubleClick?.(new paper.Point(150, 150));
    expect(last(r)).toBe(translate("Insert Node — click on the line of a selected part"));
  });

  it("turns a smooth node's other handle with the dragged one, but not with Alt", async () => {
    const curve = path("s", "M0 300C0 200 100 100 200 100C300 100 400 200 400 300");
    for (const [altKey, want] of [
      [false, [100, 0]],
      [true, [100, 0]],
    ] as const) {
      const engine = await nodeEngine(curve, ["s"]);
      engine.setNodeSelection([1]);
      // The node (200, 100) has its in-handle at (100, 100) and out-handle at (300, 100); drag the in-handle down.
      drag(engine, [100, 100], [[200 - 60, 180]], { altKey });
      const node = asPath(part(engine, "s")).segments[1]!;
      expect([node.handleIn.x, node.handleIn.y]).toEqual([-60, 80]);
      if (altKey) {
        expect([node.handleOut.x, node.handleOut.y]).toEqual(want);
      } else {
        expect(node.handleOut.x).toBeCloseTo(60, 9);
        expect(node.handleOut.y).toBeCloseTo(-80, 9);
      }
    }
  });

  it("bends a line through the pointer with Arc Edit, in one undo step", async () => {
    const r = recorder();
    const engine = await nodeEngine(square, ["sq"], r);
    engine.setArcEdit(true);
    expect(last(r)).toBe(translate("Arc Edit — drag a line of the part"));
    const steps = engine.history.length;
    drag(engine, [148, 100], [[148, 90], [148, 70]]);
    const sq = asPath(part(engine, "sq"));
    expect(sq.getNearestLocation(new paper.Point(148, 70)).point.getDistance(new paper.Point(148, 70))).toBeLessThan(1e-6);
    expect(engine.history.length).toBe(steps + 1);
    expect(partData.ghost.read(sq)?.map((g) => g.by)).toEqual(["node"]);
  });

  it("shows at most 4000 marks on a part of 5000 nodes and reports how many", async () => {
    // A zigzag through a 100 × 50 grid 10 px apart: every node lies in view, none closer than 9 px.
    const nodes: string[] = [];
    for (let row = 0; row < 50; row++) {
      for (let k = 0; k < 100; k++) {
        const col = row % 2 === 0 ? k : 99 - k;
        nodes.push(`${5 + col * 10} ${5 + row * 10}`);
      }
    }
    const engine = await nodeEngine(path("big", `M${nodes.join("L")}`), ["big"]);
    const stats = engine.stats();
    expect(stats.nodeSel).toEqual({ selected: 0, total: 5000, shown: maxNodeMarks });
    expect(engine.layers.chrome.children.filter((c) => c.data?.nodeMark === true)).toHaveLength(maxNodeMarks);
  });
});

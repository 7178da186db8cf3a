// The node tool's own part of the press rules and keys: grabbing nodes and
// handles, Arc Edit, the node marquee, double-click insertion and nudging. The
// drags are small state classes handed to the tool's captured state.
import paper from "paper";
import type { EditorEngine } from "../../engine/EditorEngine";
import type { EnginePointer, ToolLogic } from "../../engine/types";
import { afterReshape, shapePathData } from "../../geometry/replaceShape";
import { nodeToolOnePart } from "../select/Idle";
import { px, tolerancePx } from "../toolIds";
import { arcThrough, collinear } from "./nodeGeometry";
import { NodeOps } from "./nodeOps";
import { drawNodeMarks, editableNodes, leafPaths, NodePicks, partOf, type NodeRef } from "./nodePicks";

/** Closing a path by dragging one end onto the other: within max(6 px, 0.5 mm). */
const closeReachMm = 0.5;

/** Shapes of the parts a gesture edits, taken at the press. */
function shapesOf(engine: EditorEngine, paths: Iterable<paper.Path>): Map<paper.Item, string> {
  const out = new Map<paper.Item, string>();
  for (const path of paths) {
    const part = partOf(engine, path);
    if (part && !out.has(part)) out.set(part, shapePathData(part));
  }
  return out;
}

function recordGhosts(engine: EditorEngine, before: Map<paper.Item, string>): void {
  for (const [part, d] of before) if (part.parent === engine.content) afterReshape(engine, part, d, "node");
}

/** Dragging the picked nodes with the pointer. */
class NodeDrag implements ToolLogic {
  private last: paper.Point;
  private moved = false;
  private readonly before: Map<paper.Item, string>;

  constructor(
    private readonly editing: NodeEditing,
    press: paper.Point,
  ) {
    this.last = press;
    this.before = shapesOf(editing.engine, editing.picks.list().map((n) => n.path));
  }

  drag(event: EnginePointer): void {
    const engine = this.editing.engine;
    const delta = event.point.subtract(this.last);
    if (delta.isZero()) return;
    if (!this.moved) {
      engine.begin();
      this.moved = true;
    }
    this.last = event.point;
    for (const { path, index } of this.editing.picks.list()) {
      const segment = path.segments[index]!;
      segment.point = segment.point.add(delta);
    }
    engine.redrawChrome();
    engine.emit("Node Edit");
  }

  up(): void {
    if (!this.moved) return;
    const engine = this.editing.engine;
    const picked = this.editing.picks.list();
    let closed = false;
    if (picked.length === 1) {
      const { path, index } = picked[0]!;
      const n = path.segments.length;
      if (!path.closed && n >= 3 && (index === 0 || index === n - 1)) {
        const other = path.segments[index === 0 ? n - 1 : 0]!;
        const reach = Math.max(px(engine, tolerancePx.stroke), (closeReachMm / 25.4) * engine.unitsPerInch);
        if (other.point.getDistance(path.segments[index]!.point) <= reach) {
          // The dragged end joins the other: it goes, the other keeps its place.
          const dragged = path.segments[index]!;
          if (index === n - 1) other.handleIn = dragged.handleIn;
          else other.handleOut = dragged.handleOut;
          dragged.remove();
          path.closed = true;
          this.editing.picks.clear();
          closed = true;
        }
      }
    }
    recordGhosts(engine, this.before);
    engine.redrawMarks();
    engine.redrawChrome();
    engine.emit(closed ? "Node Edit — contour closed" : "Node Edit");
  }

  cancel(): void {
    this.up();
  }
}

/** Dragging one handle of a picked node; a node smooth at the press keeps its other handle opposite unless Alt is held. */
class HandleDrag implements ToolLogic {
  private moved = false;
  private readonly smooth: boolean;
  private readonly before: Map<paper.Item, string>;

  constructor(
    private readonly editing: NodeEditing,
    private readonly segment: paper.Segment,
    private readonly side: "in" | "out",
  ) {
    const a = segment.handleIn;
    const b = segment.handleOut;
    this.smooth = !a.isZero() && !b.isZero() && Math.abs(a.normalize().cross(b.normalize())) < 1e-6 && a.dot(b) < 0;
    this.before = shapesOf(editing.engine, [segment.path]);
  }

  drag(event: EnginePointer): void {
    const engine = this.editing.engine;
    if (!this.moved) {
      engine.begin();
      this.moved = true;
    }
    const handle = event.point.subtract(this.segment.point);
    const other = this.side === "in" ? this.segment.handleOut : this.segment.handleIn;
    if (this.side === "in") this.segment.handleIn = handle;
    else this.segment.handleOut = handle;
    if (this.smooth && event.altKey !== true && !handle.isZero()) {
      const turned = handle.normalize(-other.length);
      if (this.side === "in") this.segment.handleOut = turned;
      else this.segment.handleIn = turned;
    }
    engine.redrawChrome();
    engine.emit("Node Edit");
  }

  up(): void {
    if (!this.moved) return;
    recordGhosts(this.editing.engine, this.before);
    this.editing.engine.redrawMarks();
    this.editing.engine.redrawChrome();
    this.editing.engine.emit("Node Edit");
  }

  cancel(): void {
    this.up();
  }
}

/** Arc Edit: the curve under the press becomes the circular arc through its two end nodes and the pointer. */
class ArcEdit implements ToolLogic {
  private readonly original: paper.Segment[];
  private readonly before: Map<paper.Item, string>;
  private moved = false;

  constructor(
    private readonly editing: NodeEditing,
    private readonly path: paper.Path,
    private readonly curve: number,
  ) {
    this.original = path.segments.map((s) => s.clone());
    this.before = shapesOf(editing.engine, [path]);
    editing.engine.begin();
    editing.engine.emit("Arc Edit");
  }

  drag(event: EnginePointer): void {
    const engine = this.editing.engine;
    const path = this.path;
    path.removeSegments();
    path.addSegments(this.original.map((s) => s.clone()));
    const from = path.segments[this.curve]!;
    const to = path.segments[(this.curve + 1) % path.segments.length]!;
    this.moved = true;
    if (collinear(from.point, event.point, to.point)) {
      from.handleOut = new paper.Point(0, 0);
      to.handleIn = new paper.Point(0, 0);
    } else {
      const arc = arcThrough(from.point, event.point, to.point);
      from.handleOut = arc[0]!.handleOut;
      to.handleIn = arc[arc.length - 1]!.handleIn;
      path.insertSegments(
        from.index + 1,
        arc.slice(1, -1).map((n) => new paper.Segment(n.point, n.handleIn, n.handleOut)),
      );
    }
    engine.redrawChrome();
    engine.emit("Arc Edit");
  }

  up(): void {
    const engine = this.editing.engine;
    if (this.moved) {
      this.editing.picks.clear();
      recordGhosts(engine, this.before);
      engine.redrawMarks();
    }
    engine.redrawChrome();
    engine.emit("Arc Edit");
  }

  cancel(): void {
    this.up();
  }
}

export class NodeEditing {
  readonly picks: NodePicks;
  readonly ops: NodeOps;
  arcEdit = false;
  /** Nodes shown by the last drawing of the marks. */
  shown = 0;
  /** A held arrow key's undo step is open. */
  private nudging = false;

  constructor(readonly engine: EditorEngine) {
    this.picks = new NodePicks(engine);
    this.ops = new NodeOps(engine, this.picks);
  }

  /** Fills in the press and key hooks of the node tool. */
  attach(): void {
    const engine = this.engine;
    engine.pressHooks.nodeDrag = (event) => this.pressNode(event);
    engine.pressHooks.arcEdit = (event, part) => this.pressLine(event, part);
    engine.pressHooks.clearNodePicks = () => {
      this.picks.clear();
      engine.redrawChrome();
    };
    engine.pressHooks.nodeMarquee = (rect, add) => this.marquee(rect, add);
    engine.pressHooks.insertNode = (point) => {
      this.ops.insertNodeAt(point, px(engine, tolerancePx.stroke));
    };
    engine.keyHooks.deletePickedNodes = () => {
      if (this.picks.count() === 0) return false;
      this.ops.deleteNode();
      return true;
    };
    engine.keyHooks.dropNodePicks = () => {
      if (!this.picks.clear()) return false;
      engine.redrawChrome();
      engine.emit("Deselect nodes");
      return true;
    };
    engine.keyHooks.nudgeNodes = (dx, dy, repeat) => this.nudge(new paper.Point(dx, dy), repeat);
  }

  /** Leaving the node tool drops the picks and Arc Edit's drag. */
  leave(): void {
    this.picks.clear();
    this.nudging = false;
  }

  /** Redraws the marks (in the node tool) and answers the stats' `nodeSel`. */
  stats(): { selected: number; total: number; shown: number } | null {
    this.shown = drawNodeMarks(this.engine, this.picks);
    if (this.engine.toolId !== "node") return null;
    return { selected: this.picks.count(), total: editableNodes(this.engine).length, shown: this.shown };
  }

  setArcEdit(on: boolean): void {
    this.arcEdit = on;
    this.engine.emit(on ? "Arc Edit — drag a line of the part" : "Node Edit");
  }

  /** Sets the picks: indexes into the editable nodes (walk order) or nodes themselves. */
  setNodeSelection(nodes: ReadonlyArray<number | NodeRef>): void {
    const all = editableNodes(this.engine);
    const chosen: NodeRef[] = [];
    for (const n of nodes) {
      if (typeof n === "number") {
        const node = all[n];
        if (node) chosen.push(node);
      } else if (all.some((a) => a.path === n.path && a.index === n.index)) {
        chosen.push(n);
      }
    }
    this.picks.set(chosen);
    this.engine.redrawChrome();
    this.engine.emit();
  }

  /** Moves the picked nodes; the repeats of one held key stay in one undo step. */
  nudge(offset: paper.Point, repeat: boolean): void {
    const engine = this.engine;
    const picked = this.picks.list();
    if (picked.length === 0) {
      engine.refuse("Node Edit — pick a node first, or use the Select tool to move the part");
      return;
    }
    const before = shapesOf(engine, picked.map((n) => n.path));
    const opening = !(repeat && this.nudging);
    if (opening) engine.begin();
    this.nudging = true;
    for (const { path, index } of picked) {
      const segment = path.segments[index]!;
      segment.point = segment.point.add(offset);
    }
    for (const [part, d] of before) if (part.parent === engine.content) afterReshape(engine, part, d, opening ? "node" : null);
    engine.redrawMarks();
    engine.redrawChrome();
    engine.emit("Node Edit — {n} node(s) moved", { n: picked.length });
  }

  /** Press rule 15: a picked handle or a node under the pointer starts a drag. */
  private pressNode(event: EnginePointer): ToolLogic | null {
    const engine = this.engine;
    this.nudging = false;
    const reach = px(engine, tolerancePx.stroke);
    const point = event.point;
    let node: { ref: NodeRef; distance: number } | null = null;
    for (const part of engine.items().filter((p) => !p.locked && p.visible)) {
      for (const path of leafPaths(part)) {
        if (!path.visible) continue;
        path.segments.forEach((s, index) => {
          const distance = s.point.getDistance(point);
          if (distance <= reach && (!node || distance < node.distance)) node = { ref: { path, index }, distance };
        });
      }
    }
    let handle: { segment: paper.Segment; side: "in" | "out"; distance: number } | null = null;
    for (const { path, index } of this.picks.list()) {
      const s = path.segments[index]!;
      for (const side of ["in", "out"] as const) {
        const h = side === "in" ? s.handleIn : s.handleOut;
        if (h.isZero()) continue;
        const distance = s.point.add(h).getDistance(point);
        if (distance <= reach && (!handle || distance < handle.distance)) handle = { segment: s, side, distance };
      }
    }
    const found = node as { ref: NodeRef; distance: number } | null;
    const grabbed = handle as { segment: paper.Segment; side: "in" | "out"; distance: number } | null;
    if (grabbed && (!found || grabbed.distance <= found.distance)) {
      engine.emit("Node Edit");
      return new HandleDrag(this, grabbed.segment, grabbed.side);
    }
    if (!found) return null;
    const { path, index } = found.ref;
    const part = partOf(engine, path);
    if (!part) return null;
    if (event.shiftKey === true) {
      if (!engine.sel.has(part)) {
        engine.refuse(nodeToolOnePart);
        return {};
      }
      if (this.picks.has(path, index)) this.picks.remove(path, index);
      else this.picks.add(path, index);
    } else {
      if (!engine.sel.has(part) || engine.sel.size !== 1) engine.setSelection([part]);
      if (!this.picks.has(path, index)) this.picks.set([{ path, index }]);
    }
    engine.redrawChrome();
    engine.emit("Node Edit");
    return new NodeDrag(this, point);
  }

  /** Press rule 16 in the node tool: with Arc Edit on, a press on a selected part's line bends it. */
  private pressLine(event: EnginePointer, part: paper.Item): ToolLogic | null {
    if (!this.arcEdit || part.locked) return null;
    const reach = px(this.engine, tolerancePx.stroke);
    let best: paper.CurveLocation | null = null;
    for (const path of leafPaths(part)) {
      if (path.segments.length < 2) continue;
      const at = path.getNearestLocation(event.point);
      if (at && at.point.getDistance(event.point) <= reach && (!best || at.point.getDistance(event.point) < best.point.getDistance(event.point))) best = at;
    }
    if (!best) return null;
    return new ArcEdit(this, best.path, best.curve.index);
  }

  private marquee(rect: paper.Rectangle, add: boolean): number {
    const inside = editableNodes(this.engine).filter((n) => rect.contains(n.path.segments[n.index]!.point));
    this.picks.set([...(add ? this.picks.list() : []), ...inside]);
    this.engine.redrawChrome();
    return this.picks.count();
  }
}

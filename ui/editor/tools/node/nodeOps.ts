// The node tool's operations on picked nodes: each checks first, then opens one
// undo step, changes the paths where they stand and records every changed
// part's earlier shape as a "node" ghost.
import paper from "paper";
import { translate } from "../../../foundation/translate";
import { partData } from "../../document/partData";
import type { EditorEngine } from "../../engine/EditorEngine";
import { afterReshape, shapePathData, styleLike } from "../../geometry/replaceShape";
import { arcThrough, collinear, stretchBetween, wrapOffset, type Stretch } from "./nodeGeometry";
import { leafPaths, partOf, type NodePicks, type NodeRef } from "./nodePicks";

/** Nodes this close (inches) count as one corner; also the room a rounded corner must leave. */
export const cornerToleranceIn = 0.001;

export type SegmentTool = "arc" | "corner" | "divide" | "delete" | "trim" | "extend";

export const segmentLabels: Readonly<Record<SegmentTool, string>> = {
  arc: "Segment: Arc",
  corner: "Segment: Corner",
  divide: "Divide",
  delete: "Delete Segment",
  trim: "Trim to Line",
  extend: "Extend to Line",
};

/** The parts an operation is about to change, with their shapes before it. */
class Changes {
  private readonly before = new Map<paper.Item, string>();

  constructor(private readonly engine: EditorEngine) {}

  /** Remembers the part of `item` before it changes. */
  touch(item: paper.Item): void {
    const part = partOf(this.engine, item);
    if (part && !this.before.has(part)) this.before.set(part, shapePathData(part));
  }

  /** Records the ghosts of the parts still in the document. */
  finish(): void {
    for (const [part, before] of this.before) {
      if (part.parent === this.engine.content) afterReshape(this.engine, part, before, "node");
    }
  }
}

/** The nodes of `path` as plain copies, for rebuilding it. */
function copies(path: paper.Path): paper.Segment[] {
  return path.segments.map((s) => s.clone());
}

function setSegments(path: paper.Path, segments: paper.Segment[]): void {
  path.removeSegments();
  path.addSegments(segments);
}

/** Turns a closed path so that `index` comes first. */
function turnToStart(path: paper.Path, index: number): void {
  const all = copies(path);
  setSegments(path, [...all.slice(index), ...all.slice(0, index)]);
}

function isEnd(path: paper.Path, index: number): boolean {
  return !path.closed && (index === 0 || index === path.segments.length - 1);
}

/** A new open path placed right after `path`: inside its compound path, or as a new part after its part. */
function placeAfter(engine: EditorEngine, path: paper.Path, segments: paper.Segment[]): paper.Path {
  const made = new paper.Path({ segments, insert: false });
  const part = partOf(engine, path);
  if (path.parent instanceof paper.CompoundPath || path !== part) {
    made.insertAbove(path);
    made.style = path.style;
    return made;
  }
  for (const field of [partData.colour, partData.fillColour]) field.write(made, field.read(path));
  styleLike(made, path, engine);
  made.insertAbove(path);
  return made;
}

/** Removes a path; a path that is a whole part leaves the selection with it. */
function removePath(engine: EditorEngine, path: paper.Path): void {
  engine.sel.delete(path);
  path.remove();
}

export class NodeOps {
  constructor(
    private readonly engine: EditorEngine,
    private readonly picks: NodePicks,
  ) {}

  private done(changes: Changes, status: string, values?: Record<string, string | number>): void {
    changes.finish();
    this.engine.redrawMarks();
    this.engine.redrawChrome();
    this.engine.emit(status, values);
  }

  // ---- insert and delete -------------------------------------------------

  insertNode(): void {
    const engine = this.engine;
    const picked = this.picks.list();
    if (picked.length === 0) {
      engine.refuse("Insert Node — pick a node first, or double-click the line where you want one");
      return;
    }
    const usable = picked.filter((n) => !(!n.path.closed && n.index === n.path.segments.length - 1));
    if (usable.length === 0) {
      engine.refuse("Insert Node — that node ends an open contour");
      return;
    }
    engine.begin();
    const changes = new Changes(engine);
    const made: paper.Segment[] = [];
    for (const n of [...usable].sort((a, b) => b.index - a.index)) {
      changes.touch(n.path);
      const curve = n.path.curves[n.index];
      const next = curve?.divideAtTime(0.5);
      if (next) made.push(next.segment1);
    }
    this.picks.set(made.map((s) => ({ path: s.path, index: s.index })));
    this.done(changes, "Insert Node — {n} added", { n: made.length });
  }

  /** Inserts a node on the line of a selected part at `point` within `reach`; false when no line is near. */
  insertNodeAt(point: paper.Point, reach: number): boolean {
    const engine = this.engine;
    let best: paper.CurveLocation | null = null;
    for (const path of engine.selection().filter((p) => !p.locked && p.visible).flatMap(leafPaths)) {
      if (path.segments.length < 2) continue;
      const at = path.getNearestLocation(point);
      if (at && at.point.getDistance(point) <= reach && (!best || at.point.getDistance(point) < best.point.getDistance(point))) best = at;
    }
    if (!best) {
      engine.refuse("Insert Node — click on the line of a selected part");
      return false;
    }
    engine.begin();
    const changes = new Changes(engine);
    const path = best.path;
    changes.touch(path);
    const segment = path.divideAt(best) ?? (best.time !== null && best.time >= 0.5 ? best.curve.segment2 : best.curve.segment1);
    this.picks.set([{ path, index: segment.index }]);
    this.done(changes, "Insert Node");
    return true;
  }

  deleteNode(): boolean {
    const engine = this.engine;
    const picked = this.picks.list();
    if (picked.length === 0) {
      engine.refuse("Delete Node — click a node with the Node tool first");
      return false;
    }
    const byPath = new Map<paper.Path, number[]>();
    for (const n of picked) byPath.set(n.path, [...(byPath.get(n.path) ?? []), n.index]);
    // Decide everything before changing anything.
    const plan: Array<{ path: paper.Path; whole: boolean; remove: number[] }> = [];
    let kept = 0;
    for (const [path, indexes] of byPath) {
      const n = path.segments.length;
      const least = path.closed ? 3 : 2;
      const compound = path.parent instanceof paper.CompoundPath ? path.parent : null;
      const contours = compound ? compound.children.filter((c) => c instanceof paper.Path).length : 1;
      if (n - indexes.length >= least) {
        plan.push({ path, whole: false, remove: indexes });
      } else if (contours > 1) {
        plan.push({ path, whole: true, remove: [] });
      } else if (indexes.length >= n) {
        engine.refuse("Delete Node — that is the part's only contour. Use the Select tool to delete the part");
        return true;
      } else {
        const go = Math.max(0, n - least);
        // From the highest index down; the rest of the picks stay.
        plan.push({ path, whole: false, remove: [...indexes].sort((a, b) => b - a).slice(0, go) });
        kept += indexes.length - go;
      }
    }
    // A compound path losing every contour is its part's only contour.
    const wholeByCompound = new Map<paper.Item, number>();
    for (const p of plan) if (p.whole) wholeByCompound.set(p.path.parent, (wholeByCompound.get(p.path.parent) ?? 0) + 1);
    for (const [compound, count] of wholeByCompound) {
      if (count >= compound.children.filter((c) => c instanceof paper.Path).length) {
        engine.refuse("Delete Node — that is the part's only contour. Use the Select tool to delete the part");
        return true;
      }
    }
    engine.begin();
    const changes = new Changes(engine);
    let contoursRemoved = 0;
    let nodesRemoved = 0;
    for (const p of plan) {
      changes.touch(p.path);
      if (p.whole) {
        p.path.remove();
        contoursRemoved += 1;
        continue;
      }
      for (const i of [...p.remove].sort((a, b) => b - a)) p.path.removeSegment(i);
      nodesRemoved += p.remove.length;
    }
    this.picks.clear();
    const said: string[] = [];
    if (contoursRemoved > 0) said.push(translate("{n} contour(s) removed", { n: contoursRemoved }));
    if (nodesRemoved > 0) said.push(translate("{n} node(s) removed", { n: nodesRemoved }));
    if (contoursRemoved > 0) engine.callbacks.onNotice?.(translate("{n} whole contour(s) removed from the part.", { n: contoursRemoved }), "info");
    if (kept > 0) engine.callbacks.onNotice?.(translate("{n} node(s) kept — a contour needs at least three.", { n: kept }), "info");
    this.done(changes, "Delete Node — {what}", { what: said.join(", ") });
    return true;
  }

  // ---- node types, straightening ----------------------------------------

  setNodeType(kind: "corner" | "smooth"): void {
    const engine = this.engine;
    const what = kind === "corner" ? "Make Corner" : "Make Smooth";
    const picked = this.picks.list();
    if (picked.length === 0) {
      engine.refuse("{what} — click a node with the Node tool first", { what: translate(what) });
      return;
    }
    engine.begin();
    const changes = new Changes(engine);
    for (const { path, index } of picked) {
      changes.touch(path);
      const segment = path.segments[index]!;
      if (kind === "corner") {
        segment.handleIn = new paper.Point(0, 0);
        segment.handleOut = new paper.Point(0, 0);
        continue;
      }
      const prev = segment.previous;
      const next = segment.next;
      if (!prev || !next) continue;
      const direction = next.point.subtract(prev.point);
      if (direction.isZero()) continue;
      const unit = direction.normalize();
      segment.handleIn = unit.multiply(-segment.point.getDistance(prev.point) / 3);
      segment.handleOut = unit.multiply(segment.point.getDistance(next.point) / 3);
    }
    this.done(changes, kind === "corner" ? "Make Corner — {n} node(s)" : "Make Smooth — {n} node(s)", { n: picked.length });
  }

  straightenSegments(): void {
    const engine = this.engine;
    const picked = this.picks.list();
    if (picked.length < 2) {
      engine.refuse("Straighten — pick two neighbouring nodes with the Node tool");
      return;
    }
    const pairs: Array<[paper.Segment, paper.Segment]> = [];
    for (const { path, index } of picked) {
      const next = path.segments[index]!.next;
      if (next && this.picks.has(path, next.index) && next.index !== index) pairs.push([path.segments[index]!, next]);
    }
    if (pairs.length === 0) {
      engine.refuse("Straighten — the picked nodes are not neighbours on one line");
      return;
    }
    engine.begin();
    const changes = new Changes(engine);
    for (const [a, b] of pairs) {
      changes.touch(a.path);
      a.handleOut = new paper.Point(0, 0);
      b.handleIn = new paper.Point(0, 0);
    }
    this.done(changes, "Straighten — {n} segment(s)", { n: pairs.length });
  }

  // ---- break, join, start point ------------------------------------------------

  breakAtNode(): void {
    const engine = this.engine;
    const picked = this.picks.list();
    if (picked.length === 0) {
      engine.refuse("Break — click a node with the Node tool first");
      return;
    }
    const firstPerPath = new Map<paper.Path, number>();
    for (const n of picked) if (!firstPerPath.has(n.path)) firstPerPath.set(n.path, n.index);
    engine.begin();
    const changes = new Changes(engine);
    for (const [path, index] of firstPerPath) {
      if (path.closed) {
        changes.touch(path);
        turnToStart(path, index);
        path.closed = false;
        continue;
      }
      if (isEnd(path, index)) continue;
      changes.touch(path);
      const all = copies(path);
      const tail = all.slice(index);
      path.removeSegments(index + 1);
      placeAfter(engine, path, tail);
    }
    this.picks.clear();
    this.done(changes, "Break");
  }

  joinNodes(): void {
    const engine = this.engine;
    const picked = this.picks.list();
    if (picked.length === 0) {
      engine.refuse("Join — pick the two nodes to join, with the Node tool");
      return;
    }
    if (picked.length !== 2) {
      engine.refuse("Join — two nodes, not {n}", { n: picked.length });
      return;
    }
    const [a, b] = picked as [NodeRef, NodeRef];
    if (!a.path.parent || !b.path.parent || !a.path.segments[a.index] || !b.path.segments[b.index]) {
      engine.refuse("Join — those nodes are no longer on the drawing");
      return;
    }
    if (a.path === b.path && a.path.closed) {
      engine.refuse("Join — that contour is already closed");
      return;
    }
    if (!isEnd(a.path, a.index) || !isEnd(b.path, b.index)) {
      engine.refuse("Join — pick the two loose ends; a node in the middle is already joined");
      return;
    }
    engine.begin();
    const changes = new Changes(engine);
    changes.touch(a.path);
    changes.touch(b.path);
    this.picks.clear();
    if (a.path === b.path) {
      a.path.closed = true;
      this.done(changes, "Join — contour closed");
      return;
    }
    if (a.index === 0) a.path.reverse();
    if (b.index !== 0) b.path.reverse();
    a.path.addSegments(copies(b.path));
    removePath(engine, b.path);
    this.done(changes, "Join — two contours became one");
  }

  setStartPoint(): void {
    const engine = this.engine;
    const first = this.picks.list()[0];
    if (!first) {
      engine.refuse("Set Start Point — click a node with the Node tool first");
      return;
    }
    if (!first.path.closed) {
      engine.refuse("Set Start Point — the contour must be closed");
      return;
    }
    engine.begin();
    const changes = new Changes(engine);
    changes.touch(first.path);
    turnToStart(first.path, first.index);
    this.picks.set([{ path: first.path, index: 0 }]);
    this.done(changes, "Set Start Point");
  }

  // ---- rounding -----------------------------------------------------------------

  roundPickedCorners(radiusIn: number): void {
    const engine = this.engine;
    const picked = this.picks.list();
    if (picked.length === 0) {
      engine.refuse("Round — pick the corners with the Node tool first");
      return;
    }
    if (!(radiusIn > 0)) return;
    const upi = engine.unitsPerInch;
    const tol = cornerToleranceIn * upi;
    const r = radiusIn * upi;
    interface Corner {
      first: number;
      last: number;
      at: number;
      end: number;
      turn: number;
      picked: boolean;
    }
    interface Rounding {
      path: paper.Path;
      at: number;
      end: number;
      d: number;
      turn: number;
    }
    const plans: Rounding[] = [];
    let spikes = 0;
    let tight = 0;
    const byPath = new Map<paper.Path, Set<number>>();
    for (const n of picked) byPath.set(n.path, new Set([...(byPath.get(n.path) ?? []), n.index]));
    for (const [path, indexes] of byPath) {
      const total = path.length;
      if (!(total > 4 * tol)) continue;
      const n = path.segments.length;
      const offsets = path.segments.map((_, i) => (i === 0 ? 0 : path.curves.slice(0, i).reduce((s, c) => s + c.length, 0)));
      // Groups of nodes within the tolerance of the one before.
      const groups: number[][] = [];
      for (let i = 0; i < n; i++) {
        const prev = groups[groups.length - 1];
        if (prev && path.segments[i]!.point.getDistance(path.segments[i - 1]!.point) <= tol) prev.push(i);
        else groups.push([i]);
      }
      if (path.closed && groups.length > 1 && path.segments[0]!.point.getDistance(path.segments[n - 1]!.point) <= tol) {
        const last = groups.pop()!;
        groups[0] = [...last, ...groups[0]!];
      }
      const corners: Corner[] = [];
      for (const g of groups) {
        const at = offsets[g[0]!]!;
        const end = offsets[g[g.length - 1]!]!;
        const before = at - 3 * tol;
        const after = end + 3 * tol;
        if (!path.closed && (before < 0 || after > total)) continue;
        const t0 = path.getTangentAt(wrapOffset(path, before));
        const t1 = path.getTangentAt(wrapOffset(path, after));
        if (!t0 || !t1) continue;
        const turn = Math.abs(t0.getDirectedAngle(t1));
        if (turn <= 30) continue;
        corners.push({ first: g[0]!, last: g[g.length - 1]!, at, end, turn, picked: g.some((i) => indexes.has(i)) });
      }
      corners.forEach((c, k) => {
        if (!c.picked) return;
        if (c.turn > 170) {
          spikes += 1;
          return;
        }
        const d = r * Math.tan(((c.turn / 2) * Math.PI) / 180);
        const roomTo = (other: Corner | undefined, distance: number): number => (other?.picked ? distance / 2 : distance);
        let before: number;
        let after: number;
        if (corners.length < 2) {
          before = after = total / 2;
        } else if (path.closed) {
          const prev = corners[(k - 1 + corners.length) % corners.length]!;
          const next = corners[(k + 1) % corners.length]!;
          before = roomTo(prev, wrapOffset(path, c.at - prev.end) || total);
          after = roomTo(next, wrapOffset(path, next.at - c.end) || total);
        } else {
          const prev = corners[k - 1];
          const next = corners[k + 1];
          before = prev ? roomTo(prev, c.at - prev.end) : c.at;
          after = next ? roomTo(next, next.at - c.end) : total - c.end;
        }
        if (d >= Math.min(before, after) - tol) {
          tight += 1;
          return;
        }
        plans.push({ path, at: c.at, end: c.end, d, turn: c.turn });
      });
    }
    if (plans.length === 0) {
      if (spikes > 0) engine.refuse("Round — that is a spike, not a corner; it cannot be rounded");
      else if (tight > 0) engine.refuse("Round — too tight for this radius; try a smaller one");
      else engine.refuse("Round — none of the picked nodes is a corner");
      return;
    }
    engine.begin();
    const changes = new Changes(engine);
    const byRoundPath = new Map<paper.Path, Rounding[]>();
    for (const p of plans) byRoundPath.set(p.path, [...(byRoundPath.get(p.path) ?? []), p]);
    for (const [path, list] of byRoundPath) {
      changes.touch(path);
      // Dividing a path leaves the offsets of its other points where they were,
      // so every tangent point is placed first and the corners taken out after.
      const cuts = list.map((p) => {
        const o1 = wrapOffset(path, p.at - p.d);
        const o2 = wrapOffset(path, p.end + p.d);
        const t1 = path.getTangentAt(o1)!;
        const t2 = path.getTangentAt(o2)!;
        return { p, o1, o2, t1, t2 };
      });
      const at = (offset: number): paper.Segment => {
        const made = path.divideAt(offset);
        if (made) return made;
        const loc = path.getLocationAt(offset);
        return loc.time !== null && loc.time > 0.5 ? loc.curve.segment2 : loc.curve.segment1;
      };
      const ends = cuts.map((c) => ({ ...c, s1: at(c.o1), s2: at(c.o2) }));
      for (const c of ends) {
        const n = path.segments.length;
        const doomed: paper.Segment[] = [];
        for (let i = (c.s1.index + 1) % n; i !== c.s2.index; i = (i + 1) % n) doomed.push(path.segments[i]!);
        for (const s of doomed) s.remove();
        const chord = c.s1.point.getDistance(c.s2.point);
        const turn = (c.p.turn * Math.PI) / 180;
        const radius = chord / (2 * Math.sin(turn / 2));
        const k = (4 / 3) * Math.tan(turn / 4) * radius;
        c.s1.handleOut = c.t1.normalize(k);
        c.s2.handleIn = c.t2.normalize(-k);
      }
    }
    this.picks.clear();
    const rounded = plans.length;
    if (tight > 0) this.done(changes, "Round — {n} corner(s), {tight} too tight", { n: rounded, tight });
    else this.done(changes, "Round — {n} corner(s)", { n: rounded });
  }

  // ---- segment operations -----------------------------------------------------------

  segmentTool(tool: SegmentTool, nodes = 3): void {
    const engine = this.engine;
    const label = translate(segmentLabels[tool]);
    const picked = this.picks.list();
    if (tool === "trim" || tool === "extend") {
      const end = picked[0];
      if (picked.length !== 1 || !end || !isEnd(end.path, end.index)) {
        engine.refuse("{label} — pick one loose end of an open contour with the Node tool", { label });
        return;
      }
      if (!partOf(engine, end.path)) {
        engine.refuse("{label} — that line is not part of a part", { label });
        return;
      }
      const made = tool === "trim" ? this.trim(end) : this.extend(end);
      if (!made) engine.refuse("{label} — the end meets no other line", { label });
      return;
    }
    if (picked.length !== 2) {
      engine.refuse("{label} — pick two nodes of one contour with the Node tool", { label });
      return;
    }
    const [a, b] = picked as [NodeRef, NodeRef];
    if (a.path !== b.path) {
      engine.refuse("{label} — the two nodes are on different contours", { label });
      return;
    }
    if (!partOf(engine, a.path)) {
      engine.refuse("{label} — that line is not part of a part", { label });
      return;
    }
    const path = a.path;
    const stretch = stretchBetween(path, a.index, b.index);
    const failed = () => {
      if (tool === "corner") engine.refuse("{label} — the two ends run parallel, so they meet nowhere", { label });
      else engine.refuse("{label} — nothing to change on that stretch", { label });
    };
    const change = this.segmentChange(tool, path, stretch, nodes);
    if (!change) {
      failed();
      return;
    }
    engine.begin();
    const changes = new Changes(engine);
    changes.touch(path);
    const inserted = change();
    this.picks.clear();
    if (tool === "divide") this.done(changes, "Divide — {n} node(s)", { n: inserted });
    else this.done(changes, segmentLabels[tool]);
  }

  /** The change a segment operation makes (answering how many nodes it inserted), or null when it cannot be made. */
  private segmentChange(tool: SegmentTool, path: paper.Path, stretch: Stretch, nodes: number): (() => number) | null {
    const from = path.segments[stretch.from]!;
    const to = path.segments[stretch.to]!;
    const removeInner = () => {
      for (const s of stretch.inner.map((i) => path.segments[i]!)) s.remove();
    };
    switch (tool) {
      case "arc": {
        const via = path.getPointAt(wrapOffset(path, stretch.start + stretch.length / 2));
        if (!via || collinear(from.point, via, to.point)) return null;
        return () => {
          const arc = arcThrough(from.point, via, to.point);
          removeInner();
          from.handleOut = arc[0]!.handleOut;
          to.handleIn = arc[arc.length - 1]!.handleIn;
          const middle = arc.slice(1, -1).map((n) => new paper.Segment(n.point, n.handleIn, n.handleOut));
          path.insertSegments(from.index + 1, middle);
          return middle.length;
        };
      }
      case "corner": {
        const leaving = path.curves[stretch.from]!.getTangentAtTime(0);
        const arriving = path.curves[(stretch.to - 1 + path.segments.length) % path.segments.length]!.getTangentAtTime(1);
        if (!leaving || !arriving) return null;
        const u = leaving.normalize();
        const v = arriving.normalize();
        const denominator = u.cross(v);
        if (Math.abs(denominator) < 1e-9) return null;
        const gap = to.point.subtract(from.point);
        const along = gap.cross(v) / denominator;
        if (along < 0) return null;
        const crossing = from.point.add(u.multiply(along));
        return () => {
          removeInner();
          from.handleOut = new paper.Point(0, 0);
          to.handleIn = new paper.Point(0, 0);
          path.insertSegments(from.index + 1, [new paper.Segment(crossing)]);
          return 1;
        };
      }
      case "divide": {
        const n = Math.min(50, Math.max(1, Math.round(Number.isFinite(nodes) ? nodes : 3)));
        if (!(stretch.length > 0)) return null;
        return () => {
          let made = 0;
          const offsets = Array.from({ length: n }, (_, k) => wrapOffset(path, stretch.start + (stretch.length * (k + 1)) / (n + 1)));
          for (const o of offsets.sort((x, y) => y - x)) if (path.divideAt(o)) made += 1;
          return made;
        };
      }
      case "delete":
        return () => {
          if (path.closed) {
            const all = copies(path);
            const n = all.length;
            const order: paper.Segment[] = [];
            for (let i = stretch.to; ; i = (i + 1) % n) {
              order.push(all[i]!);
              if (i === stretch.from) break;
            }
            order[0]!.handleIn = new paper.Point(0, 0);
            order[order.length - 1]!.handleOut = new paper.Point(0, 0);
            setSegments(path, order);
            path.closed = false;
            return 0;
          }
          const all = copies(path);
          const tail = all.slice(stretch.to);
          path.removeSegments(stretch.from + 1);
          path.lastSegment.handleOut = new paper.Point(0, 0);
          if (tail.length >= 2) {
            tail[0]!.handleIn = new paper.Point(0, 0);
            placeAfter(this.engine, path, tail);
          }
          return 0;
        };
      default:
        return null;
    }
  }

  /** The other visible paths, and the tolerance of the working frame (0.001 of a frame whose larger side is 1000). */
  private othersOf(path: paper.Path, extra: paper.Rectangle | null = null): { others: paper.Path[]; tol: number; side: number } {
    const engine = this.engine;
    const others = engine
      .items()
      .filter((p) => p.visible)
      .flatMap(leafPaths)
      .filter((p) => p !== path && p.visible && p.segments.length > 1);
    let box = path.bounds;
    for (const o of others) box = box.unite(o.bounds);
    if (extra) box = box.unite(extra);
    const side = Math.max(box.width, box.height);
    return { others, tol: (0.001 * side) / 1000, side };
  }

  private trim(end: NodeRef): boolean {
    const engine = this.engine;
    const path = end.path;
    const { others, tol } = this.othersOf(path);
    const endPoint = path.segments[end.index]!.point;
    const fromFirst = end.index === 0;
    let best: number | null = null;
    for (const other of others) {
      for (const hit of path.getIntersections(other)) {
        if (hit.point.getDistance(endPoint) <= tol) continue;
        const offset = hit.offset;
        if (best === null || (fromFirst ? offset < best : offset > best)) best = offset;
      }
    }
    if (best === null) return false;
    engine.begin();
    const changes = new Changes(engine);
    changes.touch(path);
    const rest = path.splitAt(best);
    if (fromFirst) {
      if (rest) {
        setSegments(path, copies(rest));
        rest.remove();
      }
    } else {
      rest?.remove();
    }
    this.picks.clear();
    this.done(changes, segmentLabels.trim);
    return true;
  }

  private extend(end: NodeRef): boolean {
    const engine = this.engine;
    const path = end.path;
    const fromFirst = end.index === 0;
    const endPoint = path.segments[end.index]!.point;
    const curve = fromFirst ? path.firstCurve : path.lastCurve;
    if (!curve) return false;
    const tangent = fromFirst ? curve.getTangentAtTime(0).multiply(-1) : curve.getTangentAtTime(1);
    if (!tangent || tangent.isZero()) return false;
    const { others, tol, side } = this.othersOf(path);
    const ray = new paper.Path.Line({ from: endPoint, to: endPoint.add(tangent.normalize(4 * side + 1)), insert: false });
    let best: paper.Point | null = null;
    for (const other of others) {
      for (const hit of ray.getIntersections(other)) {
        const distance = hit.point.getDistance(endPoint);
        if (distance <= tol) continue;
        if (!best || distance < best.getDistance(endPoint)) best = hit.point;
      }
    }
    if (!best) return false;
    engine.begin();
    const changes = new Changes(engine);
    changes.touch(path);
    if (fromFirst) {
      path.firstSegment.handleIn = new paper.Point(0, 0);
      path.insert(0, new paper.Segment(best));
    } else {
      path.lastSegment.handleOut = new paper.Point(0, 0);
      path.add(new paper.Segment(best));
    }
    this.picks.clear();
    this.done(changes, segmentLabels.extend);
    return true;
  }
}

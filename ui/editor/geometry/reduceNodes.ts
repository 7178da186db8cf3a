// Reduce Nodes: takes out nodes whose two curves one curve can replace
// without moving the cut line further than the tolerance.
import paper from "paper";
import { translate } from "../../foundation/translate";
import { formatLength } from "../../foundation/units";
import type { EditorEngine } from "../engine/EditorEngine";
import { busyFor, pathsOf } from "./busy";
import { cubicPoint, curveDistance, deviation, type Cubic, type Pt } from "./curveMath";
import { reshapeInPlace } from "./replaceShape";

/** A node with its handles relative to it, as the scene keeps them. */
export interface Node {
  p: Pt;
  hin: Pt;
  hout: Pt;
}

/** Points taken along the two old curves for the quick check. */
export const quickCheckPoints = 33;

const add = (a: Pt, b: Pt): Pt => ({ x: a.x + b.x, y: a.y + b.y });
const scaled = (a: Pt, f: number): Pt => ({ x: a.x * f, y: a.y * f });
const isZero = (a: Pt) => a.x === 0 && a.y === 0;

export function nodesOf(path: paper.Path): Node[] {
  return path.segments.map((s) => ({
    p: { x: s.point.x, y: s.point.y },
    hin: { x: s.handleIn.x, y: s.handleIn.y },
    hout: { x: s.handleOut.x, y: s.handleOut.y },
  }));
}

export function cubicBetween(a: Node, b: Node): Cubic {
  return [a.p, add(a.p, a.hout), add(b.p, b.hin), b.p];
}

/** The curves of a run of nodes (the closing curve too when closed). */
export function cubicsOf(nodes: readonly Node[], closed: boolean): Cubic[] {
  const out: Cubic[] = [];
  for (let i = 0; i + 1 < nodes.length; i++) out.push(cubicBetween(nodes[i]!, nodes[i + 1]!));
  if (closed && nodes.length > 1) out.push(cubicBetween(nodes[nodes.length - 1]!, nodes[0]!));
  return out;
}

function chordLength(c: Cubic): number {
  let length = 0;
  let last = c[0];
  for (let k = 1; k <= 8; k++) {
    const p = cubicPoint(c, k / 8);
    length += Math.hypot(p.x - last.x, p.y - last.y);
    last = p;
  }
  return length;
}

/** The one curve that stands for the two curves either side of a node: the outer handles stretched by the length they now cover. */
function mergedHandles(prev: Node, node: Node, next: Node): { hout: Pt; hin: Pt } {
  const first = chordLength(cubicBetween(prev, node));
  const second = chordLength(cubicBetween(node, next));
  const whole = first + second;
  return {
    hout: isZero(prev.hout) || first === 0 ? prev.hout : scaled(prev.hout, whole / first),
    hin: isZero(next.hin) || second === 0 ? next.hin : scaled(next.hin, whole / second),
  };
}

/** Whether one curve can stand for the two curves either side of the node. */
function canMerge(prev: Node, node: Node, next: Node, merged: Cubic, tolerance: number): boolean {
  if (curveDistance(node.p, merged) > tolerance) return false;
  const a = cubicBetween(prev, node);
  const b = cubicBetween(node, next);
  const last = quickCheckPoints - 1;
  for (let k = 0; k <= last; k++) {
    const s = (2 * k) / last;
    const p = s <= 1 ? cubicPoint(a, s) : cubicPoint(b, s - 1);
    if (curveDistance(p, merged) > tolerance) return false;
  }
  return deviation([a, b], [merged], tolerance) <= tolerance;
}

export interface PathReduction {
  nodes: Node[];
  removed: number;
  kept: number;
  moved: number;
  putBack: boolean;
}

/**
 * One pass over a path's nodes from the last towards the first, never below
 * three segments; afterwards the whole path is measured against its shape
 * before the pass and put back whole when it moved too far. Tolerance in the
 * path's own units.
 */
export function reducePath(original: readonly Node[], closed: boolean, tolerance: number): PathReduction {
  const nodes = original.map((n) => ({ p: { ...n.p }, hin: { ...n.hin }, hout: { ...n.hout } }));
  let removed = 0;
  let kept = 0;
  if (nodes.length >= 4) {
    let i = closed ? nodes.length - 1 : nodes.length - 2;
    const lowest = closed ? 0 : 1;
    for (; i >= lowest && nodes.length > 3; i--) {
      if (i >= nodes.length) continue;
      const prev = nodes[(i - 1 + nodes.length) % nodes.length]!;
      const node = nodes[i]!;
      const next = nodes[(i + 1) % nodes.length]!;
      const { hout, hin } = mergedHandles(prev, node, next);
      const merged: Cubic = [prev.p, add(prev.p, hout), add(next.p, hin), next.p];
      if (!canMerge(prev, node, next, merged, tolerance)) {
        kept += 1;
        continue;
      }
      prev.hout = hout;
      next.hin = hin;
      nodes.splice(i, 1);
      removed += 1;
    }
  }
  if (removed === 0) return { nodes: [...original], removed: 0, kept, moved: 0, putBack: false };
  const moved = deviation(cubicsOf(original, closed), cubicsOf(nodes, closed), tolerance, closed);
  if (moved > tolerance) return { nodes: [...original], removed: 0, kept, moved: 0, putBack: true };
  return { nodes, removed, kept, moved, putBack: false };
}

export function setNodes(path: paper.Path, nodes: readonly Node[]): void {
  path.segments = nodes.map(
    (n) => new paper.Segment(new paper.Point(n.p.x, n.p.y), new paper.Point(n.hin.x, n.hin.y), new paper.Point(n.hout.x, n.hout.y)),
  ) as unknown as paper.Segment[];
}

export function reduceNodesSelection(engine: EditorEngine, toleranceIn = 0.002): Promise<void> {
  const count = engine.selection().length;
  const busy = busyFor(engine.selection(), translate("Reduce Nodes — measuring {n} object(s)…", { n: count }));
  return engine.withGeometry(
    "Reduce Nodes",
    (parts) => {
      const tolerance = formatLength(toleranceIn);
      const nothing = { say: translate("Reduce Nodes — nothing can go at {tolerance} without moving the cut line further than that", { tolerance }) };
      if (!(toleranceIn > 0) || !Number.isFinite(toleranceIn)) return nothing;
      const t = toleranceIn * engine.unitsPerInch;
      let removed = 0;
      let kept = 0;
      let moved = 0;
      let putBack = 0;
      for (const part of parts) {
        reshapeInPlace(engine, part, "reduce", () => {
          let changed = false;
          for (const path of pathsOf([part])) {
            if (path.segments.length < 4) continue;
            const result = reducePath(nodesOf(path), path.closed, t);
            kept += result.kept;
            if (result.putBack) putBack += 1;
            if (result.removed === 0) continue;
            setNodes(path, result.nodes);
            removed += result.removed;
            moved = Math.max(moved, result.moved);
            changed = true;
          }
          return changed;
        });
      }
      engine.redrawMarks();
      if (removed === 0 && putBack === 0) return nothing;
      const put = putBack > 0 ? translate("; {n} contour(s) put back whole", { n: putBack }) : "";
      return {
        say: translate("Reduce Nodes — {n} node(s) removed, {kept} kept for shape; the cut line moved at most {moved}{put}", {
          n: removed,
          kept,
          moved: formatLength(moved / engine.unitsPerInch, "exact"),
          put,
        }),
      };
    },
    busy,
  );
}

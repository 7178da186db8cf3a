// Snapping while parts are moved: the moving box's left, middle and right (and
// top, middle and bottom) against guides, blank edges, the other parts and the
// grid. A snap once taken is held until the edge is pulled well away.
import paper from "paper";
import type { EditorEngine } from "../engine/EditorEngine";
import { canvasScenes } from "../engine/scenes";
import { px, tolerancePx } from "./toolIds";

/** Kind ranks: lower wins a tie, and with the blank magnet on, wins outright. */
export const snapRanks = { guide: 0, blank: 1, part: 2, grid: 3 } as const;

export interface SnapLine {
  value: number;
  rank: number;
}

export interface SnapTargets {
  x: SnapLine[];
  y: SnapLine[];
  /** Grid spacing in document units, when the grid is shown. */
  grid: number | null;
}

/** A snap on one axis: which edge of the box (0 min, 1 middle, 2 max) sits on which line. */
export interface HeldSnap {
  edge: number;
  value: number;
  rank: number;
}

/** The lines a move can snap to, gathered when the press starts. */
export function gatherTargets(engine: EditorEngine, moving: ReadonlySet<paper.Item>): SnapTargets {
  const targets: SnapTargets = { x: [], y: [], grid: engine.showGrid && engine.gridSizeIn > 0 ? engine.gridSizeIn * engine.unitsPerInch : null };
  if (engine.guidesVisible) {
    for (const x of engine.guidesX) targets.x.push({ value: x, rank: snapRanks.guide });
    for (const y of engine.guidesY) targets.y.push({ value: y, rank: snapRanks.guide });
  }
  for (const blank of engine.blanks) {
    const r = engine.rectOf(blank);
    if (!r) continue;
    targets.x.push({ value: r.left, rank: snapRanks.blank }, { value: r.right, rank: snapRanks.blank });
    targets.y.push({ value: r.top, rank: snapRanks.blank }, { value: r.bottom, rank: snapRanks.blank });
  }
  for (const part of engine.items()) {
    if (moving.has(part) || !part.visible) continue;
    const b = part.bounds;
    for (const value of [b.left, b.center.x, b.right]) targets.x.push({ value, rank: snapRanks.part });
    for (const value of [b.top, b.center.y, b.bottom]) targets.y.push({ value, rank: snapRanks.part });
  }
  return targets;
}

interface Candidate extends HeldSnap {
  distance: number;
}

const magnetRank = (rank: number) => Math.min(rank, 2);

function better(a: Candidate, b: Candidate, magnet: boolean): boolean {
  if (magnet && magnetRank(a.rank) !== magnetRank(b.rank)) return magnetRank(a.rank) < magnetRank(b.rank);
  if (a.distance !== b.distance) return a.distance < b.distance;
  return a.rank < b.rank;
}

export interface AxisSnapOptions {
  reach: number;
  holdReach: number;
  magnet: boolean;
}

/**
 * Snaps one axis of the moving box (its min, middle and max at the pointer's
 * position). Answers the shift that puts the chosen edge on its line, and the
 * snap held from now on.
 */
export function snapAxis(
  edges: readonly [number, number, number],
  lines: readonly SnapLine[],
  grid: number | null,
  held: HeldSnap | null,
  options: AxisSnapOptions,
): { shift: number; held: HeldSnap | null } {
  let best: Candidate | null = null;
  const consider = (edge: number, value: number, rank: number) => {
    const distance = Math.abs(value - edges[edge]!);
    if (distance > options.reach) return;
    const candidate = { edge, value, rank, distance };
    if (!best || better(candidate, best, options.magnet)) best = candidate;
  };
  edges.forEach((_v, edge) => {
    for (const line of lines) consider(edge, line.value, line.rank);
  });
  if (grid !== null && grid > 0) for (const edge of [0, 2]) consider(edge, Math.round(edges[edge]! / grid) * grid, snapRanks.grid);
  const found = best as Candidate | null;
  if (held) {
    const distance = Math.abs(held.value - edges[held.edge]!);
    if (distance < options.holdReach) {
      const newWins = found !== null && found.distance < distance && (!options.magnet || magnetRank(found.rank) <= magnetRank(held.rank));
      if (!newWins) return { shift: held.value - edges[held.edge]!, held };
    }
  }
  if (!found) return { shift: 0, held: null };
  return { shift: found.value - edges[found.edge]!, held: { edge: found.edge, value: found.value, rank: found.rank } };
}

/** Snaps the box moved by `delta`; answers the snapped delta and the snaps now held. */
export function snapMove(
  engine: EditorEngine,
  box: paper.Rectangle,
  delta: paper.Point,
  targets: SnapTargets,
  held: { x: HeldSnap | null; y: HeldSnap | null },
): { delta: paper.Point; held: { x: HeldSnap | null; y: HeldSnap | null } } {
  const options = { reach: px(engine, tolerancePx.snap), holdReach: px(engine, tolerancePx.snapHold), magnet: engine.blankMagnet };
  const left = box.left + delta.x;
  const top = box.top + delta.y;
  const x = snapAxis([left, left + box.width / 2, left + box.width], targets.x, targets.grid, held.x, options);
  const y = snapAxis([top, top + box.height / 2, top + box.height], targets.y, targets.grid, held.y, options);
  return { delta: new paper.Point(delta.x + x.shift, delta.y + y.shift), held: { x: x.held, y: y.held } };
}

const snapTag = "snapLine";
/** Snap lines run this far each way, inches. */
const snapLineReachIn = 5000;

/** Draws the held snaps as dashed lines (4 on, 4 off) in the accent colour. */
export function drawSnapLines(engine: EditorEngine, held: { x: HeldSnap | null; y: HeldSnap | null }): void {
  clearSnapLines(engine);
  const reach = snapLineReachIn * engine.unitsPerInch;
  const colour = new paper.Color(canvasScenes[engine.sceneName].accent);
  const lines: Array<[paper.Point, paper.Point]> = [];
  if (held.x) lines.push([new paper.Point(held.x.value, -reach), new paper.Point(held.x.value, reach)]);
  if (held.y) lines.push([new paper.Point(-reach, held.y.value), new paper.Point(reach, held.y.value)]);
  for (const [from, to] of lines) {
    const line = new paper.Path.Line({ from, to, insert: false });
    line.strokeColor = colour;
    line.strokeWidth = 1;
    line.strokeScaling = false;
    line.dashArray = [4, 4];
    line.data = { [snapTag]: true };
    engine.layers.chrome.addChild(line);
  }
}

export function clearSnapLines(engine: EditorEngine): void {
  for (const mark of engine.layers.chrome.children.filter((c) => c.data?.[snapTag] === true)) mark.remove();
}

// The node tool's picks: which nodes of the selected parts are picked, the
// marks that show them, and the parts and paths they live in.
import paper from "paper";
import type { EditorEngine } from "../../engine/EditorEngine";
import { canvasScenes } from "../../engine/scenes";
import { px, tolerancePx } from "../toolIds";

/** A node: its path and its index in the path's segments. */
export interface NodeRef {
  path: paper.Path;
  index: number;
}

/** At most this many marks are drawn (a handle counts 2). */
export const maxNodeMarks = 4000;

const nodeMarkTag = "nodeMark";

/** Every path inside an item, in walk order. */
export function leafPaths(item: paper.Item): paper.Path[] {
  if (item instanceof paper.Path) return [item];
  return (item.children ?? []).flatMap(leafPaths);
}

/** The top-level part that holds an item, or null when it is not in the document. */
export function partOf(engine: EditorEngine, item: paper.Item): paper.Item | null {
  let at: paper.Item | null = item;
  while (at && at.parent !== engine.content) at = at.parent;
  return at && at.parent === engine.content ? at : null;
}

/** The paths whose nodes can be edited: those inside the selected unlocked visible parts. */
export function editablePaths(engine: EditorEngine): paper.Path[] {
  return engine
    .selection()
    .filter((p) => !p.locked && p.visible)
    .flatMap(leafPaths)
    .filter((p) => p.segments.length > 0);
}

/** The picked nodes, kept per path; read them through `list`, which drops what is no longer editable. */
export class NodePicks {
  private readonly byPath = new Map<paper.Path, Set<number>>();

  constructor(private readonly engine: EditorEngine) {}

  /** The picks, ordered by path (walk order), then node index; the stale ones are dropped first. */
  list(): NodeRef[] {
    this.prune();
    const out: NodeRef[] = [];
    for (const path of editablePaths(this.engine)) {
      const set = this.byPath.get(path);
      if (!set) continue;
      for (const index of [...set].sort((a, b) => a - b)) out.push({ path, index });
    }
    return out;
  }

  count(): number {
    return this.list().length;
  }

  has(path: paper.Path, index: number): boolean {
    return this.byPath.get(path)?.has(index) === true;
  }

  add(path: paper.Path, index: number): void {
    let set = this.byPath.get(path);
    if (!set) {
      set = new Set();
      this.byPath.set(path, set);
    }
    set.add(index);
  }

  remove(path: paper.Path, index: number): void {
    const set = this.byPath.get(path);
    if (!set) return;
    set.delete(index);
    if (set.size === 0) this.byPath.delete(path);
  }

  set(nodes: Iterable<NodeRef>): void {
    this.byPath.clear();
    for (const n of nodes) this.add(n.path, n.index);
  }

  clear(): boolean {
    const had = this.byPath.size > 0;
    this.byPath.clear();
    return had;
  }

  /** Keeps the picks on editable nodes only. */
  prune(): void {
    const editable = new Set(editablePaths(this.engine));
    for (const [path, set] of [...this.byPath]) {
      if (!editable.has(path)) {
        this.byPath.delete(path);
        continue;
      }
      for (const i of [...set]) if (i < 0 || i >= path.segments.length) set.delete(i);
      if (set.size === 0) this.byPath.delete(path);
    }
  }
}

/** Every editable node, in walk order. */
export function editableNodes(engine: EditorEngine): NodeRef[] {
  return editablePaths(engine).flatMap((path) => path.segments.map((_, index) => ({ path, index })));
}

/**
 * The node marks in the node tool: a square of the handle size at every
 * editable node inside the view, picked nodes filled and shown with their
 * handles. An unpicked node closer than 9 px to a drawn one is skipped, and at
 * most 4000 marks are drawn. Answers how many nodes are shown.
 */
export function drawNodeMarks(engine: EditorEngine, picks: NodePicks): number {
  const chrome = engine.layers.chrome;
  for (const mark of chrome.children.filter((c) => c.data?.[nodeMarkTag] === true)) mark.remove();
  if (engine.toolId !== "node" || !engine.content) return 0;
  const scene = canvasScenes[engine.sceneName];
  const size = px(engine, tolerancePx.handleSize);
  const gap = px(engine, tolerancePx.nodeGap);
  const view = engine.scope.view.bounds;
  const drawn: paper.Point[] = [];
  const cell = new Map<string, paper.Point[]>();
  const key = (p: paper.Point) => `${Math.floor(p.x / gap)},${Math.floor(p.y / gap)}`;
  const near = (p: paper.Point): boolean => {
    const cx = Math.floor(p.x / gap);
    const cy = Math.floor(p.y / gap);
    for (let dx = -1; dx <= 1; dx++) {
      for (let dy = -1; dy <= 1; dy++) {
        for (const q of cell.get(`${cx + dx},${cy + dy}`) ?? []) if (q.getDistance(p) < gap) return true;
      }
    }
    return false;
  };
  let marks = 0;
  let shown = 0;
  const add = (item: paper.Item) => {
    item.data = { [nodeMarkTag]: true };
    item.locked = true;
    chrome.addChild(item);
  };
  const nodes = editableNodes(engine);
  // Picked nodes first, so that a crowd of unpicked ones never hides them.
  const ordered = [...nodes.filter((n) => picks.has(n.path, n.index)), ...nodes.filter((n) => !picks.has(n.path, n.index))];
  for (const node of ordered) {
    const segment = node.path.segments[node.index]!;
    const point = segment.point;
    if (!view.contains(point)) continue;
    const picked = picks.has(node.path, node.index);
    if (!picked && near(point)) continue;
    const handles = picked ? [segment.handleIn, segment.handleOut].filter((h) => !h.isZero()) : [];
    if (marks + 1 + 2 * handles.length > maxNodeMarks) break;
    const square = new paper.Path.Rectangle({ rectangle: new paper.Rectangle(point.subtract(size / 2), new paper.Size(size, size)), insert: false });
    square.strokeColor = new paper.Color(scene.toolLine);
    square.strokeWidth = 1;
    square.strokeScaling = false;
    square.fillColor = picked ? new paper.Color(scene.toolLine) : null;
    add(square);
    for (const h of handles) {
      const end = point.add(h);
      const line = new paper.Path.Line({ from: point, to: end, insert: false });
      line.strokeColor = new paper.Color(scene.toolLine);
      line.strokeWidth = 1;
      line.strokeScaling = false;
      add(line);
      const dot = new paper.Path.Circle({ center: end, radius: size / 2, insert: false });
      dot.fillColor = new paper.Color(scene.nodeDot);
      dot.strokeColor = new paper.Color(scene.toolLine);
      dot.strokeWidth = 1;
      dot.strokeScaling = false;
      add(dot);
    }
    marks += 1 + 2 * handles.length;
    shown += 1;
    drawn.push(point);
    const k = key(point);
    const list = cell.get(k);
    if (list) list.push(point);
    else cell.set(k, [point]);
  }
  return shown;
}

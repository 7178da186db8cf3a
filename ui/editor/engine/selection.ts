// The selection: a set of parts, listed in document order, and the two ways
// operations run on it (plain, and after the geometry engine is ready).
import paper from "paper";
import { translate } from "../../foundation/translate";
import type { EditorEngine } from "./EditorEngine";
import { canvasScenes } from "./scenes";
import { coincidingBlankEdges, gripPoints } from "../tools/handles";

/** An operation's answer that is a refusal: a warning notice as well as the status line. */
export interface Refusal {
  refuse: string;
}

/** An operation's answer that is said: an info notice as well as the status line. */
export interface Said {
  say: string;
}
/** What an operation on the selection gets and may answer (a status text already in words, a refusal or a said text). */
export type SelectionOperation = (parts: paper.Item[], bounds: paper.Rectangle) => string | Refusal | Said | void | null | undefined;

export function selection(engine: EditorEngine): paper.Item[] {
  return engine.items().filter((p) => engine.sel.has(p));
}

export function selectionBounds(engine: EditorEngine): paper.Rectangle | null {
  const parts = selection(engine);
  if (parts.length === 0) return null;
  return parts.map((p) => p.bounds).reduce((a, b) => a.unite(b));
}

/** Colour of the magnet's blank edges that the selection lies on. */
export const magnetEdgeColour = "#e040fb";

/**
 * The selection on the chrome layer: each selected part outlined at 2 px, the
 * box dashed with its 8 square handles (not in the node tool), and with the
 * blank magnet on, the blank edges that the box lies on.
 */
export function drawSelectionMarks(engine: EditorEngine): void {
  const chrome = engine.layers.chrome;
  removeSelectionMarks(chrome);
  // The edge tool's marks are drawn on the selected parts.
  if (engine.toolId === "edge") engine.edge?.drawMarks();
  const bounds = selectionBounds(engine);
  if (!bounds) return;
  const scene = canvasScenes[engine.sceneName];
  const colour = new paper.Color(scene.selectMark);
  const zoom = engine.scope.view.zoom || 1;
  const add = (item: paper.Item, kind: string) => {
    item.data = { selectionMark: true, kind };
    chrome.addChild(item);
  };
  const nodeTool = engine.toolId === "node";
  if (!nodeTool) {
    const box = new paper.Path.Rectangle({ rectangle: bounds, insert: false });
    box.strokeColor = colour;
    box.strokeWidth = 1;
    box.strokeScaling = false;
    box.dashArray = [3, 3];
    add(box, "box");
  }
  for (const part of selection(engine)) {
    const outline = part.clone({ insert: false, deep: true });
    outline.locked = true;
    // Moved with the selection by its matrix alone, not node by node.
    outline.applyMatrix = false;
    const paint = (item: paper.Item) => {
      if (item instanceof paper.Path || item instanceof paper.CompoundPath) {
        item.strokeColor = new paper.Color(nodeTool ? scene.toolLine : scene.selectMark);
        item.strokeWidth = 2;
        item.strokeScaling = false;
        item.fillColor = null;
        item.dashArray = [];
      }
      for (const child of item.children ?? []) paint(child);
    };
    paint(outline);
    outline.data = {};
    add(outline, "outline");
  }
  if (!nodeTool) {
    const size = 7 / zoom;
    for (const point of gripPoints(bounds)) {
      const handle = new paper.Path.Rectangle({ rectangle: new paper.Rectangle(point.subtract(size / 2), new paper.Size(size, size)), insert: false });
      handle.fillColor = new paper.Color(scene.handleFill);
      handle.strokeColor = new paper.Color(scene.handleStroke);
      handle.strokeWidth = 1;
      handle.strokeScaling = false;
      add(handle, "handle");
    }
  }
  if (engine.blankMagnet) drawMagnetEdges(engine, bounds);
}

/** Takes the selection marks off the chrome layer, each run of them at once. */
function removeSelectionMarks(chrome: paper.Layer): void {
  const children = chrome.children;
  const isMark = (i: number) => children[i]!.data?.selectionMark === true;
  let end = children.length;
  while (end > 0) {
    if (!isMark(end - 1)) {
      end -= 1;
      continue;
    }
    let start = end - 1;
    while (start > 0 && isMark(start - 1)) start -= 1;
    chrome.removeChildren(start, end);
    end = start;
  }
}

/** The blank edges that the selection box lies on, with the blank magnet on. */
function drawMagnetEdges(engine: EditorEngine, bounds: paper.Rectangle): void {
  for (const [from, to] of coincidingBlankEdges(engine, bounds)) {
    const edge = new paper.Path.Line({ from, to, insert: false });
    edge.strokeColor = new paper.Color(magnetEdgeColour);
    edge.strokeWidth = 2;
    edge.strokeScaling = false;
    edge.data = { selectionMark: true, kind: "magnet" };
    engine.layers.chrome.addChild(edge);
  }
}

/**
 * During a drag of the whole selection: its marks, drawn once, move with the
 * parts by `step` instead of being drawn again; only the blank magnet's edges
 * are found again for the box now at `bounds`. Draws them all afresh when
 * there is no selection box (the node tool) or in the edge tool.
 */
export function moveSelectionMarks(engine: EditorEngine, step: paper.Point, bounds: paper.Rectangle): void {
  const marks = engine.layers.chrome.children.filter((c) => c.data?.selectionMark === true);
  if (engine.toolId === "edge" || !marks.some((m) => m.data.kind === "box")) {
    drawSelectionMarks(engine);
    return;
  }
  for (const mark of marks) {
    if (mark.data.kind === "magnet") mark.remove();
    else if (!step.isZero()) mark.translate(step);
  }
  if (engine.blankMagnet) drawMagnetEdges(engine, bounds);
}

export function setSelection(engine: EditorEngine, parts: Iterable<paper.Item>): void {
  const inDocument = new Set(engine.items());
  engine.sel = new Set([...parts].filter((p) => inDocument.has(p)));
  drawSelectionMarks(engine);
  engine.emit();
}

export function selectAll(engine: EditorEngine): void {
  setSelection(engine, engine.items().filter((p) => !p.locked && p.visible));
}

export function selectNone(engine: EditorEngine): void {
  setSelection(engine, []);
}

export function invertSelection(engine: EditorEngine): void {
  setSelection(engine, engine.items().filter((p) => !engine.sel.has(p) && !p.locked && p.visible));
}

/** Whether the selection marks on screen are those of a selection of `count` parts within `bounds`. */
function marksShow(engine: EditorEngine, count: number, bounds: paper.Rectangle): boolean {
  let outlines = 0;
  let box = false;
  for (const mark of engine.layers.chrome.children) {
    if (mark.data?.selectionMark !== true) continue;
    if (mark.data.kind === "outline") outlines += 1;
    else if (mark.data.kind === "box") box = mark.bounds.equals(bounds);
  }
  return box && outlines === count;
}

/**
 * Runs one undo step on the selected parts; "Nothing selected" without any.
 * The selection marks are drawn again afterwards, or moved by `moved` when
 * the operation only moves the selection by that step.
 */
export function withSelection(engine: EditorEngine, label: string, operation: SelectionOperation, moved: paper.Point | null = null): void {
  const parts = selection(engine);
  const bounds = selectionBounds(engine);
  if (parts.length === 0 || !bounds) {
    engine.refuse("Nothing selected");
    return;
  }
  const marked = moved !== null && marksShow(engine, parts.length, bounds);
  engine.begin();
  const answer = operation(parts, bounds);
  const kept = new Set(engine.items());
  for (const p of [...engine.sel]) if (!kept.has(p)) engine.sel.delete(p);
  const after = marked ? selectionBounds(engine) : null;
  if (moved && after) moveSelectionMarks(engine, moved, after);
  else drawSelectionMarks(engine);
  if (answer !== null && typeof answer === "object") {
    if ("refuse" in answer) engine.refuse(answer.refuse);
    else engine.say(answer.say);
  }
  else engine.emit(answer === undefined || answer === null || answer === "" ? translate(label) : answer);
}

function frame(): Promise<void> {
  return new Promise((resolve) => {
    const raf = (globalThis as { requestAnimationFrame?: (cb: () => void) => number }).requestAnimationFrame;
    if (typeof raf === "function") raf(() => resolve());
    else setTimeout(resolve, 0);
  });
}

/**
 * Waits for the geometry engine, shows a busy text when one is given (one
 * animation frame and one zero-delay timer pass so it is painted), runs the
 * operation on the selection and always clears the busy text.
 */
export async function withGeometry(
  engine: EditorEngine,
  label: string,
  operation: SelectionOperation,
  busy: string | null = null,
): Promise<void> {
  try {
    if (!(await engine.geometryWait())) {
      engine.refuse("Geometry engine unavailable");
      return;
    }
    if (busy !== null) {
      engine.callbacks.onBusy?.(translate(busy));
      await frame();
      await new Promise((resolve) => setTimeout(resolve, 0));
    }
    engine.activate();
    withSelection(engine, label, operation);
  } finally {
    engine.callbacks.onBusy?.(null);
  }
}

// Undo and redo as whole-content snapshots. A snapshot keeps the content's
// JSON and, beside it, the file colours of every item in walk order, so an
// undo never turns a part's own colours into the screen's.
import paper from "paper";
import { recordedInWalkOrder, restoreInWalkOrder } from "../document/fileColours";
import type { EditorEngine, Snapshot } from "./EditorEngine";

/** Snapshots kept on the undo stack. */
export const historyCap = 40;

export function takeSnapshot(content: paper.Group): Snapshot {
  return { json: content.exportJSON({ precision: 6 }) as unknown as string, themed: recordedInWalkOrder(content) };
}

/**
 * Opens one undo step before an operation changes anything. Drags pass
 * touch = false and mark the document dirty only when something moves.
 */
export function begin(engine: EditorEngine, touch = true): void {
  if (!engine.content) return;
  if (touch) engine.setDirty(true);
  engine.history.push(takeSnapshot(engine.content));
  while (engine.history.length > historyCap) engine.history.shift();
  engine.future = [];
  engine.afterBegin();
}

function restore(engine: EditorEngine, snapshot: Snapshot): void {
  engine.setDirty(true);
  const old = engine.content;
  const restored = engine.layers.art.importJSON(snapshot.json) as paper.Item;
  if (!(restored instanceof paper.Group)) throw new Error("An undo snapshot did not hold the document");
  if (old) {
    restored.insertAbove(old);
    old.remove();
  }
  restoreInWalkOrder(restored, snapshot.themed);
  engine.content = restored;
  engine.sel.clear();
  engine.afterRestore();
}

export function undo(engine: EditorEngine): void {
  const snapshot = engine.content ? engine.history.pop() : undefined;
  if (!snapshot || !engine.content) {
    engine.emit("Nothing to undo");
    return;
  }
  engine.future.push(takeSnapshot(engine.content));
  restore(engine, snapshot);
  engine.emit("Undo");
}

export function redo(engine: EditorEngine): void {
  const snapshot = engine.content ? engine.future.pop() : undefined;
  if (!snapshot || !engine.content) {
    engine.emit("Nothing to redo");
    return;
  }
  engine.history.push(takeSnapshot(engine.content));
  while (engine.history.length > historyCap) engine.history.shift();
  restore(engine, snapshot);
  engine.emit("Redo");
}

export function purgeUndo(engine: EditorEngine): void {
  engine.history = [];
  engine.future = [];
  engine.emit("Purge Undo");
}

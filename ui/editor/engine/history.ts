// Undo and redo as steps that keep only what changed. A step lists the parts
// of the content in order, each with a record of it: its JSON and, beside it,
// the file colours of every item in walk order, so an undo never turns a
// part's own colours into the screen's. Records are shared by every step in
// which the part stayed the same, so opening a step writes out only the parts
// changed since the last one, and an undo rebuilds only the parts that differ
// from the step it goes back to; the others stay the very items on screen.
//
// The project logs which items change (its change tracking); a part counts as
// changed when it or anything inside it was logged, or when its data or its
// file colours, which change without a log, differ from its record.
import paper from "paper";
import { fileColoursOf, recordedInWalkOrder, restoreInWalkOrder, type FileColours } from "../document/fileColours";
import type { EditorEngine, PartRecord, Snapshot } from "./EditorEngine";

/** Steps kept on the undo stack. */
export const historyCap = 40;

/** What each part was when last written out, while it stays so. */
const records = new WeakMap<paper.Item, PartRecord>();

/** The data of the item and of every item inside it, as text. */
function dataText(item: paper.Item): string {
  let text = JSON.stringify(item.data ?? null);
  for (const child of item.children ?? []) text += `,${dataText(child)}`;
  return text;
}

function sameColours(a: FileColours | null, b: FileColours | null | undefined): boolean {
  if (a === null || b === null || b === undefined) return a === (b ?? null);
  return a.stroke === b.stroke && a.fill === b.fill && a.width === b.width;
}

/** Whether the file colours of `part` are still those of its record, walking without a copy. */
function coloursKept(part: paper.Item, themed: PartRecord["themed"]): boolean {
  let index = 0;
  let kept = true;
  const visit = (item: paper.Item) => {
    if (!kept) return;
    if (!sameColours(fileColoursOf(item), themed[index++])) kept = false;
    if (item instanceof paper.CompoundPath || !item.children) return;
    for (const child of item.children) visit(child);
  };
  visit(part);
  return kept && index === themed.length;
}

function recordOf(part: paper.Item): PartRecord {
  return {
    json: part.exportJSON({ precision: 6 }) as unknown as string,
    themed: recordedInWalkOrder(part),
    data: dataText(part),
  };
}

/**
 * Forgets the record of every part that changed since the last call: the
 * outermost item of each logged one is the part (or a detached item).
 */
export function noteChanges(project: paper.Project): void {
  if (!project.trackChanges) {
    project.trackChanges = true;
    return;
  }
  const changes = project.takeChanges() as Array<{ item?: paper.Item }>;
  for (const change of changes) {
    let item = change.item;
    if (!item) continue;
    records.delete(item);
    while (item.parent && !(item.parent instanceof paper.Layer)) {
      item = item.parent;
      records.delete(item);
    }
  }
}

/** The record of a part as it is now: its kept one when unchanged, else a new one. */
function currentRecord(part: paper.Item): PartRecord {
  const kept = records.get(part);
  if (kept && kept.data === dataText(part) && coloursKept(part, kept.themed)) return kept;
  const record = recordOf(part);
  records.set(part, record);
  return record;
}

/** The content as a step: its parts and their records, and the group's own name, data and matrix. */
export function takeSnapshot(content: paper.Group): Snapshot {
  const project = content.project;
  const tracking = project.trackChanges;
  noteChanges(project);
  // Before tracking started nothing tells what changed: no record is trusted.
  if (!tracking) for (const part of content.children) records.delete(part);
  const parts = [...content.children];
  return {
    parts,
    records: parts.map(currentRecord),
    name: content.name ?? null,
    data: JSON.stringify(content.data ?? {}),
    matrix: content.matrix.values.slice(),
  };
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

/**
 * Puts the content back as `snapshot` had it. Call right after taking the
 * present step, so every record left standing matches its part. A part that
 * is still in the content and unchanged since the step stays as it is; every
 * other one is read back from its record.
 */
function restoreContent(engine: EditorEngine, content: paper.Group, snapshot: Snapshot): void {
  const next = snapshot.parts.map((part, i) => {
    const record = snapshot.records[i]!;
    if (part.parent === content && records.get(part) === record) return part;
    const copy = engine.layers.art.importJSON(record.json) as paper.Item | null;
    if (!copy) throw new Error("An undo step did not hold a part");
    restoreInWalkOrder(copy, record.themed);
    records.set(copy, record);
    return copy;
  });
  const now = content.children;
  const same = next.length === now.length && next.every((part, i) => now[i] === part);
  if (!same) {
    content.removeChildren();
    content.addChildren(next);
  }
  if ((content.name ?? null) !== snapshot.name) content.name = snapshot.name as string;
  if (JSON.stringify(content.data ?? {}) !== snapshot.data) content.data = JSON.parse(snapshot.data) as unknown;
  const values = content.matrix.values;
  if (values.some((v, i) => v !== snapshot.matrix[i])) {
    const [a, b, c, d, tx, ty] = snapshot.matrix as [number, number, number, number, number, number];
    content.matrix = new paper.Matrix(a, b, c, d, tx, ty);
  }
  // What putting back changed is what the records already say.
  content.project.takeChanges();
}

function restore(engine: EditorEngine, snapshot: Snapshot): void {
  engine.setDirty(true);
  restoreContent(engine, engine.content!, snapshot);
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

// Undo and redo as steps that keep only what changed. A step lists the parts
// of the content in order, each with a record of it: its form (its JSON and
// the layout of its items), the exact numbers of its geometry, its data and,
// beside it, the file colours of every item in walk order, so an undo never
// turns a part's own colours into the screen's. Records are shared by every
// step in which the part stayed the same, so opening a step writes out only
// the parts changed since the last one, and an undo rebuilds only the parts
// that differ from the step it goes back to; the others stay the very items
// on screen.
//
// The project logs which items change (its change tracking); a part counts as
// changed when it or anything inside it was logged, or when its data or its
// file colours, which change without a log, differ from its record. A part
// whose log holds only moved points and matrices keeps its form: its new
// record is its numbers, read without writing JSON. Going back to a record of
// the same form as a part on screen gives a new part that takes over the
// items inside the old one and writes the record's numbers into them, instead
// of building every node again from JSON.
import paper from "paper";
import { fileColoursOf, recordedInWalkOrder, restoreInWalkOrder, type FileColours } from "../document/fileColours";
import type { EditorEngine, PartForm, PartRecord, Snapshot } from "./EditorEngine";
import type { RawSegment } from "../document/paperFields";

/** Steps kept on the undo stack. */
export const historyCap = 40;

/** What each part was when last written out, while it stays so. */
const records = new WeakMap<paper.Item, PartRecord>();

/** A part's record before its logged changes, and the change flags logged since. */
const changedSince = new WeakMap<paper.Item, { record: PartRecord; flags: number }>();

/** The project's change flags that only moved points and matrices (appearance, geometry, matrix, segments). */
const geometryFlags = 0x1 | 0x8 | 0x10 | 0x20;
/** The flags an item raises when its geometry changed (as a transform raises them). */
const geometryChange = 0x1 | 0x8;

/** Items as the library keeps them: written whole, a part's geometry signals one change per path. */
interface RawItem {
  _changed(flags: number): void;
  copyAttributes(source: paper.Item, excludeMatrix?: boolean): void;
  _strokeProfile?: unknown;
  _effects?: unknown[] | null;
  _textWrap?: unknown;
}
const raw = (item: paper.Item) => item as unknown as RawItem;

/** The data of the item and of every item inside it, each as JSON, parent before children. */
function dataList(item: paper.Item, list: string[] = []): string[] {
  list.push(JSON.stringify(item.data ?? null));
  for (const child of item.children ?? []) dataList(child, list);
  return list;
}

/** Gives the item and every item inside it the data of `list` (as `dataList` reads it) where it differs. */
function writeData(item: paper.Item, list: readonly string[]): void {
  let index = 0;
  const visit = (i: paper.Item) => {
    const text = list[index++];
    if (text === undefined) throw new Error("An undo step's data does not fit its part");
    if (JSON.stringify(i.data ?? null) !== text) i.data = JSON.parse(text) as unknown;
    for (const child of i.children ?? []) visit(child);
  };
  visit(item);
}

/**
 * The layout and the exact geometry of a part: each item's matrix and each
 * path's nodes (point, handle in, handle out) in walk order. Null for a part
 * holding anything but groups, compound paths and plain paths, or an item
 * with a pivot, effects, text wrap or a stroke profile (their state is not
 * all in these numbers).
 */
function captureGeometry(part: paper.Item): { layout: string; geometry: Float64Array } | null {
  // The layout and the items first, then the numbers into an array of their size.
  const items: paper.Item[] = [];
  let count = 0;
  let layout = "";
  const visit = (item: paper.Item): boolean => {
    const r = raw(item);
    if (item.pivot || (r._effects?.length ?? 0) > 0 || r._textWrap || r._strokeProfile) return false;
    items.push(item);
    count += 6;
    if (item instanceof paper.Path) {
      const n = item.segments.length;
      layout += `p${n}${item.closed ? "z" : ""}${item.applyMatrix ? "" : "m"};`;
      count += 6 * n;
      return true;
    }
    const compound = item instanceof paper.CompoundPath;
    if (!compound && (!(item instanceof paper.Group) || item instanceof paper.Layer)) return false;
    layout += `${compound ? "c" : "g"}${item.children.length}${item.applyMatrix ? "" : "m"}(`;
    for (const child of item.children) if (!visit(child)) return false;
    layout += ")";
    return true;
  };
  if (!visit(part)) return null;
  const geometry = new Float64Array(count);
  let k = 0;
  for (const item of items) {
    const m = item.matrix;
    geometry[k++] = m.a;
    geometry[k++] = m.b;
    geometry[k++] = m.c;
    geometry[k++] = m.d;
    geometry[k++] = m.tx;
    geometry[k++] = m.ty;
    if (!(item instanceof paper.Path)) continue;
    for (const s of item.segments as unknown as RawSegment[]) {
      geometry[k++] = s._point._x;
      geometry[k++] = s._point._y;
      geometry[k++] = s._handleIn._x;
      geometry[k++] = s._handleIn._y;
      geometry[k++] = s._handleOut._x;
      geometry[k++] = s._handleOut._y;
    }
  }
  return { layout, geometry };
}

/** Writes geometry taken by `captureGeometry` into a part of the same layout, path by path where it differs. */
function writeGeometry(part: paper.Item, geometry: Float64Array): void {
  let k = 0;
  const visit = (item: paper.Item) => {
    const m = item.matrix;
    const [a, b, c, d, tx, ty] = geometry.subarray(k, k + 6);
    k += 6;
    if (m.a !== a || m.b !== b || m.c !== c || m.d !== d || m.tx !== tx || m.ty !== ty) item.matrix = new paper.Matrix(a!, b!, c!, d!, tx!, ty!);
    if (item instanceof paper.Path) {
      let changed = false;
      for (const s of item.segments as unknown as RawSegment[]) {
        const p = s._point;
        const i = s._handleIn;
        const o = s._handleOut;
        if (p._x !== geometry[k] || p._y !== geometry[k + 1] || i._x !== geometry[k + 2] || i._y !== geometry[k + 3] || o._x !== geometry[k + 4] || o._y !== geometry[k + 5]) {
          p._x = geometry[k]!;
          p._y = geometry[k + 1]!;
          i._x = geometry[k + 2]!;
          i._y = geometry[k + 3]!;
          o._x = geometry[k + 4]!;
          o._y = geometry[k + 5]!;
          changed = true;
        }
        k += 6;
      }
      if (changed) raw(item)._changed(geometryChange);
      return;
    }
    for (const child of item.children ?? []) visit(child);
  };
  visit(part);
  if (k !== geometry.length) throw new Error("An undo step's geometry does not fit its part");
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

/** A record of the part written out afresh: a form of its own. */
function recordOf(part: paper.Item): PartRecord {
  const captured = captureGeometry(part);
  const form: PartForm = { json: part.exportJSON({ precision: 6 }) as unknown as string, layout: captured?.layout ?? null };
  const list = dataList(part);
  return { form, geometry: captured?.geometry ?? null, themed: recordedInWalkOrder(part), dataList: list, data: list.join(",") };
}

/** A record of the part in the form of `base`, when its items are still laid out as there. */
function recordInForm(part: paper.Item, base: PartRecord): PartRecord | null {
  if (base.geometry === null) return null;
  const captured = captureGeometry(part);
  if (captured === null || captured.layout !== base.form.layout) return null;
  const list = dataList(part);
  return { form: base.form, geometry: captured.geometry, themed: recordedInWalkOrder(part), dataList: list, data: list.join(",") };
}

/** The item's record is no longer what it is: kept aside with the flags of the change, for its next record. */
function invalidate(item: paper.Item, flags: number): void {
  const kept = records.get(item);
  if (kept) {
    records.delete(item);
    changedSince.set(item, { record: kept, flags });
    return;
  }
  const since = changedSince.get(item);
  if (since) since.flags |= flags;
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
  const changes = project.takeChanges() as Array<{ item?: paper.Item; flags: number }>;
  for (const change of changes) {
    let item = change.item;
    if (!item) continue;
    invalidate(item, change.flags);
    while (item.parent && !(item.parent instanceof paper.Layer)) {
      item = item.parent;
      invalidate(item, change.flags);
    }
  }
}

/** The record of a part as it is now: its kept one when unchanged, else a new one. */
function currentRecord(part: paper.Item): PartRecord {
  const kept = records.get(part);
  const text = dataText(part);
  if (kept && kept.data === text && coloursKept(part, kept.themed)) return kept;
  const since = changedSince.get(part);
  const base = kept ?? (since && (since.flags & ~geometryFlags) === 0 ? since.record : null);
  const record = (base && recordInForm(part, base)) ?? recordOf(part);
  records.set(part, record);
  changedSince.delete(part);
  return record;
}

/** The data of the item and of every item inside it, as text. */
function dataText(item: paper.Item): string {
  return dataList(item).join(",");
}

/** The content as a step: its parts and their records, and the group's own name, data and matrix. */
export function takeSnapshot(content: paper.Group): Snapshot {
  const project = content.project;
  const tracking = project.trackChanges;
  noteChanges(project);
  // Before tracking started nothing tells what changed: no record is trusted.
  if (!tracking) {
    for (const part of content.children) {
      records.delete(part);
      changedSince.delete(part);
    }
  }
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

/** A new part built from the record's form, with the record's numbers, data and file colours. */
function rebuild(engine: EditorEngine, record: PartRecord): paper.Item {
  const copy = engine.layers.art.importJSON(record.form.json) as paper.Item | null;
  if (!copy) throw new Error("An undo step did not hold a part");
  if (record.geometry) writeGeometry(copy, record.geometry);
  writeData(copy, record.dataList);
  restoreInWalkOrder(copy, record.themed);
  records.set(copy, record);
  return copy;
}

/** A new item of the part's kind with the part's attributes, given the items or nodes inside the part. */
function takeOver(part: paper.Item): paper.Item | null {
  const fresh =
    part instanceof paper.CompoundPath
      ? new paper.CompoundPath({ insert: false })
      : part instanceof paper.Path
        ? new paper.Path({ insert: false })
        : part instanceof paper.Group && !(part instanceof paper.Layer)
          ? new paper.Group({ insert: false })
          : null;
  if (!fresh) return null;
  // In the order a copy of the library takes: a container's attributes before its children, a path's after its nodes.
  if (fresh instanceof paper.Path && part instanceof paper.Path) {
    fresh.addSegments(part.removeSegments());
    fresh.closed = part.closed;
    raw(fresh).copyAttributes(part);
  } else {
    raw(fresh).copyAttributes(part);
    fresh.addChildren(part.removeChildren());
  }
  records.delete(part);
  changedSince.delete(part);
  return fresh;
}

/**
 * Puts the content back as `snapshot` had it. Call right after taking the
 * present step, so every record left standing matches its part. A part that
 * is still in the content and unchanged since the step stays as it is; a part
 * of the same form on screen is handed to a new part that takes the record's
 * numbers; every other one is read back from its record.
 */
function restoreContent(engine: EditorEngine, content: paper.Group, snapshot: Snapshot): void {
  const keep = snapshot.parts.map((part, i) => part.parent === content && records.get(part) === snapshot.records[i]);
  const kept = new Set(snapshot.parts.filter((_, i) => keep[i]));
  // The parts on screen that go, by form: each can be handed over once.
  const going = new Map<PartForm, Set<paper.Item>>();
  for (const part of content.children) {
    const record = records.get(part);
    if (kept.has(part) || !record?.geometry) continue;
    let list = going.get(record.form);
    if (!list) going.set(record.form, (list = new Set()));
    list.add(part);
  }
  const next = snapshot.parts.map((part, i) => {
    if (keep[i]) return part;
    const record = snapshot.records[i]!;
    const same = going.get(record.form);
    if (record.geometry && same && same.size > 0) {
      const live = same.has(part) ? part : same.values().next().value!;
      same.delete(live);
      const fresh = takeOver(live);
      if (fresh) {
        writeGeometry(fresh, record.geometry);
        writeData(fresh, record.dataList);
        restoreInWalkOrder(fresh, record.themed);
        records.set(fresh, record);
        return fresh;
      }
    }
    return rebuild(engine, record);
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

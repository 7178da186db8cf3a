// What the quote reads and writes on a document: one row per unlocked part,
// the quote's lines (parts sold as one piece merged), the job record, packages
// and picks. The values live in the parts' data keys and in the job record on
// the content group, so they are saved with the pattern.
import paper from "paper";
import { translate } from "../../foundation/translate";
import { partData } from "../document/partData";
import type { EditorEngine } from "../engine/EditorEngine";
import { canvasScenes } from "../engine/scenes";
import { itemArea } from "../geometry/rings";
import {
  costingValue,
  emptyPiece,
  newOtherWorkId,
  newPieceId,
  normaliseJob,
  type CostingKey,
  type JobMode,
  type JobRecord,
  type OtherWork,
} from "./jobRecord";

export interface Box {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface PartRow {
  id: string;
  name: string;
  customName: string | null;
  pkg: string | null;
  hours: number | null;
  markup: number | null;
  material: string | null;
  worker: string | null;
  level: number | null;
  inQuote: boolean;
  picked: boolean;
  widthIn: number;
  heightIn: number;
  areaSqIn: number;
  price: number | null;
  paths: string[];
  box: Box;
  pieceId: string | null;
}

export interface QuoteLine {
  id: string;
  kind: "part" | "piece";
  name: string;
  customName: string | null;
  pkg: string | null;
  count: number;
  memberIds: string[];
  hours: number | null;
  markup: number | null;
  material: string | null;
  level: number | null;
  worker: string | null;
  price: number | null;
  areaSqIn: number;
  paths: string[];
  box: Box;
  boxSqIn: number;
}

/** How deep a group's path data is gathered for a row. */
export const pathDepth = 6;
const markTag = "quoteMark";

const filled = (v: string | null): string | null => (v !== null && v.trim() !== "" ? v : null);

function pathData(item: paper.Item): string {
  return (item as unknown as { getPathData(m: paper.Matrix | null, p: number): string }).getPathData(null, 6);
}

/** The part's own path data, or its children's down to `pathDepth` levels. */
export function partPaths(item: paper.Item, depth = pathDepth): string[] {
  if (item instanceof paper.Path || item instanceof paper.CompoundPath) return [pathData(item)];
  if (depth <= 1) return [];
  return (item.children ?? []).flatMap((child) => partPaths(child, depth - 1));
}

function unlocked(engine: EditorEngine): paper.Item[] {
  return engine.items().filter((p) => !p.locked);
}

export function partId(part: paper.Item): string {
  return String(part.id);
}

function partsById(engine: EditorEngine, ids: readonly string[]): paper.Item[] {
  const wanted = new Set(ids.map(String));
  return unlocked(engine).filter((p) => wanted.has(partId(p)));
}

export function partRows(engine: EditorEngine): PartRow[] {
  const parts = unlocked(engine);
  const anyPicked = parts.some((p) => partData.inQuote.read(p) !== null);
  const upi = engine.unitsPerInch;
  return parts.map((part, i) => {
    const customName = partData.partName.read(part);
    const picked = partData.inQuote.read(part) !== null;
    const b = part.bounds;
    return {
      id: partId(part),
      name: customName ?? (filled(part.name ?? null) ?? translate("Part {n}", { n: i + 1 })),
      customName,
      pkg: partData.package.read(part),
      hours: partData.hours.read(part),
      markup: partData.markup.read(part),
      material: filled(partData.material.read(part)),
      worker: filled(partData.worker.read(part)),
      level: partData.level.read(part),
      inQuote: anyPicked ? picked : true,
      picked,
      widthIn: b.width / upi,
      heightIn: b.height / upi,
      areaSqIn: itemArea([part], upi),
      price: partData.price.read(part),
      paths: partPaths(part),
      box: { x: b.x, y: b.y, w: b.width, h: b.height },
      pieceId: partData.piece.read(part),
    };
  });
}

export function jobRecord(engine: EditorEngine): JobRecord {
  return normaliseJob(engine.content ? (engine.content.data as Record<string, unknown> | null)?.["zeft.job"] : undefined);
}

function unite(a: Box, b: Box): Box {
  const x = Math.min(a.x, b.x);
  const y = Math.min(a.y, b.y);
  return { x, y, w: Math.max(a.x + a.w, b.x + b.w) - x, h: Math.max(a.y + a.h, b.y + b.h) - y };
}

/** The quoted rows in order; rows of a piece the job record knows share one line at the place of the first. */
export function quoteLines(engine: EditorEngine): QuoteLine[] {
  const job = jobRecord(engine);
  const lines: QuoteLine[] = [];
  const pieceLines = new Map<string, QuoteLine>();
  for (const row of partRows(engine)) {
    if (!row.inQuote) continue;
    const piece = row.pieceId !== null ? job.pieces[row.pieceId] : undefined;
    if (row.pieceId === null || !piece) {
      lines.push({
        id: row.id,
        kind: "part",
        name: row.name,
        customName: row.customName,
        pkg: row.pkg,
        count: 1,
        memberIds: [row.id],
        hours: row.hours,
        markup: row.markup,
        material: row.material,
        level: row.level,
        worker: row.worker,
        price: row.price,
        areaSqIn: row.areaSqIn,
        paths: [...row.paths],
        box: { ...row.box },
        boxSqIn: row.box.w * row.box.h,
      });
      continue;
    }
    const line = pieceLines.get(row.pieceId);
    if (line) {
      line.count += 1;
      line.memberIds.push(row.id);
      line.areaSqIn += row.areaSqIn;
      line.paths.push(...row.paths);
      line.box = unite(line.box, row.box);
      line.boxSqIn += row.box.w * row.box.h;
      continue;
    }
    const started: QuoteLine = {
      id: `piece:${row.pieceId}`,
      kind: "piece",
      name: piece.name,
      customName: piece.name,
      pkg: row.pkg,
      count: 1,
      memberIds: [row.id],
      hours: piece.hours,
      markup: piece.markup,
      material: piece.material,
      level: piece.level,
      worker: piece.worker,
      price: piece.price,
      areaSqIn: row.areaSqIn,
      paths: [...row.paths],
      box: { ...row.box },
      boxSqIn: row.box.w * row.box.h,
    };
    pieceLines.set(row.pieceId, started);
    lines.push(started);
  }
  return lines;
}

export function packages(engine: EditorEngine): string[] {
  const names: string[] = [];
  for (const part of engine.items()) {
    const pkg = partData.package.read(part);
    if (pkg !== null && !names.includes(pkg)) names.push(pkg);
  }
  return names;
}

export function quotePicks(engine: EditorEngine): number {
  return unlocked(engine).filter((p) => partData.inQuote.read(p) !== null).length;
}

export function selectedIds(engine: EditorEngine): string[] {
  return engine.selection().map(partId);
}

// ---- marks ----------------------------------------------------------------

/** Picked unlocked parts as copies filled with the accent colour at alpha 0.16, outlined at 1.5 px. */
export function drawQuoteMarks(engine: EditorEngine): void {
  const chrome = engine.layers.chrome;
  for (const mark of chrome.children.filter((c) => c.data?.[markTag] === true)) mark.remove();
  const accent = canvasScenes[engine.sceneName].accent;
  const matrix = engine.content?.matrix;
  for (const part of unlocked(engine)) {
    if (partData.inQuote.read(part) === null) continue;
    const mark = part.clone({ insert: false });
    if (matrix && !matrix.isIdentity()) mark.transform(matrix);
    const fill = new paper.Color(accent);
    fill.alpha = 0.16;
    mark.fillColor = fill;
    mark.strokeColor = new paper.Color(accent);
    mark.strokeWidth = 1.5;
    mark.strokeScaling = false;
    mark.dashArray = [];
    mark.data = { [markTag]: true };
    mark.locked = true;
    chrome.addChild(mark);
  }
}

// ---- writing --------------------------------------------------------------

/** After a writer: the document is marked changed when something changed, and stats are reported. */
function afterWrite(engine: EditorEngine, changed: boolean, status?: string | null): void {
  if (changed) engine.setDirty(true);
  engine.emit(status ?? null);
}

function writeJobValue(engine: EditorEngine, job: JobRecord): void {
  if (!engine.content) return;
  partData.job.write(engine.content, JSON.parse(JSON.stringify(job)) as Record<string, unknown>);
}

export function setPartName(engine: EditorEngine, id: string, name: string): void {
  const [part] = partsById(engine, [id]);
  if (!part) return;
  const before = partData.partName.read(part);
  partData.partName.write(part, typeof name === "string" ? name : null);
  afterWrite(engine, partData.partName.read(part) !== before);
}

export function setPartPrice(engine: EditorEngine, id: string, price: number | null): void {
  const [part] = partsById(engine, [id]);
  if (!part) return;
  const before = partData.price.read(part);
  partData.price.write(part, typeof price === "number" && Number.isFinite(price) ? price : null);
  afterWrite(engine, partData.price.read(part) !== before);
}

export function setPartInQuote(engine: EditorEngine, ids: readonly string[], on: boolean): number {
  let count = 0;
  for (const part of partsById(engine, ids)) {
    if ((partData.inQuote.read(part) !== null) === on) continue;
    partData.inQuote.write(part, on ? true : null);
    count += 1;
  }
  drawQuoteMarks(engine);
  afterWrite(engine, count > 0);
  return count;
}

export function clearQuotePicks(engine: EditorEngine): number {
  return setPartInQuote(
    engine,
    unlocked(engine).filter((p) => partData.inQuote.read(p) !== null).map(partId),
    false,
  );
}

export function setPackage(engine: EditorEngine, ids: readonly string[], name: string): number {
  const next = typeof name === "string" && name.trim() !== "" ? name.trim() : null;
  let count = 0;
  for (const part of partsById(engine, ids)) {
    if (partData.package.read(part) === next) continue;
    partData.package.write(part, next);
    count += 1;
  }
  const status =
    next === null
      ? translate("{n} part(s) taken out of their package", { n: count })
      : translate("{n} part(s) in “{name}”", { n: count, name: next });
  afterWrite(engine, count > 0, status);
  return count;
}

export function renamePackage(engine: EditorEngine, from: string, to: string): number {
  const next = typeof to === "string" ? to.trim() : "";
  if (next === "" || next === from) return 0;
  let count = 0;
  for (const part of unlocked(engine)) {
    if (partData.package.read(part) !== from) continue;
    partData.package.write(part, next);
    count += 1;
  }
  afterWrite(engine, count > 0, translate("“{old}” is now “{new}” — {n} part(s)", { old: from, new: next, n: count }));
  return count;
}

const costingFields = {
  hours: partData.hours,
  markup: partData.markup,
  material: partData.material,
  level: partData.level,
  worker: partData.worker,
} as const;

/** The stored costing value as it sits in the data (not as its reader judges it). */
function storedValue(part: paper.Item, key: string): unknown {
  const data = part.data as Record<string, unknown> | null;
  return data && typeof data === "object" ? data[key] : undefined;
}

export function setPartCosting(engine: EditorEngine, ids: readonly string[], key: CostingKey, value: unknown): number {
  const field = costingFields[key];
  if (!field) return 0;
  const next = costingValue(value);
  let count = 0;
  for (const part of partsById(engine, ids)) {
    const data = (part.data ?? {}) as Record<string, unknown>;
    const had = Object.prototype.hasOwnProperty.call(data, field.key);
    if (next === null ? !had : had && storedValue(part, field.key) === next) continue;
    if (next === null) delete data[field.key];
    else data[field.key] = next;
    part.data = data;
    count += 1;
  }
  afterWrite(engine, count > 0);
  return count;
}

export function writeJob(engine: EditorEngine, record: unknown): void {
  writeJobValue(engine, normaliseJob(record));
  afterWrite(engine, true);
}

function changeJob(engine: EditorEngine, change: (job: JobRecord) => void): void {
  const job = jobRecord(engine);
  change(job);
  writeJobValue(engine, job);
  afterWrite(engine, true);
}

export function makePiece(engine: EditorEngine, ids: readonly string[], name: string): string | null {
  const parts = partsById(engine, ids);
  if (parts.length < 2) {
    engine.refuse("Pick two or more parts to sell as one piece.");
    return null;
  }
  const id = newPieceId();
  const shown = typeof name === "string" ? name.trim() : "";
  for (const part of parts) partData.piece.write(part, id);
  changeJob(engine, (job) => {
    job.pieces[id] = emptyPiece(shown);
  });
  engine.say('{n} part(s) are one piece now — "{name}".', { n: parts.length, name: shown });
  return id;
}

export function unmakePiece(engine: EditorEngine, pieceId: string): void {
  let count = 0;
  for (const part of engine.items()) {
    if (partData.piece.read(part) !== pieceId) continue;
    partData.piece.write(part, null);
    count += 1;
  }
  changeJob(engine, (job) => {
    delete job.pieces[pieceId];
  });
  engine.say("{n} part(s) are priced on their own again.", { n: count });
}

export function renamePiece(engine: EditorEngine, pieceId: string, name: string): void {
  const job = jobRecord(engine);
  const piece = job.pieces[pieceId];
  const next = typeof name === "string" ? name.trim() : "";
  if (!piece || piece.name === next) return;
  piece.name = next;
  writeJobValue(engine, job);
  afterWrite(engine, true);
}

export function setPieceCosting(engine: EditorEngine, pieceId: string, key: CostingKey | "price", value: unknown): void {
  const job = jobRecord(engine);
  const piece = job.pieces[pieceId];
  if (!piece) return;
  let next: string | number | null = costingValue(value);
  if (key === "price") next = typeof value === "number" && Number.isFinite(value) ? value : null;
  if ((key === "hours" || key === "markup" || key === "level") && typeof next !== "number") next = null;
  if ((key === "material" || key === "worker") && typeof next !== "string") next = null;
  if (piece[key] === next) return;
  (piece as unknown as Record<string, unknown>)[key] = next;
  writeJobValue(engine, job);
  afterWrite(engine, true);
}

export function setQuoteTerms(engine: EditorEngine, terms: Record<string, unknown>): void {
  changeJob(engine, (job) => {
    job.terms = { ...job.terms, ...(terms !== null && typeof terms === "object" && !Array.isArray(terms) ? terms : {}) };
  });
}

export function setQuoteComment(engine: EditorEngine, text: string | null): void {
  const next = typeof text === "string" && text.trim() !== "" ? text : null;
  if (jobRecord(engine).comment === next) return;
  changeJob(engine, (job) => {
    job.comment = next;
  });
}

export function setJobMode(engine: EditorEngine, mode: JobMode): void {
  const next: JobMode = mode === "precut" ? "precut" : "labour";
  if (jobRecord(engine).mode === next) return;
  const text =
    next === "precut"
      ? "Pre-cuts only — the hours are kept and are not being charged."
      : "With labour — the hours are being charged again.";
  changeJob(engine, (job) => {
    job.mode = next;
  });
  engine.say(text);
}

export function addOtherWork(engine: EditorEngine): string {
  const id = newOtherWorkId();
  changeJob(engine, (job) => {
    job.extras.push({ id, name: "", price: null });
  });
  return id;
}

export function setOtherWork(engine: EditorEngine, id: string, changes: Partial<Pick<OtherWork, "name" | "price">>): void {
  const job = jobRecord(engine);
  const entry = job.extras.find((e) => e.id === id);
  if (!entry) return;
  if (typeof changes.name === "string") entry.name = changes.name;
  if ("price" in changes) entry.price = typeof changes.price === "number" && Number.isFinite(changes.price) ? changes.price : null;
  writeJobValue(engine, job);
  afterWrite(engine, true);
}

export function removeOtherWork(engine: EditorEngine, id: string): void {
  const job = jobRecord(engine);
  if (!job.extras.some((e) => e.id === id)) return;
  job.extras = job.extras.filter((e) => e.id !== id);
  writeJobValue(engine, job);
  afterWrite(engine, true);
}

// ---- selecting ------------------------------------------------------------

export function selectParts(engine: EditorEngine, ids: readonly string[]): number {
  const parts = partsById(engine, ids);
  engine.setSelection(parts);
  if (parts.length === 0) engine.emit(translate("Nothing selected"));
  else engine.emit(translate("{n} part(s) selected", { n: parts.length }));
  return parts.length;
}

export function selectPackage(engine: EditorEngine, name: string): number {
  const parts = unlocked(engine).filter((p) => partData.package.read(p) === name);
  if (parts.length === 0) {
    engine.refuse("Nothing is in “{pkg}”.", { pkg: name });
    return 0;
  }
  engine.setSelection(parts);
  engine.emit(translate("{n} part(s) in “{name}”", { n: parts.length, name }));
  return parts.length;
}

export function selectQuotePicked(engine: EditorEngine): number {
  const parts = unlocked(engine).filter((p) => partData.inQuote.read(p) !== null);
  engine.setSelection(parts);
  if (parts.length === 0) {
    engine.refuse("Nothing selected");
    return 0;
  }
  const bounds = engine.selectionBounds();
  if (bounds) engine.fitTo(bounds, null);
  engine.emit(translate("{n} part(s) selected", { n: parts.length }));
  return parts.length;
}

// One in-memory clipboard for the whole window. A paste waits for a click,
// with a dashed ghost of the parts following the pointer, and keeps the parts
// at their own size when the source was drawn at another scale.
import paper from "paper";
import { translate } from "../../foundation/translate";
import { leavesOf, recordedInWalkOrder, restoreInWalkOrder, fileColoursOf, type FileColours } from "../document/fileColours";
import { partData } from "../document/partData";
import type { EditorEngine } from "./EditorEngine";
import { needsCopiedMark, transformPart } from "./partTransform";
import { canvasScenes, displayStroke } from "./scenes";
import { drawSelectionMarks, selection, selectionBounds, withSelection } from "./selection";

export interface ClipboardEntry {
  json: string;
  themed: ReadonlyArray<FileColours | null>;
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface Clipboard {
  from: number;
  unitsPerInch: number;
  bounds: { x: number; y: number; w: number; h: number };
  entries: ClipboardEntry[];
}

/** A paste waiting for its click. */
export interface PendingPaste {
  clip: Clipboard;
  factor: number;
  ghost: paper.Group;
  count: number;
}

let clipboard: Clipboard | null = null;

/** A context menu this soon after a cancelled paste belongs to the cancelling click. */
export const contextMenuSwallowMs = 500;

export function currentClipboard(): Clipboard | null {
  return clipboard;
}

/** Empties the window's clipboard (tests start clean with it). */
export function clearClipboard(): void {
  clipboard = null;
}

export function copy(engine: EditorEngine): boolean {
  const parts = selection(engine);
  const bounds = selectionBounds(engine);
  if (parts.length === 0 || !bounds) {
    engine.refuse("Nothing selected");
    return false;
  }
  clipboard = {
    from: engine.docId,
    unitsPerInch: engine.unitsPerInch,
    bounds: { x: bounds.x, y: bounds.y, w: bounds.width, h: bounds.height },
    entries: parts.map((p) => ({
      json: p.exportJSON({ precision: 6 }) as unknown as string,
      themed: recordedInWalkOrder(p),
      x: p.bounds.x,
      y: p.bounds.y,
      w: p.bounds.width,
      h: p.bounds.height,
    })),
  };
  engine.emit(translate("Copy — {n} object(s)", { n: parts.length }));
  return true;
}

export function cut(engine: EditorEngine): void {
  if (copy(engine)) remove(engine);
}

export function remove(engine: EditorEngine): void {
  withSelection(engine, "Clear", (parts) => {
    for (const p of parts) p.remove();
    engine.sel.clear();
  });
}

/** Shows the file colours of a copied item the way this screen shows them; fills are never shown. */
function showCopied(engine: EditorEngine, item: paper.Item): void {
  for (const leaf of leavesOf(item)) {
    const stroke = fileColoursOf(leaf)?.stroke ?? null;
    if (stroke !== null) {
      leaf.strokeColor = new paper.Color(displayStroke(stroke, engine.sceneName, engine.ink));
      leaf.strokeWidth = 1;
      leaf.strokeScaling = false;
    }
    leaf.fillColor = null;
  }
}

function importEntry(entry: ClipboardEntry, into: paper.Item): paper.Item | null {
  try {
    const item = into.importJSON(entry.json) as paper.Item | null;
    return item && item.parent === into ? item : null;
  } catch {
    return null;
  }
}

export function paste(engine: EditorEngine): void {
  const clip = clipboard;
  if (!clip || clip.entries.length === 0) {
    engine.refuse("Clipboard empty");
    return;
  }
  if (!engine.content) return;
  cancelPaste(engine, false);
  const factor = engine.unitsPerInch / clip.unitsPerInch;
  const ghost = new paper.Group({ insert: false });
  engine.layers.chrome.addChild(ghost);
  let count = 0;
  for (const entry of clip.entries) {
    const item = importEntry(entry, ghost);
    if (!item) continue;
    count += 1;
    transformPart(item, copiedMatrix(clip, entry, factor, new paper.Point(0, 0)));
  }
  if (count === 0) {
    ghost.remove();
    engine.refuse("Nothing on the clipboard could be pasted");
    return;
  }
  const accent = new paper.Color(canvasScenes[engine.sceneName].accent);
  for (const leaf of leavesOf(ghost)) {
    leaf.strokeColor = accent;
    leaf.strokeWidth = 1;
    leaf.strokeScaling = false;
    leaf.dashArray = [4, 3];
    leaf.fillColor = null;
  }
  ghost.opacity = 0.85;
  const centre = engine.scope.view.center;
  ghost.position = ghost.position.add(centre.subtract(ghost.bounds.center));
  engine.pendingPaste = { clip, factor, ghost, count };
  engine.emit(translate("Paste — click where the {n} object(s) should go", { n: count }));
}

/** Where an entry goes: its top-left at the drop point plus its offset in the copied bounds, scaled. */
function copiedMatrix(clip: Clipboard, entry: ClipboardEntry, factor: number, at: paper.Point): paper.Matrix {
  const target = at.add(new paper.Point(entry.x - clip.bounds.x, entry.y - clip.bounds.y).multiply(factor));
  return new paper.Matrix().translate(target).scale(factor).translate(-entry.x, -entry.y);
}

/** The waiting paste's ghost follows the pointer with its top-left corner. */
export function movePasteGhost(engine: EditorEngine, point: paper.Point): void {
  const pending = engine.pendingPaste;
  if (!pending) return;
  pending.ghost.translate(point.subtract(pending.ghost.bounds.topLeft));
}

/** Drops the waiting paste at the click as one undo step. */
export function dropPaste(engine: EditorEngine, at: paper.Point): void {
  const pending = engine.pendingPaste;
  if (!pending || !engine.content) return;
  pending.ghost.remove();
  engine.pendingPaste = null;
  const { clip, factor } = pending;
  engine.begin();
  const dropped: paper.Item[] = [];
  for (const entry of clip.entries) {
    const item = importEntry(entry, engine.content);
    if (!item) continue;
    transformPart(item, copiedMatrix(clip, entry, factor, at));
    restoreInWalkOrder(item, entry.themed, factor);
    showCopied(engine, item);
    const text = partData.text.read(item);
    if (text) partData.text.write(item, { ...text, size: text.size * factor, tracking: text.tracking * factor });
    if (needsCopiedMark(item)) partData.copied.write(item, true);
    dropped.push(item);
  }
  engine.sel = new Set(dropped);
  drawSelectionMarks(engine);
  engine.redrawMarks();
  engine.emit(translate("Paste — {n} object(s)", { n: dropped.length }));
  if (clip.unitsPerInch !== engine.unitsPerInch) {
    engine.callbacks.onNotice?.(
      translate(
        "Pasted {n} object(s) from a file drawn at a different scale — kept at their own size, so they measure the same as they did there.",
        { n: dropped.length },
      ),
      "info",
    );
  }
}

/** Cancels a waiting paste ("Paste cancelled"); answers whether one was waiting. */
export function cancelPaste(engine: EditorEngine, report = true): boolean {
  const pending = engine.pendingPaste;
  if (!pending) return false;
  pending.ghost.remove();
  engine.pendingPaste = null;
  engine.pasteCancelledAt = Date.now();
  if (report) engine.emit("Paste cancelled");
  return true;
}

/** Whether a context menu arrives right after a cancelled paste and must not open. */
export function swallowContextMenu(engine: EditorEngine): boolean {
  const at = engine.pasteCancelledAt;
  return at !== null && Date.now() - at < contextMenuSwallowMs;
}

/** Copies the selection in place as one step; the copies become the selection. */
export function duplicate(engine: EditorEngine): void {
  withSelection(engine, "Duplicate", (parts) => {
    const copies = parts.map((p) => {
      const copy = p.clone({ insert: false }) as paper.Item;
      copy.insertAbove(engine.content!.lastChild);
      restoreInWalkOrder(copy, recordedInWalkOrder(p));
      if (needsCopiedMark(copy)) partData.copied.write(copy, true);
      return copy;
    });
    engine.sel = new Set(copies);
    engine.redrawMarks();
  });
}

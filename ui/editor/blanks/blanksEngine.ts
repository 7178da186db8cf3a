// The engine's side of the blanks: its copy of the list and its active blank,
// finding blanks under a point, and moving the pattern onto a blank.
import paper from "paper";
import { translate } from "../../foundation/translate";
import { formatLength, formatSize } from "../../foundation/units";
import type { EditorEngine } from "../engine/EditorEngine";
import { moveParts } from "../engine/partTransform";
import type { CutScope } from "../engine/types";
import { selection } from "../engine/selection";
import { blankRect, fitTo } from "../engine/view";
import { anchorPoint, blankSlackIn, defaultOrigin, isOrigin, materialShown, type MaterialBlank } from "./materialBlank";
import { drawBlanks } from "./drawBlanks";


export const noBlankSet = "No blank set — Layout → Material Blanks";

function sizeText(blank: MaterialBlank): string {
  return formatSize(blank.widthIn, blank.heightIn);
}

export function activeBlank(engine: EditorEngine): MaterialBlank | null {
  return engine.blanks.find((b) => b.id === engine.activeBlankId) ?? null;
}

/** A blank's rectangle in document units. */
export function rectOf(engine: EditorEngine, blank: MaterialBlank): paper.Rectangle | null {
  return blankRect(blank, engine.unitsPerInch);
}

/** The rectangle of the blank with this id, or of the active blank. */
export function blankBounds(engine: EditorEngine, id?: string | null): paper.Rectangle | null {
  const blank = id === undefined || id === null ? activeBlank(engine) : engine.blanks.find((b) => b.id === id);
  return blank ? rectOf(engine, blank) : null;
}

export function allBlanksBounds(engine: EditorEngine): paper.Rectangle | null {
  let all: paper.Rectangle | null = null;
  for (const blank of engine.blanks) {
    const r = rectOf(engine, blank);
    if (r) all = all ? all.unite(r) : r;
  }
  return all;
}

/** The parts whose bounds meet the active blank. */
export function onActiveMaterial(engine: EditorEngine, parts: readonly paper.Item[]): paper.Item[] {
  const rect = blankBounds(engine);
  return rect ? parts.filter((p) => rect.intersects(p.bounds)) : [];
}

/** The parts whose bounds meet any blank. */
export function onMaterial(engine: EditorEngine, parts: readonly paper.Item[]): paper.Item[] {
  const rects = engine.blanks.map((b) => rectOf(engine, b)).filter((r): r is paper.Rectangle => r !== null);
  return parts.filter((p) => rects.some((r) => r.intersects(p.bounds)));
}

/** Takes the list the shell keeps; the active blank is the given one when listed, else the first. */
export function setBlanks(engine: EditorEngine, list: readonly MaterialBlank[], activeId: string | null): void {
  engine.blanks = list.map((b) => ({ ...b }));
  engine.activeBlankId = list.some((b) => b.id === activeId) ? activeId : (list[0]?.id ?? null);
  drawBlanks(engine);
  engine.restartOverlapScan();
  const active = activeBlank(engine);
  if (!active) {
    engine.emit("Blank cleared");
    return;
  }
  let text = translate("Blank {size}", { size: sizeText(active) });
  if (active.material !== "") text += ` — ${materialShown(active.material)}`;
  if (list.length > 1) text += translate(" ({n} sheets)", { n: list.length });
  engine.emit(text);
}

export function setActiveBlank(engine: EditorEngine, id: string): boolean {
  const blank = engine.blanks.find((b) => b.id === id);
  if (!blank) return false;
  const changed = engine.activeBlankId !== id;
  engine.activeBlankId = id;
  if (changed) {
    drawBlanks(engine);
    engine.callbacks.onActiveBlank?.(id);
  }
  engine.emit(
    translate("Active blank — {material} {size}", {
      material: blank.material !== "" ? materialShown(blank.material) : translate("unnamed"),
      size: sizeText(blank),
    }),
  );
  return true;
}

/** The last blank in the list whose rectangle holds the document point. */
export function blankAtPoint(engine: EditorEngine, point: paper.Point): string | null {
  for (let i = engine.blanks.length - 1; i >= 0; i--) {
    const blank = engine.blanks[i]!;
    if (rectOf(engine, blank)?.contains(point)) return blank.id;
  }
  return null;
}

export function blankAt(engine: EditorEngine, viewX: number, viewY: number): string | null {
  return blankAtPoint(engine, engine.scope.view.viewToProject(new paper.Point(viewX, viewY)));
}

export function blankUnderCursor(engine: EditorEngine): string | null {
  return engine.lastPointer ? blankAtPoint(engine, engine.lastPointer) : null;
}

/** Activates the next (or previous) blank in list order, wrapping round; null when there is none to go to. */
export function cycleBlank(engine: EditorEngine, step: 1 | -1): string | null {
  const count = engine.blanks.length;
  if (count < 2) {
    engine.refuse(count === 1 ? "Only one blank — Layout → Material Blanks adds another" : noBlankSet);
    return null;
  }
  const at = engine.blanks.findIndex((b) => b.id === engine.activeBlankId);
  const next = engine.blanks[(((at < 0 ? 0 : at) + step) % count + count) % count]!;
  setActiveBlank(engine, next.id);
  return next.id;
}

/** Fits the view to the blank unless the view already shows all of it; false for an unknown blank. */
export function revealBlank(engine: EditorEngine, id: string): boolean {
  const rect = blankBounds(engine, id);
  if (!rect) return false;
  if (!engine.scope.view.bounds.contains(rect)) fitTo(engine, rect, "Fit to Blank");
  return true;
}

/** Moves the whole content so that its bounding box sits at the blank's anchor, as one step. */
export function placeOnBlank(engine: EditorEngine, origin?: number): void {
  const blank = activeBlank(engine);
  const rect = blank ? rectOf(engine, blank) : null;
  if (!blank || !rect) {
    engine.refuse(noBlankSet);
    return;
  }
  const parts = engine.items();
  if (!engine.content || parts.length === 0) {
    engine.refuse("Nothing to place");
    return;
  }
  const o = isOrigin(origin) ? origin : isOrigin(blank.origin) ? blank.origin : defaultOrigin;
  const box = engine.content.bounds;
  const to = anchorPoint(o, rect.left, rect.top, rect.width - box.width, rect.height - box.height);
  engine.begin();
  moveParts(parts, to.x - box.left, to.y - box.top);
  engine.redrawMarks();
  engine.redrawChrome();
  const upi = engine.unitsPerInch;
  let text = translate("Pattern placed on the blank — {content} on {blank}", {
    content: formatSize(box.width / upi, box.height / upi),
    blank: sizeText(blank),
  });
  if (blank.material !== "") text += ` (${materialShown(blank.material)})`;
  engine.emit(text);
}

/** The unlocked visible parts a cut of this scope covers. */
export function scopeParts(engine: EditorEngine, scope: CutScope): paper.Item[] {
  const parts = scope === "selection" ? selection(engine) : onActiveMaterial(engine, engine.items());
  return parts.filter((p) => !p.locked && p.visible);
}

/** Moves the scope's parts onto the active blank by the shortest move along each axis; true when it moved them. */
export function placeCutOnBlank(engine: EditorEngine, scope: CutScope): boolean {
  const blank = activeBlank(engine);
  const rect = blank ? rectOf(engine, blank) : null;
  if (!blank || !rect) {
    engine.refuse(noBlankSet);
    return false;
  }
  const parts = scopeParts(engine, scope);
  if (parts.length === 0) {
    engine.refuse("Nothing to move onto the film");
    return false;
  }
  const upi = engine.unitsPerInch;
  const slack = blankSlackIn * upi;
  const box = parts.map((p) => p.bounds).reduce((a, b) => a.unite(b));
  if (box.width > rect.width + slack || box.height > rect.height + slack) {
    engine.refuse("These parts measure {parts} and the blank is {blank} — they will not fit on this film however they are moved.", {
      parts: formatSize(box.width / upi, box.height / upi),
      blank: sizeText(blank),
    });
    return false;
  }
  const shift = (start: number, end: number, from: number, to: number) => (start < from ? from - start : end > to ? to - end : 0);
  const dx = shift(box.left, box.right, rect.left, rect.right);
  const dy = shift(box.top, box.bottom, rect.top, rect.bottom);
  if (Math.abs(dx) < slack && Math.abs(dy) < slack) return false;
  engine.begin();
  moveParts(parts, dx, dy);
  engine.redrawMarks();
  engine.redrawChrome();
  engine.emit(
    translate("{n} part(s) moved onto the film — {x} along the roll, {y} across it", {
      n: parts.length,
      x: formatLength(Math.abs(dx) / upi, "normal"),
      y: formatLength(Math.abs(dy) / upi, "normal"),
    }),
  );
  return true;
}

/** Whether the content's box fits the active blank (0.001 in slack); null without a blank or content. */
export function patternFitsBlank(engine: EditorEngine): boolean | null {
  const rect = blankBounds(engine);
  if (!rect || !engine.content || engine.items().length === 0) return null;
  const box = engine.content.bounds;
  const slack = blankSlackIn * engine.unitsPerInch;
  return box.width <= rect.width + slack && box.height <= rect.height + slack;
}

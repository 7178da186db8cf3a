// The arrangement operations of the menus, each one undo step on the
// selection. Every transform moves the parts' wrap and ghost data with them.
import paper from "paper";
import { translate } from "../../../foundation/translate";
import { formatArea, formatLengthNumber, unitLabel } from "../../../foundation/units";
import type { EditorEngine } from "../../engine/EditorEngine";
import { transformPart } from "../../engine/partTransform";
import { partData } from "../../document/partData";
import { recordedInWalkOrder, restoreInWalkOrder } from "../../document/fileColours";
import { itemArea } from "../../geometry/rings";

export type MirrorAxis = "h" | "v";
export type OrderStep = "front" | "back" | "forward" | "backward";
export type AlignEdge = "left" | "right" | "top" | "bottom" | "centerH" | "centerV";

/** Copies one Array may make at a time. */
export const maxArrayCopies = 10000;
/** The largest side a typed size may have, inches. */
export const maxTypedSideIn = 1000;

function transformAll(parts: readonly paper.Item[], matrix: paper.Matrix): void {
  for (const part of parts) transformPart(part, matrix);
}

export function rotate(engine: EditorEngine, degrees: number): void {
  if (!Number.isFinite(degrees)) return;
  engine.withSelection(translate("Rotate {degrees}°", { degrees: String(degrees) }), (parts, bounds) => {
    transformAll(parts, new paper.Matrix().rotate(degrees, bounds.center));
    engine.redrawMarks();
  });
}

export function mirror(engine: EditorEngine, axis: MirrorAxis): void {
  engine.withSelection(axis === "h" ? "Horizontal Mirror" : "Vertical Mirror", (parts, bounds) => {
    const matrix = axis === "h" ? new paper.Matrix().scale(-1, 1, bounds.center) : new paper.Matrix().scale(1, -1, bounds.center);
    transformAll(parts, matrix);
    engine.redrawMarks();
  });
}

export function group(engine: EditorEngine): void {
  engine.withSelection("Group", (parts) => {
    if (parts.length < 2) return { refuse: translate("Select at least two objects to group") };
    const top = parts[parts.length - 1]!;
    const made = new paper.Group({ insert: false });
    made.insertAbove(top);
    made.addChildren(parts);
    engine.sel = new Set([made]);
  });
}

export function ungroup(engine: EditorEngine): void {
  engine.withSelection("Ungroup", (parts) => {
    const next: paper.Item[] = [];
    for (const part of parts) {
      if (!(part instanceof paper.Group) || part.children.length === 0) {
        next.push(part);
        continue;
      }
      const children = [...part.children];
      for (const child of children) {
        child.transform(part.matrix);
        child.insertBelow(part);
      }
      part.remove();
      next.push(...children);
    }
    engine.sel = new Set(next);
  });
}

export function order(engine: EditorEngine, step: OrderStep): void {
  const labels: Record<OrderStep, string> = { front: "To Front", back: "To Back", forward: "Bring Forward", backward: "Send Backward" };
  engine.withSelection(labels[step], (parts) => {
    const content = engine.content!;
    if (step === "front") for (const p of parts) content.addChild(p);
    else if (step === "back") for (const p of [...parts].reverse()) content.insertChild(0, p);
    else if (step === "forward") {
      for (const p of [...parts].reverse()) {
        const next = p.nextSibling;
        if (next && !engine.sel.has(next)) p.insertAbove(next);
      }
    } else {
      for (const p of parts) {
        const previous = p.previousSibling;
        if (previous && !engine.sel.has(previous)) p.insertBelow(previous);
      }
    }
  });
}

/** Centres onto the selection's centre line: "x" lines up the centres along a vertical line. */
export function align(engine: EditorEngine, axis: "x" | "y"): void {
  engine.withSelection(axis === "x" ? "Align Centres (vertical)" : "Align Centres (horizontal)", (parts, bounds) => {
    for (const p of parts) {
      const c = p.bounds.center;
      transformPart(p, new paper.Matrix().translate(axis === "x" ? bounds.center.x - c.x : 0, axis === "y" ? bounds.center.y - c.y : 0));
    }
    engine.redrawMarks();
  });
}

export function alignTo(engine: EditorEngine, edge: AlignEdge): void {
  const labels: Record<AlignEdge, string> = {
    left: "Align Left",
    right: "Align Right",
    top: "Align Top",
    bottom: "Align Bottom",
    centerH: "Center Horizontally",
    centerV: "Center Vertically",
  };
  engine.withSelection(labels[edge], (parts, box) => {
    for (const p of parts) {
      const b = p.bounds;
      const dx = edge === "left" ? box.left - b.left : edge === "right" ? box.right - b.right : edge === "centerH" ? box.center.x - b.center.x : 0;
      const dy = edge === "top" ? box.top - b.top : edge === "bottom" ? box.bottom - b.bottom : edge === "centerV" ? box.center.y - b.center.y : 0;
      transformPart(p, new paper.Matrix().translate(dx, dy));
    }
    engine.redrawMarks();
  });
}

export function distribute(engine: EditorEngine, axis: "x" | "y"): void {
  engine.withSelection(axis === "x" ? "Equal Horizontal Spacing" : "Equal Vertical Spacing", (parts) => {
    if (parts.length < 3) return { refuse: translate("Equal spacing needs at least three objects") };
    const start = (p: paper.Item) => (axis === "x" ? p.bounds.left : p.bounds.top);
    const size = (p: paper.Item) => (axis === "x" ? p.bounds.width : p.bounds.height);
    const sorted = [...parts].sort((a, b) => start(a) - start(b));
    const first = sorted[0]!;
    const lastPart = sorted[sorted.length - 1]!;
    const span = start(lastPart) + size(lastPart) - start(first);
    const gap = (span - sorted.reduce((sum, p) => sum + size(p), 0)) / (sorted.length - 1);
    let at = start(first);
    for (const p of sorted) {
      const d = at - start(p);
      transformPart(p, new paper.Matrix().translate(axis === "x" ? d : 0, axis === "y" ? d : 0));
      at += size(p) + gap;
    }
    engine.redrawMarks();
  });
}

/** The refusal of an Array before anything is copied, or null when it may go ahead. */
export function arrayRefusal(columns: number, rows: number, selected: number): string | null {
  if (!(columns >= 1 && rows >= 1)) return translate("Array needs at least one row and column");
  const copies = (columns * rows - 1) * selected;
  if (copies > maxArrayCopies) {
    return translate("Array {c} × {r} would make {n} copies — at most 10000 at a time; use fewer rows or columns", { c: columns, r: rows, n: copies });
  }
  return null;
}

/** Copies at column i × (box width + gap) and row j × (box height + gap); the parts themselves stay at (0, 0). */
export function array(engine: EditorEngine, columnsIn: number, rowsIn: number, gapIn: number): void {
  const columns = Math.round(columnsIn);
  const rows = Math.round(rowsIn);
  const gap = Number.isFinite(gapIn) ? gapIn * engine.unitsPerInch : 0;
  engine.withSelection("Array", (parts, box) => {
    const refusal = arrayRefusal(columns, rows, parts.length);
    if (refusal !== null) return { refuse: refusal };
    const made: paper.Item[] = [...parts];
    const colours = parts.map((p) => recordedInWalkOrder(p));
    for (let j = 0; j < rows; j++) {
      for (let i = 0; i < columns; i++) {
        if (i === 0 && j === 0) continue;
        const matrix = new paper.Matrix().translate(i * (box.width + gap), j * (box.height + gap));
        parts.forEach((p, k) => {
          const copy = p.clone({ insert: false, deep: true });
          copy.insertAbove(made[made.length - 1]!);
          restoreInWalkOrder(copy, colours[k]!);
          transformPart(copy, matrix);
          made.push(copy);
        });
      }
    }
    engine.sel = new Set(made);
    engine.redrawMarks();
    return translate("Array {c} × {r} — {n} object(s)", { c: columns, r: rows, n: made.length });
  });
}

export function setLocked(engine: EditorEngine, locked: boolean): void {
  engine.withSelection(locked ? "Lock" : "Unlock", (parts) => {
    for (const p of parts) p.locked = locked;
    return translate(locked ? "Locked {n} object(s)" : "Unlocked {n} object(s)", { n: parts.length });
  });
}

/** Says the area of the selection, or of every part without one. */
export function reportTotalArea(engine: EditorEngine): void {
  const selected = engine.selection();
  const parts = selected.length > 0 ? selected : engine.items();
  if (parts.length === 0) {
    engine.refuse("Nothing to measure");
    return;
  }
  const area = itemArea(parts, engine.unitsPerInch);
  engine.say("Object Total Area — {area} over {n} object(s)", { area: formatArea(area, "small"), n: parts.length });
}

/** "<w> x <h> <unit>" in the display unit. */
export function typedSize(widthIn: number, heightIn: number): string {
  return `${formatLengthNumber(widthIn, "normal")} x ${formatLengthNumber(heightIn, "normal")} ${unitLabel()}`;
}

/** Sets the selection's size from the foot bar, scaled about its top-left corner. */
export function resizeShapes(engine: EditorEngine, widthIn: number, heightIn: number): void {
  const parts = engine.selection();
  const box = engine.selectionBounds();
  if (parts.length === 0 || !box) {
    engine.refuse("Select a shape first");
    return;
  }
  if (engine.toolId !== "resize" && !parts.every((p) => partData.shape.read(p) !== null)) {
    engine.refuse("Only shapes drawn here can be resized — arm the Resize tool to change a pattern's size");
    return;
  }
  if (!(box.width > 0 && box.height > 0)) {
    engine.refuse("That shape has no size to change");
    return;
  }
  if (!(widthIn > 0 && heightIn > 0)) {
    engine.refuse("A size has to be greater than zero");
    return;
  }
  if (widthIn > maxTypedSideIn || heightIn > maxTypedSideIn) {
    engine.refuse("{size} is larger than any roll — check the number", { size: `${widthIn} x ${heightIn}` });
    return;
  }
  const upi = engine.unitsPerInch;
  const sx = (widthIn * upi) / box.width;
  const sy = (heightIn * upi) / box.height;
  if (Math.abs(sx - 1) < 1e-12 && Math.abs(sy - 1) < 1e-12) return;
  engine.withSelection("Resize", (selected, bounds) => {
    transformAll(selected, new paper.Matrix().scale(sx, sy, bounds.topLeft));
    engine.redrawMarks();
    return translate("Resized to {size}", { size: typedSize(widthIn, heightIn) });
  });
}

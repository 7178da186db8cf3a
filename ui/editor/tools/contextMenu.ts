// The canvas context menu's pick and the double-click of the selecting tools.
import paper from "paper";
import type { EditorEngine } from "../engine/EditorEngine";
import { blankAtPoint } from "../blanks/blanksEngine";
import { areaHit, strokeHit } from "./hitTest";
import { selectingTools } from "./toolIds";

export interface MenuPick {
  /** A part or the selection lies under the pointer. */
  hit: boolean;
  /** Parts selected after the pick. */
  selected: number;
}

/**
 * The part under the pointer (stroke, nearest stroke, then area unless the
 * point is inside the selection) becomes the selection when it was not
 * selected; a press on nothing outside the selection clears it.
 */
export function pickForMenu(engine: EditorEngine, viewX: number, viewY: number): MenuPick {
  const point = engine.scope.view.viewToProject(new paper.Point(viewX, viewY));
  const insideSelection = engine.selectionBounds()?.contains(point) ?? false;
  const part = strokeHit(engine, point) ?? (insideSelection ? null : areaHit(engine, point));
  if (part) {
    if (!engine.sel.has(part)) engine.setSelection([part]);
    return { hit: true, selected: engine.sel.size };
  }
  if (insideSelection) return { hit: true, selected: engine.sel.size };
  if (engine.sel.size > 0) engine.selectNone();
  return { hit: false, selected: 0 };
}

/**
 * A double-click: in the node tool a node is inserted on the line; in the
 * selecting tools the part under the pointer is selected and the node tool
 * taken, or with nothing there, the blank under the pointer becomes active.
 */
export function doubleClick(engine: EditorEngine, point: paper.Point): void {
  if (!engine.content) return;
  if (engine.toolId === "node") {
    engine.pressHooks.insertNode?.(point);
    return;
  }
  if (!selectingTools.has(engine.toolId)) return;
  const part = strokeHit(engine, point) ?? areaHit(engine, point);
  if (part) {
    engine.setSelection([part]);
    engine.setTool("node", true);
    return;
  }
  const blank = blankAtPoint(engine, point);
  if (blank !== null) engine.setActiveBlank(blank);
}

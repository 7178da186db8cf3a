// The selecting tools (select, move, resize) and the node tool at rest: a
// press goes through the press rules in order and the first that applies wins.
import { translate } from "../../../foundation/translate";
import type { EnginePointer } from "../../engine/types";
import { cursorAt } from "../cursors";
import { handleAt } from "../handles";
import { guideAtPoint } from "../guides";
import { areaHit, areaHolds, strokeHit } from "../hitTest";
import { ToolState } from "../ToolState";
import type { SelectTool } from "./SelectTool";

export const nodeToolOnePart = "The Node tool works on one part — click a part to edit that one instead";

export class Idle extends ToolState<SelectTool> {
  override onPointerDown(event: EnginePointer): void {
    const engine = this.engine;
    const tool = this.tool.id;
    const point = event.point;
    const node = tool === "node";

    if (!node && engine.pressHooks.measurementBadge?.(event)) return;

    const handle = node ? null : handleAt(engine, point);
    if (handle?.kind === "grip") {
      engine.begin(false);
      engine.emit("Resize");
      this.transition("resizing", { index: handle.index });
      return;
    }
    if (handle?.kind === "rotate") {
      engine.begin(false);
      engine.emit("Rotate");
      this.transition("rotating", { point });
      return;
    }

    if (!node) {
      const guide = guideAtPoint(engine, point);
      if (guide) {
        engine.selectGuide(guide);
        engine.emit("Move Guide");
        this.transition("guide", guide);
        return;
      }
      if (engine.selectedGuide) engine.selectGuide(null);
    }

    if (node) {
      const drag = engine.pressHooks.nodeDrag?.(event);
      if (drag) {
        this.transition("captured", drag);
        return;
      }
    }

    const hit = strokeHit(engine, point);
    if (hit) {
      if (!this.choose(hit, event)) return;
      if (node) {
        const arc = engine.pressHooks.arcEdit?.(event, hit);
        if (arc) this.transition("captured", arc);
        else engine.emit("Node Edit");
        return;
      }
      this.startMove(event);
      return;
    }

    if (!node) {
      if (engine.selection().some((p) => areaHolds(p, point))) {
        this.startMove(event);
        return;
      }
      const inside = areaHit(engine, point);
      if (inside) {
        this.choose(inside, event);
        this.startMove(event);
        return;
      }
    }

    this.transition("marquee", { point, shift: event.shiftKey === true });
  }

  override onPointerMove(event: EnginePointer): void {
    this.engine.pressHooks.hover?.(event);
    this.engine.setCursor(cursorAt(this.engine, event.point));
  }

  /** Shift toggles the part; otherwise an unselected part becomes the only one. False when the press is refused. */
  private choose(part: paper.Item, event: EnginePointer): boolean {
    const engine = this.engine;
    const selected = engine.sel.has(part);
    if (event.shiftKey === true) {
      if (this.tool.id === "node" && !selected) {
        engine.refuse(nodeToolOnePart);
        return false;
      }
      const next = new Set(engine.sel);
      if (selected) next.delete(part);
      else next.add(part);
      engine.setSelection(next);
      return true;
    }
    if (!selected) engine.setSelection([part]);
    return true;
  }

  private startMove(event: EnginePointer): void {
    const engine = this.engine;
    if (engine.selection().length === 0) return;
    engine.begin(false);
    engine.emit(translate("Move Object"));
    this.transition("moving", event);
  }
}

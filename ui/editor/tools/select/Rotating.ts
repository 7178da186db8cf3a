// Rotating the selection about its box's centre from a corner handle. The
// angle accumulates step by step; Shift snaps the total to 15 degrees.
import paper from "paper";
import { decimalText, translate } from "../../../foundation/translate";
import type { EnginePointer } from "../../engine/types";
import { transformPartData } from "../../engine/partTransform";
import { drawSelectionMarks } from "../../engine/selection";
import { primaryHeld } from "../Captured";
import { ToolState } from "../ToolState";
import type { SelectTool } from "./SelectTool";

export const rotateSnapDegrees = 15;

/** An angle wrapped into -180 to 180 (exclusive of -180). */
export function wrapDegrees(degrees: number): number {
  let d = degrees % 360;
  if (d <= -180) d += 360;
  if (d > 180) d -= 360;
  return d;
}

/** "Rotate <d>°" with one decimal, the angle wrapped into (-180, 180]. */
export function rotateStatus(degrees: number): string {
  const shown = wrapDegrees(degrees);
  return translate("Rotate {degrees}°", { degrees: decimalText(Object.is(Math.round(shown * 10), -0) ? 0 : shown, 1) });
}

export class Rotating extends ToolState<SelectTool> {
  private parts: paper.Item[] = [];
  private centre = new paper.Point(0, 0);
  private lastAngle = 0;
  private total = 0;
  private applied = 0;

  override onEnter(info: unknown): void {
    const { point } = info as { point: paper.Point };
    const engine = this.engine;
    this.parts = engine.selection();
    this.centre = engine.selectionBounds()?.center ?? point;
    this.lastAngle = point.subtract(this.centre).angle;
    this.total = 0;
    this.applied = 0;
  }

  override onPointerMove(event: EnginePointer): void {
    if (!primaryHeld(event)) return;
    const engine = this.engine;
    const angle = event.point.subtract(this.centre).angle;
    this.total += wrapDegrees(angle - this.lastAngle);
    this.lastAngle = angle;
    const shift = event.shiftKey === true;
    const target = shift ? Math.round(this.total / rotateSnapDegrees) * rotateSnapDegrees : this.total;
    const step = target - this.applied;
    if (step !== 0) for (const part of this.parts) part.rotate(step, this.centre);
    this.applied = target;
    engine.rotating = { degrees: wrapDegrees(target), snapped: shift };
    drawSelectionMarks(engine);
    engine.emit(rotateStatus(target));
  }

  override onPointerUp(): void {
    this.finish();
    this.transition("idle");
  }

  override onCancel(): void {
    this.finish();
  }

  private finish(): void {
    const engine = this.engine;
    engine.rotating = null;
    const turned = wrapDegrees(this.applied);
    if (this.applied !== 0) {
      const matrix = new paper.Matrix().rotate(this.applied, this.centre);
      for (const part of this.parts) transformPartData(part, matrix);
      engine.setDirty(true);
      engine.redrawMarks();
    }
    this.applied = 0;
    drawSelectionMarks(engine);
    engine.emit(Math.abs(turned) < 0.05 ? "Rotate" : rotateStatus(turned));
  }
}

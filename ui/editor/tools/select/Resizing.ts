// Resizing the selection from one of its eight grips about the opposite grip.
import paper from "paper";
import { translate } from "../../../foundation/translate";
import { formatLengthNumber, unitLabel } from "../../../foundation/units";
import type { EditorEngine } from "../../engine/EditorEngine";
import type { EnginePointer } from "../../engine/types";
import { transformPartData } from "../../engine/partTransform";
import { drawSelectionMarks } from "../../engine/selection";
import { primaryHeld } from "../Captured";
import { gripPoints, isCornerGrip } from "../handles";
import { ToolState } from "../ToolState";
import type { SelectTool } from "./SelectTool";

/** The smallest scale a grip drag gives. */
export const minimumScale = 0.01;

/** "<w> x <h> <unit>" of the selection in the display unit. */
export function sizeText(engine: EditorEngine): string {
  const box = engine.selectionBounds();
  const upi = engine.unitsPerInch;
  const w = formatLengthNumber((box?.width ?? 0) / upi, "normal");
  const h = formatLengthNumber((box?.height ?? 0) / upi, "normal");
  return `${w} x ${h} ${unitLabel()}`;
}

export class Resizing extends ToolState<SelectTool> {
  private parts: paper.Item[] = [];
  private grip = new paper.Point(0, 0);
  private anchor = new paper.Point(0, 0);
  private index = 0;
  private sx = 1;
  private sy = 1;

  override onEnter(info: unknown): void {
    const { index } = info as { index: number };
    const engine = this.engine;
    const box = engine.selectionBounds()!;
    const points = gripPoints(box);
    this.parts = engine.selection();
    this.index = index;
    this.grip = points[index]!;
    this.anchor = points[(index + 4) % 8]!;
    this.sx = 1;
    this.sy = 1;
  }

  override onPointerMove(event: EnginePointer): void {
    if (!primaryHeld(event)) return;
    const engine = this.engine;
    const reach = this.grip.subtract(this.anchor);
    const pulled = event.point.subtract(this.anchor);
    let sx = this.sx;
    let sy = this.sy;
    if (isCornerGrip(this.index)) {
      const length = reach.dot(reach);
      if (length > 0) sx = sy = Math.max(minimumScale, pulled.dot(reach) / length);
    } else if (this.index === 3 || this.index === 7) {
      if (reach.x !== 0) sx = Math.max(minimumScale, pulled.x / reach.x);
    } else if (reach.y !== 0) {
      sy = Math.max(minimumScale, pulled.y / reach.y);
    }
    if (sx !== this.sx || sy !== this.sy) {
      for (const part of this.parts) part.scale(sx / this.sx, sy / this.sy, this.anchor);
      this.sx = sx;
      this.sy = sy;
    }
    drawSelectionMarks(engine);
    engine.emit(translate("Resize {size}", { size: sizeText(engine) }));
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
    if (this.sx === 1 && this.sy === 1) {
      engine.emit("Resize");
      return;
    }
    const matrix = new paper.Matrix().scale(this.sx, this.sy, this.anchor);
    for (const part of this.parts) transformPartData(part, matrix);
    this.sx = this.sy = 1;
    engine.setDirty(true);
    engine.redrawMarks();
    drawSelectionMarks(engine);
    engine.emit(translate("Resized to {size}", { size: sizeText(engine) }));
  }
}

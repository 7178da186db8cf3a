// Dragging a guide; dropped beyond the left (vertical) or top (horizontal)
// edge of the view it is removed.
import type { EnginePointer } from "../../engine/types";
import { primaryHeld } from "../Captured";
import type { GuideRef } from "../guides";
import { ToolState } from "../ToolState";
import type { SelectTool } from "./SelectTool";

export class GuideDragging extends ToolState<SelectTool> {
  private guide: GuideRef = { axis: "v", index: 0 };

  override onEnter(info: unknown): void {
    this.guide = info as GuideRef;
  }

  override onPointerMove(event: EnginePointer): void {
    if (!primaryHeld(event)) return;
    this.engine.moveGuideTo(this.guide, this.guide.axis === "v" ? event.point.x : event.point.y);
  }

  override onPointerUp(event: EnginePointer): void {
    this.transition("idle");
    this.engine.dropGuide(this.guide, this.guide.axis === "v" ? event.point.x : event.point.y);
  }

  override onCancel(): void {
    this.engine.dropGuide(this.guide, null);
  }
}

// The zoom tools: a press zooms by 1.6 about the point ("zoom-in") or by
// 1 / 1.6 ("zoom-out"); Alt turns the direction round.
import type { EditorEngine } from "../../engine/EditorEngine";
import type { EnginePointer } from "../../engine/types";
import { toolCursor } from "../cursors";
import { Tool, ToolState } from "../ToolState";

export const zoomToolFactor = 1.6;

class ZoomIdle extends ToolState {
  override onPointerDown(event: EnginePointer): void {
    const zoomIn = (this.tool.id === "zoom-in") !== (event.altKey === true);
    this.engine.zoomBy(zoomIn ? zoomToolFactor : 1 / zoomToolFactor, event.point, zoomIn ? "Zoom In" : "Zoom Out");
  }

  override onPointerMove(): void {
    this.engine.setCursor(toolCursor(this.tool.id));
  }
}

export class ZoomTool extends Tool {
  constructor(engine: EditorEngine, id: "zoom-in" | "zoom-out") {
    super(engine, id);
    this.add("idle", new ZoomIdle(this));
  }
}

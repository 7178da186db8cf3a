// The pan tool: the engine pans while it is armed, so the tool itself only
// shows its cursor.
import type { EditorEngine } from "../../engine/EditorEngine";
import { Tool, ToolState } from "../ToolState";

class PanIdle extends ToolState {
  override onPointerMove(): void {
    this.engine.setCursor("grab");
  }
}

export class PanTool extends Tool {
  constructor(engine: EditorEngine) {
    super(engine, "pan");
    this.add("idle", new PanIdle(this));
  }
}

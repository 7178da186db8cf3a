// The tools whose presses belong to their own logic (measure, shapes, pencil,
// text, slice, edge, contour): the engine's `toolLogic` for the tool id gets
// the press, its drags and its release, and the hovering moves.
import type { EditorEngine } from "../engine/EditorEngine";
import type { EnginePointer } from "../engine/types";
import { Captured } from "./Captured";
import { cursorAt } from "./cursors";
import { Tool, ToolState } from "./ToolState";

class HookIdle extends ToolState {
  override onPointerDown(event: EnginePointer): void {
    const engine = this.engine;
    // The measurement badges answer presses in the measure tool too.
    if (engine.toolId === "measure" && engine.pressHooks.measurementBadge?.(event)) return;
    const logic = engine.toolLogic.get(this.tool.id);
    if (!logic?.down) return;
    logic.down(event);
    this.transition("captured", logic);
  }

  override onPointerMove(event: EnginePointer): void {
    this.engine.toolLogic.get(this.tool.id)?.move?.(event);
    this.engine.setCursor(cursorAt(this.engine, event.point));
  }
}

export class HookTool extends Tool {
  constructor(engine: EditorEngine, id: string) {
    super(engine, id);
    this.add("idle", new HookIdle(this));
    this.add("captured", new Captured(this));
  }
}

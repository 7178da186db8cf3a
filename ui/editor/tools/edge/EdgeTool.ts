// The edge tool: a press picks (the start point, the end point, a stretch to
// take off, Shift to extend), and a drag of at least 3 px from a waiting start
// point sweeps the stretch live. The picks live in `EdgeState`.
import type { EditorEngine } from "../../engine/EditorEngine";
import type { EnginePointer } from "../../engine/types";
import { px } from "../toolIds";
import { Tool, ToolState } from "../ToolState";
import { sweepPx } from "./edgePicks";

class EdgeIdle extends ToolState<EdgeTool> {
  override onPointerDown(event: EnginePointer): void {
    const waiting = this.engine.edge.press(event);
    if (waiting) this.transition("pressing", event.point);
  }
}

/** A press that set a start point: a drag from it sweeps. */
class EdgePressing extends ToolState<EdgeTool> {
  private press: EnginePointer["point"] | null = null;
  private sweeping = false;

  override onEnter(info: unknown): void {
    this.press = info as EnginePointer["point"];
    this.sweeping = false;
  }

  override onPointerMove(event: EnginePointer): void {
    if (!this.press) return;
    if (!this.sweeping && event.point.getDistance(this.press) < px(this.engine, sweepPx)) return;
    this.sweeping = true;
    this.engine.edge.sweepTo(event.point);
  }

  override onPointerUp(): void {
    if (this.sweeping) this.engine.edge.endSweep();
    this.transition("idle");
  }

  override onCancel(): void {
    this.engine.edge.sweep = null;
    this.engine.edge.drawMarks();
  }
}

export class EdgeTool extends Tool {
  constructor(engine: EditorEngine) {
    super(engine, "edge");
    this.add("idle", new EdgeIdle(this));
    this.add("pressing", new EdgePressing(this));
  }

  override onLeave(): void {
    if (this.currentName !== "idle") this.transition("idle");
    this.engine.edge.drop();
    this.engine.edge.drawMarks(false);
  }
}

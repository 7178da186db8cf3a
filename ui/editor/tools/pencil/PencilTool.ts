// The pencil: a freehand line that follows the pointer, closed when its ends
// meet, smoothed and added as a part.
import paper from "paper";
import type { EditorEngine } from "../../engine/EditorEngine";
import type { EnginePointer } from "../../engine/types";
import { primaryHeld } from "../Captured";
import { toolCursor } from "../cursors";
import { addDrawnPart } from "../shapes/ShapeTool";
import { px } from "../toolIds";
import { Tool, ToolState } from "../ToolState";

/** A stroke whose box's larger side is under this (pixels) is too short. */
export const shortestStrokePx = 6;
/** Ends this close (pixels, or a tenth of the larger side) close the line. */
export const closingPx = 12;
/** Curve fitting tolerance: (this / zoom)² document units. */
export const pencilSmoothing = 2.5;

class PencilIdle extends ToolState<PencilTool> {
  override onPointerDown(event: EnginePointer): void {
    this.transition("drawing", event.point);
  }

  override onPointerMove(): void {
    this.engine.setCursor(toolCursor("pencil"));
  }
}

class PencilDrawing extends ToolState<PencilTool> {
  private line: paper.Path | null = null;

  override onEnter(info: unknown): void {
    const engine = this.engine;
    this.line = new paper.Path({ segments: [info as paper.Point], insert: false });
    this.line.strokeColor = new paper.Color(engine.cutColour());
    this.line.strokeWidth = 1;
    this.line.strokeScaling = false;
    this.line.data = { pencilLine: true };
    engine.layers.chrome.addChild(this.line);
  }

  override onPointerMove(event: EnginePointer): void {
    if (!primaryHeld(event) || !this.line) return;
    this.line.add(event.point);
  }

  override onPointerUp(event: EnginePointer): void {
    const engine = this.engine;
    const line = this.line;
    this.line = null;
    this.transition("idle");
    if (!line) return;
    line.remove();
    const last = line.lastSegment?.point;
    if (last && !last.equals(event.point)) line.add(event.point);
    const box = line.bounds;
    const larger = Math.max(box.width, box.height);
    if (line.segments.length < 3 || larger < px(engine, shortestStrokePx)) {
      engine.refuse("Too short to draw — drag further");
      return;
    }
    const first = line.firstSegment.point;
    const end = line.lastSegment.point;
    const closed = first.getDistance(end) <= Math.max(larger / 10, px(engine, closingPx));
    if (closed) {
      line.lastSegment.remove();
      line.closed = true;
    }
    const tolerance = (pencilSmoothing / engine.scope.view.zoom) ** 2;
    line.simplify(tolerance);
    line.data = {};
    addDrawnPart(engine, line, "pencil", closed ? "Freehand line, closed" : "Freehand line");
  }

  override onCancel(): void {
    this.line?.remove();
    this.line = null;
  }
}

export class PencilTool extends Tool {
  constructor(engine: EditorEngine) {
    super(engine, "pencil");
    this.add("idle", new PencilIdle(this));
    this.add("drawing", new PencilDrawing(this));
  }
}

// The shape tools (rect, ellipse, triangle, star, polygon): a shape drawn from
// the press to the pointer; with Ctrl the box is a square of the larger side.
import paper from "paper";
import { translate } from "../../../foundation/translate";
import { partData, type ShapeKind } from "../../document/partData";
import type { EditorEngine } from "../../engine/EditorEngine";
import { canvasScenes } from "../../engine/scenes";
import type { EnginePointer } from "../../engine/types";
import { primaryHeld } from "../Captured";
import { toolCursor } from "../cursors";
import { Tool, ToolState } from "../ToolState";

export type ShapeToolId = "rect" | "ellipse" | "triangle" | "star" | "polygon";
/** A star's inner radius is its outer radius divided by this. */
export const starInnerRatio = 2.4;
/** A box below this in both directions (inches) draws nothing. */
export const smallestShapeIn = 1e-6;

/** The box from the press to the pointer; with Ctrl a square of the larger side, grown the way the pointer went. */
export function shapeBox(from: paper.Point, to: paper.Point, square: boolean): paper.Rectangle {
  if (!square) return new paper.Rectangle(from, to);
  const dx = to.x - from.x;
  const dy = to.y - from.y;
  const side = Math.max(Math.abs(dx), Math.abs(dy));
  return new paper.Rectangle(from, new paper.Point(from.x + (dx < 0 ? -side : side), from.y + (dy < 0 ? -side : side)));
}

/** The path of a shape tool in a box. */
export function shapePath(kind: ShapeToolId, box: paper.Rectangle): paper.Path {
  const r = Math.min(box.width, box.height) / 2;
  const centre = box.center;
  switch (kind) {
    case "rect":
      return new paper.Path.Rectangle({ rectangle: box, insert: false });
    case "ellipse":
      return new paper.Path.Ellipse({ rectangle: box, insert: false });
    case "triangle":
      return new paper.Path.RegularPolygon({ center: centre, sides: 3, radius: r, insert: false });
    case "polygon":
      return new paper.Path.RegularPolygon({ center: centre, sides: 6, radius: r, insert: false });
    case "star":
      return new paper.Path.Star({ center: centre, points: 5, radius1: r / starInnerRatio, radius2: r, insert: false });
  }
}

/** Adds a drawn path as a new selected part, one undo step. */
export function addDrawnPart(engine: EditorEngine, path: paper.Path, kind: ShapeKind, status: string): void {
  engine.begin();
  path.strokeColor = new paper.Color(engine.cutColour());
  path.strokeWidth = 1;
  path.strokeScaling = false;
  path.fillColor = null;
  partData.shape.write(path, kind);
  engine.content!.addChild(path);
  engine.setSelection([path]);
  engine.emit(status);
}

const previewTag = "shapePreview";

function clearPreview(engine: EditorEngine): void {
  for (const mark of engine.layers.chrome.children.filter((c) => c.data?.[previewTag] === true)) mark.remove();
}

class ShapeIdle extends ToolState<ShapeTool> {
  override onPointerDown(event: EnginePointer): void {
    if (this.engine.keyHooks.bendSliceDraft?.(event)) return;
    clearPreview(this.engine);
    this.transition("drawing", event.point);
  }

  override onPointerMove(): void {
    this.engine.setCursor(toolCursor(this.tool.id));
  }
}

class ShapeDrawing extends ToolState<ShapeTool> {
  private from = new paper.Point(0, 0);

  override onEnter(info: unknown): void {
    this.from = info as paper.Point;
  }

  override onPointerMove(event: EnginePointer): void {
    if (!primaryHeld(event)) return;
    const engine = this.engine;
    clearPreview(engine);
    const preview = shapePath(this.tool.kind, shapeBox(this.from, event.point, event.ctrlKey === true));
    preview.strokeColor = new paper.Color(canvasScenes[engine.sceneName].accent);
    preview.strokeWidth = 1;
    preview.strokeScaling = false;
    preview.data = { [previewTag]: true };
    engine.layers.chrome.addChild(preview);
  }

  override onPointerUp(event: EnginePointer): void {
    const engine = this.engine;
    clearPreview(engine);
    this.transition("idle");
    const box = shapeBox(this.from, event.point, event.ctrlKey === true);
    const smallest = smallestShapeIn * engine.unitsPerInch;
    if (box.width < smallest && box.height < smallest) return;
    const kind = this.tool.kind;
    addDrawnPart(engine, shapePath(kind, box), kind, translate(`${kind} created`));
  }

  override onCancel(): void {
    clearPreview(this.engine);
  }
}

export class ShapeTool extends Tool {
  constructor(
    engine: EditorEngine,
    readonly kind: ShapeToolId,
  ) {
    super(engine, kind);
    this.add("idle", new ShapeIdle(this));
    this.add("drawing", new ShapeDrawing(this));
  }
}

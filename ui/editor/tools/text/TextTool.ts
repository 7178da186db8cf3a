// The text tool's insertion point: a press clears the selection and draws a
// caret there; leaving the tool removes it. Placing the text is its own work.
import paper from "paper";
import { translate } from "../../../foundation/translate";
import { formatLengthNumber, unitLabel } from "../../../foundation/units";
import type { EditorEngine } from "../../engine/EditorEngine";
import { canvasScenes } from "../../engine/scenes";
import type { EnginePointer } from "../../engine/types";
import { toolCursor } from "../cursors";
import { px } from "../toolIds";
import { Tool, ToolState } from "../ToolState";

const caretTag = "textCaret";

export function drawCaret(engine: EditorEngine): void {
  removeCaret(engine, false);
  const at = engine.textAnchor;
  if (!at) return;
  const colour = new paper.Color(canvasScenes[engine.sceneName].accent);
  const stem = new paper.Path.Line({ from: at.add([0, px(engine, 14)]), to: at.subtract([0, px(engine, 34)]), insert: false });
  const base = new paper.Path.Line({ from: at.subtract([px(engine, 8), 0]), to: at.add([px(engine, 24), 0]), insert: false });
  base.dashArray = [3, 3];
  for (const line of [stem, base]) {
    line.strokeColor = colour;
    line.strokeWidth = 1;
    line.strokeScaling = false;
    line.data = { [caretTag]: true };
    engine.layers.chrome.addChild(line);
  }
}

/** Removes the caret (and with `forget`, the insertion point itself). */
export function removeCaret(engine: EditorEngine, forget = true): void {
  for (const mark of engine.layers.chrome.children.filter((c) => c.data?.[caretTag] === true)) mark.remove();
  if (forget) engine.textAnchor = null;
}

class TextIdle extends ToolState<TextTool> {
  override onPointerDown(event: EnginePointer): void {
    const engine = this.engine;
    engine.selectNone();
    engine.textAnchor = event.point;
    drawCaret(engine);
    const upi = engine.unitsPerInch;
    engine.emit(
      translate("Text insertion point ({x}, {y}) {unit}", {
        x: formatLengthNumber(event.point.x / upi, "normal"),
        y: formatLengthNumber(event.point.y / upi, "normal"),
        unit: unitLabel(),
      }),
    );
    engine.callbacks.onTextAnchor?.();
  }

  override onPointerMove(): void {
    this.engine.setCursor(toolCursor("text"));
  }
}

export class TextTool extends Tool {
  constructor(engine: EditorEngine) {
    super(engine, "text");
    this.add("idle", new TextIdle(this));
  }

  override onLeave(): void {
    removeCaret(this.engine);
  }
}

// A marquee from the press to the release: the parts whose bounds lie inside
// join the selection (in the node tool, the nodes inside are picked).
import paper from "paper";
import { translate } from "../../../foundation/translate";
import type { EnginePointer } from "../../engine/types";
import { canvasScenes } from "../../engine/scenes";
import { primaryHeld } from "../Captured";
import { partsInside } from "../hitTest";
import { ToolState } from "../ToolState";
import type { SelectTool } from "./SelectTool";

const marqueeTag = "marquee";

export class Marquee extends ToolState<SelectTool> {
  private start = new paper.Point(0, 0);
  private shift = false;

  override onEnter(info: unknown): void {
    const { point, shift } = info as { point: paper.Point; shift: boolean };
    const engine = this.engine;
    this.start = point;
    this.shift = shift;
    const node = this.tool.id === "node";
    if (!shift) {
      if (node) engine.pressHooks.clearNodePicks?.();
      else engine.selectNone();
    }
    engine.emit(node ? "Marquee Select — nodes" : "Marquee Select");
  }

  override onPointerMove(event: EnginePointer): void {
    if (!primaryHeld(event)) return;
    this.draw(new paper.Rectangle(this.start, event.point));
  }

  override onPointerUp(event: EnginePointer): void {
    const engine = this.engine;
    this.clear();
    this.transition("idle");
    const rect = new paper.Rectangle(this.start, event.point);
    if (this.tool.id === "node" && engine.selection().length > 0 && engine.pressHooks.nodeMarquee) {
      const n = engine.pressHooks.nodeMarquee(rect, this.shift);
      engine.emit(translate("Marquee Select — {n} node(s)", { n }));
      return;
    }
    const inside = partsInside(engine, rect);
    engine.setSelection([...engine.sel, ...inside]);
    engine.emit(translate("Marquee Select — {n} object(s)", { n: inside.length }));
  }

  override onCancel(): void {
    this.clear();
  }

  private draw(rect: paper.Rectangle): void {
    this.clear();
    const box = new paper.Path.Rectangle({ rectangle: rect, insert: false });
    box.strokeColor = new paper.Color(canvasScenes[this.engine.sceneName].accent);
    box.strokeWidth = 1;
    box.strokeScaling = false;
    box.dashArray = [4, 4];
    box.data = { [marqueeTag]: true };
    this.engine.layers.chrome.addChild(box);
  }

  private clear(): void {
    for (const mark of this.engine.layers.chrome.children.filter((c) => c.data?.[marqueeTag] === true)) mark.remove();
  }
}

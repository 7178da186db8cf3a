// The select, move and resize tools and the node tool share one set of
// states: at rest, moving, rotating, resizing, a marquee, a guide drag, and a
// press handed to node editing.
import type { EditorEngine } from "../../engine/EditorEngine";
import { Captured } from "../Captured";
import { Tool } from "../ToolState";
import { GuideDragging } from "./GuideDragging";
import { Idle } from "./Idle";
import { Marquee } from "./Marquee";
import { Moving } from "./Moving";
import { Resizing } from "./Resizing";
import { Rotating } from "./Rotating";

export class SelectTool extends Tool {
  constructor(engine: EditorEngine, id: "select" | "move" | "resize" | "node") {
    super(engine, id);
    this.add("idle", new Idle(this));
    this.add("moving", new Moving(this));
    this.add("rotating", new Rotating(this));
    this.add("resizing", new Resizing(this));
    this.add("marquee", new Marquee(this));
    this.add("guide", new GuideDragging(this));
    this.add("captured", new Captured(this));
  }
}

// The engine's tools, one per tool id.
import type { EditorEngine } from "../engine/EditorEngine";
import { HookTool } from "./HookTool";
import { PanTool } from "./pan/PanTool";
import { SelectTool } from "./select/SelectTool";
import type { Tool } from "./ToolState";
import { toolIds } from "./toolIds";
import { ZoomTool } from "./zoom/ZoomTool";

export function makeTools(engine: EditorEngine): Map<string, Tool> {
  const tools = new Map<string, Tool>();
  for (const id of toolIds) {
    switch (id) {
      case "select":
      case "move":
      case "resize":
      case "node":
        tools.set(id, new SelectTool(engine, id));
        break;
      case "zoom-in":
      case "zoom-out":
        tools.set(id, new ZoomTool(engine, id));
        break;
      case "pan":
        tools.set(id, new PanTool(engine));
        break;
      default:
        tools.set(id, new HookTool(engine, id));
    }
  }
  return tools;
}

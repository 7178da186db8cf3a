// The engine's tools, one per tool id.
import type { EditorEngine } from "../engine/EditorEngine";
import { HookTool } from "./HookTool";
import { PanTool } from "./pan/PanTool";
import { SelectTool } from "./select/SelectTool";
import type { Tool } from "./ToolState";
import { toolIds } from "./toolIds";
import { ZoomTool } from "./zoom/ZoomTool";
import { ShapeTool } from "./shapes/ShapeTool";
import { PencilTool } from "./pencil/PencilTool";
import { TextTool } from "./text/TextTool";
import { MeasureTool } from "./measure/MeasureTool";
import { SliceTool } from "./slice/SliceTool";
import { EdgeTool } from "./edge/EdgeTool";
import { hoverMeasurement, measurementAtPoint, pressBadge, deleteMeasurement } from "./measure/measurements";
import { addGuide } from "./guides";
import { group, ungroup } from "./arrange/arrange";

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
      case "rect":
      case "ellipse":
      case "triangle":
      case "star":
      case "polygon":
        tools.set(id, new ShapeTool(engine, id));
        break;
      case "pencil":
        tools.set(id, new PencilTool(engine));
        break;
      case "text":
        tools.set(id, new TextTool(engine));
        break;
      case "measure":
        tools.set(id, new MeasureTool(engine));
        break;
      case "slice":
        tools.set(id, new SliceTool(engine));
        break;
      case "edge":
        tools.set(id, new EdgeTool(engine));
        break;
      default:
        tools.set(id, new HookTool(engine, id));
    }
  }
  engine.pressHooks.measurementBadge = (event) => pressBadge(engine, event);
  engine.pressHooks.measurementUnder = (point) => measurementAtPoint(engine, point) >= 0;
  engine.pressHooks.hover = (event) => hoverMeasurement(engine, event.point);
  engine.keyHooks.deleteHoveredMeasurement = () => {
    if (engine.hoveredMeasurement < 0 || !engine.measurements[engine.hoveredMeasurement]) return false;
    deleteMeasurement(engine, engine.hoveredMeasurement);
    return true;
  };
  engine.keyHooks.addGuide = (axis) => addGuide(engine, axis);
  engine.keyHooks.group = () => group(engine);
  engine.keyHooks.ungroup = () => ungroup(engine);
  return tools;
}

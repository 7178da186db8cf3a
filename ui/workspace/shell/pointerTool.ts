// Arming a pointer-tool button, shared by the toolbar buttons and the menu
// commands (which the toolbar loads lazily, so neither imports the other's file).
import { toolModeByIcon } from "../commands/toolbar";
import { syncStripToTool } from "./strips";
import { currentEngine, paletteShapes, workspaceStore, type PaletteShape } from "./workspaceStore";

function isPaletteShape(icon: string): icon is PaletteShape {
  return (paletteShapes as readonly string[]).includes(icon);
}

/** Arms a pointer-tool button: the engine takes its tool and the strips follow. */
export function armPointerTool(icon: string): void {
  const store = workspaceStore.getState();
  const button = icon === "shape-tool" ? store.paletteShape : icon;
  if (isPaletteShape(button)) store.setPaletteShape(button);
  const tool = toolModeByIcon[button];
  if (tool === undefined) return;
  store.setArmed(button);
  const engine = currentEngine();
  if (engine?.content) engine.setTool(tool);
  syncStripToTool(tool);
}

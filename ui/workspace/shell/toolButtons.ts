// What a bar button does until the dispatcher's tool-button rules take over:
// a tool button arms its tool on the current engine.
import { toolModeByIcon } from "../commands/toolbar";
import type { BarId } from "../commands/toolbarLayout";
import { currentEngine, workspaceStore } from "./workspaceStore";

export function pressToolButton(id: string, _bar: BarId): void {
  const mode = toolModeByIcon[id];
  if (mode === undefined) return;
  workspaceStore.getState().setArmed(id);
  const engine = currentEngine();
  if (engine?.content) engine.setTool(mode);
}

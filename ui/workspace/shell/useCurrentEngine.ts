// The engine of the active tab, as a component sees it (redrawn when it changes).
import type { EditorEngine } from "../../editor/engine/EditorEngine";
import { docTabsStore } from "../../service/documents/docTabs";
import { workspaceStore } from "./workspaceStore";

export function useCurrentEngine(): EditorEngine | null {
  const active = docTabsStore((s) => s.activeId);
  return workspaceStore((s) => (active === null ? null : (s.engines[active] ?? null)));
}

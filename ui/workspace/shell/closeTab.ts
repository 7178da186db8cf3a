// Closing a tab from its "×": the one entry point, so that the unsaved-changes
// question can stand in front of it.
import { docTabsStore, homeTabId } from "../../service/documents/docTabs";

export function closeTab(id: string): void {
  if (id === homeTabId) return;
  docTabsStore.getState().close(id);
}

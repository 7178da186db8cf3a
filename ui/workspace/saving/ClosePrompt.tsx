// The unsaved-changes question of the tab being closed, while one is asked.
import { docTabsStore } from "../../service/documents/docTabs";
import { tabLabel } from "../shell/TabStrip";
import { closingStore, discardAndGoOn, saveThenGoOn, stopClosing } from "./closing";
import { UnsavedChangesDialog } from "./UnsavedChangesDialog";

export function ClosePrompt() {
  const asking = closingStore((s) => s.asking);
  const tab = docTabsStore((s) => (asking === null ? null : (s.docs.find((t) => t.id === asking) ?? null)));
  if (tab === null) return null;
  return (
    <UnsavedChangesDialog
      key={tab.id}
      title={tabLabel(tab)}
      savedAt={tab.savedAt}
      versionNumber={tab.versionNumber}
      onCancel={stopClosing}
      onDiscard={discardAndGoOn}
      onSave={saveThenGoOn}
    />
  );
}

// Saving's place in the workspace: the Save, Save As and Autosave commands,
// the two dialogs, and the autosave timer running while the shell is up.
import { useEffect, useRef, type ReactElement } from "react";
import { docTabsStore } from "../../service/documents/docTabs";
import { setQuoteSave } from "../../shop/quote/quoteCommands";
import { registerCommand } from "../shell/commandRegistry";
import { registerDialog, type HostedDialogProps } from "../shell/dialogs";
import { dialogKinds } from "../shell/dialogKinds";
import { registerShellPart } from "../shell/slots";
import { openDialog, workspaceStore } from "../shell/workspaceStore";
import { startAutosave } from "./autosave";
import { AutosaveDialog } from "./AutosaveDialog";
import { save, saveAs, type SaveDialogRequest } from "./save";
import { SaveDialog } from "./SaveDialog";

function HostedSaveDialog({ tabId, mode, onSaved, onClosed, onClose }: SaveDialogRequest & HostedDialogProps): ReactElement | null {
  const tab = docTabsStore((s) => s.docs.find((t) => t.id === tabId) ?? null);
  const engine = workspaceStore((s) => s.engines[tabId] ?? null);
  const saved = useRef(false);
  if (!tab) return null;
  return (
    <SaveDialog
      engine={engine}
      tab={tab}
      mode={mode}
      onSaved={() => {
        saved.current = true;
        onSaved?.();
      }}
      onClose={() => {
        onClose();
        onClosed?.(saved.current);
      }}
    />
  );
}

function AutosaveRunner(): null {
  useEffect(() => startAutosave(), []);
  return null;
}

registerCommand("file.save", () => save(true));
registerCommand("file.saveAs", () => saveAs());
registerCommand("options.autosave", () => openDialog(dialogKinds.autosave));
registerDialog(dialogKinds.saveAs, HostedSaveDialog);
registerDialog(dialogKinds.autosave, AutosaveDialog);
registerShellPart("dialogs", "autosave", AutosaveRunner);
// The Packages and Quote dialogs save the drawing through this Save, which answers what it did.
setQuoteSave((ask) => save(ask));

// What closing and the reopen list add to the workspace: the close commands,
// the unsaved-changes question in the shell, and the start-up steps (the
// program's close guard; the tabs an update asked to reopen).
import { useEffect } from "react";
import { docTabsStore } from "../../service/documents/docTabs";
import { registerCommand } from "../shell/commandRegistry";
import { providePreUpdateSave } from "../shell/preUpdate";
import { registerShellPart } from "../shell/slots";
import { ClosePrompt } from "./ClosePrompt";
import { closeAll, closeTab } from "./closing";
import { saveBeforeUpdateAndInstall } from "./preUpdate";
import { guardProgramClose } from "./programClose";
import { reopenTabs, takeReopenList } from "./reopenList";

/** Once at mount: the program's close guard, and the reopen list read (and deleted) once. */
export function SavingStartUp() {
  useEffect(() => {
    let remove: (() => void) | null = null;
    let live = true;
    void guardProgramClose().then((undo) => {
      if (live) remove = undo;
      else undo?.();
    });
    void reopenTabs(takeReopenList());
    return () => {
      live = false;
      remove?.();
    };
  }, []);
  return null;
}

registerCommand("file.close", () => {
  const { activeId } = docTabsStore.getState();
  if (activeId !== null) closeTab(activeId);
});
registerCommand("file.closeAll", closeAll);
registerShellPart("dialogs", "unsaved-changes", ClosePrompt);
registerShellPart("dialogs", "saving-start-up", SavingStartUp);
// The title bar's update button and the automatic update save through here.
providePreUpdateSave(async () => {
  await saveBeforeUpdateAndInstall();
});

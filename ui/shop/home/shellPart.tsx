// The Home tab in the editor shell: it fills the shell's "home" slot, is
// active while the Home tab is, and opens the Cutting Devices dialog for the
// plotter note.
import { docTabsStore, homeTabId } from "../../service/documents/docTabs";
import { dialogKinds } from "../../workspace/shell/dialogKinds";
import { registerShellPart } from "../../workspace/shell/slots";
import { openDialog } from "../../workspace/shell/workspaceStore";
import { HomeTab } from "./HomeTab";

export function ShellHomeTab() {
  const active = docTabsStore((s) => s.activeId === homeTabId);
  return <HomeTab active={active} onSetUpPlotter={() => openDialog(dialogKinds.devices)} />;
}

registerShellPart("home", "home-tab", ShellHomeTab);

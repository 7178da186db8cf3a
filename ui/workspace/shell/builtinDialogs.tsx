// The dialogs the workspace hosts for the commands of its own tables.
import type { ReactElement } from "react";
import { AutoNestPanel } from "../../editor/components/AutoNestPanel";
import { MaterialBlanksDialog } from "../../editor/components/MaterialBlanksDialog";
import { DevicesDialog } from "../../cutting/devices/DevicesDialog";
import { PlotDialog } from "../../cutting/plot/PlotDialog";
import { docTabsStore } from "../../service/documents/docTabs";
import { DiagnosticsPanel } from "../../service/support/DiagnosticsPanel";
import { SupportDialog } from "../../service/support/SupportDialog";
import { CustomizeToolbar } from "../commands/CustomizeToolbar";
import { ShortcutsDialog } from "../commands/ShortcutsDialog";
import { registerDialog, type HostedDialogProps } from "./dialogs";
import { dialogKinds } from "./dialogKinds";
import { PartColourDialog } from "./PartColourDialog";
import { useCurrentEngine } from "./useCurrentEngine";
import { openDialog, workspaceStore } from "./workspaceStore";

function HostedMaterialBlanks({ onClose }: HostedDialogProps): ReactElement {
  return <MaterialBlanksDialog engine={useCurrentEngine()} onClose={onClose} />;
}

function HostedPlot({ onClose }: HostedDialogProps): ReactElement {
  const engine = useCurrentEngine();
  const tab = docTabsStore((s) => s.docs.find((t) => t.id === s.activeId && t.kind === "document") ?? null);
  return (
    <PlotDialog
      engine={engine}
      tab={tab ? { title: tab.title, projectId: tab.projectId } : null}
      onClose={onClose}
      onSetUp={() => openDialog(dialogKinds.devices)}
    />
  );
}

function HostedDevices({ onClose }: HostedDialogProps): ReactElement {
  return <DevicesDialog onClose={onClose} onDiagnostics={(text) => openDialog(dialogKinds.diagnostics, { initialNote: text })} />;
}

function HostedSupport({ onClose }: HostedDialogProps): ReactElement {
  return <SupportDialog onClose={onClose} onDiagnostics={() => openDialog(dialogKinds.diagnostics)} />;
}

function HostedAutoNest({ onClose }: HostedDialogProps): ReactElement {
  const selected = workspaceStore((s) => s.stats.selected);
  return <AutoNestPanel engine={useCurrentEngine()} selected={selected} onClose={onClose} />;
}

registerDialog(dialogKinds.customizeToolbar, CustomizeToolbar);
registerDialog(dialogKinds.shortcuts, ShortcutsDialog);
registerDialog(dialogKinds.materialBlanks, HostedMaterialBlanks);
registerDialog(dialogKinds.plot, HostedPlot);
registerDialog(dialogKinds.devices, HostedDevices);
registerDialog(dialogKinds.support, HostedSupport);
registerDialog(dialogKinds.diagnostics, DiagnosticsPanel);
registerDialog(dialogKinds.partColour, PartColourDialog);
registerDialog(dialogKinds.autoNest, HostedAutoNest);

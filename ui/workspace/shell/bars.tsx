// The title bar items, the foot bar, the colour strip and the start-up work,
// put into the editor shell's slots. Each reads what it shows from the
// workspace store, the tab store and the preference stores.
import { useEffect, type ReactElement } from "react";
import { paletteStripStore } from "../../foundation/switches";
import { docTabsStore } from "../../service/documents/docTabs";
import { ColourStrip } from "./ColourStrip";
import { dialogKinds } from "./dialogKinds";
import { FootBar } from "./FootBar";
import { partColours } from "./partColours";
import { saveThenInstallUpdate } from "./preUpdate";
import { registerShellPart } from "./slots";
import { startShellWork } from "./startUp";
import { useActiveStatus } from "./statusLine";
import { TitleBar } from "./TitleBar";
import { openDialog, workspaceStore } from "./workspaceStore";

/** The engine of the active tab, following the tab store and the engine map. */
function useActiveEngine() {
  const activeId = docTabsStore((s) => s.activeId);
  return workspaceStore((s) => (activeId === null ? null : (s.engines[activeId] ?? null)));
}

function ShellFootBar(): ReactElement {
  const stats = workspaceStore((s) => s.stats);
  const strip = workspaceStore((s) => s.strip);
  const engine = useActiveEngine();
  const status = useActiveStatus();
  return <FootBar stats={stats} strip={strip} engine={engine} status={status} />;
}

function ShellColourStrip(): ReactElement | null {
  const on = paletteStripStore((s) => s.on);
  const selected = workspaceStore((s) => s.stats.selected);
  const engine = useActiveEngine();
  if (!on) return null;
  return <ColourStrip colours={partColours} engine={engine} selected={selected} />;
}

/** Dialogs during which an update must not install by itself. */
const busyDialogs: ReadonlySet<string> = new Set([dialogKinds.plot, dialogKinds.devices]);

export function shellBusy(): boolean {
  return workspaceStore.getState().dialogs.some((d) => busyDialogs.has(d.kind));
}

export function anyTabDirty(): boolean {
  return docTabsStore.getState().docs.some((t) => t.dirty);
}

/** Runs the shell's start-up work once, while mounted. */
function ShellStartUp(): null {
  useEffect(
    () =>
      startShellWork({
        busy: shellBusy,
        dirty: anyTabDirty,
        install: saveThenInstallUpdate,
        openDevices: () => openDialog(dialogKinds.devices),
      }),
    [],
  );
  return null;
}

registerShellPart("titleBar", "title-bar", TitleBar);
registerShellPart("footBar", "foot-bar", ShellFootBar);
registerShellPart("colourStrip", "colour-strip", ShellColourStrip);
registerShellPart("dialogs", "start-up", ShellStartUp);

// The workspace's public names: the shell state, the command dispatcher and
// the registration of command rows and dialogs by the features that own them.
export {
  workspaceStore,
  currentEngine,
  openDialog,
  closeDialog,
  resetWorkspace,
  initialWorkspace,
  paletteShapes,
  type PaletteShape,
  type WorkspaceState,
  type ContextMenuState,
  type OpenDialog,
} from "./shell/workspaceStore";
export { registerDialog, isDialogRegistered, DialogHost, dialogRegistry, type HostedDialogProps } from "./shell/dialogs";
export { registerCommand, isCommandRegistered, type CommandRun, type CommandRowOptions } from "./shell/commandRegistry";
export { runCommand, noDocumentText, notBuiltText } from "./shell/runCommand";
export { dialogKinds, type DialogKind } from "./shell/dialogKinds";
export {
  openToolStrip,
  closeToolStrip,
  engineToolChanged,
  syncStripToTool,
  changeStripValue,
  applyOpenStrip,
  runStripExtra,
  refillTextStrip,
  buttonByEngineTool,
  stripEngineTool,
} from "./shell/strips";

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
export { runCommand, noDocumentText, notBuiltText, dispatcherKnows } from "./shell/runCommand";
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
export { runToolButton, stripByButton, engineButtons, type ToolbarSource } from "./shell/toolButtons";
export { armPointerTool } from "./shell/pointerTool";
export {
  CanvasContextMenu,
  WorkspaceContextMenu,
  openCanvasContextMenu,
  contextMenuEntries,
  menuFacts,
  contextMenuSeparator,
  type ContextMenuEntry,
  type ContextMenuItem,
  type CanvasMenuPoint,
  type MenuFacts,
} from "./shell/contextMenu";
export { partColours, paintSelection, hslHex } from "./shell/partColours";
export { PartColourDialog } from "./shell/PartColourDialog";
export { useCurrentEngine } from "./shell/useCurrentEngine";
export { checkForUpdates, printLayout, widenBlankToFit } from "./shell/workspaceCommands";

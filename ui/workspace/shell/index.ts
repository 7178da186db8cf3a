// The editor shell: the workspace frame, its tabs and the slots other modules fill.
export { EditorShell } from "./EditorShell";
export { registerShellPart, useShellParts, ShellSlotView, resetShellSlotsForTests, type ShellSlot, type ShellPart } from "./slots";
export { shellStore, activeEngine, attachEngine, resetShellStoreForTests } from "./shellStore";
export { closeTab } from "./closeTab";
export { windowTitle, stripTitle, type OpenStrip } from "./windowTitle";
export { TabStrip, tabDropIndex, tabDragThreshold, tabLabel } from "./TabStrip";
export { TabStack, choosePattern, vehicleName } from "./TabStack";

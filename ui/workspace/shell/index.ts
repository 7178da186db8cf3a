// The editor shell: the workspace frame, its tabs and the slots other modules fill.
export { EditorShell, routeForTab } from "./EditorShell";
export { registerShellPart, useShellParts, ShellSlotView, resetShellSlotsForTests, type ShellSlot, type ShellPart } from "./slots";
export { closeTab } from "./closeTab";
export { windowTitle, stripTitle, type OpenStrip } from "./windowTitle";
export { TabStrip, tabDropIndex, tabDragThreshold, tabLabel } from "./TabStrip";
export { TabStack, choosePattern, vehicleName, documentCallbacks } from "./TabStack";
export { busyStore, reportBusy, activeBusy } from "./busyLine";
export { giveEngineSettings, followEngineSettings } from "./engineSettings";
export { flyoutTop, PaletteBar, ToolbarRow } from "./Toolbars";
export { installShellKeys, typingTarget } from "./shellKeys";

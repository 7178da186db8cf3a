// Closing tabs with their unsaved-changes question, the program's close guard,
// the save before an update and the reopen list.
export { closeTab, closeAll, closingStore, discardAndGoOn, saveThenGoOn, stopClosing } from "./closing";
export { UnsavedChangesDialog, type UnsavedChangesDialogProps } from "./UnsavedChangesDialog";
export { whenText, lastWrittenText } from "./unsavedText";
export { guardProgramClose, dirtyTitles } from "./programClose";
export { saveBeforeUpdateAndInstall, preUpdateNote } from "./preUpdate";
export { writeReopenList, takeReopenList, reopenTabs, reopenStorageKey, reopenLifetimeMs, reopenMax } from "./reopenList";

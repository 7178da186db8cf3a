// Closing tabs with their unsaved-changes question, the program's close guard,
// the save before an update and the reopen list.
export { closeTab, closeAll, closingStore, discardAndGoOn, saveThenGoOn, stopClosing } from "./closing";
export { UnsavedChangesDialog, type UnsavedChangesDialogProps } from "./UnsavedChangesDialog";
export { whenText, lastWrittenText } from "./unsavedText";
export { guardProgramClose, dirtyTitles } from "./programClose";
export { saveBeforeUpdateAndInstall, preUpdateNote } from "./preUpdate";
export { writeReopenList, takeReopenList, reopenTabs, reopenStorageKey, reopenLifetimeMs, reopenMax } from "./reopenList";
// Saving patterns to the service: Save, the Save dialog with its versions, and autosave.
export { save, saveAs, saveOwnTab, restoreTabVersion, openSaveDialog, activeDocument, hasOwnCopy, saveRefusal, savedText, notAvailableText } from "./save";
export type { SaveOutcome, SaveDialogMode, SaveDialogRequest } from "./save";
export { SaveDialog, saveAsMeta, patternYear, boundTitle, historyLength, type SaveDialogProps } from "./SaveDialog";
export { autosaveStore, autosaveStorageKey, autosaveMinutes, readAutosave, defaultAutosaveMinutes, type AutosaveSetting } from "./autosaveStore";
export { startAutosave, autosaveRound, tabsDue, autosaveNote } from "./autosave";
export { autosaveFlags } from "./autosaveFlags";
export { AutosaveDialog } from "./AutosaveDialog";
export { patternEngine } from "./patternEngine";

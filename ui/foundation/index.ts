// The user interface foundation in one import: texts, errors, notices, questions,
// the logger, units, preferences, window mode and the native bridge wrappers.
export * from "./translate";
export { ruDictionary, ruEntries, type PluralForms, type RuTranslation } from "./ruDictionary";
export * from "./errors";
export * from "./reasonText";
export * from "./log";
export * from "./notices";
export * from "./ask";
export { useLanguage } from "./useLanguage";
export { Toasts } from "./Toasts";
export { AskDialog } from "./AskDialog";
export { DialogFrame, type DialogFrameProps, type DialogSize } from "./DialogFrame";
export * from "./units";
export * from "./shownUnits";
export * from "./shell";
export { listenShellEvent, closeRequestedEvent, bridgeGlobalName, type ShellBridge } from "./bridge";
export * from "./theme";
export * from "./uiSize";
export * from "./grid";
export * from "./switches";
export * from "./commandLabels";
export * from "./windowMode";
export * from "./product";
export * from "./update";

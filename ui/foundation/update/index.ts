// The update flow and the one-time marks kept beside it.
export * from "./updateStore";
export { checkForUpdate, installUpdate, startUpdateChecks, updateCheckIntervalMs, nothingToInstallText } from "./updateFlow";
export * from "./autoUpdate";
export * from "./plotterPromptFlag";
export type { DownloadEvent, AvailableUpdate } from "./updaterClient";

export * from "./types";
export * from "./plotFailure";
export { plotAvailable, plotCall, plotHookName, type PlotHook, type PlotHookMethod } from "./plotCall";
export {
  defaultGateReason,
  listReply,
  readDeviceSummary,
  readDriverSummary,
  readPlotPreview,
  readSendGate,
  readSendResult,
} from "./readers";
export * from "./commands";

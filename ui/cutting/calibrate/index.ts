export * from "./CalibrateDialog";

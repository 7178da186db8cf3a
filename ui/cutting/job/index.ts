export * from "./dialogSettings";
export * from "./buildPlotJob";

export * from "./blocking";
export * from "./PlotDialog";

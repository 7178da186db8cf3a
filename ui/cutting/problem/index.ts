// The cut problem panel and the fixes it makes on a machine.
export * from "./CutProblemPanel";
export * from "./diagnosis";
export * from "./repath";

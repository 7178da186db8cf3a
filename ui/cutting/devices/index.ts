export * from "./wizard";
export * from "./SetUpSteps";
export * from "./AddMachinePanel";

export * from "./wizard";
export * from "./SetUpSteps";
export * from "./AddMachinePanel";
export * from "./MachineEditor";
export * from "./DevicesDialog";

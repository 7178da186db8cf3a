export * from "./machine";
export * from "./driverFixUp";
export * from "./machinesStore";
export * from "./machineFunctions";

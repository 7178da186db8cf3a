export * from "./catalogueUpdate";
export * from "./DriverFileImport";

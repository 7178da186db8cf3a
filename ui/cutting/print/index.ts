export * from "./layout";
export * from "./orientation";
export * from "./defaultPrinter";
export { contourPathData, pageRule, type MapPageText } from "./pages";
export * from "./printLayout";

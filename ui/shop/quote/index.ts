export * from "./pricing";
export * from "./sheet";
export * from "./money";
export * from "./quoteView";
export * from "./QuoteSheetView";

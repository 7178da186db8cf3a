// The document-state stores of the workspace.
export * from "./engine";
export * from "./catalogue";
export * from "./browserStore";
export * from "./docTabs";
export * from "./currentJob";
export * from "./warmth";
export * from "./saving";

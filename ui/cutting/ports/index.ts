export * from "./words";
export * from "./makers";
export * from "./recognition";
export * from "./setUp";

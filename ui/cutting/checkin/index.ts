export * from "./checkIn";

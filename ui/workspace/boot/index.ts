// Boot: the page-wide guards, the uncaught-error capture, the started services
// and the mount with the crash screen around the routes.
export { bootstrapApp } from "./bootstrapApp";
export { CrashScreen, crashText, componentStackLimit, type CrashScreenProps } from "./CrashScreen";
export * from "./pageGuards";
export * from "./uncaughtErrors";

// The first code of the page: the page-wide guards, the error capture, the
// services that run for the life of the page, then the component tree. Each
// step runs once, in this order; nothing is torn down while the page lives.
import { StrictMode } from "react";
import { createRoot, type Root } from "react-dom/client";
import { App } from "../../src/App";
import { log } from "../../foundation/log";
import { trackDefaultPrinter } from "../../cutting/print/defaultPrinter";
import { startOutbox } from "../../cutting/records/outbox";
import { startSession } from "../startSession";
import { CrashScreen } from "./CrashScreen";
import { installClipboardGuard, installContextMenuGuard, installReloadGuard } from "./pageGuards";
import { captureUncaughtErrors } from "./uncaughtErrors";

let booted = false;
let undo: Array<() => void> = [];

export function bootstrapApp(): void {
  if (booted) return;
  booted = true;
  undo = [
    installClipboardGuard(document),
    installReloadGuard(window),
    installContextMenuGuard(document),
    captureUncaughtErrors(window),
  ];
  log.info("frontend booted");
  void startSession();
  undo.push(startOutbox());
  undo.push(trackDefaultPrinter());
  undo.push(mount());
}

const report = (message: string, fields?: Record<string, unknown>) => log.error(message, fields);

function mount(): () => void {
  const element = document.getElementById("root");
  if (element === null) {
    log.error("the page has no element with the id root");
    return () => {};
  }
  const root: Root = createRoot(element);
  root.render(
    <StrictMode>
      <CrashScreen report={report}>
        <App />
      </CrashScreen>
    </StrictMode>,
  );
  return () => root.unmount();
}

/** Tests: take every guard, service and the tree down again, as before a page load. */
export function resetBootForTests(): void {
  for (const step of undo.reverse()) step();
  undo = [];
  booted = false;
}

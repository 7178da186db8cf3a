// The guard against the commonest printing mistake: the computer's default
// printer is the cutter's own queue (or a print-production program that feeds a
// printer or a cutter), so a paper sheet would go to the machine instead.
import { translate } from "../../foundation/translate";
import { plotDefaultPrinter } from "../bridge/commands";
import { machinesStore } from "../machines/machinesStore";
import { productionSoftware } from "../ports/words";

let lastPrinter: string | null = null;
let readCount = 0;
let stopTracking: (() => void) | null = null;

/** The default printer's name as last read, or null (none, not read yet, or outside the desktop shell). */
export function lastDefaultPrinter(): string | null {
  return lastPrinter;
}

/** Reads the default printer now; the answer of the latest read is the one kept. */
export async function readDefaultPrinter(): Promise<string | null> {
  const mine = ++readCount;
  const name = await plotDefaultPrinter();
  if (mine === readCount) lastPrinter = name;
  return lastPrinter;
}

/**
 * Follows the default printer for the life of the page: reads it now and again
 * whenever the window gains focus (the operator may have changed it meanwhile).
 * A second call does nothing more; the answer stops following.
 */
export function trackDefaultPrinter(): () => void {
  if (stopTracking !== null) return stopTracking;
  const onFocus = () => void readDefaultPrinter();
  if (typeof window !== "undefined") window.addEventListener("focus", onFocus);
  void readDefaultPrinter();
  const stop = () => {
    if (typeof window !== "undefined") window.removeEventListener("focus", onFocus);
    if (stopTracking === stop) stopTracking = null;
  };
  stopTracking = stop;
  return stop;
}

/** A printer name as compared: any case, no outer blanks, runs of underscores and blanks as one space. */
export function printerKey(name: string): string {
  return name.toLowerCase().replace(/[\s_]+/g, " ").trim();
}

/** The queues of the machines set up on this computer. */
function machineQueues(): string[] {
  return machinesStore
    .getState()
    .machines.flatMap((m) => (m.destination.kind === "queue" ? [m.destination.queue] : []));
}

/**
 * The sentence that warns of a default printer that is a plotter's queue or a
 * print-production program, or null when it looks like an office printer (or
 * there is none). `printer` defaults to the last name read.
 */
export function defaultPrinterWarning(printer: string | null = lastPrinter): string | null {
  if (printer === null) return null;
  const key = printerKey(printer);
  if (key === "") return null;
  const name = printer.trim();
  const isMachineQueue = machineQueues().some((queue) => printerKey(queue) === key);
  if (isMachineQueue || /\bzeft\b/.test(key)) {
    return translate(
      "The default printer on this computer is the plotter's queue “{name}”. In the print dialog, choose your office printer — otherwise the sheet goes to the cutter.",
      { name },
    );
  }
  const software = productionSoftware(key);
  if (software !== null) {
    return translate(
      "The default printer on this computer is “{name}”, which goes through {software} to a printer or a cutter. In the print dialog, choose your office printer.",
      { name, software },
    );
  }
  return null;
}

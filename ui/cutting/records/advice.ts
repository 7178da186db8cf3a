// What to tell the operator after the common send failures, read from the
// failure's code and the transport's own message.
import { translate } from "../../foundation/translate";

export const simulationAdvice =
  "the program checked the drawing before sending and found a line it cannot send exactly. Nothing went to the plotter. Press “Problem with the cut” — ZEFT receives this job and fixes it.";
export const printerGoneAdvice = "Windows no longer has this printer. Unplug the plotter's cable, plug it in again and cut again.";
export const knifeModeAdvice =
  "the plotter is connected but does not take the job. Leave the knife-move mode on its panel (Enter or Origin), switch the plotter off for ten seconds and on again, then cut again.";
export const halfWayAdvice = "the plotter stopped taking the job half way. Check the cable and cut again from the start on fresh film.";
export const networkAdvice = "the plotter does not answer on the network. Check that it is switched on and on the same network as this computer.";
export const cableAdvice = "this computer does not see the plotter. Check that it is switched on and its cable is in.";

const win32Error = /\bWin32 error\D{0,3}(\d+)/;
const nothingTaken = /\bafter 0 of \d+ bytes\b/;
const partlyTaken = /\bafter \d+ of \d+ bytes\b/;
const portWithin = /:\d+ within\b/;

function writeFailedAdvice(message: string): string | null {
  const code = win32Error.exec(message)?.[1];
  if (code === "1905" || code === "1801") return printerGoneAdvice;
  if (nothingTaken.test(message)) return knifeModeAdvice;
  if (partlyTaken.test(message)) return halfWayAdvice;
  return null;
}

function unreachableAdvice(message: string): string {
  const lower = message.toLowerCase();
  if (portWithin.test(message) || lower.includes("connection") || lower.includes("refused")) return networkAdvice;
  return cableAdvice;
}

/** The translated advice for a failed send, or null when there is none for it. */
export function plotErrorAdvice(code: string, message: string): string | null {
  let advice: string | null = null;
  if (code === "ZEFT_PLOT_SIMULATION_FAILED") advice = simulationAdvice;
  else if (code === "ZEFT_PLOT_WRITE_FAILED") advice = writeFailedAdvice(message);
  else if (code === "ZEFT_PLOT_DEVICE_UNREACHABLE") advice = unreachableAdvice(message);
  return advice === null ? null : translate(advice);
}

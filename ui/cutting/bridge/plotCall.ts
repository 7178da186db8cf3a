// The single road of every native plot call: log the call, let the test hook
// answer when it has the method, otherwise call the desktop shell's command,
// and turn whatever fails into a PlotFailure that is logged with its code.
import { inDesktopShell } from "../../foundation/bridge";
import { log, type LogFields } from "../../foundation/log";
import { PlotFailure, noShellText, plotUnavailableCode, toPlotFailure } from "./plotFailure";

/** The global name of the test hook object. */
export const plotHookName = "__plot";

/** The methods a test hook may carry; a missing one falls through to the native command. */
export type PlotHookMethod =
  | "drivers"
  | "installDriver"
  | "devices"
  | "unqueued"
  | "makeQueue"
  | "preview"
  | "send"
  | "onProgress"
  | "calibrate"
  | "testSquare"
  | "defaultPrinter"
  | "queueState"
  | "applyCalibration";

export type PlotHook = Partial<Record<PlotHookMethod, (...args: never[]) => unknown>>;

function hookObject(): Record<string, unknown> | null {
  const value = (globalThis as Record<string, unknown>)[plotHookName];
  if (value === null || (typeof value !== "object" && typeof value !== "function")) return null;
  return value as Record<string, unknown>;
}

/** The hook's method, bound to the hook, or null when there is no hook or no such method. */
export function plotHookMethod(method: PlotHookMethod): ((...args: unknown[]) => unknown) | null {
  const hook = hookObject();
  const fn = hook?.[method];
  return typeof fn === "function" ? (fn.bind(hook) as (...args: unknown[]) => unknown) : null;
}

/**
 * The hook call of one wrapper: undefined when the hook lacks the method, else
 * the method's answer as a promise (a throw inside it becomes a rejection).
 */
export function callHook(method: PlotHookMethod, ...args: unknown[]): Promise<unknown> | undefined {
  const fn = plotHookMethod(method);
  if (fn === null) return undefined;
  return new Promise((resolve) => resolve(fn(...args)));
}

/** True when a test hook is installed or the page runs in the desktop shell. */
export function plotAvailable(): boolean {
  return hookObject() !== null || inDesktopShell;
}

function isRefusal(code: string): boolean {
  return code.toUpperCase().startsWith("ZEFT") && code !== plotUnavailableCode;
}

export async function plotCall(
  command: string,
  hookCall: () => Promise<unknown> | undefined,
  nativeCall: () => Promise<unknown>,
  fields: LogFields = {},
): Promise<unknown> {
  const started = Date.now();
  log.info(`${command} →`, { ...fields, stubbed: hookObject() !== null });
  try {
    const viaHook = hookCall();
    let reply: unknown;
    if (viaHook !== undefined) reply = await viaHook;
    else if (inDesktopShell) reply = await nativeCall();
    else throw new PlotFailure(plotUnavailableCode, noShellText);
    log.info(`${command} ← ok`, { ms: Math.round(Date.now() - started) });
    return reply;
  } catch (thrown) {
    const failure = toPlotFailure(thrown, command);
    const failureFields = { ms: Math.round(Date.now() - started), code: failure.code, error: failure.message };
    if (isRefusal(failure.code)) log.warn(`${command} ← refused`, failureFields);
    else log.error(`${command} ← failed`, failureFields);
    throw failure;
  }
}

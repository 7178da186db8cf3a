// The native tracing call. A test hook on the global object (`__trace`)
// answers in place of the desktop shell when it is there.
import { inDesktopShell, invokeCommand } from "../../foundation/bridge";
import { log } from "../../foundation/log";
import { reasonText } from "../../foundation/reasonText";
import { readTracedContours, type TracedContour } from "./tracedPath";

export const traceHookName = "__trace";

export const noTracingShell = "Tracing a photo needs the desktop program.";

type TraceCall = (args: { runs: number[]; width: number; height: number }) => unknown;

function traceHook(): TraceCall | null {
  const value = (globalThis as Record<string, unknown>)[traceHookName];
  return typeof value === "function" ? (value as TraceCall) : null;
}

const now = (): number => (typeof performance !== "undefined" ? performance.now() : Date.now());

/** Traces a run-length coded mask into closed contours (`trace_image`); outside the desktop program it refuses without calling. */
export async function traceImage(runs: number[], width: number, height: number): Promise<TracedContour[]> {
  const hook = traceHook();
  if (!hook && !inDesktopShell) throw new Error(noTracingShell);
  const args = { runs, width, height };
  log.info("trace_image →", { width, height, runs: runs.length });
  const started = now();
  let answer: unknown;
  try {
    answer = hook ? await hook(args) : await invokeCommand("trace_image", args);
  } catch (thrown) {
    log.error("trace_image ← failed", { ms: Math.round(now() - started), error: reasonText(thrown) });
    throw thrown;
  }
  const contours = readTracedContours(answer);
  log.info("trace_image ← ok", { ms: Math.round(now() - started), contours: contours.length });
  return contours;
}

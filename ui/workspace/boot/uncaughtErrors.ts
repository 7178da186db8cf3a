// Errors nobody caught: failed resource loads, script errors and rejected
// promises are written to the log, never shown to the operator. The same error
// (same kind, message and place) is written at most once per ten seconds; the
// next line of it says how many were dropped meanwhile.
import { log, type LogFields } from "../../foundation/log";

export type UncaughtKind = "error" | "resource error" | "promise rejection";

/** How long the same uncaught error stays quiet after a line of it. */
export const uncaughtQuietMs = 10_000;
/** The stack written with an uncaught error or a render crash is cut to this many characters. */
export const stackLimit = 4_000;

export interface UncaughtText {
  message: string;
  stack?: string;
}

/**
 * The log text of a thrown value: "<name>: <message>" for an error (its stack
 * cut), the text itself for a string, else the JSON text of the value, or its
 * plain text when that fails or gives nothing.
 */
export function uncaughtText(value: unknown): UncaughtText {
  if (value instanceof Error) {
    const out: UncaughtText = { message: `${value.name}: ${value.message}` };
    if (typeof value.stack === "string" && value.stack !== "") out.stack = value.stack.slice(0, stackLimit);
    return out;
  }
  if (typeof value === "string") return { message: value };
  let json: string | undefined;
  try {
    json = JSON.stringify(value);
  } catch {
    json = undefined;
  }
  return { message: json === undefined || json === "" ? String(value) : json };
}

export type UncaughtReport = (message: string, fields: LogFields) => void;

interface Quiet {
  /** Milliseconds of the last line written for the key. */
  at: number;
  /** Lines of the key dropped since. */
  suppressed: number;
}

/** Writes uncaught errors through `report`, each key at most once per quiet time. */
export class UncaughtThrottle {
  private readonly seen = new Map<string, Quiet>();

  constructor(
    private readonly report: UncaughtReport,
    private readonly now: () => number = Date.now,
  ) {}

  write(kind: UncaughtKind, value: unknown, where?: string): void {
    const { message, stack } = uncaughtText(value);
    const key = `${kind}|${message}|${where ?? ""}`;
    const at = this.now();
    const last = this.seen.get(key);
    if (last !== undefined && at - last.at < uncaughtQuietMs) {
      last.suppressed++;
      return;
    }
    const fields: Record<string, unknown> = {};
    if (where !== undefined) fields.where = where;
    if (stack !== undefined) fields.stack = stack;
    if (last !== undefined && last.suppressed > 0) fields.repeatedSince = last.suppressed;
    this.seen.set(key, { at, suppressed: 0 });
    this.report(`uncaught ${kind}: ${message}`, fields);
  }
}

function isScriptError(event: Event): event is ErrorEvent {
  return typeof ErrorEvent !== "undefined" && event instanceof ErrorEvent;
}

/** The address an element failed to load: its source, else its link. */
function sourceOf(element: Element): string | undefined {
  const withSource = element as Partial<HTMLImageElement & HTMLLinkElement>;
  const src = typeof withSource.src === "string" && withSource.src !== "" ? withSource.src : element.getAttribute("src");
  if (src) return src;
  const href = typeof withSource.href === "string" && withSource.href !== "" ? withSource.href : element.getAttribute("href");
  return href ?? undefined;
}

/**
 * Listens on the window for error events (in the capture phase, so that failed
 * loads of images, scripts and style sheets are seen too) and for unhandled
 * promise rejections. Answers the removal of the listeners.
 */
export function captureUncaughtErrors(
  target: Window,
  report: UncaughtReport = (message, fields) => log.error(message, fields),
  now: () => number = Date.now,
): () => void {
  const throttle = new UncaughtThrottle(report, now);
  const onError = (event: Event) => {
    if (!isScriptError(event)) {
      const element = event.target as Element | null;
      if (element !== null && typeof (element as { tagName?: unknown }).tagName === "string") {
        throttle.write("resource error", `${element.tagName.toUpperCase()} failed to load`, sourceOf(element));
      }
      return;
    }
    const where = event.filename ? `${event.filename}:${event.lineno}:${event.colno}` : undefined;
    throttle.write("error", event.error ?? event.message, where);
  };
  const onRejection = (event: PromiseRejectionEvent) => {
    throttle.write("promise rejection", event.reason);
  };
  target.addEventListener("error", onError, true);
  target.addEventListener("unhandledrejection", onRejection);
  return () => {
    target.removeEventListener("error", onError, true);
    target.removeEventListener("unhandledrejection", onRejection);
  };
}

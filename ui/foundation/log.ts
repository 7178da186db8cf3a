// The client logger: one line per event into the program's log through the
// desktop shell, or into the console in a plain browser. It never fails its caller.
import { inDesktopShell, invokeCommand } from "./bridge";

export type LogFields = Readonly<Record<string, unknown>>;
type Level = "debug" | "info" | "warn" | "error";

/** The levels as the shell's log service numbers them. */
export const logLevelNumbers = { trace: 1, debug: 2, info: 3, warn: 4, error: 5 } as const;

/** The message alone, or the message, a blank and the fields as compact JSON (missing values left out). */
export function logLine(message: string, fields?: LogFields): string {
  if (fields === undefined) return message;
  let json: string;
  try {
    json = JSON.stringify(fields) ?? "{}";
  } catch {
    json = "{}";
  }
  return `${message} ${json}`;
}

function toConsole(level: Level, line: string): void {
  console[level](line);
}

function write(level: Level, message: string, fields?: LogFields): void {
  const line = logLine(message, fields);
  if (!inDesktopShell) {
    toConsole(level, line);
    return;
  }
  invokeCommand("log|log", { level: logLevelNumbers[level], message: line }).catch(() => toConsole(level, line));
}

export const log = {
  debug: (message: string, fields?: LogFields) => write("debug", message, fields),
  info: (message: string, fields?: LogFields) => write("info", message, fields),
  warn: (message: string, fields?: LogFields) => write("warn", message, fields),
  error: (message: string, fields?: LogFields) => write("error", message, fields),
};

/** The text of anything thrown, for a log field. */
export function errorText(thrown: unknown): string {
  if (thrown instanceof Error) return thrown.message;
  if (typeof thrown === "string") return thrown;
  try {
    return JSON.stringify(thrown) ?? String(thrown);
  } catch {
    return String(thrown);
  }
}

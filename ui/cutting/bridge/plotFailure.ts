// The one error type of the plot bridge. Every failure of a plot call, whatever
// the shell or a command rejected with, reaches the caller as a PlotFailure.

export class PlotFailure extends Error {
  readonly code: string;
  readonly subject: string | null;

  constructor(code: string, message: string, subject: string | null = null) {
    super(message);
    this.name = "PlotFailure";
    this.code = code;
    this.subject = subject;
  }
}

/** No desktop shell behind the page, or a shell without the plot commands. */
export const plotUnavailableCode = "ZEFT_PLOT_UNAVAILABLE";
/** A failure that carried no code of its own. */
export const plotFailedCode = "ZEFT_PLOT_FAILED";
/** A network destination without host or port. */
export const plotNoAddressCode = "ZEFT_PLOT_NO_ADDRESS";

export const noShellText = "Plotting runs in the desktop app — this build has no native shell behind it.";
export const noPlotCommandsText = "This build of the desktop app does not carry the plotter commands yet.";
export const noAddressText = "This destination has no address yet — type the plotter's IP and port first.";

const missingCommandPattern = /not found|not allowed|unknown command/i;

function textOf(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  if (error !== null && typeof error === "object") {
    const message = (error as { message?: unknown }).message;
    if (typeof message === "string") return message;
    const plain = String(error);
    if (plain !== "[object Object]") return plain;
    try {
      return JSON.stringify(error) ?? plain;
    } catch {
      return plain;
    }
  }
  return String(error);
}

/**
 * Turns anything a plot call failed with into a PlotFailure: a command's own
 * error object keeps its code, message and subject; a text saying the shell
 * does not carry the command reads as ZEFT_PLOT_UNAVAILABLE; any other text is
 * ZEFT_PLOT_FAILED with that text.
 */
export function toPlotFailure(error: unknown, command: string): PlotFailure {
  if (error instanceof PlotFailure) return error;
  if (error !== null && typeof error === "object") {
    const { code, message, subject } = error as { code?: unknown; message?: unknown; subject?: unknown };
    if (typeof code === "string" && typeof message === "string") {
      return new PlotFailure(code, message, typeof subject === "string" ? subject : null);
    }
  }
  const text = textOf(error);
  const family = (command.split("_")[0] ?? command).toLowerCase();
  if (missingCommandPattern.test(text) && family !== "" && text.toLowerCase().includes(family)) {
    return new PlotFailure(plotUnavailableCode, noPlotCommandsText);
  }
  return new PlotFailure(plotFailedCode, text);
}

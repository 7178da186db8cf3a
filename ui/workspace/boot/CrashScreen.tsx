// Stands in for the whole page when drawing it failed: says what happened,
// writes the error to the log once and offers only a reload. It reads no store
// and needs no style variables, so it shows whatever else is broken.
import { Component, type ErrorInfo, type ReactNode } from "react";
import type { LogFields } from "../../foundation/log";
import { translate } from "../../foundation/translate";
import { uiScaleStyle, uiSizeStore } from "../../foundation/uiSize";
import { stackLimit } from "./uncaughtErrors";

/** The component stack written with a render crash is cut to this many characters. */
export const componentStackLimit = 2_000;

export interface CrashScreenProps {
  /** Where the crash is written: the logger's error level. */
  report: (message: string, fields?: LogFields) => void;
  children?: ReactNode;
}

interface CrashState {
  /** "<name>: <message>" of what was thrown, once drawing failed. */
  crashed: string | null;
}

/** "<name>: <message>" of anything thrown while drawing. */
export function crashText(thrown: unknown): string {
  if (thrown instanceof Error) return `${thrown.name}: ${thrown.message}`;
  if (typeof thrown === "string") return `Error: ${thrown}`;
  let text: string | undefined;
  try {
    text = JSON.stringify(thrown);
  } catch {
    text = undefined;
  }
  return `Error: ${text === undefined || text === "" ? String(thrown) : text}`;
}

function scaleStyle() {
  try {
    return uiScaleStyle(uiSizeStore.getState().scale);
  } catch {
    return undefined;
  }
}

export class CrashScreen extends Component<CrashScreenProps, CrashState> {
  override state: CrashState = { crashed: null };

  static getDerivedStateFromError(thrown: unknown): CrashState {
    return { crashed: crashText(thrown) };
  }

  override componentDidCatch(thrown: unknown, info: ErrorInfo): void {
    const fields: Record<string, unknown> = {};
    if (thrown instanceof Error && typeof thrown.stack === "string") fields.stack = thrown.stack.slice(0, stackLimit);
    fields.component = (info.componentStack ?? "").slice(0, componentStackLimit);
    this.props.report(`render crashed: ${crashText(thrown)}`, fields);
  }

  override render(): ReactNode {
    const { crashed } = this.state;
    if (crashed === null) return this.props.children;
    return (
      <div className="crash" role="alert" style={scaleStyle()} data-testid="crash-screen">
        <h1 className="crash__title">{translate("ZEFT Software has stopped")}</h1>
        <p className="crash__text">
          {translate(
            "Something in the app threw an error and this screen could not be drawn. It has been written to this machine's log.",
          )}
        </p>
        <p className="crash__text">
          {translate(
            "Reload the window to carry on. Any unsaved work is lost — that is what has already happened, not what reloading does.",
          )}{" "}
          {translate("Then open Help → Diagnostics and send the report to ZEFT: it carries this error and what led to it.")}
        </p>
        <pre className="crash__error">{crashed}</pre>
        <button type="button" className="btn btn--primary crash__reload" onClick={() => window.location.reload()}>
          {translate("Reload the window")}
        </button>
      </div>
    );
  }
}

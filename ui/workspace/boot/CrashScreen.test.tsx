import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { translate } from "../../foundation/translate";
import { CrashScreen, componentStackLimit, crashText } from "./CrashScreen";
import { stackLimit } from "./uncaughtErrors";

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

function Boom(): never {
  throw new TypeError("boom");
}

function Deep({ depth, children }: { depth: number; children: React.ReactNode }) {
  return depth === 0 ? <>{children}</> : <Deep depth={depth - 1}>{children}</Deep>;
}

describe("the crash screen", () => {
  it("replaces the tree when drawing fails: the texts in order, the error, one log line", () => {
    vi.spyOn(console, "error").mockImplementation(() => {}); // React reports the caught error too
    const report = vi.fn();
    const { container } = render(
      <CrashScreen report={report}>
        <p>the workspace</p>
        <Boom />
      </CrashScreen>,
    );
    expect(screen.queryByText("the workspace")).toBeNull();
    const panel = container.querySelector(".crash")!;
    const texts = [...panel.children].map((e) => [e.tagName, e.textContent]);
    expect(texts).toEqual([
      ["H1", translate("ZEFT Software has stopped")],
      [
        "P",
        translate(
          "Something in the app threw an error and this screen could not be drawn. It has been written to this machine's log.",
        ),
      ],
      [
        "P",
        translate(
          "Reload the window to carry on. Any unsaved work is lost — that is what has already happened, not what reloading does.",
        ) +
          " " +
          translate("Then open Help → Diagnostics and send the report to ZEFT: it carries this error and what led to it."),
      ],
      ["PRE", "TypeError: boom"],
      ["BUTTON", translate("Reload the window")],
    ]);
    expect(texts[0]![1]).not.toBe("ZEFT Software has stopped"); // shown in Russian

    expect(report).toHaveBeenCalledTimes(1);
    const [message, fields] = report.mock.calls[0]!;
    expect(message).toBe("render crashed: TypeError: boom");
    expect(fields.stack).toContain("TypeError: boom");
    expect(fields.component).toContain("Boom");
  });

  it("cuts the component stack to 2,000 characters and the stack to 4,000", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const report = vi.fn();
    function LongStack(): never {
      const error = new Error("deep");
      error.stack = "x".repeat(stackLimit + 500);
      throw error;
    }
    render(
      <CrashScreen report={report}>
        <Deep depth={200}>
          <LongStack />
        </Deep>
      </CrashScreen>,
    );
    const [message, fields] = report.mock.calls[0]!;
    expect(message).toBe("render crashed: Error: deep");
    expect(fields.stack).toHaveLength(stackLimit);
    expect(fields.component).toHaveLength(componentStackLimit);
  });

  it("shows its children while nothing fails, and its button reloads the page", () => {
    const report = vi.fn();
    render(
      <CrashScreen report={report}>
        <p>the workspace</p>
      </CrashScreen>,
    );
    expect(screen.getByText("the workspace")).toBeTruthy();
    expect(report).not.toHaveBeenCalled();
    cleanup();

    vi.spyOn(console, "error").mockImplementation(() => {});
    const reload = vi.fn();
    vi.spyOn(window, "location", "get").mockReturnValue({ ...window.location, reload } as Location);
    render(
      <CrashScreen report={report}>
        <Boom />
      </CrashScreen>,
    );
    fireEvent.click(screen.getByRole("button", { name: translate("Reload the window") }));
    expect(reload).toHaveBeenCalledTimes(1);
  });

  it("names what was thrown when it is not an error", () => {
    expect(crashText("lost")).toBe("Error: lost");
    expect(crashText({ code: 1 })).toBe('Error: {"code":1}');
    expect(crashText(new RangeError("far"))).toBe("RangeError: far");
  });
});

import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { captureUncaughtErrors, stackLimit, uncaughtText, type UncaughtReport } from "./uncaughtErrors";

let report: ReturnType<typeof vi.fn<UncaughtReport>>;
let stop: () => void = () => {};

beforeEach(() => {
  vi.useFakeTimers({ now: 1_000_000 });
  report = vi.fn();
  stop = captureUncaughtErrors(window, report);
});

afterEach(() => {
  stop();
  vi.useRealTimers();
  document.body.innerHTML = "";
});

function scriptError(error: unknown, message = "", filename = "", lineno = 0, colno = 0): void {
  window.dispatchEvent(new ErrorEvent("error", { error, message, filename, lineno, colno }));
}

function rejection(reason: unknown): void {
  // The page's engine raises this event itself; here it is built by hand.
  const event = new Event("unhandledrejection");
  Object.defineProperty(event, "reason", { value: reason });
  window.dispatchEvent(event);
}

describe("uncaught errors", () => {
  it("writes the same error once per ten seconds and counts what it dropped", () => {
    const boom = new TypeError("boom");
    for (let second = 0; second < 25; second++) {
      scriptError(boom, "Uncaught TypeError: boom", "http://x/assets/index.js", 12, 7);
      vi.advanceTimersByTime(1000);
    }
    expect(report).toHaveBeenCalledTimes(3);
    const lines = report.mock.calls.map(([message, fields]) => [message, fields.repeatedSince]);
    expect(lines).toEqual([
      ["uncaught error: TypeError: boom", undefined],
      ["uncaught error: TypeError: boom", 9],
      ["uncaught error: TypeError: boom", 9],
    ]);
    const first = report.mock.calls[0]![1];
    expect(first.where).toBe("http://x/assets/index.js:12:7");
    expect(first.stack).toContain("TypeError: boom");
  });

  it("keeps keys apart: another message, another place or another kind is written at once", () => {
    scriptError(new Error("a"), "", "f.js", 1, 1);
    scriptError(new Error("a"), "", "f.js", 2, 1);
    scriptError(new Error("b"), "", "f.js", 1, 1);
    rejection(new Error("a"));
    scriptError(new Error("a"), "", "f.js", 1, 1);
    expect(report.mock.calls.map(([m, f]) => [m, f.where])).toEqual([
      ["uncaught error: Error: a", "f.js:1:1"],
      ["uncaught error: Error: a", "f.js:2:1"],
      ["uncaught error: Error: b", "f.js:1:1"],
      ["uncaught promise rejection: Error: a", undefined],
    ]);
  });

  it("names an element that failed to load, with its source as the place", () => {
    const img = document.createElement("img");
    img.setAttribute("src", "http://127.0.0.1/missing.png");
    document.body.append(img);
    img.dispatchEvent(new Event("error")); // does not bubble: only a capturing listener sees it
    expect(report.mock.calls).toEqual([["uncaught resource error: IMG failed to load", { where: "http://127.0.0.1/missing.png" }]]);
  });

  it("a script error without an error object writes the event's message, without a place when no file is known", () => {
    scriptError(null, "Script error.");
    expect(report.mock.calls).toEqual([["uncaught error: Script error.", {}]]);
  });

  it("rejections: an object as its JSON text, a text as itself, an error by name and message", () => {
    rejection({ code: "ZEFT_OFFLINE", retry: 3 });
    rejection("plain words");
    rejection(new RangeError("too far"));
    rejection(undefined);
    expect(report.mock.calls.map(([m]) => m)).toEqual([
      'uncaught promise rejection: {"code":"ZEFT_OFFLINE","retry":3}',
      "uncaught promise rejection: plain words",
      "uncaught promise rejection: RangeError: too far",
      "uncaught promise rejection: undefined",
    ]);
  });
});

describe("the text of a thrown value", () => {
  it("cuts a long stack to its first 4,000 characters", () => {
    const error = new Error("deep");
    error.stack = "Error: deep\n" + "    at f (x.js:1:1)\n".repeat(1000);
    const text = uncaughtText(error);
    expect(text.message).toBe("Error: deep");
    expect(text.stack).toHaveLength(stackLimit);
    expect(error.stack.startsWith(text.stack!)).toBe(true);
  });

  it("falls back to the plain text when JSON fails or gives nothing", () => {
    const loop: Record<string, unknown> = {};
    loop.self = loop;
    expect(uncaughtText(loop).message).toBe("[object Object]");
    expect(uncaughtText(Symbol("s")).message).toBe("Symbol(s)");
    expect(uncaughtText(() => 1).message).toBe("() => 1");
    expect(uncaughtText(10n).message).toBe("10"); // JSON refuses big integers
    expect(uncaughtText(null).message).toBe("null");
  });
});

import { act } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi, type MockInstance } from "vitest";
import { log, type LogFields } from "../../foundation/log";
import { noticeStore } from "../../foundation/notices";
import { sessionStore } from "../../service/session";

const order: string[] = [];

vi.mock("../../cutting/records/outbox", async (original) => ({
  ...(await original<typeof import("../../cutting/records/outbox")>()),
  startOutbox: () => {
    order.push("outbox");
    return () => {};
  },
}));
vi.mock("../../cutting/print/defaultPrinter", async (original) => ({
  ...(await original<typeof import("../../cutting/print/defaultPrinter")>()),
  trackDefaultPrinter: () => {
    order.push("printer");
    return () => {};
  },
}));

const { bootstrapApp, resetBootForTests } = await import("./bootstrapApp");

type LogSpy = MockInstance<(message: string, fields?: LogFields) => void>;
let info: LogSpy;
let error: LogSpy;

beforeEach(() => {
  order.length = 0;
  document.body.innerHTML = `<div id="root"></div>`;
  info = vi.spyOn(log, "info").mockImplementation((message) => void order.push(`info ${message}`));
  error = vi.spyOn(log, "error").mockImplementation((message) => void order.push(`error ${message}`));
  vi.spyOn(log, "warn").mockImplementation(() => {});
});

afterEach(() => {
  act(() => resetBootForTests());
  vi.restoreAllMocks();
  sessionStore.setState(sessionStore.getInitialState(), true);
  noticeStore.getState().clear();
  document.body.innerHTML = "";
});

describe("booting the page", () => {
  it("runs its steps once, in order; a failing session start is logged and the tree still mounts", async () => {
    const init = vi.fn(() => {
      order.push("session");
      return Promise.reject(new Error("storage exploded"));
    });
    sessionStore.setState({ init });
    await act(async () => {
      bootstrapApp();
      bootstrapApp(); // a second call does nothing
      await Promise.resolve();
    });
    await vi.waitFor(() => expect(error).toHaveBeenCalledWith("session init failed", { error: "storage exploded" }));

    expect(init).toHaveBeenCalledTimes(1);
    expect(order.filter((o) => !o.startsWith("info shell"))).toEqual([
      "info frontend booted",
      "session",
      "outbox",
      "printer",
      "error session init failed",
    ]);
    expect(info.mock.calls.filter(([m]) => m === "frontend booted")).toHaveLength(1);
    // The gate waits for the store; the notice host is mounted beside the routes.
    expect(document.querySelector("#root .boot[role=status]")).not.toBeNull();
    expect(document.querySelector("#root .hosts")).not.toBeNull();
  });

  it("the guards and the error capture are in place once booted", async () => {
    sessionStore.setState({ init: () => Promise.resolve() });
    await act(async () => bootstrapApp());

    const f5 = new KeyboardEvent("keydown", { code: "F5", key: "F5", bubbles: true, cancelable: true });
    document.body.dispatchEvent(f5);
    expect(f5.defaultPrevented).toBe(true);
    expect(noticeStore.getState().notices).toHaveLength(1);

    const menu = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
    document.getElementById("root")!.dispatchEvent(menu);
    expect(menu.defaultPrevented).toBe(true);

    const paste = new Event("paste", { bubbles: true, cancelable: true });
    document.getElementById("root")!.dispatchEvent(paste);
    expect(paste.defaultPrevented).toBe(true);

    window.dispatchEvent(new ErrorEvent("error", { error: new TypeError("boom"), message: "boom" }));
    expect(error.mock.calls.map(([m]) => m)).toContain("uncaught error: TypeError: boom");
  });
});

import { afterEach, describe, expect, it, vi } from "vitest";
import * as logging from "../foundation/log";
import { clearHooks, installFakeShell } from "../foundation/testing/fakeShell";
import { sessionStore } from "../service/session";
import { startSession } from "./startSession";

afterEach(() => {
  clearHooks();
  vi.restoreAllMocks();
  sessionStore.setState(sessionStore.getInitialState(), true);
});

describe("starting the session at boot", () => {
  it("runs the store's init once and logs a failure with its text without throwing", async () => {
    const error = vi.spyOn(logging.log, "error").mockImplementation(() => {});
    const init = vi.fn(() => Promise.reject(new Error("storage exploded")));
    sessionStore.setState({ init });
    await expect(startSession()).resolves.toBeUndefined();
    expect(init).toHaveBeenCalledTimes(1);
    expect(error.mock.calls).toEqual([["session init failed", { error: "storage exploded" }]]);
  });

  it("asks the shell for its facts once: the log line and the computer's name come from that answer", async () => {
    const shell = installFakeShell({
      shell_info: () => ({ app_version: "1.0.76", framework_version: "2.50.6", platform: "linux", arch: "x86_64", hostname: "bay-2" }),
    });
    vi.resetModules();
    const logging = await import("../foundation/log");
    const info = vi.spyOn(logging.log, "info").mockImplementation(() => {});
    const { sessionStore } = await import("../service/session");
    const { startSession } = await import("./startSession");
    await startSession();
    expect(shell.names().filter((name) => name === "shell_info")).toHaveLength(1);
    expect(sessionStore.getState().machineLabel).toBe("bay-2");
    expect(info).toHaveBeenCalledWith("shell info", { appVersion: "1.0.76", platform: "linux", arch: "x86_64" });
  });
});

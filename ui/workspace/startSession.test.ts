import { afterEach, describe, expect, it, vi } from "vitest";
import * as logging from "../foundation/log";
import { sessionStore } from "../service/session";
import { startSession } from "./startSession";

afterEach(() => {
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
});

import { act, cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { clearHooks, installFakeShell } from "./testing/fakeShell";

type WindowMode = typeof import("./windowMode");
const g = globalThis as Record<string, unknown>;

async function load(): Promise<WindowMode> {
  vi.resetModules();
  return import("./windowMode");
}

afterEach(() => {
  cleanup();
  clearHooks();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe("the close guard", () => {
  it("is not set outside the desktop shell", async () => {
    const w = await load();
    expect(await w.guardWindowClose(() => ["a"], async () => true)).toBeNull();
  });

  it("holds a close request while documents are unsaved and keeps the window on no", async () => {
    const shell = installFakeShell({ "window|close_guard": () => null, "window|destroy": () => null });
    const w = await load();
    const ask = vi.fn(async () => false);
    const stop = await w.guardWindowClose(() => ["Hood.svg", "Door.svg"], ask);
    expect(stop).toBeTypeOf("function");
    expect(shell.calls).toEqual([["window|close_guard", { on: true }]]);
    shell.requestClose();
    await vi.waitFor(() => expect(ask).toHaveBeenCalledWith(["Hood.svg", "Door.svg"]));
    await Promise.resolve();
    expect(shell.names()).not.toContain("window|destroy");
  });

  it("destroys the window on yes, and at once when nothing is unsaved", async () => {
    const shell = installFakeShell({ "window|close_guard": () => null, "window|destroy": () => null });
    const w = await load();
    let dirty: string[] = ["Hood.svg"];
    const ask = vi.fn(async () => true);
    const stop = await w.guardWindowClose(() => dirty, ask);
    shell.requestClose();
    await vi.waitFor(() => expect(shell.names()).toContain("window|destroy"));
    expect(ask).toHaveBeenCalledTimes(1);
    dirty = [];
    shell.requestClose();
    await vi.waitFor(() => expect(shell.names().filter((n) => n === "window|destroy")).toHaveLength(2));
    expect(ask).toHaveBeenCalledTimes(1);
    stop?.();
    stop?.();
    expect(shell.calls.at(-1)).toEqual(["window|close_guard", { on: false }]);
    shell.requestClose();
    await Promise.resolve();
    expect(shell.names().filter((n) => n === "window|destroy")).toHaveLength(2);
  });

  it("logs a warning and answers null when it cannot subscribe", async () => {
    const shell = installFakeShell({ "log|log": () => null });
    const w = await load();
    expect(await w.guardWindowClose(() => [], async () => true)).toBeNull();
    await vi.waitFor(() =>
      expect(shell.calls).toContainEqual([
        "log|log",
        { level: 4, message: 'could not guard the window\'s close {"error":"unknown command window|close_guard"}' },
      ]),
    );
  });
});

describe("window mode", () => {
  it("degrades outside the shell", async () => {
    const w = await load();
    expect(await w.readFullscreen()).toBe(false);
    await expect(w.minimiseWindow()).resolves.toBeUndefined();
    await expect(w.closeWindow()).resolves.toBeUndefined();
    const seen = vi.fn();
    window.addEventListener("zeft:window-mode", seen);
    await w.leaveFullscreen();
    window.removeEventListener("zeft:window-mode", seen);
    expect(seen).toHaveBeenCalledTimes(1);
  });

  it("asks the desktop window inside the shell", async () => {
    const shell = installFakeShell({
      "window|is_fullscreen": () => true,
      "window|set_fullscreen": () => null,
      "window|minimize": () => null,
      "window|close": () => null,
    });
    const w = await load();
    expect(await w.readFullscreen()).toBe(true);
    await w.leaveFullscreen();
    await w.minimiseWindow();
    await w.closeWindow();
    expect(shell.calls).toEqual([
      ["window|is_fullscreen", {}],
      ["window|set_fullscreen", { fullscreen: false }],
      ["window|minimize", {}],
      ["window|close", {}],
    ]);
  });

  it("reads false with a warning when the window cannot be asked, and dispatches nothing when leaving fails", async () => {
    const shell = installFakeShell({ "log|log": () => null });
    const w = await load();
    expect(await w.readFullscreen()).toBe(false);
    await vi.waitFor(() =>
      expect(shell.calls.map(([, a]) => a.message)).toContain(
        'could not read the window\'s fullscreen state {"error":"unknown command window|is_fullscreen"}',
      ),
    );
    const seen = vi.fn();
    window.addEventListener("zeft:window-mode", seen);
    await expect(w.leaveFullscreen()).rejects.toBe("unknown command window|set_fullscreen");
    window.removeEventListener("zeft:window-mode", seen);
    expect(seen).not.toHaveBeenCalled();
  });

  it("lets each member of __win answer by itself, inside and outside the shell", async () => {
    const shell = installFakeShell({ "window|close": () => null });
    const w = await load();
    const win = { isFullscreen: vi.fn(() => 1), setFullscreen: vi.fn(), minimise: vi.fn() };
    g.__win = win;
    expect(await w.readFullscreen()).toBe(true);
    await w.leaveFullscreen();
    await w.minimiseWindow();
    await w.closeWindow();
    expect(win.setFullscreen).toHaveBeenCalledWith(false);
    expect(win.minimise).toHaveBeenCalledTimes(1);
    expect(shell.names()).toEqual(["window|close"]);
  });

  it("useFullscreen reads at once and again 120 ms after the last window-mode event", async () => {
    vi.useFakeTimers();
    let state = false;
    g.__win = { isFullscreen: vi.fn(() => state), setFullscreen: vi.fn() };
    const w = await load();
    const Probe = () => <span>{w.useFullscreen() ? "full" : "windowed"}</span>;
    const { container, unmount } = render(<Probe />);
    await act(async () => {});
    expect(container.textContent).toBe("windowed");
    state = true;
    await act(async () => {
      window.dispatchEvent(new Event("resize"));
      vi.advanceTimersByTime(100);
      window.dispatchEvent(new Event("zeft:window-mode"));
      vi.advanceTimersByTime(100);
    });
    expect(container.textContent).toBe("windowed");
    await act(async () => {
      vi.advanceTimersByTime(20);
    });
    expect(container.textContent).toBe("full");
    state = false;
    await act(async () => {
      await w.leaveFullscreen();
      vi.advanceTimersByTime(120);
    });
    expect(container.textContent).toBe("windowed");
    unmount();
    window.dispatchEvent(new Event("resize"));
    vi.advanceTimersByTime(200);
  });
});

// Full screen, minimise and close of the desktop window, and the guard that
// holds a close while documents have unsaved changes. The `__win` hook on the
// global object answers in place of the desktop window, member by member.
import { useEffect, useState } from "react";
import { closeRequestedEvent, inDesktopShell, invokeCommand } from "./bridge";
import { errorText, log } from "./log";

export const windowModeEvent = "zeft:window-mode";

interface WinHook {
  isFullscreen?: () => unknown;
  setFullscreen?: (on: boolean) => unknown;
  minimise?: () => unknown;
  close?: () => unknown;
}

function winMember<K extends keyof WinHook>(member: K): NonNullable<WinHook[K]> | undefined {
  const holder = (globalThis as Record<string, unknown>).__win;
  if (holder === null || (typeof holder !== "object" && typeof holder !== "function")) return undefined;
  const fn = (holder as Record<string, unknown>)[member];
  return typeof fn === "function" ? (fn.bind(holder) as NonNullable<WinHook[K]>) : undefined;
}

function documentFullscreen(): boolean {
  return typeof document !== "undefined" && document.fullscreenElement != null;
}

export async function readFullscreen(): Promise<boolean> {
  const hook = winMember("isFullscreen");
  if (hook) return Boolean(await hook());
  if (documentFullscreen()) return true;
  if (!inDesktopShell) return false;
  try {
    return Boolean(await invokeCommand<boolean>("window|is_fullscreen"));
  } catch (e) {
    log.warn("could not read the window's fullscreen state", { error: errorText(e) });
    return false;
  }
}

export async function leaveFullscreen(): Promise<void> {
  if (documentFullscreen()) {
    try {
      await document.exitFullscreen();
    } catch (e) {
      log.warn("the document would not leave fullscreen", { error: errorText(e) });
    }
  }
  const hook = winMember("setFullscreen");
  if (hook) await hook(false);
  else if (inDesktopShell) await invokeCommand("window|set_fullscreen", { fullscreen: false });
  if (typeof window !== "undefined") window.dispatchEvent(new Event(windowModeEvent));
}

export async function minimiseWindow(): Promise<void> {
  const hook = winMember("minimise");
  if (hook) await hook();
  else if (inDesktopShell) await invokeCommand("window|minimize");
}

/** Asks the window to close; the close guard sees this request like any other. */
export async function closeWindow(): Promise<void> {
  const hook = winMember("close");
  if (hook) await hook();
  else if (inDesktopShell) await invokeCommand("window|close");
}

let guards = 0;

/**
 * Holds each close request of the desktop window while documents are unsaved and
 * asks first; the window goes only when the answer is yes. Answers the function
 * that removes the guard, or null outside the shell or when it cannot be set.
 */
export async function guardWindowClose(
  getDirtyTitles: () => readonly string[],
  askToClose: (titles: readonly string[]) => Promise<boolean>,
): Promise<(() => void) | null> {
  if (!inDesktopShell) return null;
  const onCloseRequested = () => {
    void (async () => {
      try {
        const titles = getDirtyTitles();
        if (titles.length === 0 || (await askToClose(titles))) await invokeCommand("window|destroy");
      } catch (e) {
        log.warn("could not close the window", { error: errorText(e) });
      }
    })();
  };
  try {
    if (guards === 0) await invokeCommand("window|close_guard", { on: true });
  } catch (e) {
    log.warn("could not guard the window's close", { error: errorText(e) });
    return null;
  }
  guards += 1;
  window.addEventListener(closeRequestedEvent, onCloseRequested);
  let removed = false;
  return () => {
    if (removed) return;
    removed = true;
    window.removeEventListener(closeRequestedEvent, onCloseRequested);
    guards -= 1;
    if (guards === 0) invokeCommand("window|close_guard", { on: false }).catch(() => {});
  };
}

/** The window's full-screen state, read at once and again 120 ms after the last change event. */
export function useFullscreen(): boolean {
  const [fullscreen, setFullscreen] = useState(false);
  useEffect(() => {
    let live = true;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const read = () => {
      readFullscreen().then(
        (on) => {
          if (live) setFullscreen(on);
        },
        () => {},
      );
    };
    const later = () => {
      if (timer !== undefined) clearTimeout(timer);
      timer = setTimeout(read, 120);
    };
    read();
    document.addEventListener("fullscreenchange", later);
    window.addEventListener("resize", later);
    window.addEventListener(windowModeEvent, later);
    return () => {
      live = false;
      if (timer !== undefined) clearTimeout(timer);
      document.removeEventListener("fullscreenchange", later);
      window.removeEventListener("resize", later);
      window.removeEventListener(windowModeEvent, later);
    };
  }, []);
  return fullscreen;
}

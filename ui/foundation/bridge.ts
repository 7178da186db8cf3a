/*
 * The transport between the page and the desktop shell. Every native call of
 * the user interface goes through `invokeCommand` in this module, and nothing
 * else touches the shell's global object.
 *
 * Contract with the desktop shell (src/shell):
 *
 *  - Before any page script runs, the shell injects a script that defines
 *        window.__zeftBridge = { invoke(name: string, args: object): Promise<unknown> }
 *    `invoke` posts {name, args} through the WebKit script message handler with
 *    reply and settles with the answer: it resolves with the command's JSON reply,
 *    or rejects with the rejection value exactly as the command gave it (a
 *    CommandError object {code, message, subject}, or a text such as
 *    "ZEFT_BAD_INPUT: ..." or "Command foo not allowed by ACL").
 *    The presence of `window.__zeftBridge` at load is what `inDesktopShell` means.
 *
 *  - Program commands are called by their snake_case name (`shell_info`,
 *    `plot_send`, ...). The shell's own commands carry their group before a "|"
 *    and are answered by the shell under the same permission check:
 *        "log|log"             {level: 1..5, message, location?}  -> null
 *                              (Trace 1, Debug 2, Info 3, Warn 4, Error 5; the record's
 *                              target is "webview", or "webview:" + location)
 *        "window|is_fullscreen" {}                  -> boolean
 *        "window|set_fullscreen" {fullscreen: bool} -> null
 *        "window|minimize"      {}                  -> null
 *        "window|close"         {}                  -> null  (a close request, as from the title bar)
 *        "window|destroy"       {}                  -> null  (ends the window without a close request)
 *        "window|close_guard"   {on: bool}          -> null
 *        "webview|print"        {}                  -> "printed" | "cancelled"  (rejects
                              "printing failed: ..." when the print failed or left an empty file)
 *        "process|restart"      {}                  -> never answers
 *
 *  - Events reach the page as DOM events on `window`:
 *        window.dispatchEvent(new CustomEvent(name, {detail: payload}))
 *    e.g. "plot://progress". While the close guard is on, a close request of the
 *    window does not close it: the shell dispatches "zeft:close-requested" (no
 *    detail) and the page answers, if it wants the window gone, with
 *    "window|destroy".
 */

/** The object the shell injects. */
export interface ShellBridge {
  invoke(name: string, args: Record<string, unknown>): Promise<unknown>;
}

export const bridgeGlobalName = "__zeftBridge";
export const closeRequestedEvent = "zeft:close-requested";

function bridgeObject(): ShellBridge | null {
  if (typeof window === "undefined") return null;
  const candidate = (window as unknown as Record<string, unknown>)[bridgeGlobalName];
  if (candidate === null || typeof candidate !== "object") return null;
  return typeof (candidate as { invoke?: unknown }).invoke === "function" ? (candidate as ShellBridge) : null;
}

/** True when the page runs inside the desktop shell; decided once, when the page loads. */
export const inDesktopShell: boolean = bridgeObject() !== null;

/**
 * Calls a command by name. Resolves with its JSON reply or rejects with its
 * rejection value unchanged. Without the shell it rejects with a text naming the
 * command, before anything is sent.
 */
export function invokeCommand<T = unknown>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  const bridge = bridgeObject();
  if (!bridge) return Promise.reject(`ZEFT_UNAVAILABLE: command ${name} not found outside the desktop app`);
  try {
    return Promise.resolve(bridge.invoke(name, args)) as Promise<T>;
  } catch (thrown) {
    return Promise.reject(thrown);
  }
}

/** Subscribes to a shell event; answers the function that ends the subscription. */
export function listenShellEvent<T = unknown>(name: string, handler: (payload: T) => void): () => void {
  if (typeof window === "undefined") return () => {};
  const listener = (event: Event) => handler((event as CustomEvent<T>).detail);
  window.addEventListener(name, listener);
  return () => window.removeEventListener(name, listener);
}

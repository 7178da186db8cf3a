// Inside the desktop shell the workspace installs an available update by
// itself when nobody is working: nothing busy, nothing unsaved, this version
// not tried in the last 6 hours, and either the program has just started or
// nobody has touched it for 20 minutes.
import { log } from "../../foundation/log";
import { readAutoUpdateMark, shouldAutoUpdate, writeAutoUpdateMark } from "../../foundation/update/autoUpdate";
import { updateStore } from "../../foundation/update/updateStore";

/** How often the rule is asked. */
export const autoUpdateCheckMs = 15_000;

export interface AutoUpdateWatch {
  /** When the page was loaded. */
  bootedAt: number;
  /** A plot or devices dialog is open. */
  busy(): boolean;
  /** A document tab has unsaved changes. */
  dirty(): boolean;
  /** The pre-update save and install. */
  install(): Promise<void> | void;
  now?: () => number;
}

const inputEvents = ["pointerdown", "keydown", "wheel"] as const;

/** Watches for input and asks the rule every 15 s and when an update becomes available; answers the stop. */
export function startAutoUpdate(watch: AutoUpdateWatch): () => void {
  const now = watch.now ?? (() => Date.now());
  let lastInputAt = watch.bootedAt;
  let installing = false;
  const onInput = () => {
    lastInputAt = now();
  };
  const options: AddEventListenerOptions = { capture: true, passive: true };
  for (const name of inputEvents) window.addEventListener(name, onInput, options);

  const ask = () => {
    if (installing) return;
    const { stage, version } = updateStore.getState();
    if (stage !== "available" || version === null) return;
    const at = now();
    const yes = shouldAutoUpdate({
      version,
      busy: watch.busy(),
      dirty: watch.dirty(),
      tried: readAutoUpdateMark(),
      now: at,
      bootedAt: watch.bootedAt,
      lastInputAt,
    });
    if (!yes) return;
    installing = true;
    writeAutoUpdateMark(version, at);
    log.info("update: installing by itself", { version });
    Promise.resolve()
      .then(() => watch.install())
      .catch((thrown: unknown) => log.warn("update: installing by itself failed", { version, error: String(thrown) }))
      .finally(() => {
        installing = false;
      });
  };

  const timer = setInterval(ask, autoUpdateCheckMs);
  const unsubscribe = updateStore.subscribe((state, before) => {
    if (state.stage === "available" && before.stage !== "available") ask();
  });
  return () => {
    clearInterval(timer);
    unsubscribe();
    for (const name of inputEvents) window.removeEventListener(name, onInput, options);
  };
}

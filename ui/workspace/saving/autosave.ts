// Autosave: while it is on, every few minutes the dirty tabs of the shop's own
// files get a new version, one after another.
import { notify, reportFailure } from "../../foundation/notices";
import { docTabsStore } from "../../service/documents/docTabs";
import { workspaceStore } from "../shell/workspaceStore";
import { autosaveFlags } from "./autosaveFlags";
import { autosaveStore } from "./autosaveStore";
import { hasOwnCopy, saveOwnTab, saveRefusal } from "./save";

export const autosaveNote = "Autosaved";

/** The document tabs an autosave round writes: dirty, an own server copy, not being saved already. */
export function tabsDue(): string[] {
  return docTabsStore
    .getState()
    .docs.filter((t) => t.kind === "document" && t.dirty && hasOwnCopy(t) && !autosaveFlags.inProgress.has(t.id))
    .map((t) => t.id);
}

/** One autosave round; a failure ends it (the rest waits for the next tick). */
export async function autosaveRound(): Promise<void> {
  if (saveRefusal() !== null) return;
  for (const tabId of tabsDue()) {
    const tab = docTabsStore.getState().docs.find((t) => t.id === tabId);
    const engine = workspaceStore.getState().engines[tabId];
    if (!tab || !engine || autosaveFlags.inProgress.has(tabId)) continue;
    autosaveFlags.inProgress.add(tabId);
    try {
      await saveOwnTab(tab, engine, autosaveNote);
      if (autosaveFlags.failed) {
        autosaveFlags.failed = false;
        notify("Autosave is working again.", "info");
      }
    } catch (thrown) {
      if (!autosaveFlags.failed) reportFailure(thrown, "Autosave");
      autosaveFlags.failed = true;
      return;
    } finally {
      autosaveFlags.inProgress.delete(tabId);
    }
  }
}

/** Runs the timer while autosave is on, restarting it on every change of the setting; answers the stop. */
export function startAutosave(): () => void {
  let timer: ReturnType<typeof setInterval> | null = null;
  const arm = () => {
    if (timer !== null) clearInterval(timer);
    timer = null;
    autosaveFlags.failed = false;
    const { on, minutes } = autosaveStore.getState();
    if (on) timer = setInterval(() => void autosaveRound(), Math.max(1, minutes) * 60_000);
  };
  arm();
  const unsubscribe = autosaveStore.subscribe((s, prev) => {
    if (s.on !== prev.on || s.minutes !== prev.minutes) arm();
  });
  return () => {
    unsubscribe();
    if (timer !== null) clearInterval(timer);
  };
}

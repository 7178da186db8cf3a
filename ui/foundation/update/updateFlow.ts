// The update flow: the check (automatic every 4 hours, or asked for from the
// menu), and the download and install with progress followed by a relaunch.
// Results go into `updateStore`; nothing is answered to the caller.
import { inDesktopShell } from "../bridge";
import { log } from "../log";
import { updateStore, type UpdateFields } from "./updateStore";
import type { AvailableUpdate, DownloadEvent } from "./updaterClient";

/** Time between automatic checks. */
export const updateCheckIntervalMs = 14_400_000;

export const nothingToInstallText = "Nothing to install — check for an update first.";

// The handle of the last successful check; only a check sets or clears it.
let pending: AvailableUpdate | null = null;

/** The message of whatever a failing step threw or rejected with. */
function messageOf(thrown: unknown): string {
  if (thrown instanceof Error) return thrown.message;
  if (typeof thrown === "string") return thrown;
  if (thrown !== null && typeof thrown === "object") {
    const message = (thrown as { message?: unknown }).message;
    if (typeof message === "string") return message;
  }
  return String(thrown);
}

function set(fields: Partial<UpdateFields>): void {
  updateStore.getState().set(fields);
}

/** Runs one check; `manual` (false unless given) decides whether a failure is shown. */
export async function checkForUpdate({ manual = false }: { manual?: boolean } = {}): Promise<void> {
  if (!inDesktopShell) {
    set({ stage: "idle" });
    return;
  }
  set({ stage: "checking", error: null });
  try {
    const { check } = await import("./updaterClient");
    const update = await check();
    if (update === null) {
      pending = null;
      set({ stage: "current", version: null, notes: null });
      log.info("update check: this build is current");
      return;
    }
    pending = update;
    set({ stage: "available", version: update.version, notes: update.body ?? null, error: null });
    log.info(`update available: ${update.version}`);
  } catch (thrown) {
    const message = messageOf(thrown);
    pending = null;
    if (manual) set({ stage: "failed", error: message });
    else set({ stage: "idle", error: null });
    log.warn(`update check failed: ${message}`);
  }
}

/** Downloads and installs the pending update, then relaunches the program. */
export async function installUpdate(): Promise<void> {
  const update = pending;
  if (update === null) {
    set({ stage: "failed", error: nothingToInstallText });
    return;
  }
  set({ stage: "installing", progress: null, error: null });
  let total = 0;
  let received = 0;
  try {
    await update.downloadAndInstall((event: DownloadEvent) => {
      switch (event.event) {
        case "Started":
          total = event.data.contentLength ?? 0;
          received = 0;
          set({ progress: total > 0 ? 0 : null });
          break;
        case "Progress":
          received += event.data.chunkLength;
          if (total > 0) set({ progress: Math.min(100, Math.round((received * 100) / total)) });
          break;
        case "Finished":
          set({ progress: 100 });
          break;
      }
    });
    set({ stage: "ready", progress: 100 });
    log.info("update installed; restarting");
    const { relaunch } = await import("./processClient");
    await relaunch();
  } catch (thrown) {
    const message = messageOf(thrown);
    set({ stage: "failed", error: message, progress: null });
    log.error(`update install failed: ${message}`);
  }
}

/**
 * Starts the automatic checks: one at once, then one every 4 hours. Answers the
 * function that stops them. Checks are not queued: one that starts while
 * another runs simply runs too, and each writes its own result.
 */
export function startUpdateChecks(): () => void {
  void checkForUpdate({ manual: false });
  const timer = setInterval(() => void checkForUpdate({ manual: false }), updateCheckIntervalMs);
  return () => clearInterval(timer);
}

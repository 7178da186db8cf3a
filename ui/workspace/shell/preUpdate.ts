// The save that runs before an update installs (dirty own files saved, the
// user asked about the rest, the reopen list written) belongs to the close
// guards. The title bar's update button and the automatic update both reach it
// only through `saveThenInstallUpdate`; the close guards hand their version in
// with `providePreUpdateSave` when the workspace's features load
// (workspace/saving/register.tsx), before the shell can offer an update.
import { log } from "../../foundation/log";

export type PreUpdateSave = () => Promise<void>;

let provided: PreUpdateSave | null = null;

/** Puts the pre-update save and install in place; answers the function that takes it away. */
export function providePreUpdateSave(run: PreUpdateSave): () => void {
  provided = run;
  return () => {
    if (provided === run) provided = null;
  };
}

/**
 * Saves what must be saved before an update, then installs it, through the
 * close guards' save. Without one nothing installs: an update never closes
 * tabs that nobody offered to save.
 */
export async function saveThenInstallUpdate(): Promise<void> {
  if (provided === null) {
    log.error("update: no pre-update save is in place; the update waits");
    return;
  }
  return provided();
}

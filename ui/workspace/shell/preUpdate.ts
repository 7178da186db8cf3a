// The save that runs before an update installs (dirty own files saved, the
// user asked about the rest, the reopen list written) belongs to the close
// guards. The title bar's update button and the automatic update both reach it
// only through `saveThenInstallUpdate`; the close guards hand their version in
// with `providePreUpdateSave`.
import { confirmAsk } from "../../foundation/ask";
import { log } from "../../foundation/log";
import { translate } from "../../foundation/translate";
import { installUpdate } from "../../foundation/update/updateFlow";
import { docTabsStore } from "../../service/documents/docTabs";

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
 * Saves what must be saved before an update, then installs it. Until the close
 * guards provide their save, nothing is saved here: with unsaved tabs the user
 * is asked first, and the update waits when the answer is no.
 */
export async function saveThenInstallUpdate(): Promise<void> {
  if (provided !== null) return provided();
  const dirty = docTabsStore.getState().docs.filter((t) => t.kind === "document" && t.dirty);
  if (dirty.length > 0) {
    const titles = dirty.map((t) => t.title).join(", ");
    const yes = await confirmAsk(
      translate("These tabs have changes with nowhere to save them, and the update closes them: {titles}. Update anyway?", { titles }),
      translate("Update anyway"),
      { danger: true },
    );
    if (!yes) return;
  }
  log.warn("update: installing without the pre-update save");
  await installUpdate();
}

// The save before an update: the dirty tabs that have an own copy on the
// pattern server are saved first; the others are named in a question; then the
// open tabs are listed to come back after the restart, and the update installs.
import { confirmAsk } from "../../foundation/ask";
import { reportFailure } from "../../foundation/notices";
import { translate } from "../../foundation/translate";
import { installUpdate } from "../../foundation/update/updateFlow";
import { isOwnFile } from "../../service/documents/catalogue";
import { docTabsStore } from "../../service/documents/docTabs";
import { canSaveToServer, savePattern } from "../../service/documents/saving";
import { tabLabel } from "../shell/TabStrip";
import { workspaceStore } from "../shell/workspaceStore";
import { patternEngine } from "./patternEngine";
import { writeReopenList } from "./reopenList";

export const preUpdateNote = "Saved before an update";

const dirtyDocuments = () => docTabsStore.getState().docs.filter((t) => t.kind === "document" && t.dirty);

/** Answers whether the update went ahead (false: a save failed or the user declined). */
export async function saveBeforeUpdateAndInstall(): Promise<boolean> {
  if (canSaveToServer().allowed) {
    for (const tab of dirtyDocuments()) {
      const engine = workspaceStore.getState().engines[tab.id];
      if (!engine || tab.serverPatternId === null || !isOwnFile(tab.serverPatternId)) continue;
      try {
        const result = await savePattern(patternEngine(engine), { patternId: tab.serverPatternId, note: preUpdateNote, projectId: tab.projectId });
        docTabsStore.getState().markSaved(tab.id, result.version.id, result.version.version, engine.isDirty());
      } catch (thrown) {
        reportFailure(thrown, "Save");
        return false;
      }
    }
  }
  const left = dirtyDocuments();
  if (left.length > 0) {
    const titles = left.map(tabLabel).join(", ");
    const sure = await confirmAsk(
      translate("These tabs have changes with nowhere to save them, and the update closes them: {titles}. Update anyway?", { titles }),
      translate("Update anyway"),
      { danger: true },
    );
    if (!sure) return false;
  }
  writeReopenList(
    docTabsStore
      .getState()
      .docs.filter((t) => t.kind === "document")
      .map((t) => t.serverPatternId ?? t.patternId),
  );
  await installUpdate();
  return true;
}

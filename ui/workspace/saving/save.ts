// Save and Save As of the active document tab: an own file gets a new version
// at once; anything else goes through the Save dialog in Save As mode.
import { notify, reportFailure } from "../../foundation/notices";
import { decimalText, translate } from "../../foundation/translate";
import type { EditorEngine } from "../../editor/engine/EditorEngine";
import { isOwnFile } from "../../service/documents/catalogue";
import { docTabsStore, type DocTab } from "../../service/documents/docTabs";
import { canSaveToServer, restorePatternVersion, savePattern } from "../../service/documents/saving";
import type { PatternVersionRow, SaveDocumentResult } from "../../service/patterns";
import { dialogKinds } from "../shell/dialogKinds";
import { openDialog, workspaceStore } from "../shell/workspaceStore";
import { autosaveFlags } from "./autosaveFlags";
import { patternEngine } from "./patternEngine";

export type SaveOutcome = "saved" | "asked" | "refused";
export type SaveDialogMode = "save" | "saveAs";

export const notAvailableText = "Saving is not available.";

/** What the Save dialog is opened with (beside the host's onClose). */
export interface SaveDialogRequest {
  tabId: string;
  mode: SaveDialogMode;
  /** Runs after a successful save, before the dialog closes. */
  onSaved?: () => void;
  /** Runs when the dialog closes; `saved` tells whether it saved. */
  onClosed?: (saved: boolean) => void;
}

/** The active document tab and its engine, or null. */
export function activeDocument(): { tab: DocTab; engine: EditorEngine } | null {
  const { docs, activeId } = docTabsStore.getState();
  const tab = docs.find((t) => t.id === activeId);
  if (!tab || tab.kind !== "document") return null;
  const engine = workspaceStore.getState().engines[tab.id];
  return engine ? { tab, engine } : null;
}

/** "Saved — {kb} kB.": the version's size in kB with one decimal. */
export function savedText(version: PatternVersionRow): string {
  const bytes = Number(version.byte_size ?? 0);
  return translate("Saved — {kb} kB.", { kb: decimalText(Number.isFinite(bytes) ? bytes / 1024 : 0, 1) });
}

/** Whether the tab writes into a pattern of this shop's own. */
export function hasOwnCopy(tab: DocTab): boolean {
  return tab.serverPatternId !== null && isOwnFile(tab.serverPatternId);
}

/** A new version of an own file's tab with `note`; the tab is marked saved. Failures are thrown. */
export async function saveOwnTab(tab: DocTab, engine: EditorEngine, note: string | null = null): Promise<SaveDocumentResult> {
  const result = await savePattern(patternEngine(engine), { patternId: tab.serverPatternId, projectId: tab.projectId, note });
  docTabsStore.getState().markSaved(tab.id, result.version.id, result.version.version, engine.isDirty());
  return result;
}

/** The reason saving is refused, or null when it is allowed. */
export function saveRefusal(): string | null {
  const { allowed, reason } = canSaveToServer();
  return allowed ? null : (reason ?? notAvailableText);
}

/** File → Save (Ctrl+S): a new version of an own file, else the Save As dialog when `ask`. */
export async function save(ask = true): Promise<SaveOutcome> {
  const doc = activeDocument();
  if (!doc) {
    notify(translate("Save") + translate(" — no document open."), "warn");
    return "refused";
  }
  const refusal = saveRefusal();
  if (refusal !== null) {
    notify(refusal, "warn");
    return "refused";
  }
  if (!hasOwnCopy(doc.tab)) {
    if (ask) openSaveDialog({ tabId: doc.tab.id, mode: "saveAs" });
    return "asked";
  }
  try {
    const result = await saveOwnTab(doc.tab, doc.engine);
    autosaveFlags.failed = false;
    notify(savedText(result.version), "success");
    return "saved";
  } catch (thrown) {
    reportFailure(thrown, "Save");
    return "refused";
  }
}

/** File → Save As (Shift+Ctrl+S). */
export function saveAs(): void {
  const doc = activeDocument();
  if (!doc) {
    notify(translate("Save As") + translate(" — no document open."), "warn");
    return;
  }
  openSaveDialog({ tabId: doc.tab.id, mode: "saveAs" });
}

export function openSaveDialog(request: SaveDialogRequest): number {
  return openDialog(dialogKinds.saveAs, { ...request });
}

/**
 * Appends an old version's bytes as a new version and loads it into the
 * engine; the tab is marked saved with it. A failure is reported for
 * "Restoring that version". Answers the new version, or null.
 */
export async function restoreTabVersion(tabId: string, engine: EditorEngine, version: PatternVersionRow): Promise<PatternVersionRow | null> {
  try {
    const made = await restorePatternVersion(version.id, patternEngine(engine), `restored from v${version.version}`);
    docTabsStore.getState().markSaved(tabId, made.id, made.version, engine.isDirty());
    notify(translate("Restored v{from} as v{to}, and loaded it.", { from: version.version, to: made.version }), "success");
    return made;
  } catch (thrown) {
    reportFailure(thrown, "Restoring that version");
    return null;
  }
}

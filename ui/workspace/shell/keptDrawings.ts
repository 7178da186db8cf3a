// Unsaved drawings kept in memory while the boot gate holds the workspace away
// on its own: the session was found gone, or a legal document started
// blocking. The shell and every engine go when that happens; the tabs stay in
// their store. Each dirty tab's drawing is written out first and kept here,
// never on disk. When the same user is back in the workspace, each tab opens
// from its own drawing, still unsaved; another user signing in drops them and
// gets the tabs closed. "Sign out" asks first and drops them (forgetUnsavedWork).
import { errorText, log } from "../../foundation/log";
import { docTabsStore } from "../../service/documents/docTabs";
import { sessionStore, type SessionState } from "../../service/session";
import { workspaceStore } from "./workspaceStore";

export interface KeptDrawing {
  tabId: string;
  patternId: string | null;
  title: string;
  /** The drawing as Save would store it. */
  text: string;
}

interface Keeper {
  /** The user whose workspace was left; only that user gets the drawings back. */
  userId: string;
  drawings: Map<string, KeptDrawing>;
}

let keeper: Keeper | null = null;

/** Whether the boot gate shows the workspace for this session state. */
function workspaceShown(s: Pick<SessionState, "user" | "legalBlocking">): boolean {
  return s.user !== null && s.legalBlocking.length === 0;
}

/**
 * Writes out the drawing of every dirty document tab whose engine is still
 * there. A tab whose drawing was kept before and has not been opened again
 * keeps that one.
 */
function keepUnsavedDrawings(userId: string): void {
  const drawings = keeper !== null && keeper.userId === userId ? keeper.drawings : new Map<string, KeptDrawing>();
  const engines = workspaceStore.getState().engines;
  for (const tab of docTabsStore.getState().docs) {
    if (tab.kind !== "document" || !tab.dirty) continue;
    const engine = engines[tab.id];
    if (!engine?.content) continue;
    try {
      drawings.set(tab.id, { tabId: tab.id, patternId: tab.patternId, title: tab.title, text: engine.exportSVG() });
    } catch (failure) {
      log.error(`could not keep the unsaved drawing of ${tab.title}: ${errorText(failure)}`);
    }
  }
  keeper = { userId, drawings };
}

/** Follows the session: the workspace going away on its own, and who signs in next. */
function followSession(next: SessionState, prev: SessionState): void {
  if (workspaceShown(prev) && !workspaceShown(next)) keepUnsavedDrawings(prev.user!.id);
  // Another user must not see the tabs or the drawings of the one whose workspace was left.
  if (next.user !== null && next.user.id !== prev.user?.id && keeper !== null && keeper.userId !== next.user.id) {
    keeper = null;
    docTabsStore.getState().closeAll();
  }
}

// Before the routes re-render: the engines are still there when the session changes.
sessionStore.subscribe(followSession);

/** The kept drawing of a tab for the signed-in user, or null. */
export function keptDrawingFor(tabId: string, patternId: string | null): string | null {
  if (keeper === null || keeper.userId !== sessionStore.getState().user?.id) return null;
  const kept = keeper.drawings.get(tabId);
  return kept !== undefined && kept.patternId === patternId ? kept.text : null;
}

/** The tab's drawing is open again: it is kept no longer. */
export function forgetKeptDrawing(tabId: string): void {
  keeper?.drawings.delete(tabId);
}

/**
 * The user chose to sign out and lose the unsaved changes: nothing is kept, and
 * the tabs, which open again from their stored files, are no longer unsaved.
 */
export function forgetUnsavedWork(): void {
  keeper = null;
  const tabs = docTabsStore.getState();
  for (const tab of tabs.docs) if (tab.dirty) tabs.setDirty(tab.id, false);
}

/** Tests: the drawings kept now. */
export function keptDrawingsForTests(): { userId: string; drawings: KeptDrawing[] } | null {
  return keeper === null ? null : { userId: keeper.userId, drawings: [...keeper.drawings.values()] };
}

/** Tests: as after a fresh page load. */
export function resetKeptDrawingsForTests(): void {
  keeper = null;
}

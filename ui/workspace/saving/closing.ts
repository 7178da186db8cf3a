// Closing tabs: a clean tab closes at once, a dirty one asks first. Close All
// goes through every tab but Home in order and stops at each dirty one to ask;
// the tabs still to go wait for the answer.
import { create } from "zustand";
import { docTabsStore, homeTabId, type DocTab } from "../../service/documents/docTabs";
import { isDialogRegistered } from "../shell/dialogs";
import { dialogKinds } from "../shell/dialogKinds";
import { workspaceStore } from "../shell/workspaceStore";

interface ClosingState {
  /** The dirty tab the question is about, or null while nothing is asked. */
  asking: string | null;
  /** Tabs to close after the one in hand, in order. */
  rest: readonly string[];
  /** The tab to close once its Save dialog has saved it. */
  savingTab: string | null;
}

export const closingStore = create<ClosingState>()(() => ({ asking: null, rest: [], savingTab: null }));

const tabById = (id: string): DocTab | undefined => docTabsStore.getState().docs.find((t) => t.id === id);

function forget(): void {
  closingStore.setState({ asking: null, rest: [], savingTab: null });
}

/** Closes the clean tabs of `ids` in order until a dirty one, which is asked about with the rest remembered. */
function goOn(ids: readonly string[]): void {
  for (let i = 0; i < ids.length; i++) {
    const tab = tabById(ids[i]!);
    if (!tab || tab.id === homeTabId) continue;
    if (tab.dirty) {
      closingStore.setState({ asking: tab.id, rest: ids.slice(i + 1), savingTab: null });
      return;
    }
    docTabsStore.getState().close(tab.id);
  }
  forget();
}

/** The tab's "×" and `file.close`: a dirty tab asks first, a clean one closes; Home never closes. */
export function closeTab(id: string): void {
  if (id === homeTabId || !tabById(id)) return;
  goOn([id]);
}

/** `file.closeAll`: every tab but Home, in order. */
export function closeAll(): void {
  goOn(docTabsStore.getState().docs.filter((t) => t.id !== homeTabId).map((t) => t.id));
}

/** "Close without saving": that tab goes, and the rest goes on. */
export function discardAndGoOn(): void {
  const { asking, rest } = closingStore.getState();
  if (asking === null) return;
  docTabsStore.getState().close(asking);
  goOn(rest);
}

/** "Cancel" or a click outside: nothing more closes. */
export function stopClosing(): void {
  forget();
}

/**
 * "Save…": the tab comes forward and its Save dialog opens (Save mode, which
 * the dialog turns into Save As for a tab without a server copy). A successful
 * save closes the tab and the rest goes on; the dialog closing without a save
 * forgets both.
 */
export function saveThenGoOn(): void {
  const { asking, rest } = closingStore.getState();
  if (asking === null) return;
  docTabsStore.getState().focus(asking);
  closingStore.setState({ asking: null, rest, savingTab: asking });
  if (!isDialogRegistered(dialogKinds.saveAs)) {
    forget();
    return;
  }
  let saved = false;
  const dialogId = workspaceStore.getState().openDialog(dialogKinds.saveAs, {
    tabId: asking,
    mode: "save",
    onSaved: () => {
      saved = true;
    },
  });
  const off = workspaceStore.subscribe((s) => {
    if (s.dialogs.some((d) => d.id === dialogId)) return;
    off();
    const { savingTab, rest: left } = closingStore.getState();
    if (!saved || savingTab === null) {
      forget();
      return;
    }
    docTabsStore.getState().close(savingTab);
    goOn(left);
  });
}

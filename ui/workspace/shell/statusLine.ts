// The engine's status line: the latest status text of the active document's
// engine (what an operation did or why it did nothing), shown in the foot
// bar's note place. A tab change clears it; texts of tabs in the background
// are not kept.
import { create } from "zustand";
import { docTabsStore } from "../../service/documents/docTabs";

interface StatusState {
  /** The tab whose engine said it, or null. */
  tabId: string | null;
  text: string | null;
}

export const statusStore = create<StatusState>()(() => ({ tabId: null, text: null }));

/** A status text from the engine of tab `tabId`. */
export function reportStatus(tabId: string, text: string): void {
  if (docTabsStore.getState().activeId !== tabId) return;
  statusStore.setState({ tabId, text: text === "" ? null : text });
}

/** Clears the line whenever another tab comes to the front; answers the unsubscription. */
export function followActiveStatus(): () => void {
  return docTabsStore.subscribe((now, before) => {
    if (now.activeId !== before.activeId) statusStore.setState({ tabId: null, text: null });
  });
}

/** The active engine's latest status text, or null. */
export function useActiveStatus(): string | null {
  const id = docTabsStore((s) => s.activeId);
  return statusStore((s) => (s.tabId !== null && s.tabId === id ? s.text : null));
}

// The busy line: what each document tab's engine says it is doing, kept per
// tab. The active tab's text is shown as one info notice that stays until that
// engine says it is done; a tab's "done" always clears its own text, whether
// or not the tab is in front when the work ends.
import { create } from "zustand";
import { noticeStore } from "../../foundation/notices";
import { docTabsStore } from "../../service/documents/docTabs";

interface BusyState {
  /** Tab id → what that tab's engine is doing; idle tabs have no entry. */
  byTab: Readonly<Record<string, string>>;
  /** The notice that shows the active tab's text, or null. */
  noticeId: number | null;
}

export const busyStore = create<BusyState>()(() => ({ byTab: {}, noticeId: null }));

const activeTab = () => docTabsStore.getState().activeId;

/** The active tab's busy text, or null while it is idle. */
export function activeBusyText(): string | null {
  const id = activeTab();
  return id === null ? null : (busyStore.getState().byTab[id] ?? null);
}

/** Whether the active tab's engine reported work in progress. */
export function activeBusy(): boolean {
  return activeBusyText() !== null;
}

/** Puts the notice on the active tab's own text (none while it is idle). */
function showActiveBusy(): void {
  const { noticeId } = busyStore.getState();
  if (noticeId !== null) noticeStore.getState().dismiss(noticeId);
  const text = activeBusyText();
  busyStore.setState({ noticeId: text === null ? null : noticeStore.getState().push({ kind: "info", text, ttl: 0 }) });
}

/** A busy text (or null or nothing: done) from the engine of tab `tabId`. */
export function reportBusy(tabId: string, text: string | null): void {
  const byTab = { ...busyStore.getState().byTab };
  if (text === null || text === "") delete byTab[tabId];
  else byTab[tabId] = text;
  busyStore.setState({ byTab });
  if (activeTab() === tabId) showActiveBusy();
}

/** Keeps the notice on the active tab's text as tabs change; answers the unsubscription. */
export function followActiveBusy(): () => void {
  return docTabsStore.subscribe((now, before) => {
    if (now.activeId !== before.activeId) showActiveBusy();
  });
}

/** Whether the active tab is busy, for components. */
export function useActiveBusy(): boolean {
  const id = docTabsStore((s) => s.activeId);
  return busyStore((s) => id !== null && s.byTab[id] !== undefined);
}

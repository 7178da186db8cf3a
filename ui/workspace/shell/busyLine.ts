// The busy line: what the active document's engine says it is doing, shown as
// one info notice that stays until the engine says it is done. Busy texts of
// tabs in the background are ignored.
import { create } from "zustand";
import { noticeStore } from "../../foundation/notices";
import { docTabsStore } from "../../service/documents/docTabs";

interface BusyState {
  /** The text shown, or null when the active engine is idle. */
  text: string | null;
  noticeId: number | null;
}

export const busyStore = create<BusyState>()(() => ({ text: null, noticeId: null }));

/** A busy text (or null: done) from the engine of tab `tabId`. */
export function reportBusy(tabId: string, text: string | null): void {
  if (docTabsStore.getState().activeId !== tabId) return;
  const { noticeId } = busyStore.getState();
  if (noticeId !== null) noticeStore.getState().dismiss(noticeId);
  if (text === null || text === "") {
    busyStore.setState({ text: null, noticeId: null });
    return;
  }
  const shown = text;
  busyStore.setState({ text: shown, noticeId: noticeStore.getState().push({ kind: "info", text: shown, ttl: 0 }) });
}

/** Whether the active engine reported work in progress. */
export function activeBusy(): boolean {
  return busyStore.getState().text !== null;
}

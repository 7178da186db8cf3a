// Notices: short messages stacked at the bottom right of the window, at most
// four, each leaving after its time to live or staying until dismissed.
import { create } from "zustand";
import { describeFailure, type FailureView } from "./errors";
import { log } from "./log";
import { translate } from "./translate";

export type NoticeKind = "error" | "warn" | "info" | "success";

export interface Notice {
  id: number;
  kind: NoticeKind;
  /** The first line, already translated. */
  text: string;
  detail?: string;
  /** Milliseconds on screen; 0 or missing: stays until dismissed. */
  ttl?: number;
}

export const maxNotices = 4;

interface NoticeState {
  notices: Notice[];
  push(notice: Omit<Notice, "id">): number;
  dismiss(id: number): void;
  clear(): void;
}

let lastId = 0;

export const noticeStore = create<NoticeState>()((set, get) => ({
  notices: [],
  push(notice) {
    const id = ++lastId;
    const next = [...get().notices, { ...notice, id }];
    set({ notices: next.slice(Math.max(0, next.length - maxNotices)) });
    if (notice.ttl !== undefined && notice.ttl > 0) {
      setTimeout(() => get().dismiss(id), notice.ttl);
    }
    return id;
  },
  dismiss(id) {
    const notices = get().notices;
    if (notices.some((n) => n.id === id)) set({ notices: notices.filter((n) => n.id !== id) });
  },
  clear() {
    set({ notices: [] });
  },
}));

/** Shows an English source text as a notice; errors stay, the others leave after 6 s. */
export function notify(text: string, kind: NoticeKind = "success", detail?: string): number {
  const notice: Omit<Notice, "id"> = { kind, text: translate(text), ttl: kind === "error" ? 0 : 6000 };
  if (detail !== undefined) notice.detail = detail;
  return noticeStore.getState().push(notice);
}

/** Logs and shows a failure; answers its view so the caller may also show the text inline. */
export function reportFailure(thrown: unknown, action: string): FailureView {
  const view = describeFailure(thrown, action);
  if (view.kind === "error") log.error(`${action} failed`, { code: view.code, detail: view.detail ?? "" });
  else log.warn(`${action} failed`, { code: view.code });
  const notice: Omit<Notice, "id"> = { kind: view.kind, text: view.text, ttl: view.denied ? 0 : 9000 };
  if (view.detail !== undefined) notice.detail = view.detail;
  noticeStore.getState().push(notice);
  return view;
}

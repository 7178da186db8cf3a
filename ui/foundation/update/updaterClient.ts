// The desktop shell's updater, as the update flow uses it. Loaded on first use
// (the flow imports it dynamically), not when the interface starts.
//
// Contract with the shell (its "updater" group, granted to the window "main"):
//   "updater|check" {}  -> null when no newer release exists, else
//        {rid, version, currentVersion, date, body}: the shell keeps the update
//        under the number `rid` for the install
//   "updater|download_and_install" {rid} -> null once downloaded, verified and
//        installed; rejects with the reason when the download, the signature
//        check or the install fails. While it runs the shell dispatches
//        "updater://download" events whose detail is, in order,
//          {event: "Started", data: {contentLength: number | null}}
//          {event: "Progress", data: {chunkLength: number}}   (any number of times)
//          {event: "Finished"}
import { invokeCommand, listenShellEvent } from "../bridge";

export const updaterDownloadEvent = "updater://download";

export type DownloadEvent =
  | { event: "Started"; data: { contentLength?: number | null } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished" };

interface CheckReply {
  rid: number;
  version: string;
  currentVersion: string;
  date?: string | null;
  body?: string | null;
}

/** An update that the shell found and holds, ready to install. */
export interface AvailableUpdate {
  version: string;
  currentVersion: string;
  date: string | null;
  /** The release notes. */
  body: string | null;
  downloadAndInstall(onEvent: (event: DownloadEvent) => void): Promise<void>;
}

function isDownloadEvent(value: unknown): value is DownloadEvent {
  if (value === null || typeof value !== "object") return false;
  const event = (value as { event?: unknown }).event;
  return event === "Started" || event === "Progress" || event === "Finished";
}

/** Asks the shell's updater; null when nothing newer is offered. */
export async function check(): Promise<AvailableUpdate | null> {
  const reply = await invokeCommand<CheckReply | null>("updater|check");
  if (reply === null || reply === undefined) return null;
  const { rid } = reply;
  return {
    version: reply.version,
    currentVersion: reply.currentVersion,
    date: reply.date ?? null,
    body: reply.body ?? null,
    async downloadAndInstall(onEvent) {
      const stop = listenShellEvent<unknown>(updaterDownloadEvent, (detail) => {
        if (isDownloadEvent(detail)) onEvent(detail);
      });
      try {
        await invokeCommand("updater|download_and_install", { rid });
      } finally {
        stop();
      }
    },
  };
}

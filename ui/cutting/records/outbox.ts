// The outbox: records the service could not take yet (closed cut records,
// downloads, job notes), kept in local storage and sent one at a time, in
// order, whenever the service may answer again. An entry leaves only by being
// sent, refused for good, or (downloads only) by growing too old to matter.
import { ZeftError, errorMessage, lowerFirst, toZeftError } from "../../foundation/errors";
import { log } from "../../foundation/log";
import { noticeStore, type NoticeKind } from "../../foundation/notices";
import { localStore } from "../../foundation/storage";
import { translate } from "../../foundation/translate";
import { serviceClient } from "../../service/client";
import type { CutJobClosing, CutJobStart, JobsApi, NoteInput } from "../../service/records";

export const outboxKey = "zeft.outbox.v1";
/** How often a started outbox tries again. */
export const outboxRetryMs = 60_000;
/** A download record older than this is dropped unsent. */
export const downloadMaxAgeMs = 86_400_000;

/** Closing a cut record. */
export interface FinishJobEntry {
  kind: "finishJob";
  jobId: string;
  status: CutJobClosing;
  materialUsedYd: number | null;
  errorText: string | null;
  confirmed?: boolean;
}

/** Logging a download (the start input with action "download"). */
export interface LogDownloadEntry {
  kind: "logDownload";
  input: Omit<CutJobStart, "action">;
}

/** Adding a note to a customer job. */
export interface AddNoteEntry {
  kind: "addNote";
  input: NoteInput;
  /**
   * A quote note's own key, kept in its quote as `clientKey`: a note sent
   * before whose reply was lost is found by it and not stored twice.
   */
  clientKey?: string;
}

export type OutboxItem = FinishJobEntry | LogDownloadEntry | AddNoteEntry;

export interface OutboxEntry {
  /** "{ms}-{six base-36 characters}". */
  id: string;
  /** Milliseconds since the epoch when it was queued. */
  at: number;
  entry: OutboxItem;
}

/** How each kind is named in a refusal notice. */
export const outboxLabels: Readonly<Record<OutboxItem["kind"], string>> = {
  finishJob: "cut job close",
  logDownload: "download record",
  addNote: "job note",
};

/**
 * Failures after which a record waits for a later try instead of being
 * dropped: no connection, an expired session (signing in again brings it
 * back), a fault or a pause on the service's side, a service not deployed yet.
 */
const waitingCodes: ReadonlySet<string> = new Set(["ZEFT_OFFLINE", "ZEFT_UNAUTHENTICATED", "ZEFT_INTERNAL", "ZEFT_TOO_SOON", "ZEFT_SERVICE_MISSING"]);

/** Whether a record that failed this way is kept for a later try. */
export function waitsInOutbox(error: ZeftError): boolean {
  return error.isQueueable || waitingCodes.has(error.code);
}

/**
 * The failure of a record's request. One that never got an answer is offline:
 * the gateway marks it "network", whatever words the page's fetch used.
 */
export function recordFailure(thrown: unknown): ZeftError {
  const error = toZeftError(thrown);
  const cause = error.cause;
  const neverAnswered = cause !== null && typeof cause === "object" && (cause as { code?: unknown }).code === "network";
  return neverAnswered && error.code === "ZEFT_UNKNOWN" ? new ZeftError("ZEFT_OFFLINE", errorMessage("ZEFT_OFFLINE"), cause) : error;
}

const base36 = "0123456789abcdefghijklmnopqrstuvwxyz";

/** A fresh entry id: the time in milliseconds and six random base-36 characters. */
export function outboxId(now: number = Date.now()): string {
  const bytes = new Uint8Array(6);
  globalThis.crypto.getRandomValues(bytes);
  let tail = "";
  for (const b of bytes) tail += base36[b % 36];
  return `${now}-${tail}`;
}

const kinds: ReadonlySet<string> = new Set(Object.keys(outboxLabels));

function isEntry(value: unknown): value is OutboxEntry {
  if (value === null || typeof value !== "object") return false;
  const { id, at, entry } = value as Record<string, unknown>;
  if (typeof id !== "string" || typeof at !== "number" || entry === null || typeof entry !== "object") return false;
  return kinds.has(String((entry as Record<string, unknown>).kind));
}

/** Where an unreadable stored list is moved: the outbox's key, then the time. */
export function setAsideKey(now: number = Date.now()): string {
  return `${outboxKey}.unreadable.${new Date(now).toISOString()}`;
}

/**
 * Moves a stored list that cannot be read out of the outbox's way, so that the
 * next write cannot overwrite it, and stores the empty list in its place at
 * once, so that the next start does not find it and copy it again. Answers
 * whether the outbox's key is free.
 */
function setAside(raw: string): boolean {
  const key = setAsideKey();
  const store = localStore();
  try {
    if (!store) throw new Error("no local storage");
    store.setItem(key, raw);
  } catch (thrown) {
    log.error("outbox unreadable — left in place, new records are kept in this window only", { error: String(thrown) });
    return false;
  }
  log.error("outbox unreadable — moved aside", { key });
  try {
    store.setItem(outboxKey, "[]");
  } catch (thrown) {
    log.warn("outbox could not be persisted", { error: thrown instanceof Error ? thrown.message : String(thrown) });
    // A missing list reads as an empty one, and removing it needs no room.
    try {
      store.removeItem(outboxKey);
    } catch {
      // the copy is made; the next start may copy it again
    }
  }
  return true;
}

/**
 * The stored list: missing gives none; unreadable gives none, moved aside.
 * Entries this build cannot read (of a kind it does not know) are kept apart,
 * untouched, and stored again with the list.
 */
function readStored(): OutboxEntry[] {
  let raw: string | null | undefined;
  try {
    raw = localStore()?.getItem(outboxKey);
  } catch (thrown) {
    log.warn("outbox unreadable — dropped", { error: String(thrown) });
    return [];
  }
  if (raw === null || raw === undefined) return [];
  let parsed: unknown;
  try {
    parsed = JSON.parse(raw);
  } catch {
    parsed = undefined;
  }
  if (!Array.isArray(parsed)) {
    if (!setAside(raw)) storedIsForeign = true;
    return [];
  }
  const entries = parsed.filter(isEntry);
  foreign = parsed.filter((e) => !isEntry(e));
  if (foreign.length > 0) log.warn("outbox entries of an unknown kind — kept unsent", { count: foreign.length });
  return entries;
}

// The list as this page holds it; storage mirrors it after every change, so a
// failed write loses nothing while the page lives.
let held: OutboxEntry[] | null = null;
/** Stored entries this build cannot read, written back after its own. */
let foreign: unknown[] = [];
/** An unreadable list that could not be moved aside: it is not overwritten. */
let storedIsForeign = false;
let flushing = false;
let stopStarted: (() => void) | null = null;

function entries(): OutboxEntry[] {
  held ??= readStored();
  return held;
}

function persist(): void {
  const store = localStore();
  try {
    if (!store) throw new Error("no local storage");
    const list = entries();
    if (storedIsForeign) throw new Error("the stored list could not be read or moved aside");
    store.setItem(outboxKey, JSON.stringify([...list, ...foreign]));
  } catch (thrown) {
    log.warn("outbox could not be persisted", { error: thrown instanceof Error ? thrown.message : String(thrown) });
  }
}

function remove(id: string): void {
  held = entries().filter((e) => e.id !== id);
  persist();
}

function show(kind: NoticeKind, text: string): void {
  noticeStore.getState().push({ kind, text, ttl: kind === "error" ? 0 : 6000 });
}

/** The entries waiting, oldest first (a copy). */
export function outboxEntries(): OutboxEntry[] {
  return entries().slice();
}

/** Queues a record, stores the list and tries to send at once. */
export function enqueueOutbox(item: OutboxItem): void {
  const now = Date.now();
  const entry: OutboxItem = item.kind === "addNote" && item.clientKey === undefined ? { kind: "addNote", ...keyedNote(item.input) } : item;
  entries().push({ id: outboxId(now), at: now, entry });
  persist();
  log.info("queued for retry", { kind: entry.kind, depth: entries().length });
  void flushOutbox();
}

/**
 * A quote note with a client key in its quote, so that a resend can find the
 * note if an earlier send reached the service; a note without a quote as it is.
 */
export function keyedNote(input: NoteInput): { input: NoteInput; clientKey?: string } {
  const quote = input.quote;
  if (quote === null || typeof quote !== "object" || Array.isArray(quote)) return { input };
  const given = (quote as Record<string, unknown>).clientKey;
  const clientKey = typeof given === "string" && given !== "" ? given : outboxId();
  return { input: { ...input, quote: { ...(quote as Record<string, unknown>), clientKey } }, clientKey };
}

/** Whether the job already holds the quote note with this key. */
async function noteStored(jobs: JobsApi, input: NoteInput, clientKey: string): Promise<boolean> {
  const notes = await jobs.searchNotes({ projectId: input.projectId ?? null, withQuote: true });
  return notes.some((n) => {
    const quote = n.quote;
    return quote !== null && typeof quote === "object" && (quote as Record<string, unknown>).clientKey === clientKey;
  });
}

async function send(jobs: JobsApi, item: OutboxItem): Promise<void> {
  switch (item.kind) {
    case "finishJob":
      await jobs.finish(item.jobId, item.status, item.materialUsedYd, item.errorText, item.confirmed ?? false);
      return;
    case "logDownload":
      await jobs.logDownload(item.input);
      return;
    case "addNote":
      if (item.clientKey !== undefined && (await noteStored(jobs, item.input, item.clientKey))) {
        log.info("outbox note already stored — not sent again", { key: item.clientKey });
        return;
      }
      await jobs.addNote(item.input);
      return;
  }
}

/**
 * Sends the waiting entries one at a time, in order, each taken off the list
 * (and the list stored) before the next. Stops, keeping the entry first, on a
 * failure that may pass; drops an entry the service refuses for good. Answers
 * how many were sent.
 */
export async function flushOutbox(): Promise<number> {
  const client = serviceClient();
  if (client === null || flushing || entries().length === 0) return 0;
  flushing = true;
  let sent = 0;
  try {
    for (;;) {
      const first = entries()[0];
      if (first === undefined) break;
      const { kind } = first.entry;
      if (kind === "logDownload" && Date.now() - first.at > downloadMaxAgeMs) {
        log.info("outbox download record too old — dropped", { id: first.id });
        remove(first.id);
        continue;
      }
      try {
        await send(client.jobs, first.entry);
      } catch (thrown) {
        const error = recordFailure(thrown);
        if (waitsInOutbox(error)) {
          log.warn("outbox waiting", { kind, code: error.code });
          break;
        }
        remove(first.id);
        log.error("outbox entry refused", { kind, code: error.code });
        show(
          "error",
          translate("A queued {label} could not be sent — {message}", {
            label: translate(outboxLabels[kind]),
            message: lowerFirst(translate(error.message)),
          }),
        );
        continue;
      }
      sent++;
      remove(first.id);
    }
  } finally {
    flushing = false;
  }
  if (sent > 0) {
    const text = sent === 1 ? "{n} queued record sent to the ZEFT service." : "{n} queued records sent to the ZEFT service.";
    show("info", translate(text, { n: sent }));
  }
  return sent;
}

/**
 * Sends now, every minute and whenever the window is online again; once per
 * page (a second call changes nothing). Answers the stop.
 */
export function startOutbox(): () => void {
  if (stopStarted) return stopStarted;
  const flush = () => void flushOutbox();
  flush();
  const timer = setInterval(flush, outboxRetryMs);
  const target = typeof window !== "undefined" ? window : null;
  target?.addEventListener("online", flush);
  stopStarted = () => {
    clearInterval(timer);
    target?.removeEventListener("online", flush);
    stopStarted = null;
  };
  return stopStarted;
}

/** Tests: stop the timers and forget the held list, as after a restart of the page. */
export function resetOutboxForTests(): void {
  stopStarted?.();
  held = null;
  foreign = [];
  storedIsForeign = false;
  flushing = false;
}

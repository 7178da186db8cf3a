// Cut records and the outbox with a fake service client and fake timers:
// what waits, what is dropped, what is sent, in which order, and what the
// operator is told.
import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from "vitest";
import { ZeftError, errorMessage, lowerFirst } from "../../foundation/errors";
import { noticeStore } from "../../foundation/notices";
import { translate } from "../../foundation/translate";
import { resetServiceClientForTests, serviceClient } from "../../service/client";
import type { CutJobRow } from "../../service/records";
import { MemoryLocks, MemoryStorage } from "../../service/testing/doubles";
import { closeCutJob, openCutJob, type CutJob, type CutOpenInput } from "./cutRecords";
import {
  enqueueOutbox,
  flushOutbox,
  outboxEntries,
  outboxKey,
  resetOutboxForTests,
  startOutbox,
  type OutboxEntry,
} from "./outbox";

type Fail = ZeftError | null;

/** The fake jobs calls: each fails with the next queued error (null: succeeds), then succeeds. */
interface FakeJobs {
  finish: Mock<(...args: any[]) => Promise<unknown>>;
  logDownload: Mock<(...args: any[]) => Promise<unknown>>;
  addNote: Mock<(...args: any[]) => Promise<unknown>>;
  start: Mock<(...args: any[]) => Promise<unknown>>;
  failures: Fail[];
  /** The order in which the calls came, by name. */
  order: string[];
}

const row = (id: string, status: string): CutJobRow => ({
  id,
  status,
  action: "cut",
  started_at: "2026-12-16T10:00:00Z",
  project_id: null,
  material_used_yd: 1.5,
  area_sqft: 4,
});

function fakeJobs(): FakeJobs {
  const failures: Fail[] = [];
  const order: string[] = [];
  const answer = (name: string, value: () => unknown) =>
    vi.fn(async () => {
      order.push(name);
      const failure = failures.shift();
      if (failure) throw failure;
      return value();
    });
  const jobs = {
    failures,
    order,
    finish: vi.fn(async (id: string, status: string) => {
      order.push("finish");
      const failure = failures.shift();
      if (failure) throw failure;
      return row(id, status);
    }),
    logDownload: answer("logDownload", () => row("download-1", "done")),
    addNote: answer("addNote", () => ({ id: "note-1" })),
    start: answer("start", () => row("job-1", "started")),
  };
  Object.assign(serviceClient()!.jobs, { finish: jobs.finish, logDownload: jobs.logDownload, addNote: jobs.addNote, start: jobs.start });
  return jobs;
}

const job: CutJob = { id: "job-1", status: "started" };
const offline = () => new ZeftError("ZEFT_OFFLINE");
const texts = () => noticeStore.getState().notices.map((n) => [n.kind, n.text]);
const stored = (): OutboxEntry[] => JSON.parse(localStorage.getItem(outboxKey) ?? "null") as OutboxEntry[];
const sentNotice = (n: number) =>
  translate(n === 1 ? "{n} queued record sent to the ZEFT service." : "{n} queued records sent to the ZEFT service.", { n });

let jobs: FakeJobs;
let warnings: string[];
let errors: string[];

beforeEach(() => {
  vi.useFakeTimers({ now: new Date("2026-12-16T12:00:00Z") });
  localStorage.clear();
  resetOutboxForTests();
  noticeStore.getState().clear();
  resetServiceClientForTests({ url: "http://service.invalid", driver: "gateway", sessionStorage: new MemoryStorage(), locks: new MemoryLocks() });
  jobs = fakeJobs();
  warnings = [];
  errors = [];
  vi.spyOn(console, "info").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation((line: string) => void warnings.push(line));
  vi.spyOn(console, "error").mockImplementation((line: string) => void errors.push(line));
});

afterEach(() => {
  resetOutboxForTests();
  resetServiceClientForTests(null);
  vi.useRealTimers();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

/** Lets the fake calls and the flushes they start run to their end. */
async function settle(): Promise<void> {
  await vi.advanceTimersByTimeAsync(0);
}

/** Closes job-1 as done while the service cannot be reached. */
async function closeWhileOffline(): Promise<void> {
  jobs.failures.push(offline(), offline());
  const result = await closeCutJob(job, "done", 1.5, null);
  expect(result).toEqual({ job, status: "queued to close as done", error: null, queued: true });
  await settle();
  expect(outboxEntries().map((e) => e.entry)).toEqual([
    { kind: "finishJob", jobId: "job-1", status: "done", materialUsedYd: 1.5, errorText: null, confirmed: false },
  ]);
}

describe("closing a cut record while the service cannot take it", () => {
  it.each([
    [
      "the minute timer",
      async () => {
        startOutbox();
        await settle();
        await closeWhileOffline();
        await vi.advanceTimersByTimeAsync(60_000);
      },
    ],
    [
      "the window coming online",
      async () => {
        startOutbox();
        await settle();
        await closeWhileOffline();
        window.dispatchEvent(new Event("online"));
        await settle();
      },
    ],
    [
      "another record queued",
      async () => {
        await closeWhileOffline();
        enqueueOutbox({ kind: "addNote", input: { body: "Hood redone" } });
        await settle();
      },
    ],
  ])("queues it, and %s sends it with confirmed false", async (_how, run) => {
    await run();
    expect(jobs.finish).toHaveBeenLastCalledWith("job-1", "done", 1.5, null, false);
    expect(outboxEntries()).toEqual([]);
    expect(stored()).toEqual([]);
    const sent = jobs.order.filter((n) => n !== "finish").length + 1;
    expect(texts()).toContainEqual(["info", sentNotice(sent)]);
  });

  it("says two records went as one notice with the plural", async () => {
    await closeWhileOffline();
    enqueueOutbox({ kind: "addNote", input: { body: "Hood redone" } });
    await settle();
    expect(jobs.order).toEqual(["finish", "finish", "finish", "addNote"]);
    expect(texts()).toEqual([["info", translate("{n} queued records sent to the ZEFT service.", { n: 2 })]]);
    expect(sentNotice(2)).toBe("2 отложенные записи отправлены в сервис ZEFT.");
  });

  it.each(["ZEFT_OFFLINE", "ZEFT_UNAUTHENTICATED", "ZEFT_INTERNAL", "ZEFT_TOO_SOON", "ZEFT_SERVICE_MISSING"])(
    "%s: the close waits, keeps its place before later records, and goes with a later flush",
    async (code) => {
      jobs.failures.push(new ZeftError(code), new ZeftError(code), new ZeftError(code));
      const result = await closeCutJob(job, "failed", 2, "ZEFT_PLOT_WRITE_FAILED: after 0 of 10 bytes", true);
      expect(result).toMatchObject({ status: "queued to close as failed", error: null, queued: true });
      await settle();
      enqueueOutbox({ kind: "addNote", input: { body: "later" } });
      await settle();
      expect(jobs.addNote).not.toHaveBeenCalled();
      expect(stored().map((e) => e.entry.kind)).toEqual(["finishJob", "addNote"]);
      expect(warnings).toContain(`outbox waiting ${JSON.stringify({ kind: "finishJob", code })}`);
      expect(texts()).toEqual([]);

      expect(await flushOutbox()).toBe(2);
      expect(jobs.finish).toHaveBeenLastCalledWith("job-1", "failed", 2, "ZEFT_PLOT_WRITE_FAILED: after 0 of 10 bytes", true);
      expect(jobs.order.slice(-2)).toEqual(["finish", "addNote"]);
      expect(stored()).toEqual([]);
    },
  );

  it("treats a request the gateway marks as never answered as offline, whatever the fetch said", async () => {
    const hangUp = () => new ZeftError("ZEFT_UNKNOWN", "socket hang up", { message: "socket hang up", code: "network" });
    jobs.failures.push(hangUp(), hangUp());
    expect(await closeCutJob(job, "done", 1, null)).toMatchObject({ queued: true });
    await settle();
    expect(warnings).toContain(`outbox waiting ${JSON.stringify({ kind: "finishJob", code: "ZEFT_OFFLINE" })}`);
    expect(await flushOutbox()).toBe(1);
  });

  it("survives a restart of the page: the stored list is read again and sent", async () => {
    await closeWhileOffline();
    const [entry] = stored();
    expect(entry!.id).toMatch(/^\d{13}-[0-9a-z]{6}$/);
    expect(entry!.at).toBe(Date.now());
    resetOutboxForTests();
    expect(await flushOutbox()).toBe(1);
    expect(jobs.finish).toHaveBeenCalledTimes(3);
  });

  it("keeps a record this page could not store, and still sends it", async () => {
    vi.stubGlobal("localStorage", {
      getItem: () => null,
      setItem: () => {
        throw new DOMException("full", "QuotaExceededError");
      },
    });
    jobs.failures.push(offline(), offline());
    await closeCutJob(job, "done", 1, null);
    await settle();
    expect(warnings.some((w) => w.startsWith("outbox could not be persisted"))).toBe(true);
    expect(await flushOutbox()).toBe(1);
    expect(jobs.finish).toHaveBeenLastCalledWith("job-1", "done", 1, null, false);
  });
});

describe("flushing the outbox", () => {
  const seed = (...entries: OutboxEntry[]) => localStorage.setItem(outboxKey, JSON.stringify(entries));
  const hour = 3_600_000;

  it("drops a download queued 25 hours ago unsent, and sends one of 23 hours", async () => {
    const now = Date.now();
    seed(
      { id: "a", at: now - 25 * hour, entry: { kind: "logDownload", input: { filename: "old.svg" } } },
      { id: "b", at: now - 23 * hour, entry: { kind: "logDownload", input: { filename: "recent.svg" } } },
      { id: "c", at: now - 30 * hour, entry: { kind: "addNote", input: { body: "a note does not age" } } },
    );
    expect(await flushOutbox()).toBe(2);
    expect(jobs.logDownload.mock.calls).toEqual([[{ filename: "recent.svg" }]]);
    expect(jobs.addNote).toHaveBeenCalledTimes(1);
    expect(stored()).toEqual([]);
  });

  it("drops a record the service refuses, says so, and still sends the next one", async () => {
    seed(
      { id: "a", at: Date.now(), entry: { kind: "finishJob", jobId: "job-9", status: "done", materialUsedYd: 1, errorText: null } },
      { id: "b", at: Date.now(), entry: { kind: "addNote", input: { body: "next" } } },
    );
    jobs.failures.push(new ZeftError("ZEFT_DENIED"));
    expect(await flushOutbox()).toBe(1);
    expect(jobs.finish).toHaveBeenCalledWith("job-9", "done", 1, null, false);
    expect(jobs.addNote).toHaveBeenCalledTimes(1);
    expect(stored()).toEqual([]);
    const refusal = translate("A queued {label} could not be sent — {message}", {
      label: translate("cut job close"),
      message: lowerFirst(translate(errorMessage("ZEFT_DENIED"))),
    });
    expect(refusal.startsWith("Не удалось отправить из очереди (закрытие задания резки) — ")).toBe(true);
    expect(texts()).toEqual([
      ["error", refusal],
      ["info", sentNotice(1)],
    ]);
    expect(errors).toContain(`outbox entry refused ${JSON.stringify({ kind: "finishJob", code: "ZEFT_DENIED" })}`);
  });

  it.each([
    ["logDownload", { kind: "logDownload", input: { filename: "x.svg" } }, "download record"],
    ["addNote", { kind: "addNote", input: { body: "x" } }, "job note"],
  ] as const)("names a refused %s by its label", async (_kind, entry, label) => {
    seed({ id: "a", at: Date.now(), entry });
    jobs.failures.push(new ZeftError("ZEFT_BAD_INPUT", "Bad."));
    expect(await flushOutbox()).toBe(0);
    expect(texts()).toEqual([["error", translate("A queued {label} could not be sent — {message}", { label: translate(label), message: "bad." })]]);
  });

  it("does nothing while another flush runs", async () => {
    seed({ id: "a", at: Date.now(), entry: { kind: "addNote", input: { body: "slow" } } });
    let release!: () => void;
    jobs.addNote.mockImplementationOnce(() => new Promise((done) => (release = () => done({ id: "n" }))));
    const first = flushOutbox();
    await settle();
    expect(await flushOutbox()).toBe(0);
    expect(jobs.addNote).toHaveBeenCalledTimes(1);
    release();
    expect(await first).toBe(1);
  });

  it("sends a record queued during a flush in the same flush, after the ones before it", async () => {
    seed({ id: "a", at: Date.now(), entry: { kind: "addNote", input: { body: "first" } } });
    let release!: () => void;
    jobs.addNote.mockImplementationOnce(() => new Promise((done) => (release = () => done({ id: "n" }))));
    const running = flushOutbox();
    await settle();
    enqueueOutbox({ kind: "addNote", input: { body: "second" } });
    release();
    expect(await running).toBe(2);
    expect(jobs.addNote.mock.calls.map((c) => (c[0] as { body: string }).body)).toEqual(["first", "second"]);
  });

  it.each([
    ["unreadable JSON", "{not json"],
    ["not a list", '{"id":"a"}'],
  ])("moves %s aside under a name with the time, names it in an Error, and writes the next record beside it", async (_what, raw) => {
    localStorage.setItem(outboxKey, raw);
    expect(outboxEntries()).toEqual([]);
    expect(await flushOutbox()).toBe(0);
    const aside = `${outboxKey}.unreadable.2026-12-16T12:00:00.000Z`;
    expect(localStorage.getItem(aside)).toBe(raw);
    expect(errors).toContain(`outbox unreadable — moved aside {"key":"${aside}"}`);
    jobs.failures.push(offline());
    enqueueOutbox({ kind: "addNote", input: { body: "after" } });
    await settle();
    expect(stored().map((e) => e.entry)).toEqual([{ kind: "addNote", input: { body: "after" } }]);
    expect(localStorage.getItem(aside)).toBe(raw);
  });

  it("moves an unreadable list aside once, however often the page starts", async () => {
    localStorage.setItem(outboxKey, "{not json");
    for (let start = 0; start < 3; start++) {
      resetOutboxForTests();
      startOutbox();
      await settle();
      // The next start comes a while later, so a second copy would get its own name.
      await vi.advanceTimersByTimeAsync(5_000);
    }
    const copies = Object.keys(localStorage).filter((k) => k.startsWith(`${outboxKey}.unreadable.`));
    expect(copies).toEqual([`${outboxKey}.unreadable.2026-12-16T12:00:00.000Z`]);
    expect(localStorage.getItem(copies[0]!)).toBe("{not json");
    expect(errors.filter((line) => line.includes("outbox unreadable"))).toHaveLength(1);
    expect(stored()).toEqual([]);
    expect(outboxEntries()).toEqual([]);
  });

  it("keeps an unreadable list in place when it cannot be moved aside", async () => {
    const kept = new Map<string, string>([[outboxKey, "{not json"]]);
    vi.stubGlobal("localStorage", {
      getItem: (k: string) => kept.get(k) ?? null,
      setItem: (k: string, v: string) => {
        if (k !== outboxKey) throw new DOMException("full", "QuotaExceededError");
        kept.set(k, v);
      },
    });
    jobs.failures.push(offline());
    enqueueOutbox({ kind: "addNote", input: { body: "held" } });
    await settle();
    expect(kept.get(outboxKey)).toBe("{not json");
    expect(outboxEntries().map((e) => e.entry)).toEqual([{ kind: "addNote", input: { body: "held" } }]);
    expect(await flushOutbox()).toBe(1);
  });

  it.each([
    ["stored before its reply was lost", true, 0],
    ["not stored yet", false, 1],
  ])("looks for a quote note %s by its client key before sending it", async (_what, found, adds) => {
    let key = "";
    let lookups = 0;
    const searchNotes = vi.fn(async () => {
      if (lookups++ === 0) throw offline();
      return [{ id: "n-1", quote: { total: 10, clientKey: found ? key : "other" } }];
    });
    Object.assign(serviceClient()!.jobs, { searchNotes });
    enqueueOutbox({ kind: "addNote", input: { body: "Quote", projectId: "job-7", quote: { total: 10 } } });
    await settle();
    const [entry] = outboxEntries();
    key = (entry!.entry as { clientKey?: string }).clientKey!;
    expect(key).toMatch(/^\d{13}-[0-9a-z]{6}$/);
    expect(entry!.entry).toMatchObject({ input: { quote: { total: 10, clientKey: key } } });
    expect(await flushOutbox()).toBe(1);
    expect(searchNotes).toHaveBeenCalledWith({ projectId: "job-7", withQuote: true });
    expect(jobs.addNote).toHaveBeenCalledTimes(adds);
    expect(outboxEntries()).toEqual([]);
  });

  it("keeps entries of a kind it does not know untouched, sends the rest and stores them again", async () => {
    const future = { id: "1-future", at: Date.now(), entry: { kind: "printLabel", input: { copies: 2 } } };
    localStorage.setItem(
      outboxKey,
      JSON.stringify([future, { id: "2-known", at: Date.now(), entry: { kind: "addNote", input: { body: "sent" } } }, "odd"]),
    );
    expect(outboxEntries().map((e) => e.id)).toEqual(["2-known"]);
    expect(await flushOutbox()).toBe(1);
    expect(jobs.addNote).toHaveBeenCalledTimes(1);
    expect(stored()).toEqual([future, "odd"]);
    resetOutboxForTests();
    jobs.failures.push(offline());
    enqueueOutbox({ kind: "addNote", input: { body: "later" } });
    await settle();
    expect(stored().slice(1)).toEqual([future, "odd"]);
    expect(await flushOutbox()).toBe(1);
    expect(stored()).toEqual([future, "odd"]);
  });

  it("does nothing without a service", async () => {
    seed({ id: "a", at: Date.now(), entry: { kind: "addNote", input: { body: "x" } } });
    resetServiceClientForTests({ url: "" });
    expect(await flushOutbox()).toBe(0);
    expect(stored()).toHaveLength(1);
  });
});

describe("opening and closing a cut record", () => {
  const input: CutOpenInput = {
    fingerprint: "this-computer",
    driverId: "generic-hpgl",
    filename: "Camry hood.svg",
    projectId: null,
    layoutId: null,
    libraryName: null,
    patternName: "Camry hood",
    materialUsedYd: 1.25,
    materialRollId: null,
    areaSqft: 12.5,
    copies: 1,
    idempotencyKey: "ab".repeat(32),
  };

  it("opens a record with action cut and answers its status", async () => {
    expect(await openCutJob(input)).toEqual({ job: row("job-1", "started"), status: "started", error: null, queued: false });
    expect(jobs.start).toHaveBeenCalledWith({ ...input, action: "cut" });
  });

  it("never queues an open: offline, the cut is refused with the reported sentence", async () => {
    jobs.failures.push(offline());
    const result = await openCutJob(input);
    expect(result).toMatchObject({ job: null, status: "refused", queued: false });
    const offlineText = translate("{action} could not reach the ZEFT service — this machine is offline.", { action: translate("Starting this cut") });
    expect(result.error).toBe(offlineText);
    expect(texts()).toEqual([["warn", offlineText]]);
    expect(outboxEntries()).toEqual([]);
  });

  it("closes a record and answers the returned record", async () => {
    expect(await closeCutJob(job, "done", 1.5, null)).toEqual({ job: row("job-1", "done"), status: "done", error: null, queued: false });
    expect(jobs.finish).toHaveBeenCalledWith("job-1", "done", 1.5, null, false);
  });

  it("reports a close the service refuses and leaves the record as it was, unqueued", async () => {
    jobs.failures.push(new ZeftError("ZEFT_JOB_CLOSED"));
    const result = await closeCutJob(job, "failed", 1, "x");
    const sentence = `${translate("Closing this cut job")} — ${lowerFirst(translate(errorMessage("ZEFT_JOB_CLOSED")))}`;
    expect(result).toEqual({ job, status: "started", error: sentence, queued: false });
    expect(texts()).toEqual([["error", sentence]]);
    expect(outboxEntries()).toEqual([]);
  });

  it.each([
    ["open", () => openCutJob(input), { job: null, status: "not logged", error: "No ZEFT service configured.", queued: false }],
    ["close", () => closeCutJob(job, "done", 1, null), { job, status: "started", error: "No ZEFT service configured.", queued: false }],
  ] as const)("without a service, %s answers that nothing is configured", async (_what, call, expected) => {
    resetServiceClientForTests({ url: "" });
    expect(await call()).toEqual(expected);
  });
});

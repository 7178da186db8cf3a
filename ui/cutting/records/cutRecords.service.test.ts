// A cut record's road against the service stand-in: opened, its picture
// recorded, closed; and a close whose request is lost on the way, kept in the
// outbox and sent by the next flush.
import { afterEach, beforeEach, expect, inject, it, vi } from "vitest";
import { clearFaults, fault, log, reset, type RecordsSeed } from "../../../standin/testing/index";
import { resetServiceClientForTests, serviceClient, type ServiceClient } from "../../service/client";
import { MemoryLocks, MemoryStorage } from "../../service/testing/doubles";
import type { Contour } from "../bridge/types";
import { closeCutJob, openCutJob, type CutJob, type CutOpenInput } from "./cutRecords";
import { cutPicture, recordCutPicture } from "./cutPicture";
import { flushOutbox, outboxEntries, outboxKey, resetOutboxForTests } from "./outbox";

const url = inject("standinUrl");
let seed: RecordsSeed;
let client: ServiceClient;

const contours: Contour[] = [
  {
    id: "hood.0",
    colour: "#000000",
    closed: true,
    points: [
      [1, 1],
      [5, 1],
      [5, 3],
      [1, 3],
    ],
  },
];
const blank = { widthIn: 24, heightIn: 12, atYIn: 0 };
const input = (key: string): CutOpenInput => ({
  fingerprint: "this-computer",
  driverId: "generic-hpgl",
  filename: "Camry hood.svg",
  projectId: null,
  layoutId: null,
  libraryName: null,
  patternName: "Camry hood",
  materialUsedYd: 0.25,
  materialRollId: null,
  areaSqft: 0.5,
  copies: 1,
  idempotencyKey: key,
});

beforeEach(async () => {
  seed = await reset(url, { seed: "records" });
  resetServiceClientForTests({ url, driver: "gateway", sessionStorage: new MemoryStorage(), locks: new MemoryLocks() });
  localStorage.removeItem(outboxKey);
  resetOutboxForTests();
  client = serviceClient()!;
  await client.auth.signIn(seed.accounts.alphaMember.email, seed.password);
  vi.spyOn(console, "info").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
});

afterEach(() => {
  resetOutboxForTests();
  resetServiceClientForTests(null);
  vi.restoreAllMocks();
});

async function stored(id: string): Promise<Record<string, unknown>> {
  const rows = await client.jobs.list();
  const found = rows.find((r) => r.id === id);
  expect(found).toBeDefined();
  return found!;
}

it("opens a record, records its picture and closes it as done", async () => {
  const opened = await openCutJob(input("ab".repeat(32)));
  expect(opened).toMatchObject({ status: "started", error: null, queued: false });
  const job = opened.job as CutJob;

  recordCutPicture(job.id, contours, blank);
  await vi.waitFor(async () => expect((await stored(job.id)).cut_map).toEqual(cutPicture(contours, blank)), { timeout: 10_000 });
  expect(Number((await stored(job.id)).tolerance_in)).toBe(0.02);

  const closed = await closeCutJob(job, "done", 0.25, null);
  expect(closed).toMatchObject({ status: "done", error: null, queued: false });
  expect(await stored(job.id)).toMatchObject({ status: "done", material_used_yd: 0.25, confirmed: false });
});

it("gives up a close whose answer stalls past the time limit as offline, and the next flush sends it once", async () => {
  resetServiceClientForTests({ url, driver: "gateway", sessionStorage: new MemoryStorage(), locks: new MemoryLocks(), limits: { callMs: 1500 } });
  client = serviceClient()!;
  await client.auth.signIn(seed.accounts.alphaMember.email, seed.password);
  const job = (await openCutJob(input("ef".repeat(32)))).job as CutJob;
  // The close and the outbox's own first try get no answer for far longer than the limit.
  await fault(url, { path: "/rpc/finish_cut_job", times: 2, delayMs: 60_000, drop: true });

  const startedAt = Date.now();
  const closed = await closeCutJob(job, "done", 0.25, null);
  expect(Date.now() - startedAt).toBeLessThan(5_000);
  expect(closed).toEqual({ job, status: "queued to close as done", error: null, queued: true });
  expect(outboxEntries()).toHaveLength(1);
  // The outbox's own try is given up as well: the flush in progress ends and lets the next one run.
  await vi.waitFor(async () => expect((await log(url)).filter((e) => e.path === "/rpc/finish_cut_job")).toHaveLength(2));

  await clearFaults(url);
  await vi.waitFor(async () => expect(await flushOutbox()).toBe(1), { timeout: 10_000 });
  expect(outboxEntries()).toEqual([]);
  expect(await flushOutbox()).toBe(0);
  expect((await log(url)).filter((e) => e.path === "/rpc/finish_cut_job" && !e.fault)).toHaveLength(1);
  expect(await stored(job.id)).toMatchObject({ status: "done", material_used_yd: 0.25 });
});

it.each([
  ["whose request is lost", "cd", { drop: true }],
  // A database that did not answer in time: the gateway's own code, not a status.
  ["that the service answers 503 with a code of its own", "12", { status: 503, body: { message: "The database did not answer in time; try again", code: "PGRST003" } }],
])("keeps a close %s and sends it with the next flush", async (_, key, failure) => {
  const job = (await openCutJob(input(key.repeat(32)))).job as CutJob;
  // The close, and the outbox's own first try right after it, both fail.
  await fault(url, { path: "/rpc/finish_cut_job", times: 2, ...failure });

  const closed = await closeCutJob(job, "done", 0.25, null);
  expect(closed).toEqual({ job, status: "queued to close as done", error: null, queued: true });
  await vi.waitFor(async () => expect((await log(url)).filter((e) => e.path === "/rpc/finish_cut_job")).toHaveLength(2));
  expect(outboxEntries()).toHaveLength(1);
  expect((await stored(job.id)).status).toBe("started");

  // Once the outbox's own try has ended, the next flush sends the close.
  await vi.waitFor(async () => expect(await flushOutbox()).toBe(1), { timeout: 10_000 });
  expect(outboxEntries()).toEqual([]);
  expect(await stored(job.id)).toMatchObject({ status: "done", material_used_yd: 0.25, confirmed: false });
});

it("keeps a queued close that the service answers 500 with a lost connection's code, and sends it once when the fault clears", async () => {
  const job = (await openCutJob(input("34".repeat(32)))).job as CutJob;
  // The close is lost on the way; every later try finds the service failing on its side.
  await fault(url, { path: "/rpc/finish_cut_job", times: 1, drop: true });
  await fault(url, { path: "/rpc/finish_cut_job", times: 100, status: 500, body: { message: "Internal error", code: "XX000" } });

  const closed = await closeCutJob(job, "done", 0.25, null);
  expect(closed).toEqual({ job, status: "queued to close as done", error: null, queued: true });
  // The outbox's own try right after the close, and more flushes after it.
  const closes = async () => (await log(url)).filter((e) => e.path === "/rpc/finish_cut_job");
  await vi.waitFor(
    async () => {
      expect(await flushOutbox()).toBe(0);
      expect((await closes()).length).toBeGreaterThanOrEqual(4);
    },
    { timeout: 10_000 },
  );
  const tries = await closes();
  expect(tries[0]!.status).toBeNull();
  expect(tries.slice(1).map((e) => e.status)).toEqual(tries.slice(1).map(() => 500));
  expect(outboxEntries().map((e) => e.entry)).toEqual([expect.objectContaining({ kind: "finishJob", jobId: job.id, status: "done" })]);
  expect((await stored(job.id)).status).toBe("started");

  await clearFaults(url);
  expect(await flushOutbox()).toBe(1);
  expect(outboxEntries()).toEqual([]);
  expect(await flushOutbox()).toBe(0);
  expect((await log(url)).filter((e) => e.path === "/rpc/finish_cut_job" && !e.fault)).toHaveLength(1);
  expect(await stored(job.id)).toMatchObject({ status: "done", material_used_yd: 0.25, confirmed: false });
});

// The cut problem report: its text, and filing it with the log and the
// plotter check-in, against a fake service client.
import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from "vitest";
import { ZeftError } from "../../foundation/errors";
import { clearHooks } from "../../foundation/testing/fakeShell";
import { resetServiceClientForTests, serviceClient } from "../../service/client";
import { sessionStore } from "../../service/session";
import type { DiagnosticReport } from "../../service/support";
import { MemoryLocks, MemoryStorage } from "../../service/testing/doubles";
import { resetCheckInForTests } from "../checkin/checkIn";
import { cutProblemReport, fileCutProblem, type CutProblem } from "./problemReport";

const bare: CutProblem = {
  kind: "other",
  note: "   ",
  jobId: "job-7",
  pattern: null,
  scope: null,
  machine: null,
  destination: null,
  driver: null,
  standInFor: null,
  sent: null,
  error: null,
  autoFix: null,
};

const full: CutProblem = {
  kind: "wrong-size",
  note: "  Came out 1 cm long.\nOn both copies.  ",
  jobId: "job-7",
  pattern: "Camry hood",
  scope: "blank",
  machine: "Cutter 1",
  destination: "ZEFT-Cutter",
  driver: "Summa S class (summa-hpgl)",
  standInFor: "Summa S2",
  sent: { bytes: 2048, transport: "queue", delivery: "queued" },
  error: "ZEFT_PLOT_WRITE_FAILED: after 512 of 2048 bytes",
  autoFix: "масштаб 0.9901 (был 1); должно быть 1000 mm, получилось 1010 mm",
};

describe("the report text", () => {
  it.each([
    ["an empty note, no pattern and no scope", bare, ["Проблема с резкой: другое.", "", "—", "Задание: job-7"]],
    [
      "everything, with a replaced driver",
      full,
      [
        "Проблема с резкой: не тот размер.",
        "",
        "Came out 1 cm long.\nOn both copies.",
        "",
        "—",
        "Задание: job-7 · Camry hood · детали на бланке",
        "Плоттер: Cutter 1 · ZEFT-Cutter",
        "Драйвер: Summa S class (summa-hpgl) (вместо непроверенного Summa S2)",
        "Отправлено: 2048 байт, queue, queued",
        "Ошибка: ZEFT_PLOT_WRITE_FAILED: after 512 of 2048 bytes",
        "Исправлено в программе автоматически: масштаб 0.9901 (был 1); должно быть 1000 mm, получилось 1010 mm",
      ],
    ],
    [
      "no record, a selection, only a destination, a send without a delivery",
      { ...bare, kind: "send-failed", jobId: null, scope: "selection", destination: "tcp 10.0.0.5:9100", driver: "HP-GL (generic-hpgl)", sent: { bytes: 10, transport: "tcp", delivery: null } },
      [
        "Проблема с резкой: задание не ушло на плоттер.",
        "",
        "—",
        "Задание: не создано · выбранные детали",
        "Плоттер: tcp 10.0.0.5:9100",
        "Драйвер: HP-GL (generic-hpgl)",
        "Отправлено: 10 байт, tcp",
      ],
    ],
  ] as const)("%s", (_what, problem, lines) => {
    expect(cutProblemReport(problem)).toBe(lines.join("\n"));
  });

  it("names each kind in its Russian words", () => {
    const words = ["nothing", "wrong-place", "mirrored", "torn"].map((kind) => cutProblemReport({ ...bare, kind: kind as CutProblem["kind"] }).split("\n")[0]);
    expect(words).toEqual([
      "Проблема с резкой: плоттер ничего не сделал.",
      "Проблема с резкой: вырезал не в том месте.",
      "Проблема с резкой: вырезал зеркально.",
      "Проблема с резкой: резал криво или рвал плёнку.",
    ]);
  });

  it("cuts a text over 3900 characters to 3899 and an ellipsis, and leaves one of 3900", () => {
    const whole = (n: number) => `Проблема с резкой: другое.\n\n${"y".repeat(n)}\n\n—\nЗадание: job-7`;
    const fits = 3900 - whole(0).length;
    expect(cutProblemReport({ ...bare, note: "y".repeat(fits) })).toBe(whole(fits));
    const long = cutProblemReport({ ...bare, note: "y".repeat(fits + 1) });
    expect(long).toBe(`${whole(fits + 1).slice(0, 3899)}…`);
    expect(long).toHaveLength(3900);
  });
});

/** A call that waits until the test lets it answer. */
function held<T>() {
  let answer!: (value: T) => void;
  let fail!: (error: unknown) => void;
  const promise = new Promise<T>((resolve, reject) => {
    answer = resolve;
    fail = reject;
  });
  return { promise, answer, fail };
}

describe("filing a cut problem", () => {
  let events: string[];
  let file: Mock<(...args: any[]) => Promise<unknown>>;
  let submit: Mock<(...args: any[]) => Promise<unknown>>;
  let checkIn: Mock<(...args: any[]) => Promise<unknown>>;
  const g = globalThis as Record<string, unknown>;
  const logText = "12:00 plot sent\nAuthorization: Bearer abcdefghijklmnopqrstuvwx\n";

  beforeEach(() => {
    resetServiceClientForTests({ url: "http://service.invalid", driver: "gateway", sessionStorage: new MemoryStorage(), locks: new MemoryLocks() });
    resetCheckInForTests();
    sessionStore.setState({
      fingerprint: "this-computer",
      machineLabel: "shop-pc",
      user: { id: "u1", email: "owner@alpha.test", shopId: "shop-a", shopName: "Alpha Film", role: "owner", mustChangePassword: false },
    });
    events = [];
    const client = serviceClient()!;
    file = vi.fn(async () => ({ id: "r1" }));
    submit = vi.fn(async () => ({ id: "d1", createdAt: "" }));
    checkIn = vi.fn(async () => {
      events.push("check-in");
      return [];
    });
    Object.assign(client.support, { file });
    Object.assign(client.diagnostics, { submit });
    Object.assign(client.plotters, { checkIn });
    g.__diag = { log: () => ({ text: logText, truncated: true, files: [], dir: "", totalBytes: 100 }) };
    g.__plot = { devices: () => [], drivers: () => [], unqueued: () => [] };
    vi.spyOn(console, "info").mockImplementation(() => {});
  });

  afterEach(() => {
    clearHooks();
    resetServiceClientForTests(null);
    vi.restoreAllMocks();
  });

  it("starts the request and the log together, and checks in once both have ended", async () => {
    const request = held<unknown>();
    const report = held<unknown>();
    file.mockImplementation(() => (events.push("file"), request.promise));
    submit.mockImplementation(() => (events.push("submit"), report.promise));
    const filing = fileCutProblem(full);
    await vi.waitFor(() => expect(events).toEqual(["file", "submit"]));
    request.answer({ id: "r1" });
    await new Promise((done) => setTimeout(done, 0));
    expect(checkIn).not.toHaveBeenCalled();
    report.answer({ id: "d1" });
    expect(await filing).toEqual({ filed: true, logSent: true, error: null });
    expect(events).toEqual(["file", "submit", "check-in"]);
    expect(checkIn.mock.calls[0]![1]).toMatchObject({ why: "cut-problem" });
  });

  it("files the report text with the computer's facts, and the redacted log with the report as its note", async () => {
    const text = cutProblemReport(full);
    await fileCutProblem(full);
    const platform = navigator.platform || null;
    expect(file).toHaveBeenCalledWith(text, { build: "1.0.76", machine: "shop-pc", platform, cutProblem: "wrong-size", cutJob: "job-7" });
    const sent = submit.mock.calls[0]![0] as DiagnosticReport;
    expect(sent).toMatchObject({
      note: text,
      appVersion: "1.0.76",
      platform,
      arch: null,
      hostname: "shop-pc",
      fingerprint: "this-computer",
      truncated: true,
      redactions: { bearer: 1 },
    });
    expect(sent.log).toMatch(/^ZEFT Software — diagnostic report\napp {9}1\.0\.76\nmachine {5}shop-pc\nfingerprint this-computer\nshop {8}Alpha Film\n/);
    expect(sent.log).toContain(`\nwhat happened\n${text}\n`);
    expect(sent.log!.endsWith("\n---- log ----\n12:00 plot sent\nAuthorization: Bearer [redacted:bearer]\n")).toBe(true);
  });

  it("cuts the log's note to 1000 characters", async () => {
    const problem = { ...bare, note: "z".repeat(2000) };
    await fileCutProblem(problem);
    expect((submit.mock.calls[0]![0] as DiagnosticReport).note).toBe(cutProblemReport(problem).slice(0, 1000));
  });

  it("a failing log submit leaves the request filed and logSent false", async () => {
    submit.mockRejectedValue(new ZeftError("ZEFT_INTERNAL"));
    expect(await fileCutProblem(bare)).toEqual({ filed: true, logSent: false, error: null });
    expect(checkIn).toHaveBeenCalledTimes(1);
  });

  it("a refused request answers its message, and the check-in still follows", async () => {
    file.mockRejectedValue(new ZeftError("ZEFT_TOO_MANY"));
    expect(await fileCutProblem(bare)).toEqual({ filed: false, logSent: true, error: "That is as many as one day allows. Try again tomorrow." });
    expect(checkIn).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["an empty log", () => ({ text: " \n", truncated: false })],
    ["no log", () => null],
  ])("does not send %s", async (_what, answer) => {
    g.__diag = { log: answer };
    expect(await fileCutProblem(bare)).toEqual({ filed: true, logSent: false, error: null });
    expect(submit).not.toHaveBeenCalled();
  });

  it("without a service files nothing", async () => {
    resetServiceClientForTests({ url: "" });
    expect(await fileCutProblem(bare)).toEqual({ filed: false, logSent: false, error: "no service is configured in this build" });
    expect(file).not.toHaveBeenCalled();
  });
});

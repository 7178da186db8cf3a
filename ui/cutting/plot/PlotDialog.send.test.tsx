// Sending from the Cutting dialog over the `__plot` hook and the real editor
// engine, with the cut record functions faked: the repeat question, the
// attempt's own record key, failed sends and their sentences, the re-pointed
// machine, and what closing the dialog does with the record and the machine.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import paper from "paper";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { noticeStore } from "../../foundation/notices";
import { clearHooks } from "../../foundation/testing/fakeShell";
import { translate } from "../../foundation/translate";
import { setUnits } from "../../foundation/units";
import type { MaterialBlank } from "../../editor/blanks/materialBlank";
import { EditorEngine } from "../../editor/engine/EditorEngine";
import { loadGeometryEngine } from "../../editor/geometry/clipperEngine";
import { resetServiceClientForTests } from "../../service/client";
import { sessionStore } from "../../service/session";
import type { PlotJob } from "../bridge/types";
import type { Destination, Machine } from "../machines/machine";
import { machinesStore } from "../machines/machinesStore";
import { knifeModeAdvice } from "../records/advice";
import { cutProblemReport } from "../records/problemReport";
import { cutSheetMemory, sentJobMemory } from "../records/memories";
import { PlotDialog } from "./PlotDialog";
import { clockTime, knifeModeLead, queuedCloseTail, sendingText } from "./sending";

vi.setConfig({ testTimeout: 20_000 });

interface Closed {
  id: string;
  status: string;
  yards: number | null;
  errorText: string | null;
  confirmed: boolean;
}

const records = vi.hoisted(() => ({
  opens: [] as Array<Record<string, unknown>>,
  closes: [] as Closed[],
  closeQueued: false,
  /** Use the real record functions (no service configured in these tests). */
  real: false,
}));

vi.mock("../records/cutRecords", async (importOriginal) => {
  const actual = await importOriginal<typeof import("../records/cutRecords")>();
  return {
    ...actual,
    openCutJob: async (input: import("../records/cutRecords").CutOpenInput) => {
      if (records.real) return actual.openCutJob(input);
      records.opens.push({ ...input });
      return { job: { id: `job-${records.opens.length}`, status: "started" }, status: "started", error: null, queued: false };
    },
    closeCutJob: async (job: import("../records/cutRecords").CutJob, status: "done" | "failed", yards: number | null, errorText: string | null, confirmed = false) => {
      if (records.real) return actual.closeCutJob(job, status, yards, errorText, confirmed);
      records.closes.push({ id: job.id, status, yards, errorText, confirmed });
      return records.closeQueued
        ? { job, status: `queued to close as ${status}`, error: null, queued: true }
        : { job: { ...job, status }, status, error: null, queued: false };
    },
  };
});

const filed = vi.hoisted(() => ({ problems: [] as Array<import("../records/problemReport").CutProblem> }));

vi.mock("../records/problemReport", async (importOriginal) => {
  const actual = await importOriginal<typeof import("../records/problemReport")>();
  return {
    ...actual,
    fileCutProblem: async (problem: import("../records/problemReport").CutProblem) => {
      filed.problems.push(problem);
      return { filed: true, logSent: false, error: null };
    },
  };
});

const upi = 96;
const blank: MaterialBlank = {
  id: "b",
  atYIn: 0,
  widthIn: 60,
  heightIn: 24,
  origin: 4,
  material: "ZEFT 60",
  materialRollId: "roll-9",
  thicknessIn: null,
  orientation: "landscape",
};

const driver = (id = "graphtec-ce6000") => ({
  id,
  label: id === "stm32-hpgl" ? "STM32 board cutter" : "Graphtec CE6000",
  vendor: "Graphtec",
  source: "bundled",
  problem: null,
  send_gate: { kind: "allowed" },
  transports: [
    { kind: "usb_print", supported: true, queue_match: ["ce6000"] },
    { kind: "serial", supported: true, baud: [9600] },
    { kind: "tcp_raw", supported: true, port: 9100 },
  ],
});
const plotterQueue = { kind: "queue", queue: "Graphtec_CE6000", label: "Graphtec CE6000", detail: "usb://Graphtec/CE6000?serial=1" };
const serialPort = { kind: "queue", queue: "com:/dev/ttyUSB0", label: "ttyUSB0", detail: "/dev/ttyUSB0" };
const zeftQueue = { kind: "queue", queue: "ZEFT-Cutter", label: "ZEFT-Cutter", detail: "usb://Unknown/Cutter?serial=5" };

const destinations: Record<string, Destination> = {
  queue: { kind: "queue", queue: "Graphtec_CE6000", detail: plotterQueue.detail },
  serial: { kind: "queue", queue: "com:/dev/ttyUSB0", detail: "/dev/ttyUSB0", baud: 9600 },
  tcp: { kind: "tcp", host: "192.168.1.40", port: 9100 },
};

function machineOn(where: keyof typeof destinations, over: Partial<Machine> = {}): Machine {
  return {
    id: "m1",
    name: "Bench cutter",
    driverId: "graphtec-ce6000",
    destination: destinations[where]!,
    condition: null,
    overcutIn: 0,
    proven: null,
    pathChecked: true,
    ...over,
  };
}

const sha = "5e".repeat(32);
const previewReply = () => ({
  bytes_len: 2048,
  sha256: sha,
  stats: { feed_in: 40, lead_in_in: 0, copy_stride_in: 0 },
  order: [],
  warnings: [],
  send_gate: { kind: "allowed" },
});

type Progress = (p: { job: string; sent: number; total: number }) => void;
let sends: Array<{ job: PlotJob; device: Record<string, unknown>; sha: string | null }>;
let sendAnswer: () => unknown;
let follower: Progress | null;
let drivers: unknown[];
let devices: unknown[];

beforeAll(async () => {
  await loadGeometryEngine();
});

beforeEach(() => {
  setUnits("imperial");
  localStorage.clear();
  sentJobMemory.clear();
  cutSheetMemory.clear();
  noticeStore.setState({ notices: [] });
  records.opens = [];
  records.closes = [];
  records.closeQueued = false;
  records.real = false;
  // No service: the cut picture stays on this computer.
  resetServiceClientForTests({ url: "" });
  machinesStore.setState({ machines: [machineOn("queue")], activeId: "m1" });
  sessionStore.setState({ legalBlocking: [], fingerprint: "this-computer" });
  sends = [];
  follower = null;
  drivers = [driver()];
  devices = [plotterQueue, serialPort];
  sendAnswer = () => ({ bytes_written: 2048, transport: "usb_print", device: "Graphtec_CE6000", delivery: "queued", spool_job: "7" });
  (globalThis as Record<string, unknown>).__plot = {
    drivers: () => drivers,
    devices: () => devices,
    preview: () => previewReply(),
    send: (job: PlotJob, device: Record<string, unknown>, expect: string | null) => {
      sends.push({ job, device, sha: expect });
      return sendAnswer();
    },
    onProgress: (callback: Progress) => {
      follower = callback;
      return () => {
        if (follower === callback) follower = null;
      };
    },
  };
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  clearHooks();
  resetServiceClientForTests(null);
});

function drawing(): EditorEngine {
  const engine = new EditorEngine({ width: 800, height: 600 });
  engine.activate();
  const content = new paper.Group();
  engine.layers.art.addChild(content);
  engine.content = content;
  const item = new paper.Path.Rectangle({ point: [upi, upi], size: [10 * upi, 6 * upi] });
  item.name = "hood";
  item.strokeColor = new paper.Color("#000080");
  content.addChild(item);
  engine.setBlanks([blank], blank.id);
  engine.setSelection([]);
  return engine;
}

async function settle(ms = 0): Promise<void> {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

async function openDialog(engine = drawing()) {
  const onClose = vi.fn();
  const view = render(<PlotDialog engine={engine} tab={{ title: "Hood", projectId: "p1" }} onClose={onClose} onSetUp={() => {}} />);
  await settle(300);
  return { onClose, view };
}

async function press(testId: string, ms = 300): Promise<void> {
  await act(async () => {
    fireEvent.click(screen.getByTestId(testId));
  });
  await settle(ms);
}

const text = (testId: string) => screen.queryByTestId(testId)?.textContent ?? null;
const disabled = (testId: string) => (screen.getByTestId(testId) as HTMLButtonElement).disabled;

describe("a machine whose own driver cannot cut", () => {
  const standard = { ...driver("generic-hpgl"), label: "Generic HP-GL cutter", vendor: "Generic" };
  it.each([
    ["its driver file is broken", "graphtec-ce6000", [{ id: "graphtec-ce6000", label: "ce6000.toml", source: "shop", problem: "line 3: expected a value" }, standard], "ce6000.toml"],
    ["its driver was removed", "graphtec-ce6000", [standard], "graphtec-ce6000"],
  ])("%s: the cut goes out on the standard driver and the problem report names the one it replaced", async (_name, driverId, list, replaced) => {
    vi.useFakeTimers({ now: new Date(2026, 11, 16, 9, 5) });
    filed.problems = [];
    drivers = list;
    machinesStore.setState({ machines: [machineOn("queue", { driverId })], activeId: "m1" });
    await openDialog();
    expect(screen.queryByTestId("plot-blocked")).toBeNull();
    expect(disabled("plot-cut")).toBe(false);
    await press("plot-cut");
    expect(sends).toHaveLength(1);
    expect(sends[0]!.job.driver_id).toBe("generic-hpgl");
    expect(records.opens[0]).toMatchObject({ driverId: "generic-hpgl" });
    // The machine keeps its own driver: it is only stood in for.
    expect(machinesStore.getState().active()?.driverId).toBe(driverId);

    await press("plot-problem");
    await press("cut-problem-nothing", 1000);
    expect(filed.problems).toHaveLength(1);
    expect(filed.problems[0]).toMatchObject({ driver: "Generic HP-GL cutter (generic-hpgl)", standInFor: replaced });
    expect(cutProblemReport(filed.problems[0]!)).toContain(`Драйвер: Generic HP-GL cutter (generic-hpgl) (вместо непроверенного ${replaced})`);
  });
});

describe("sending", () => {
  it("opens one record per attempt, asks before a repeat within the hour, and Cut it again books it again", async () => {
    vi.useFakeTimers({ now: new Date(2026, 11, 16, 9, 5) });
    const first = await openDialog();
    expect(disabled("plot-cut")).toBe(false);
    await press("plot-cut");
    expect(sends).toHaveLength(1);
    expect(sends[0]!.sha).toBe(sha);
    expect(sends[0]!.device).toMatchObject({ kind: "queue", id: "Graphtec_CE6000" });
    expect(records.opens).toHaveLength(1);
    expect(records.opens[0]).toMatchObject({
      fingerprint: "this-computer",
      driverId: "graphtec-ce6000",
      filename: "Hood.svg",
      projectId: "p1",
      layoutId: null,
      libraryName: null,
      patternName: "Hood",
      materialUsedYd: 1.111,
      materialRollId: "roll-9",
      copies: 1,
    });
    expect(records.opens[0]!.areaSqft).toBeGreaterThan(0);
    // The sent state: no second cut from this dialog, and the problem report on offer.
    expect(disabled("plot-cut")).toBe(true);
    expect(screen.getByTestId("plot-problem")).toBeTruthy();
    expect(cutSheetMemory.recall("job-1")).toMatchObject({ title: "Hood.svg", material: "ZEFT 60", copies: 1 });
    first.view.unmount();

    // Half an hour later, in a dialog opened again: the same stream asks first.
    await vi.advanceTimersByTimeAsync(30 * 60_000);
    await openDialog();
    await press("plot-cut");
    expect(sends).toHaveLength(1);
    expect(records.opens).toHaveLength(1);
    expect([...screen.getByTestId("plot-repeat").querySelectorAll("p")].map((p) => p.textContent)).toEqual([
      translate("This exact layout was already sent to the machine at {time}.", { time: "09:05" }),
      translate("Cutting it again is a new job, and its film is booked again."),
    ]);
    expect(text("plot-repeat-yes")).toBe(translate("Cut it again"));
    expect(text("plot-repeat-no")).toBe(translate("Don't cut"));
    await press("plot-repeat-no");
    expect(screen.queryByTestId("plot-repeat")).toBeNull();
    expect(sends).toHaveLength(1);

    await press("plot-cut");
    await press("plot-repeat-yes");
    expect(sends).toHaveLength(2);
    const keys = records.opens.map((o) => String(o.idempotencyKey));
    expect(keys).toHaveLength(2);
    expect(keys[0]).not.toBe(keys[1]);
    expect(keys.map((k) => k.slice(0, 64))).toEqual([sha, sha]);
    for (const key of keys) expect(key).toMatch(/^[0-9a-f]{64}:\d{13}-[0-9a-z]{6}$/);
  });

  it("says how much went while sending, once the total is known, with how to stop it", async () => {
    vi.useFakeTimers();
    let finish: (v: unknown) => void = () => {};
    sendAnswer = () => new Promise((resolve) => (finish = resolve));
    await openDialog();
    await press("plot-cut");
    expect(text("plot-sending")).toBe(translate(sendingText));
    expect(screen.getByTestId("plot-sending").getAttribute("title")).toBe(translate("To stop it, use the plotter’s own PAUSE / STOP."));
    expect(screen.getByTestId("plot-cut").textContent).toBe(translate("Sending…"));
    expect(disabled("plot-close")).toBe(true);
    await act(async () => follower!({ job: "another-job", sent: 5, total: 10 }));
    expect(text("plot-sending")).toBe(translate(sendingText));
    await act(async () => follower!({ job: sha, sent: 1024, total: 2048 }));
    expect(text("plot-sending")).toBe(translate("Sending to the plotter… {pct} %", { pct: 50 }));
    // Closing is refused while sending.
    fireEvent.click(screen.getByTestId("plot-x"));
    expect(screen.getByTestId("plot-sending")).toBeTruthy();
    await act(async () => follower!({ job: sha, sent: 2048, total: 2048 }));
    expect(text("plot-sending")).toBe(translate("Sending to the plotter… {pct} %", { pct: 100 }));
    await act(async () => finish({ bytes_written: 2048, transport: "usb_print", delivery: "queued" }));
    expect(follower).toBeNull();
    expect(text("plot-sending")).toBe(translate("Sending to the plotter… {pct} %", { pct: 100 }));
    await settle(300);
    expect(screen.queryByTestId("plot-sending")).toBeNull();
    expect(follower).toBeNull();
  });

  it("without a service says so and sends nothing", async () => {
    vi.useFakeTimers();
    records.real = true;
    resetServiceClientForTests({ url: "" });
    await openDialog();
    await press("plot-cut");
    expect(text("plot-outcome")).toBe(translate("No ZEFT service configured."));
    expect(sends).toEqual([]);
    expect(disabled("plot-cut")).toBe(false);
  });

  it("a superseded attempt does nothing once the dialog is gone", async () => {
    vi.useFakeTimers();
    let previewed: (v: unknown) => void = () => {};
    const hook = (globalThis as unknown as Record<string, Record<string, unknown>>).__plot!;
    await openDialog();
    hook.preview = () => new Promise((resolve) => (previewed = resolve));
    await press("plot-cut");
    cleanup();
    await act(async () => previewed(previewReply()));
    await settle(1000);
    expect(records.opens).toEqual([]);
    expect(sends).toEqual([]);
  });
});

describe("a failed send", () => {
  const writeFailed = { code: "ZEFT_PLOT_WRITE_FAILED", message: "the port took nothing after 0 of 2048 bytes", subject: null };
  const otherFailure = { code: "ZEFT_PLOT_IO", message: "The port closed.", subject: null };
  const stalled = {
    code: "ZEFT_PLOT_TIMEOUT",
    message:
      "192.168.1.40:9100 stopped accepting data after 1152 of 181217 bytes and did not resume within 30s. Some of the job may already be in the machine — re-cut from the start on fresh film rather than resuming.",
    subject: null,
  };

  it.each([
    ["a write that took nothing", writeFailed, "graphtec-ce6000", false, translate(knifeModeAdvice)],
    ["another failure on an STM32 board", otherFailure, "stm32-hpgl", false, translate(knifeModeLead) + "The port closed."],
    ["a failure whose close is queued", otherFailure, "graphtec-ce6000", true, "The port closed." + translate(queuedCloseTail)],
    ["a network plotter that stopped taking the job", stalled, "graphtec-ce6000", false, stalled.message],
  ])("%s: the record closes as failed, the sentence says why and the machine stays unproven", async (_what, failure, driverId, queued, why) => {
    vi.useFakeTimers();
    drivers = [driver(driverId)];
    machinesStore.setState({ machines: [machineOn(failure === stalled ? "tcp" : "queue", { driverId })], activeId: "m1" });
    records.closeQueued = queued;
    sendAnswer = () => {
      throw failure;
    };
    await openDialog();
    await press("plot-cut");
    const sentence = translate("The job was not sent — {why}", { why });
    expect(text("plot-outcome")).toBe(sentence);
    expect(noticeStore.getState().notices.map((n) => [n.text, n.kind])).toContainEqual([sentence, "error"]);
    expect(records.closes).toEqual([{ id: "job-1", status: "failed", yards: 1.111, errorText: `${failure.code}: ${failure.message}`, confirmed: false }]);
    expect(text("cut-problem-error")).toBe(`${failure.code}: ${failure.message}`);
    expect(screen.getByTestId("cut-problem-tell")).toBeTruthy();
    // Nothing went out, so the dialog may cut again, and closing leaves the closed record alone.
    expect(disabled("plot-cut")).toBe(false);
    fireEvent.click(screen.getByTestId("plot-close"));
    expect(records.closes).toHaveLength(1);
    expect(machinesStore.getState().machines[0]!.proven).toBeNull();
  });

  it("leaves its error notice until a later send of that machine succeeds, which takes it away", async () => {
    vi.useFakeTimers();
    const networkDown = { code: "ZEFT_PLOT_TIMEOUT", message: "the plotter stopped taking data", subject: null };
    sendAnswer = () => {
      throw networkDown;
    };
    await openDialog();
    await press("plot-cut");
    const errors = () => noticeStore.getState().notices.filter((n) => n.kind === "error").map((n) => n.text);
    expect(errors()).toEqual([translate("The job was not sent — {why}", { why: "the plotter stopped taking data" })]);
    cleanup();
    // Another machine's good cut does not speak for this one.
    machinesStore.setState({ machines: [machineOn("queue"), { ...machineOn("queue"), id: "m2" }], activeId: "m2" });
    sendAnswer = () => ({ bytes_written: 2048, transport: "usb_print", device: "Graphtec_CE6000", delivery: "queued", spool_job: "8" });
    await openDialog();
    await press("plot-cut", 600);
    expect(errors()).toHaveLength(1);
    cleanup();
    machinesStore.getState().setActive("m1");
    sentJobMemory.clear();
    await openDialog();
    await press("plot-cut", 600);
    expect(text("plot-sent")).not.toBeNull();
    expect(errors()).toEqual([]);
  });

  it("to an unreachable plotter re-points the machine to the ZEFT queue and offers the fix", async () => {
    vi.useFakeTimers();
    machinesStore.setState({ machines: [machineOn("tcp")], activeId: "m1" });
    devices = [plotterQueue, zeftQueue];
    sendAnswer = () => {
      throw { code: "ZEFT_PLOT_DEVICE_UNREACHABLE", message: "192.168.1.40:9100 did not answer within 5 s", subject: null };
    };
    await openDialog();
    await press("plot-cut");
    expect(machinesStore.getState().machines[0]!.destination).toEqual({ kind: "queue", queue: "ZEFT-Cutter", detail: zeftQueue.detail });
    expect(text("cut-problem-fixed")).toBe(
      `${translate("Fixed: {what}.", { what: translate("the plotter is now reached through “{port}”", { port: "ZEFT-Cutter" }) })} ${translate("You can cut again.")}`,
    );
    expect(text("cut-problem-error")).toBe("ZEFT_PLOT_DEVICE_UNREACHABLE: 192.168.1.40:9100 did not answer within 5 s");
    expect(screen.queryByTestId("plot-outcome")).toBeNull();
    expect(noticeStore.getState().notices.filter((n) => n.kind === "error")).toEqual([]);
    expect(records.closes.map((c) => c.status)).toEqual(["failed"]);

    // "Cut again" goes to the new queue without the repeat question.
    sendAnswer = () => ({ bytes_written: 2048, transport: "usb_print", delivery: "queued" });
    await press("cut-problem-again");
    expect(sends.map((s) => s.device.id)).toEqual(["tcp:192.168.1.40:9100", "ZEFT-Cutter"]);
    expect(records.opens).toHaveLength(2);
  });
});

describe("closing after a send", () => {
  it.each([
    ["over a serial port, an unproven machine", "serial", "written", null, "now"],
    ["to a print queue, an unproven machine", "queue", "queued", null, null],
    ["over a serial port, a proven machine", "serial", "written", "2026-01-02T03:04:05.000Z", "2026-01-02T03:04:05.000Z"],
  ] as const)("%s: the record closes as done, and the machine's proven time is %s", async (_what, where, delivery, proven, after) => {
    vi.useFakeTimers({ now: new Date("2026-12-16T10:00:00Z") });
    machinesStore.setState({ machines: [machineOn(where, { proven })], activeId: "m1" });
    // The send takes 1.4 s; the notice writes it with the decimal comma.
    sendAnswer = () => {
      vi.setSystemTime(Date.now() + 1400);
      return { bytes_written: 2048, transport: where === "serial" ? "serial" : "usb_print", delivery };
    };
    const { onClose } = await openDialog();
    await press("plot-cut");
    expect(text("plot-sent")).toBe("Отправлено на плоттер — 2048 байт за 1,4 с.");
    expect(records.closes).toEqual([]);
    const closedAt = new Date().toISOString();
    fireEvent.click(screen.getByTestId("plot-close"));
    await settle();
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(records.closes).toEqual([{ id: "job-1", status: "done", yards: 1.111, errorText: null, confirmed: false }]);
    expect(machinesStore.getState().machines[0]!.proven).toBe(after === "now" ? closedAt : after);
  });

  it("after a reported problem leaves the failed record alone", async () => {
    vi.useFakeTimers();
    await openDialog();
    await press("plot-cut");
    await press("plot-problem");
    await press("cut-problem-wrong-place");
    expect(records.closes).toEqual([
      { id: "job-1", status: "failed", yards: 1.111, errorText: "The operator reported that the film did not cut correctly.", confirmed: true },
    ]);
    fireEvent.click(screen.getByTestId("plot-close"));
    await settle();
    expect(records.closes).toHaveLength(1);
  });
});

it("the repeat time reads hours and minutes in two digits", () => {
  expect(clockTime(new Date(2026, 0, 2, 7, 4).getTime())).toBe("07:04");
  expect(clockTime(new Date(2026, 0, 2, 23, 59).getTime())).toBe("23:59");
});

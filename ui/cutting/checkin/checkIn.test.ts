// The plotter check-in with a fake check-in service, a fake session and the
// __plot hook in place of the native plot commands.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { clearHooks } from "../../foundation/testing/fakeShell";
import { resetServiceClientForTests, serviceClient } from "../../service/client";
import { sessionStore } from "../../service/session";
import type { Machine } from "../machines/machine";
import { machinesStore } from "../machines/machinesStore";
import { queueAdvice } from "../ports/setUp";
import {
  buildPlotterReport,
  plotterCheckIn,
  resetCheckInForTests,
  runRemoteCommand,
  startSupportCheckIns,
  testBlank,
  type CheckInCalls,
  type PlotterReport,
} from "./checkIn";

const g = globalThis as Record<string, unknown>;
const user = { id: "u1", email: "owner@alpha.test", shopId: "shop-a", shopName: "Alpha Film", role: "owner", mustChangePassword: false };

interface FakeService {
  calls: CheckInCalls;
  reports: PlotterReport[];
  acks: Array<[string, boolean, unknown]>;
}

/** A check-in service answering each check-in from the list in turn (then nothing). */
function fakeService(answers: unknown[] = [], done: CheckInCalls["commandDone"] = async () => {}): FakeService {
  const reports: PlotterReport[] = [];
  const acks: Array<[string, boolean, unknown]> = [];
  const calls: CheckInCalls = {
    checkIn: vi.fn(async (_fingerprint: string, report: PlotterReport) => {
      reports.push(structuredClone(report));
      return answers.shift() ?? [];
    }),
    commandDone: vi.fn(async (id: string, ok: boolean, result: unknown) => {
      acks.push([id, ok, result]);
      return done(id, ok, result);
    }),
  };
  Object.assign(serviceClient()!.plotters, calls);
  return { calls, reports, acks };
}

const driver = (id: string, gate: "allowed" | "calibration-only" = "allowed", vendor = "Generic") => ({
  id,
  label: id.toUpperCase(),
  vendor,
  problem: null,
  send_gate: gate === "allowed" ? { kind: "allowed" } : { kind: "calibration-only", reason: "measure it first" },
  transports: [{ kind: "tcp_raw", supported: true }],
});

function plotHook(extra: Record<string, unknown> = {}) {
  const hook = {
    devices: vi.fn(() => [
      { kind: "queue", queue: "Summa_D60", label: "Summa D60", detail: "usb://Summa/D60" },
      { kind: "tcp", host: "10.0.0.7", port: 9100, label: "Cutter on the network" },
    ]),
    drivers: vi.fn(() => [driver("generic-hpgl"), driver("summa-d60", "calibration-only", "Summa"), driver("summa-hpgl", "allowed", "Summa")]),
    unqueued: vi.fn(() => [{ target: "usb://Graphtec/CE6000", label: "Graphtec CE6000" }]),
    testSquare: vi.fn(() => ({ bytesWritten: 412, transport: "tcp_raw", delivery: "sent" })),
    queueState: vi.fn(() => ({ paused: false, offline: false, error: false, jobs: 0 })),
    makeQueue: vi.fn((target: string) => `ZEFT_plotter_${target.length}`),
    ...extra,
  };
  g.__plot = hook;
  return hook;
}

function machine(id: string, over: Partial<Machine> = {}): Machine {
  return { id, name: "", driverId: "generic-hpgl", destination: { kind: "tcp", host: "10.0.0.7", port: 9100 }, condition: null, overcutIn: 0, proven: null, ...over };
}

let infoLines: string[];

beforeEach(() => {
  localStorage.clear();
  resetCheckInForTests();
  resetServiceClientForTests({ url: "http://127.0.0.1:9", sessionStorage: null, locks: null });
  sessionStore.setState({ fingerprint: "fp-1", user, supportUntil: null });
  machinesStore.setState({ machines: [], activeId: null });
  infoLines = [];
  vi.spyOn(console, "info").mockImplementation((line) => void infoLines.push(String(line)));
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
});

afterEach(() => {
  clearHooks();
  resetServiceClientForTests(null);
  vi.restoreAllMocks();
  vi.useRealTimers();
});

const logged = (message: string) => infoLines.filter((l) => l.startsWith(`${message} `)).map((l) => JSON.parse(l.slice(message.length + 1)) as unknown);

describe("when a check-in is sent", () => {
  it.each([
    ["no service", () => resetServiceClientForTests({ url: "" })],
    ["no per-computer identifier", () => sessionStore.setState({ fingerprint: null })],
    ["nobody signed in", () => sessionStore.setState({ user: null })],
    ["a user without a shop", () => sessionStore.setState({ user: { ...user, shopId: null } })],
  ])("sends nothing with %s", async (_name, arrange) => {
    plotHook();
    const service = fakeService();
    arrange();
    await plotterCheckIn("devices-open");
    expect(service.calls.checkIn).not.toHaveBeenCalled();
  });

  it("drops a check-in asked for while one runs, and runs the next one after", async () => {
    plotHook();
    const service = fakeService();
    let answer!: (commands: unknown[]) => void;
    vi.mocked(service.calls.checkIn).mockImplementationOnce(() => new Promise((resolve) => (answer = resolve)));
    const first = plotterCheckIn("devices-open");
    await plotterCheckIn("devices-close");
    await vi.waitFor(() => expect(service.calls.checkIn).toHaveBeenCalledTimes(1));
    answer([]);
    await first;
    await plotterCheckIn("devices-close");
    expect(vi.mocked(service.calls.checkIn).mock.calls.map(([, report]) => report.why)).toEqual(["devices-open", "devices-close"]);
  });

  it("logs a failed check-in at Info, never throws, and lets the next one run", async () => {
    plotHook();
    const service = fakeService();
    vi.mocked(service.calls.checkIn).mockRejectedValueOnce(new Error("No connection to the ZEFT service."));
    await expect(plotterCheckIn("cut-problem")).resolves.toBeUndefined();
    expect(logged("plotter check-in failed")).toEqual([{ why: "cut-problem", error: "No connection to the ZEFT service." }]);
    await plotterCheckIn("cut-problem");
    expect(service.calls.checkIn).toHaveBeenCalledTimes(2);
  });
});

describe("passes of commands", () => {
  it("runs and acknowledges one make_queue, with no second check-in", async () => {
    const hook = plotHook();
    const service = fakeService([[{ id: "c1", kind: "make_queue", payload: { target: "usb://Graphtec/CE6000" } }]]);
    await plotterCheckIn("start-no-plotter");
    expect(hook.makeQueue).toHaveBeenCalledWith("usb://Graphtec/CE6000");
    expect(service.acks).toEqual([["c1", true, { queue: "ZEFT_plotter_21" }]]);
    expect(service.calls.checkIn).toHaveBeenCalledTimes(1);
    expect(logged("plotter command")).toEqual([{ kind: "make_queue", ok: true }]);
  });

  it("replaces the machines on apply, cuts the test figure on the new one, and checks in once more", async () => {
    machinesStore.getState().add(machine("old-1", { name: "Old cutter" }));
    machinesStore.getState().add(machine("old-2"));
    const hook = plotHook();
    const apply = {
      id: "c1",
      kind: "apply",
      payload: { name: "Back office cutter", driverId: "generic-hpgl", destination: { kind: "tcp", host: " 10.0.0.9 ", port: 9100 }, condition: "12.6", overcutIn: 0.02, straightOnly: true },
    };
    const service = fakeService([[apply, { id: "c2", kind: "test" }]]);
    await plotterCheckIn("support-session");

    const { machines, activeId } = machinesStore.getState();
    expect(machines).toHaveLength(1);
    expect(machines[0]).toMatchObject({
      name: "Back office cutter",
      driverId: "generic-hpgl",
      destination: { kind: "tcp", host: "10.0.0.9", port: 9100 },
      condition: 13,
      overcutIn: 0.02,
      straightOnly: true,
      setByZeft: true,
      proven: null,
    });
    expect(activeId).toBe(machines[0]!.id);
    expect(hook.testSquare).toHaveBeenCalledWith("generic-hpgl", testBlank, { kind: "tcp", host: "10.0.0.9", port: 9100 }, { condition: 13, overcut_in: 0.02, arcs: false });
    expect(service.acks).toEqual([
      ["c1", true, { machines: 1, id: machines[0]!.id }],
      ["c2", true, { bytes: 412, transport: "tcp_raw", delivery: "sent", queue: null }],
    ]);
    expect(service.reports.map((r) => r.why)).toEqual(["support-session", "after-command"]);
    expect(service.reports[1]!.machines.map((m) => m.id)).toEqual([machines[0]!.id]);
    expect(service.reports[1]!.lastTest).toMatchObject({ bytes: 412, from: "back office", at: expect.any(String) });
  });

  it("checks in four times in all when every answer asks for a report", async () => {
    plotHook();
    const report = (n: number) => [{ id: `r${n}`, kind: "report" }];
    const service = fakeService([report(1), report(2), report(3), report(4), report(5)]);
    await plotterCheckIn("devices-open");
    expect(service.calls.checkIn).toHaveBeenCalledTimes(4);
    expect(service.acks.map(([id]) => id)).toEqual(["r1", "r2", "r3"]);
    expect(service.reports.map((r) => r.why)).toEqual(["devices-open", "after-command", "after-command", "after-command"]);
  });

  it("ignores a failing acknowledgement and runs the rest of the pass", async () => {
    const hook = plotHook();
    const service = fakeService(
      [[{ id: "c1", kind: "reboot" }, { id: "c2", kind: "make_queue", payload: { target: "usb://x" } }]],
      async (id) => {
        if (id === "c1") throw new Error("the service is away");
      },
    );
    await plotterCheckIn("devices-open");
    expect(hook.makeQueue).toHaveBeenCalledTimes(1);
    expect(service.acks.map(([id, ok]) => [id, ok])).toEqual([["c1", false], ["c2", true]]);
    expect(logged("plotter check-in failed")).toEqual([]);
  });

  it("finishes the test cut before the next command runs", async () => {
    machinesStore.getState().add(machine("m1"));
    const order: string[] = [];
    plotHook({
      testSquare: vi.fn(async () => {
        order.push("cut started");
        await new Promise((resolve) => setTimeout(resolve, 20));
        order.push("cut sent");
        return { bytesWritten: 1, transport: "tcp_raw" };
      }),
      makeQueue: vi.fn(() => {
        order.push("queue made");
        return "Q";
      }),
    });
    fakeService([[{ id: "c1", kind: "test" }, { id: "c2", kind: "make_queue", payload: { target: "usb://x" } }]]);
    await plotterCheckIn("devices-open");
    expect(order).toEqual(["cut started", "cut sent", "queue made"]);
  });
});

describe("each command", () => {
  it.each([
    ["a port given as text", { kind: "tcp", host: "cutter.local", port: "9100" }, { kind: "tcp", host: "cutter.local", port: 9100 }],
    ["a queue with its detail", { queue: " Summa_D60 ", detail: "usb://Summa/D60" }, { kind: "queue", queue: "Summa_D60", detail: "usb://Summa/D60" }],
    ["a queue without detail", { kind: "queue", queue: "com:/dev/ttyUSB0", detail: 5 }, { kind: "queue", queue: "com:/dev/ttyUSB0", detail: null }],
  ])("applies %s", async (_name, destination, stored) => {
    const ack = await runRemoteCommand({ id: "c", kind: "apply", payload: { driverId: "summa-hpgl", destination, name: "x".repeat(70) } });
    expect(ack.ok).toBe(true);
    const [only] = machinesStore.getState().machines;
    expect(only).toMatchObject({ destination: stored, name: "x".repeat(60), condition: null, overcutIn: 0 });
    expect(only).not.toHaveProperty("panelTool");
  });

  it.each([
    ["port 0", { driverId: "generic-hpgl", destination: { kind: "tcp", host: "h", port: 0 } }],
    ["port 70000", { driverId: "generic-hpgl", destination: { kind: "tcp", host: "h", port: 70000 } }],
    ["port 91.5", { driverId: "generic-hpgl", destination: { kind: "tcp", host: "h", port: "91.5" } }],
    ["a blank host", { driverId: "generic-hpgl", destination: { kind: "tcp", host: "  ", port: 9100 } }],
    ["a blank queue", { driverId: "generic-hpgl", destination: { queue: " ", detail: null } }],
    ["no destination", { driverId: "generic-hpgl" }],
    ["a blank driver", { driverId: " ", destination: { queue: "Q" } }],
    ["no payload", undefined],
  ])("refuses an apply with %s and keeps the machines", async (_name, payload) => {
    machinesStore.getState().add(machine("m1"));
    const before = machinesStore.getState().machines;
    await expect(runRemoteCommand({ id: "c", kind: "apply", payload })).resolves.toEqual({ ok: false, result: { error: "a machine needs a driver and a destination" } });
    expect(machinesStore.getState().machines).toBe(before);
  });

  it.each([
    ["no machine", [], null, {}, { ok: false, result: { error: "no machine set up on this computer" } }],
    [
      "a queue with jobs waiting",
      [machine("m1", { destination: { kind: "queue", queue: "Cutter_Q", detail: null } })],
      "generic-hpgl",
      { queueState: vi.fn(() => ({ paused: false, offline: false, error: false, jobs: 3 })) },
      {
        ok: true,
        result: {
          bytes: 412,
          transport: "tcp_raw",
          delivery: "sent",
          queue: queueAdvice({ paused: false, offline: false, error: false, jobs: 3 }),
        },
      },
    ],
    ["a driver that may not cut yet, on its substitute", [machine("m1", { driverId: "summa-d60" })], "summa-hpgl", {}, { ok: true }],
    ["a driver not on this computer, by its id", [machine("m1", { driverId: "ghost-9" })], "ghost-9", {}, { ok: true }],
    [
      "a send that fails",
      [machine("m1")],
      "generic-hpgl",
      { testSquare: vi.fn(() => Promise.reject(new Error("the cutter did not answer"))) },
      { ok: false, result: { error: expect.stringContaining("the cutter did not answer") } },
    ],
  ])("test: %s", async (_name, machines, driverId, hookMethods, ack) => {
    for (const m of machines) machinesStore.getState().add(m);
    const hook = plotHook(hookMethods);
    expect(await runRemoteCommand({ id: "c", kind: "test" })).toMatchObject(ack);
    if (driverId === null) expect(hook.testSquare).not.toHaveBeenCalled();
    else expect((hook.testSquare.mock.calls[0] as unknown[])[0]).toBe(driverId);
  });

  it.each([
    ["report", { kind: "report" }, { ok: true, result: {} }],
    ["reboot", { kind: "reboot" }, { ok: false, result: { error: "unknown command reboot" } }],
    ["make_queue without a target", { kind: "make_queue", payload: { target: "  " } }, { ok: false, result: { error: "no device named" } }],
  ])("%s", async (_name, command, ack) => {
    plotHook();
    expect(await runRemoteCommand({ id: "c", ...command })).toEqual(ack);
  });

  it("answers the failure of make_queue as its error", async () => {
    plotHook({ makeQueue: vi.fn(() => Promise.reject(new Error("lpadmin refused"))) });
    const ack = await runRemoteCommand({ id: "c", kind: "make_queue", payload: { target: "usb://x" } });
    expect(ack).toMatchObject({ ok: false, result: { error: expect.stringContaining("lpadmin refused") } });
  });
});

describe("the report", () => {
  it("lists devices, drivers, unqueued devices, machines and the last test", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date("2026-12-16T10:00:00.000Z"));
    machinesStore.getState().add(machine("m1", { name: "Front cutter", scale: 1.02, mirror: true, proven: "2026-12-01T09:00:00.000Z" }));
    const secondId = machinesStore.getState().add(machine("m2", { destination: { kind: "queue", queue: "Summa_D60", detail: "usb://Summa/D60" }, condition: 3, panelTool: true }));
    plotHook();
    await runRemoteCommand({ id: "c", kind: "test" });
    const [first, second] = machinesStore.getState().machines;
    const report = await buildPlotterReport("devices-open");
    expect(report).toEqual({
      devices: [
        { id: "Summa_D60", label: "Summa D60", kind: "queue", detail: "usb://Summa/D60" },
        { id: "tcp:10.0.0.7:9100", label: "Cutter on the network", kind: "tcp", detail: null },
      ],
      drivers: [
        { id: "generic-hpgl", label: "GENERIC-HPGL", gate: "allowed" },
        { id: "summa-d60", label: "SUMMA-D60", gate: "calibration-only" },
        { id: "summa-hpgl", label: "SUMMA-HPGL", gate: "allowed" },
      ],
      unqueued: [{ target: "usb://Graphtec/CE6000", label: "Graphtec CE6000" }],
      machines: [
        {
          id: first!.id,
          name: "Front cutter",
          driverId: "generic-hpgl",
          destination: { kind: "tcp", host: "10.0.0.7", port: 9100 },
          condition: null,
          overcutIn: 0,
          panelTool: false,
          straightOnly: false,
          mirror: true,
          scale: 1.02,
          proven: "2026-12-01T09:00:00.000Z",
        },
        {
          id: second!.id,
          name: "",
          driverId: "summa-hpgl",
          destination: { kind: "queue", queue: "Summa_D60", detail: "usb://Summa/D60" },
          condition: 3,
          overcutIn: 0,
          panelTool: true,
          straightOnly: false,
          mirror: false,
          scale: 1,
          proven: null,
        },
      ],
      activeId: secondId,
      lastTest: { bytes: 412, transport: "tcp_raw", delivery: "sent", queue: null, from: "back office", at: "2026-12-16T10:00:00.000Z" },
      platform: navigator.userAgent,
      why: "devices-open",
    });
  });

  it("has empty lists when the plot commands fail", async () => {
    const broken = () => {
      throw new Error("bridge down");
    };
    plotHook({ devices: vi.fn(broken), drivers: vi.fn(broken), unqueued: vi.fn(broken) });
    const report = await buildPlotterReport("cut-problem");
    expect(report).toMatchObject({ devices: [], drivers: [], unqueued: [], machines: [], activeId: null, lastTest: null, why: "cut-problem" });
  });
});

describe("support check-ins", () => {
  it("checks in at once and every minute while the support window is open, and stops", async () => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date("2026-12-16T10:00:00.000Z"));
    plotHook();
    const service = fakeService();
    sessionStore.setState({ supportUntil: "2026-12-16T11:00:00.000Z" });
    const stop = startSupportCheckIns();
    await vi.advanceTimersByTimeAsync(0);
    expect(service.calls.checkIn).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(service.calls.checkIn).toHaveBeenCalledTimes(2);
    expect(service.reports.map((r) => r.why)).toEqual(["support-session", "support-session"]);

    await vi.advanceTimersByTimeAsync(60 * 60_000);
    const afterWindow = vi.mocked(service.calls.checkIn).mock.calls.length;
    await vi.advanceTimersByTimeAsync(5 * 60_000);
    expect(service.calls.checkIn).toHaveBeenCalledTimes(afterWindow);

    sessionStore.setState({ supportUntil: "2026-12-17T11:00:00.000Z" });
    stop();
    await vi.advanceTimersByTimeAsync(5 * 60_000);
    expect(service.calls.checkIn).toHaveBeenCalledTimes(afterWindow);
  });

  it("sends nothing without an open support window", async () => {
    vi.useFakeTimers();
    plotHook();
    const service = fakeService();
    sessionStore.setState({ supportUntil: new Date(Date.now() - 1000).toISOString() });
    const stop = startSupportCheckIns();
    await vi.advanceTimersByTimeAsync(120_000);
    stop();
    expect(service.calls.checkIn).not.toHaveBeenCalled();
  });
});

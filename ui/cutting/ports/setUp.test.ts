import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { clearHooks, installFakeShell } from "../../foundation/testing/fakeShell";
import { readDeviceSummary } from "../bridge/readers";
import type { DeviceSummary } from "../bridge/types";
import type { Machine } from "../machines/machine";

// Every case loads the modules afresh (and some run the real program), which takes a while on a busy machine.
vi.setConfig({ testTimeout: 30_000 });

type Ports = typeof import("./index");
type Store = typeof import("../machines/machinesStore");
type Notices = typeof import("../../foundation/notices");
const g = globalThis as Record<string, unknown>;

interface Loaded {
  p: Ports;
  s: Store["machinesStore"];
  notices: () => string[];
  logged: () => string[];
}

/** Fresh modules over the stored machines; with `shell`, inside a fake desktop shell. */
async function load(machines: Machine[] = [], activeId: string | null = null, shell = false): Promise<Loaded> {
  localStorage.setItem("zeft.machines.v1", JSON.stringify({ machines, activeId }));
  const lines: string[] = [];
  if (shell) installFakeShell({ "log|log": (a) => void lines.push(String(a.message)) });
  else for (const level of ["info", "warn", "error"] as const) vi.spyOn(console, level).mockImplementation((l) => void lines.push(String(l)));
  vi.resetModules();
  const p = await import("./index");
  const { machinesStore } = await import("../machines/machinesStore");
  const { noticeStore } = (await import("../../foundation/notices")) as Notices;
  return { p, s: machinesStore, notices: () => noticeStore.getState().notices.map((n) => n.text), logged: () => lines };
}

function dev(id: string, label = id, detail: string | null = null): DeviceSummary {
  return readDeviceSummary({ kind: "queue", queue: id, label, detail });
}

function machine(id: string, queue: string, over: Partial<Machine> = {}): Machine {
  return { id, name: "", driverId: "generic-hpgl", destination: { kind: "queue", queue, detail: null }, condition: null, overcutIn: 0, proven: null, ...over };
}

const graphtecDriver = {
  id: "graphtec-ce6000",
  label: "Graphtec CE6000",
  vendor: "Graphtec",
  problem: null,
  send_gate: { kind: "allowed" },
  transports: [{ kind: "usb_print", supported: true, queue_match: ["ce6000"] }],
};

function hook<E extends Record<string, unknown>>(devices: DeviceSummary[] | (() => DeviceSummary[]), extra: E = {} as E) {
  const plot = {
    drivers: vi.fn(() => [graphtecDriver]),
    devices: vi.fn(() => (typeof devices === "function" ? devices() : devices)),
    ...extra,
  };
  g.__plot = plot;
  return plot;
}

beforeEach(() => localStorage.clear());
afterEach(() => {
  clearHooks();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe("destination health", () => {
  const ce = dev("Graphtec_CE6000", "Graphtec CE6000", "usb://Graphtec/CE6000");
  it.each([
    ["a network cutter", { kind: "tcp", host: "h", port: 9100 }, [], "ok"],
    ["a queue without a name", { kind: "queue", queue: "", detail: null }, [], "ok"],
    ["a queue no longer listed", { kind: "queue", queue: "Gone", detail: null }, [ce], "missing"],
    ["a queue that writes to a file", { kind: "queue", queue: "Cutter", detail: null }, [dev("Cutter", "Cutter", "file:///tmp/x.plt")], "dead"],
    ["a queue on a COM port that is gone", { kind: "queue", queue: "Cutter", detail: null }, [dev("Cutter", "Cutter", "COM3:")], "dead"],
    ["a serial adapter", { kind: "queue", queue: "com:/dev/ttyUSB0", detail: null }, [dev("com:/dev/ttyUSB0", "ttyUSB0")], "ok"],
    ["a bare serial port", { kind: "queue", queue: "com:/dev/ttyACM0", detail: null }, [dev("com:/dev/ttyACM0", "ttyACM0")], "doubtful"],
    ["a direct USB device", { kind: "queue", queue: "usb:x", detail: null }, [dev("usb:x", "HP LaserJet")], "ok"],
    ["a queue on an LPT port", { kind: "queue", queue: "Cutter", detail: null }, [dev("Cutter", "Cutter", "LPT1:")], "doubtful"],
    ["a queue on a listed COM port", { kind: "queue", queue: "Cutter", detail: null }, [dev("Cutter", "Cutter", "COM3:"), dev("com:COM3", "USB Serial Port (COM3)")], "doubtful"],
    ["the program's own queue", { kind: "queue", queue: "ZEFT_plotter", detail: null }, [dev("ZEFT_plotter", "ZEFT_plotter", "usb://x")], "doubtful"],
    ["a queue that looks like a printer", { kind: "queue", queue: "HP_LaserJet_Pro", detail: null }, [dev("HP_LaserJet_Pro")], "dead"],
    ["a network printer", { kind: "queue", queue: "Cutter", detail: null }, [dev("Cutter", "Cutter", "ipp://server/printers/cutter")], "dead"],
    ["a printer-like queue named for the program", { kind: "queue", queue: "ZEFT LaserJet", detail: null }, [dev("ZEFT LaserJet")], "ok"],
    ["a printer-like queue a driver recognises", { kind: "queue", queue: "CE6000 laser", detail: null }, [dev("CE6000 laser")], "ok"],
    ["any other queue", { kind: "queue", queue: "Graphtec_CE6000", detail: null }, [ce], "ok"],
  ])("%s is %s", async (_name, destination, devices, health) => {
    const { p } = await load();
    const drivers = [(await import("../bridge/readers")).readDriverSummary(graphtecDriver)];
    expect(p.destinationHealth(destination as Machine["destination"], devices, drivers)).toBe(health);
  });
});

describe("repairing machines", () => {
  const healthy = dev("Graphtec_CE6000", "Graphtec CE6000", "usb://Graphtec/CE6000");
  const printerNow = dev("Cutter", "Cutter", "ipp://server/printers/cutter");

  it("activates the one healthy other machine and removes the broken active one", async () => {
    const { p, s, logged } = await load([machine("a", "Cutter"), machine("b", "Graphtec_CE6000")], "a");
    hook([printerNow, healthy]);
    expect(await p.repairMachines()).toEqual({ label: "Graphtec CE6000" });
    expect(s.getState().machines.map((m) => m.id)).toEqual(["b"]);
    expect(s.getState().activeId).toBe("b");
    expect(logged()).toContain('plotter repaired {"setActive":"b","repoint":null,"removed":["a"]}');
  });

  it("among several healthy machines switches only to the one on a direct USB id", async () => {
    const usb = dev("usb:vid_1&pid_2", "Cutter on USB");
    const { p, s } = await load([machine("a", "Cutter"), machine("b", "Graphtec_CE6000"), machine("c", usb.id)], "a");
    hook([printerNow, healthy, usb]);
    expect(await p.repairMachines()).toEqual({ label: "Cutter on USB" });
    expect(s.getState().activeId).toBe("c");
  });

  it.each([
    ["firmware", dev("usb:MFG:Acme;CMD:HPGL;MDL:X", "Acme cutter")],
    ["model", dev("Graphtec_CE6000", "Graphtec CE6000", "usb://Graphtec/CE6000")],
    ["named", dev("ZEFT Cutter", "ZEFT Cutter", "lpd://10.0.0.2/q")],
    ["only", dev("usb:vid_1&pid_2", "Device")],
  ])("re-points the broken active machine to a port picked as %s", async (why, port) => {
    const { p, s, logged } = await load([machine("a", "Cutter", { driverId: "summa-dmpl" })], "a");
    hook([dev("Cutter", "Cutter", "file:///tmp/out.plt"), port]);
    expect(await p.repairMachines()).toEqual({ label: port.label });
    expect(s.getState().active()).toMatchObject({
      id: "a",
      driverId: "summa-dmpl",
      pathChecked: true,
      destination: { kind: "queue", queue: port.id, detail: port.detail },
    });
    expect(logged()).toContain(`plotter repaired {"setActive":null,"repoint":{"to":${JSON.stringify(port.id)},"why":"${why}"},"removed":[]}`);
  });

  it.each([
    ["a dead machine when the only other port is a serial one", machine("a", "Cutter"), [dev("com:/dev/ttyUSB0", "ttyUSB0")]],
    ["a doubtful machine whose path was checked", machine("a", "com:/dev/ttyACM0", { pathChecked: true }), [
      dev("com:/dev/ttyACM0", "ttyACM0"),
      dev("usb:x", "Device"),
    ]],
    ["a machine whose queue is missing", machine("a", "Unplugged"), [dev("usb:x", "Device")]],
  ])("leaves alone %s", async (_name, broken, devices) => {
    const { p, s } = await load([broken], "a");
    hook([dev("Cutter", "Cutter", "file:///x"), ...devices]);
    expect(await p.repairMachines()).toBeNull();
    expect(s.getState().machines).toEqual([broken]);
  });

  it("re-points a doubtful machine whose path was never checked", async () => {
    const { p, s } = await load([machine("a", "com:/dev/ttyACM0")], "a");
    hook([dev("com:/dev/ttyACM0", "ttyACM0"), dev("usb:x", "Device")]);
    expect(await p.repairMachines()).toEqual({ label: "Device" });
    expect(s.getState().active()?.destination).toEqual({ kind: "queue", queue: "usb:x", detail: null });
  });

  it("never repairs or removes the back office's machines", async () => {
    const office = [machine("a", "Cutter", { setByZeft: true }), machine("b", "Dead", { setByZeft: true })];
    const { p, s, logged } = await load(office, "a");
    hook([printerNow, dev("Dead", "Dead", "file:///x"), dev("usb:MFG:A;CMD:HPGL;", "Acme")]);
    expect(await p.repairMachines()).toBeNull();
    expect(s.getState().machines).toEqual(office);
    expect(logged().filter((l) => l.startsWith("plotter repaired"))).toEqual([]);
  });

  it("answers null when it only removed dead machines", async () => {
    const { p, s, logged } = await load([machine("a", "Graphtec_CE6000"), machine("b", "Dead"), machine("c", "Gone")], "a");
    hook([healthy, dev("Dead", "Dead", "nul:")]);
    expect(await p.repairMachines()).toBeNull();
    expect(s.getState().machines.map((m) => m.id)).toEqual(["a", "c"]);
    expect(logged()).toContain('plotter repaired {"setActive":null,"repoint":null,"removed":["b"]}');
  });

  it.each([
    ["the drivers cannot be read", { drivers: () => { throw new Error("no"); } }],
    ["the devices cannot be read", { devices: () => Promise.reject({ code: "ZEFT_PLOT_UNKNOWN", message: "lpstat", subject: null }) }],
  ])("answers null and changes nothing when %s", async (_name, failing) => {
    const start = [machine("a", "Cutter"), machine("b", "Graphtec_CE6000")];
    const { p, s } = await load(start, "a");
    hook([printerNow, healthy], failing);
    expect(await p.repairMachines()).toBeNull();
    expect(s.getState().machines).toEqual(start);
  });

  it("does nothing without machines or without plotting", async () => {
    const { p } = await load();
    const plot = hook([printerNow]);
    expect(await p.repairMachines()).toBeNull();
    expect(plot.devices).not.toHaveBeenCalled();
    clearHooks();
    const again = await load([machine("a", "Cutter")], "a");
    expect(await again.p.repairMachines()).toBeNull();
  });
});

describe("automatic set-up", () => {
  const serial = dev("com:/dev/ttyUSB0", "ttyUSB0", "ttyUSB0");

  it.each([
    ["strong", null],
    ["any", "com:/dev/ttyUSB0"],
    [undefined, "com:/dev/ttyUSB0"],
  ])("with allow %s a port picked only for want of another gives %j", async (allow, queue) => {
    const { p, s } = await load();
    hook([serial, dev("HP_LaserJet_Pro")]);
    const pick = await p.autoSetUpMachine({ allow: allow as "strong" | undefined });
    expect(pick?.port.id ?? null).toBe(queue);
    expect(s.getState().machines.map((m) => m.destination.kind === "queue" && m.destination.queue)).toEqual(queue ? [queue] : []);
  });

  it.each(["strong", "any"] as const)("sets nothing up on a computer whose only queue is an office printer (allow %s)", async (allow) => {
    const { p, s } = await load();
    hook([dev("HP_LaserJet_Pro", "HP_LaserJet_Pro", "usb://HP/LaserJet%20Pro")]);
    expect(await p.autoSetUpMachine({ allow })).toBeNull();
    expect(s.getState().machines).toEqual([]);
  });

  it("adds the machine with the pick's driver and destination, plain settings and unproved", async () => {
    const { p, s } = await load();
    const port = dev("Graphtec_CE6000", "Graphtec CE6000", "usb://Graphtec/CE6000");
    hook([port]);
    const pick = await p.autoSetUpMachine({ allow: "strong" });
    expect(pick).toMatchObject({ why: "model", port });
    expect(s.getState().machines).toEqual([
      {
        id: expect.stringMatching(/^m/),
        name: "",
        driverId: "graphtec-ce6000",
        destination: { kind: "queue", queue: "Graphtec_CE6000", detail: "usb://Graphtec/CE6000" },
        condition: null,
        overcutIn: 0,
        proven: null,
        pathChecked: true,
      },
    ]);
    expect(s.getState().activeId).toBe(s.getState().machines[0]?.id);
  });

  const gatedDrivers = [{ ...graphtecDriver, send_gate: { kind: "calibration-only", reason: "measure" } }];

  it("takes a port that appeared while the devices were watched", async () => {
    const { p, s } = await load();
    hook([dev("Graphtec_CE6000", "Graphtec CE6000"), dev("Other", "Other", "socket://x")]);
    expect(await p.autoSetUpMachine({ appeared: new Set(["Other"]) })).toMatchObject({ why: "appeared", port: { id: "Other" } });
    expect(s.getState().active()?.destination).toEqual({ kind: "queue", queue: "Other", detail: "socket://x" });
  });

  it("sets a recognised model whose own driver cannot cut yet up on standard HP-GL", async () => {
    const { p, s } = await load();
    hook([dev("Graphtec_CE6000", "Graphtec CE6000")], { drivers: () => gatedDrivers });
    expect(await p.autoSetUpMachine({ allow: "strong" })).toMatchObject({ driverId: "generic-hpgl", demoted: true });
    expect(s.getState().active()?.driverId).toBe("generic-hpgl");
  });

  it("gives way to a machine set up meanwhile", async () => {
    const { p, s } = await load();
    hook(() => {
      s.getState().add(machine("x", "Elsewhere"));
      return [dev("Graphtec_CE6000", "Graphtec CE6000")];
    });
    expect(await p.autoSetUpMachine({ allow: "any" })).toBeNull();
    expect(s.getState().machines.map((m) => m.destination.kind === "queue" && m.destination.queue)).toEqual(["Elsewhere"]);
  });

  it("does not look when a machine exists or plotting is unavailable, and answers null on failure", async () => {
    const withMachine = await load([machine("a", "Cutter")], "a");
    const plot = hook([dev("Graphtec_CE6000")]);
    expect(await withMachine.p.autoSetUpMachine({ allow: "any" })).toBeNull();
    expect(plot.drivers).not.toHaveBeenCalled();
    clearHooks();
    const bare = await load();
    expect(await bare.p.autoSetUpMachine({ allow: "any" })).toBeNull();
    hook([dev("Graphtec_CE6000")], { drivers: () => { throw new Error("no"); } });
    expect(await bare.p.autoSetUpMachine({ allow: "any" })).toBeNull();
    expect(bare.s.getState().machines).toEqual([]);
  });
});

describe("queue advice and the STM32 port", () => {
  it.each([
    [null, null],
    [{ paused: true, offline: false, error: true, jobs: 3 }, "Система печати сообщает, что очередь этого плоттера приостановлена"],
    [{ paused: false, offline: false, error: true, jobs: 3 }, "Система печати сообщает об ошибке этой очереди"],
    [{ paused: false, offline: true, error: false, jobs: 2 }, "В этой очереди ждут 2 задания:"],
    [{ paused: false, offline: false, error: false, jobs: 5 }, "В этой очереди ждут 5 заданий:"],
    [{ paused: false, offline: true, error: false, jobs: 1 }, null],
  ])("advice for %j", async (state, start) => {
    const { p } = await load();
    const advice = p.queueAdvice(state);
    if (start === null) expect(advice).toBeNull();
    else expect(advice?.startsWith(start)).toBe(true);
  });

  const stm = dev("Cutter", "Cutter", "usb://xili/Cutter?serial=1");
  const stmDriver = { id: "stm32-hpgl" } as never;
  it.each([
    ["the one STM32 queue", machine("a", "x"), [stm, dev("Other")], [stmDriver], "Cutter"],
    ["a machine already on the STM32 driver", machine("a", "x", { driverId: "stm32-hpgl" }), [stm], [stmDriver], null],
    ["no STM32 driver installed", machine("a", "x"), [stm], [], null],
    ["two STM32 queues", machine("a", "x"), [stm, dev("Cutter2", "Cutter2", "usb://XILI/2")], [stmDriver], null],
    ["a SkyCut on the same chip", machine("a", "x"), [dev("Cutter", "Cutter", "usb://xili/skycut_c24")], [stmDriver], null],
  ])("STM32 port: %s", async (_name, m, devices, drivers, id) => {
    const { p } = await load();
    expect(p.stm32Port(m, devices, drivers)?.id ?? null).toBe(id);
  });
});

describe("at editor start", () => {
  const graphtecQueue = dev("Graphtec_CE6000", "Graphtec CE6000", "usb://Graphtec/CE6000");

  beforeEach(() => vi.useFakeTimers());

  it("announces a plotter it set up", async () => {
    const { p, notices } = await load([], null, true);
    hook([graphtecQueue]);
    const open = vi.fn();
    await p.plotterStartUp(open);
    expect(notices()).toEqual(["Найден плоттер: Graphtec CE6000."]);
    expect(open).not.toHaveBeenCalled();
  });

  it("offers the devices dialog once on a computer without a plotter", async () => {
    const { p, notices } = await load([], null, true);
    hook([]);
    const open = vi.fn();
    await p.plotterStartUp(open);
    expect(localStorage.getItem("zeft.plotterPrompt.v1")).toBe("1");
    await p.plotterStartUp(open);
    expect(open).toHaveBeenCalledOnce();
    expect(notices()).toEqual([]);
  });

  it("announces a repair with the label of the port now in use", async () => {
    const { p, notices } = await load([machine("a", "Cutter"), machine("b", "Graphtec_CE6000")], "a", true);
    hook([dev("Cutter", "Cutter", "file:///x"), graphtecQueue]);
    const open = vi.fn();
    await p.plotterStartUp(open);
    expect(notices()).toEqual(["Найден плоттер: Graphtec CE6000."]);
    expect(open).not.toHaveBeenCalled();
  });

  function unqueuedSetUp(unqueued: Array<{ target: string; label: string }>) {
    let made = false;
    const makeQueue = vi.fn(() => {
      made = true;
      return "ZEFT_plotter";
    });
    const plot = hook(() => (made ? [dev("ZEFT_plotter", "ZEFT_plotter", "usb://Graphtec/CE6000-60%20Plus?serial=A1")] : []), {
      unqueued: vi.fn(() => unqueued),
      makeQueue,
    });
    return plot;
  }

  it("makes the queue for the one branded USB cutter without one, and sets it up", async () => {
    const { p, s, notices } = await load([], null, true);
    localStorage.setItem("zeft.plotterPrompt.v1", "1");
    g.__shell = { appVersion: "1.0.76", frameworkVersion: "x", platform: "linux", arch: "x86_64", hostname: null };
    const plot = unqueuedSetUp([{ target: "usb://Graphtec/CE6000-60%20Plus?serial=A1", label: "Graphtec CE6000-60 Plus" }]);
    await p.plotterStartUp(vi.fn());
    expect(plot.makeQueue).toHaveBeenCalledWith("usb://Graphtec/CE6000-60%20Plus?serial=A1");
    expect(s.getState().active()).toMatchObject({ driverId: "graphtec-ce6000", destination: { queue: "ZEFT_plotter" } });
    expect(notices()).toEqual(["Для Graphtec CE6000-60 Plus создан принтер «ZEFT plotter», плоттер подключён."]);
  });

  it.each([
    ["two USB devices without a queue", "linux", [
      { target: "usb://Graphtec/CE6000", label: "Graphtec CE6000" },
      { target: "usb://Roland/GS-24", label: "Roland GS-24" },
    ]],
    ["a device without a cutter brand", "linux", [{ target: "usb://HP/LaserJet", label: "HP LaserJet printer" }]],
    ["another platform", "windows", [{ target: "usb://Graphtec/CE6000", label: "Graphtec CE6000" }]],
  ])("makes no queue for %s", async (_name, platform, unqueued) => {
    const { p, s, notices } = await load([], null, true);
    localStorage.setItem("zeft.plotterPrompt.v1", "1");
    g.__shell = { appVersion: "1.0.76", frameworkVersion: "x", platform, arch: "x86_64", hostname: null };
    const plot = unqueuedSetUp(unqueued);
    await p.plotterStartUp(vi.fn());
    expect(plot.makeQueue).not.toHaveBeenCalled();
    expect(s.getState().machines).toEqual([]);
    expect(notices()).toEqual([]);
  });

  it("skips the queue step outside the desktop shell, and offers nothing there", async () => {
    const { p, s, notices } = await load();
    g.__shell = { appVersion: "1.0.76", frameworkVersion: "x", platform: "linux", arch: "x86_64", hostname: null };
    const plot = unqueuedSetUp([{ target: "usb://Graphtec/CE6000", label: "Graphtec CE6000" }]);
    const open = vi.fn();
    await p.plotterStartUp(open);
    expect(plot.unqueued).not.toHaveBeenCalled();
    expect(plot.makeQueue).not.toHaveBeenCalled();
    expect(open).not.toHaveBeenCalled();
    expect(s.getState().machines).toEqual([]);
    expect(notices()).toEqual([]);
  });

  it("ignores a queue that could not be made", async () => {
    const { p, s, notices } = await load([], null, true);
    localStorage.setItem("zeft.plotterPrompt.v1", "1");
    g.__shell = { appVersion: "1.0.76", frameworkVersion: "x", platform: "linux", arch: "x86_64", hostname: null };
    const plot = unqueuedSetUp([{ target: "usb://Graphtec/CE6000", label: "Graphtec CE6000" }]);
    plot.makeQueue.mockImplementation(() => {
      throw "ZEFT_PLOT_FAILED: lpadmin: Forbidden";
    });
    await expect(p.plotterStartUp(vi.fn())).resolves.toBeUndefined();
    expect(s.getState().machines).toEqual([]);
    expect(notices()).toEqual([]);
  });
});

import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { clearHooks } from "../../foundation/testing/fakeShell";
import { readDeviceSummary, readDriverSummary } from "../bridge/readers";
import type { DeviceSummary, DriverSummary } from "../bridge/types";
import type { Machine } from "./machine";

// Every case loads the modules afresh (and some run the real program), which takes a while on a busy machine.
vi.setConfig({ testTimeout: 30_000 });

type Machines = typeof import("./index");
const g = globalThis as Record<string, unknown>;

/** The module as a page load finds it, with the storage as the test left it. */
async function load(): Promise<Machines> {
  vi.resetModules();
  return import("./index");
}

function store(key: string, value: unknown): void {
  localStorage.setItem(key, typeof value === "string" ? value : JSON.stringify(value));
}

function stored(): { machines: Machine[]; activeId: string | null } {
  return JSON.parse(localStorage.getItem("zeft.machines.v1") ?? "null");
}

function machine(over: Partial<Machine> = {}): Machine {
  return {
    id: "m1",
    name: "",
    driverId: "generic-hpgl",
    destination: { kind: "queue", queue: "Cutter", detail: "usb://Cutter/1" },
    condition: null,
    overcutIn: 0,
    proven: null,
    ...over,
  };
}

function driver(raw: Record<string, unknown>): DriverSummary {
  return readDriverSummary({ source: "bundled", problem: null, send_gate: { kind: "allowed" }, ...raw });
}

beforeEach(() => localStorage.clear());
afterEach(() => {
  clearHooks();
  vi.useRealTimers();
});

describe("reading stored machines", () => {
  const base = { id: "a", driverId: "generic-hpgl", destination: { kind: "tcp", host: "10.0.0.5", port: 9100 } };
  it.each([
    ["a plain machine", base, { id: "a", name: "", condition: null, overcutIn: 0, proven: "legacy" }],
    ["scale 1 is dropped", { ...base, scale: 1 }, { scale: undefined }],
    ["scale 7 is dropped", { ...base, scale: 7 }, { scale: undefined }],
    ["scale 0.5 is kept", { ...base, scale: 0.5 }, { scale: 0.5 }],
    ["condition text 12.6 rounds to 13", { ...base, condition: "12.6" }, { condition: 13 }],
    ["condition 0 is none", { ...base, condition: 0 }, { condition: null }],
    ["condition 31.4 is 31", { ...base, condition: 31.4 }, { condition: 31 }],
    ["condition 31.5 is out of range", { ...base, condition: 31.5 }, { condition: null }],
    ["condition empty text is none", { ...base, condition: " " }, { condition: null }],
    ["condition not a number is none", { ...base, condition: "knife" }, { condition: null }],
    ["proven missing is legacy", base, { proven: "legacy" }],
    ["proven empty is not proved", { ...base, proven: "" }, { proven: null }],
    ["proven null is not proved", { ...base, proven: null }, { proven: null }],
    ["proven time is kept", { ...base, proven: "2026-01-02T03:04:05Z" }, { proven: "2026-01-02T03:04:05Z" }],
    ["overcut above 2 mm reads 0", { ...base, overcutIn: 0.08 }, { overcutIn: 0 }],
    ["overcut of 2 mm is kept", { ...base, overcutIn: 2 / 25.4 }, { overcutIn: 2 / 25.4 }],
    ["a long name is cut to 60", { ...base, name: "x".repeat(70) }, { name: "x".repeat(60) }],
    ["flags other than true are absent", { ...base, mirror: "yes", panelTool: 1, pathChecked: true }, {
      mirror: undefined,
      panelTool: undefined,
      pathChecked: true,
    }],
    ["a driver id is trimmed", { ...base, driverId: "  summa-dmpl " }, { driverId: "summa-dmpl" }],
    ["a serial queue keeps its speed", { ...base, destination: { kind: "queue", queue: " com:/dev/ttyUSB0 ", detail: 5, baud: 9600 } }, {
      destination: { kind: "queue", queue: "com:/dev/ttyUSB0", detail: null, baud: 9600 },
    }],
    ["a speed that is not a positive integer is absent", { ...base, destination: { kind: "queue", queue: "Q", detail: "d", baud: 0 } }, {
      destination: { kind: "queue", queue: "Q", detail: "d" },
    }],
  ])("%s", async (_name, entry, expected) => {
    store("zeft.machines.v1", { machines: [entry], activeId: "a" });
    const m = await load();
    const [read] = m.machinesStore.getState().machines;
    const entries = Object.entries(expected);
    expect(read).toMatchObject(Object.fromEntries(entries.filter(([, v]) => v !== undefined)));
    for (const [key, value] of entries) if (value === undefined) expect(read).not.toHaveProperty(key);
  });

  it.each([
    ["no driver", { destination: { kind: "tcp", host: "h", port: 1 } }],
    ["an empty driver", { driverId: " ", destination: { kind: "tcp", host: "h", port: 1 } }],
    ["port 70000", { driverId: "generic-hpgl", destination: { kind: "tcp", host: "h", port: 70000 } }],
    ["port 0", { driverId: "generic-hpgl", destination: { kind: "tcp", host: "h", port: 0 } }],
    ["no host", { driverId: "generic-hpgl", destination: { kind: "tcp", host: "", port: 9100 } }],
    ["an empty queue", { driverId: "generic-hpgl", destination: { kind: "queue", queue: "  ", detail: null } }],
    ["an unknown kind", { driverId: "generic-hpgl", destination: { kind: "usb", queue: "x" } }],
    ["no destination", { driverId: "generic-hpgl" }],
    ["not an object", "generic-hpgl"],
  ])("a machine with %s is dropped, and the active id falls to the first machine", async (_name, entry) => {
    store("zeft.machines.v1", { machines: [entry, { ...machine({ id: "keep" }) }], activeId: "gone" });
    const m = await load();
    expect(m.machinesStore.getState().machines.map((x) => x.id)).toEqual(["keep"]);
    expect(m.machinesStore.getState().activeId).toBe("keep");
  });

  it("gives a machine without an id a new one", async () => {
    store("zeft.machines.v1", { machines: [{ ...machine(), id: "" }], activeId: null });
    const m = await load();
    expect(m.machinesStore.getState().machines[0]?.id).toMatch(/^m[0-9a-z]+1$/);
  });

  it.each([
    ["unreadable JSON", "{machines: ["],
    ["a list", "[]"],
    ["machines not a list", '{"machines": {"a": 1}, "activeId": "a"}'],
  ])("%s gives an empty store and no migration", async (_name, raw) => {
    store("zeft.machines.v1", raw);
    store("zeft.plot.v1", { driverId: "generic-hpgl", deviceId: "Cutter" });
    const m = await load();
    expect(m.machinesStore.getState().machines).toEqual([]);
    expect(m.machinesStore.getState().activeId).toBeNull();
    expect(m.machinesStore.getState().active()).toBeNull();
  });
});

describe("the driver fix-up", () => {
  it.each([
    ["a Summa machine on generic DM/PL", { name: "Summa S2", driverId: "generic-dmpl" }, "summa-dmpl"],
    ["a Summa USB id on generic HP-GL", { destination: { kind: "queue", queue: "Cutter", detail: "USB\\VID_099F&PID_0100" } }, "summa-hpgl"],
    ["a Summa queue on its own driver", { destination: { kind: "queue", queue: "SummaCut", detail: null }, driverId: "generic-dmpl-ecn" }, "generic-dmpl-ecn"],
    ["an STM32 queue", { destination: { kind: "queue", queue: "ZEFT_plotter", detail: "usb://XILI/Cutter?serial=1" } }, "stm32-hpgl"],
    ["an STM32 device id", { destination: { kind: "queue", queue: "usb:\\\\?\\usb#VID_0483&PID_5750#STM3210#{a5dcbf10}", detail: null } }, "stm32-hpgl"],
    ["an STM32 id without the whole word", { destination: { kind: "queue", queue: "usb:vid_0483&pid_5740#stm32100", detail: null } }, "generic-hpgl"],
    ["an STM32 queue that is a SkyCut", { destination: { kind: "queue", queue: "Cutter", detail: "usb://xili/SKYCUT_C24" } }, "generic-hpgl"],
    ["an STM32 queue on DM/PL", { destination: { kind: "queue", queue: "Cutter", detail: "usb://xili/x" }, driverId: "generic-dmpl" }, "generic-dmpl"],
    ["a network Summa by name", { name: "summa", destination: { kind: "tcp", host: "h", port: 1 } }, "summa-hpgl"],
    ["any other machine", {}, "generic-hpgl"],
  ])("%s", async (_name, over, driverId) => {
    const m = await load();
    expect(m.fixUpDriver(machine(over as Partial<Machine>)).driverId).toBe(driverId);
  });

  it("rewrites the store when loading changed a driver, and only then", async () => {
    const summa = machine({ id: "s", name: "Summa", driverId: "generic-dmpl" });
    store("zeft.machines.v1", { machines: [summa], activeId: "s" });
    const m = await load();
    expect(m.machinesStore.getState().active()?.driverId).toBe("summa-dmpl");
    expect(stored().machines[0]?.driverId).toBe("summa-dmpl");

    const plain = JSON.stringify({ machines: [{ ...machine(), scale: 1 }], activeId: "nobody" });
    store("zeft.machines.v1", plain);
    await load();
    expect(localStorage.getItem("zeft.machines.v1")).toBe(plain);
  });

  it("moves an STM32 queue to its driver on load, but not one whose detail says SkyCut", async () => {
    store("zeft.machines.v1", {
      machines: [
        machine({ id: "a", destination: { kind: "queue", queue: "Cutter", detail: "usb://xili/Cutter" } }),
        machine({ id: "b", destination: { kind: "queue", queue: "Cutter2", detail: "usb://xili/skycut_c24" } }),
      ],
      activeId: "a",
    });
    const m = await load();
    expect(m.machinesStore.getState().machines.map((x) => x.driverId)).toEqual(["stm32-hpgl", "generic-hpgl"]);
  });
});

describe("migrating the plot dialog's settings", () => {
  it.each([
    ["a network cutter", { driverId: "generic-hpgl", deviceId: "__tcp__", tcp: { "generic-hpgl": { host: "10.0.0.7", port: 9100 } } }, {
      kind: "tcp", host: "10.0.0.7", port: 9100,
    }],
    ["a print queue", { driverId: "summa-dmpl", deviceId: "Summa_S2" }, { kind: "queue", queue: "Summa_S2", detail: null }],
  ])("%s becomes the one active machine", async (_name, old, destination) => {
    store("zeft.plot.v1", old);
    const m = await load();
    const state = m.machinesStore.getState();
    expect(state.machines).toEqual([
      { id: expect.stringMatching(/^m/), name: "", driverId: old.driverId, destination, condition: null, overcutIn: 0, proven: "legacy" },
    ]);
    expect(state.activeId).toBe(state.machines[0]?.id);
    expect(stored()).toEqual({ machines: state.machines, activeId: state.activeId });
  });

  it.each([
    ["no driver", { deviceId: "Cutter" }],
    ["a network cutter without an address", { driverId: "generic-hpgl", deviceId: "__tcp__", tcp: { other: { host: "h", port: 1 } } }],
    ["a network cutter on port 70000", { driverId: "generic-hpgl", deviceId: "__tcp__", tcp: { "generic-hpgl": { host: "h", port: 70000 } } }],
    ["no device", { driverId: "generic-hpgl", deviceId: "" }],
  ])("%s migrates nothing", async (_name, old) => {
    store("zeft.plot.v1", old);
    const m = await load();
    expect(m.machinesStore.getState().machines).toEqual([]);
  });

  it("leaves the older settings alone once machines are stored", async () => {
    store("zeft.machines.v1", { machines: [machine({ id: "kept" })], activeId: "kept" });
    store("zeft.plot.v1", { driverId: "generic-hpgl", deviceId: "Other" });
    const m = await load();
    expect(m.machinesStore.getState().machines.map((x) => x.id)).toEqual(["kept"]);
  });
});

describe("changing machines", () => {
  const three = () => ({
    machines: [machine({ id: "a" }), machine({ id: "b" }), machine({ id: "c" })],
    activeId: "b",
  });

  it("removing the active one of three activates the first remaining; removing another keeps it", async () => {
    store("zeft.machines.v1", three());
    const m = await load();
    const s = m.machinesStore;
    s.getState().remove("b");
    expect(s.getState().activeId).toBe("a");
    s.getState().remove("c");
    expect(s.getState().activeId).toBe("a");
    s.getState().remove("a");
    expect(s.getState().activeId).toBeNull();
    expect(stored()).toEqual({ machines: [], activeId: null });
  });

  it("activates only a machine that exists", async () => {
    store("zeft.machines.v1", three());
    const m = await load();
    m.machinesStore.getState().setActive("c");
    m.machinesStore.getState().setActive("nobody");
    expect(m.machinesStore.getState().active()?.id).toBe("c");
    expect(stored().activeId).toBe("c");
  });

  it("a new destination marks the path checked and no longer the back office's", async () => {
    store("zeft.machines.v1", { machines: [machine({ id: "a", setByZeft: true })], activeId: "a" });
    const m = await load();
    m.machinesStore.getState().update("a", { name: "Bay 2" });
    expect(m.machinesStore.getState().active()).toMatchObject({ name: "Bay 2", setByZeft: true });
    m.machinesStore.getState().update("a", { destination: { kind: "tcp", host: "10.0.0.9", port: 9100 } });
    const after = m.machinesStore.getState().active();
    expect(after).toMatchObject({ pathChecked: true, destination: { kind: "tcp", host: "10.0.0.9", port: 9100 } });
    expect(after).not.toHaveProperty("setByZeft");
    expect(stored().machines[0]).toEqual(after);
  });

  it("keeps a driver set by hand, and fixes the driver up after any other change", async () => {
    store("zeft.machines.v1", { machines: [machine({ id: "a", name: "Summa", driverId: "summa-hpgl" })], activeId: "a" });
    const m = await load();
    const s = m.machinesStore;
    s.getState().update("a", { driverId: "generic-hpgl" });
    expect(s.getState().active()?.driverId).toBe("generic-hpgl");
    s.getState().update("a", { condition: 3 });
    expect(s.getState().active()).toMatchObject({ driverId: "summa-hpgl", condition: 3 });
  });

  it("adds with a new id, a checked path and the fix-up, and makes the machine active", async () => {
    vi.useFakeTimers({ now: new Date("2026-12-16T12:00:00Z") });
    store("zeft.machines.v1", three());
    const m = await load();
    const s = m.machinesStore;
    const { id: _ignored, ...fields } = machine({ name: "Summa", driverId: "generic-dmpl" });
    const first = s.getState().add(fields);
    const second = s.getState().add(fields);
    const stamp = Date.now().toString(36);
    expect([first, second]).toEqual([`m${stamp}1`, `m${stamp}2`]);
    expect(s.getState().activeId).toBe(second);
    expect(s.getState().machines.at(-1)).toMatchObject({ id: second, driverId: "summa-dmpl", pathChecked: true });
    expect(stored().machines.map((x) => x.id)).toEqual(["a", "b", "c", first, second]);
  });

  it("keeps working in memory when the storage refuses writes", async () => {
    const m = await load();
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("quota");
    });
    const id = m.machinesStore.getState().add(machine());
    expect(m.machinesStore.getState().active()?.id).toBe(id);
    vi.restoreAllMocks();
  });
});

describe("job settings", () => {
  const devices = (list: Array<Record<string, unknown>>): DeviceSummary[] => list.map(readDeviceSummary);
  it.each([
    ["a panel tool", { panelTool: true, condition: 7 }, [], null],
    ["condition 7", { condition: 7 }, [], 7],
    ["a Graphtec driver", { driverId: "graphtec-ce6000" }, [], null],
    ["a Graphtec driver with an underscore", { driverId: "GRAPHTEC_FC9000" }, [], null],
    ["Graphtec in the queue", { destination: { kind: "queue", queue: "Graphtec_CE6000", detail: null } }, [], null],
    ["Graphtec with a condition", { condition: 4, name: "graphtec" }, [], 4],
    ["anything else", {}, [], 1],
  ])("tool number: %s", async (_name, over, list, condition) => {
    const m = await load();
    expect(m.machineJobSettings(machine(over as Partial<Machine>), devices(list)).condition).toBe(condition);
  });

  const stm32Listed = [{ kind: "queue", queue: "usb:\\\\?\\usb#vid_0483&pid_5740#stm3210", label: "x" }];
  it.each([
    ["straight lines only", { straightOnly: true }, [], false],
    ["an STM32 USB id in the queue", { destination: { kind: "queue", queue: "usb:VID_0483&PID_5740#x", detail: null } }, [], false],
    ["a USB001 port while an STM32 device is listed", { destination: { kind: "queue", queue: "Cutter", detail: "USB001" } }, stm32Listed, false],
    ["a USB001 port read from the list", { destination: { kind: "queue", queue: "Cutter", detail: null } }, [
      { kind: "queue", queue: "Cutter", label: "Cutter", detail: "USB001" },
      ...stm32Listed,
    ], false],
    ["a USB001 port with no STM32 device listed", { destination: { kind: "queue", queue: "Cutter", detail: "USB001" } }, [], null],
    ["US Cutter", { name: "US Cutter MH" }, [], false],
    ["USCutter in the queue", { destination: { kind: "queue", queue: "USCutter_SC", detail: null } }, [], false],
    ["Klic-N-Kut", { name: "Klic-N-Kut Zing" }, [], false],
    ["Klic N Kut", { name: "klic n kut" }, [], false],
    ["Sky Cut", { name: "Sky Cut D24" }, [], false],
    ["Yink", { name: "Yink 720" }, [], false],
    ["Yinka is not Yink", { name: "Yinka" }, [], null],
    ["Master as a word", { name: "Master 1350" }, [], false],
    ["Mastercut is not Master", { name: "Mastercut" }, [], null],
    ["Foison", { destination: { kind: "queue", queue: "Foison_C24", detail: null } }, [], false],
    ["Seiki Tech", { name: "Seiki Tech SK" }, [], false],
    ["no maker", { name: "Bay 1" }, [], null],
  ])("arcs: %s", async (_name, over, list, arcs) => {
    const m = await load();
    expect(m.machineJobSettings(machine(over as Partial<Machine>), devices(list)).arcs).toBe(arcs);
  });

  it("says nothing without a machine, and carries the overcut", async () => {
    const m = await load();
    expect(m.machineJobSettings(null, [])).toEqual({ condition: null, overcut_in: 0, arcs: null });
    expect(m.machineJobSettings(machine({ overcutIn: 0.02 }), []).overcut_in).toBe(0.02);
  });
});

describe("devices, names and destinations", () => {
  it.each([
    [{ kind: "tcp", host: "10.0.0.5", port: 9100 }, "10.0.0.5:9100", "tcp_raw"],
    [{ kind: "queue", queue: "usb:\\\\?\\usb#vid_099f", detail: null }, "USB, напрямую", "usb_print"],
    [{ kind: "queue", queue: "com:/dev/ttyUSB0", detail: null }, "ttyUSB0", "serial"],
    [{ kind: "queue", queue: "com:/dev/serial/by-id/usb-1a86_USB_Serial-if00-port0", detail: null }, "serial/by-id/usb-1a86_USB_Serial-if00-port0", "serial"],
    [{ kind: "queue", queue: "com:COM3", detail: null }, "COM3", "serial"],
    [{ kind: "queue", queue: "Graphtec_CE6000", detail: "usb://Graphtec/CE6000" }, "Graphtec_CE6000", "usb_print"],
  ])("%j reads %s and goes by %s", async (destination, text, kind) => {
    const m = await load();
    expect(m.destinationText(destination as Machine["destination"])).toBe(text);
    expect(m.transportKindOf(destination as Machine["destination"])).toBe(kind);
  });

  it("makes the device of a network and of a queue machine", async () => {
    const m = await load();
    expect(m.machineDevice(machine({ destination: { kind: "tcp", host: "h", port: 9100 } }))).toEqual({
      id: "tcp:h:9100", label: "h:9100", kind: "tcp", duplex: true, host: "h", port: 9100, detail: null,
    });
    expect(m.machineDevice(machine({ destination: { kind: "queue", queue: "com:/dev/ttyUSB0", detail: "ttyUSB0", baud: 9600 } }))).toEqual({
      id: "com:/dev/ttyUSB0", label: "com:/dev/ttyUSB0", kind: "queue", duplex: false, host: null, port: null, detail: "ttyUSB0", baud: 9600,
    });
    expect(m.machineDevice(machine()).baud).toBeNull();
  });

  it.each([
    ["  Bay 2 ", "Generic", "Bay 2"],
    ["  ", "Generic HP-GL cutter", "Generic HP-GL cutter"],
    ["", null, "generic-hpgl"],
  ])("names %j with driver label %j as %j", async (name, label, expected) => {
    const m = await load();
    const d = label === null ? null : driver({ id: "generic-hpgl", label });
    expect(m.machineName(machine({ name }), d)).toBe(expected);
  });
});

describe("choosing drivers", () => {
  const gated = { send_gate: { kind: "calibration-only", reason: "measure first" } };
  const generic = driver({ id: "generic-hpgl", label: "Generic HP-GL" });
  const summaHpgl = driver({ id: "summa-hpgl", label: "Summa HP-GL", vendor: "Summa" });
  const summaDmpl = driver({ id: "summa-dmpl", label: "Summa DM/PL", vendor: "Summa", ...gated });
  const graphtec = driver({ id: "graphtec-ce", label: "Graphtec CE", vendor: "Graphtec", ...gated });
  const broken = driver({ id: "summa-x", label: "Summa X", vendor: "Summa", problem: { code: "ZEFT_PLOT_DRIVER_PARSE", message: "bad" } });

  it.each([
    ["a usable driver stays", summaHpgl, [generic, summaHpgl], summaHpgl, false],
    ["a gated Summa driver takes the usable Summa HP-GL", summaDmpl, [generic, summaHpgl, summaDmpl], summaHpgl, true],
    ["a broken Summa driver takes Summa HP-GL", broken, [generic, summaHpgl], summaHpgl, true],
    ["a gated Summa driver without Summa HP-GL takes generic", summaDmpl, [generic, summaDmpl], generic, true],
    ["a gated Summa driver with a gated Summa HP-GL takes generic", summaDmpl, [generic, driver({ id: "summa-hpgl", ...gated }), summaDmpl], generic, true],
    ["another gated driver takes generic", graphtec, [generic, summaHpgl, graphtec], generic, true],
    ["with no usable substitute the driver is kept", graphtec, [driver({ id: "generic-hpgl", ...gated }), graphtec], graphtec, false],
  ])("substitute: %s", async (_name, given, all, expected, substituted) => {
    const m = await load();
    expect(m.substituteDriver(given, all)).toEqual({ driver: expected, substituted });
  });

  it.each([
    ["none", null, { driverId: "generic-hpgl", demoted: false }],
    ["a usable driver", summaHpgl, { driverId: "summa-hpgl", demoted: false }],
    ["a gated driver", graphtec, { driverId: "generic-hpgl", demoted: true }],
  ])("new machine with %s", async (_name, given, expected) => {
    const m = await load();
    expect(m.driverForNewMachine(given)).toEqual(expected);
  });

  it("offers the current driver first, then the others for the destination's kind by label", async () => {
    const m = await load();
    const serialOnly = driver({ id: "b-serial", label: "Beta serial", transports: [{ kind: "serial", supported: true }] });
    const usb = driver({ id: "a-usb", label: "Alpha USB", transports: [{ kind: "usb_print", supported: true }] });
    const usbUnsupported = driver({ id: "c-file", label: "Gamma", transports: [{ kind: "usb_print", supported: false }] });
    const usbBroken = driver({ id: "d-broken", label: "Delta", problem: {}, transports: [{ kind: "usb_print", supported: true }] });
    const current = driver({ id: "z-current", label: "Zulu", problem: {} });
    const all = [serialOnly, usb, usbUnsupported, usbBroken, current, generic];
    const queue = { kind: "queue" as const, queue: "Cutter", detail: null };
    expect(m.driverChoices(queue, all, "z-current").map((d) => d.id)).toEqual(["z-current", "a-usb", "generic-hpgl"]);
    expect(m.driverChoices({ ...queue, queue: "com:/dev/ttyUSB0" }, all, "gone").map((d) => d.id)).toEqual(["b-serial", "generic-hpgl"]);
  });
});

describe("the active machine's across datum", () => {
  it.each([
    ["no machine", [], null, { drivers: () => [{ id: "generic-hpgl", across_datum: "top" }] }, "bottom"],
    ["no hook and no shell", [machine()], "m1", null, "bottom"],
    ["the active machine's driver", [machine(), machine({ id: "m2", driverId: "summa-hpgl" })], "m2", {
      drivers: () => [{ id: "generic-hpgl", across_datum: "top" }, { id: "summa-hpgl", across_datum: "centre" }],
    }, "centre"],
    ["the first machine when none is active", [machine(), machine({ id: "m2", driverId: "summa-hpgl" })], null, {
      drivers: () => [{ id: "generic-hpgl", across_datum: "top" }, { id: "summa-hpgl", across_datum: "centre" }],
    }, "top"],
    ["a driver that is not installed", [machine({ driverId: "gone" })], "m1", { drivers: () => [] }, "bottom"],
    ["a driver without a datum", [machine()], "m1", { drivers: () => [{ id: "generic-hpgl" }] }, "bottom"],
    ["a failing read", [machine()], "m1", { drivers: () => { throw new Error("x"); } }, "bottom"],
    // The datum of the driver the cut goes out on: the standard driver standing in for a broken or removed one.
    ["a broken driver, the standard one usable", [machine({ driverId: "shop-x" })], "m1", {
      drivers: () => [{ id: "shop-x", problem: { message: "bad file" } }, { id: "generic-hpgl", across_datum: "top", send_gate: { kind: "allowed" } }],
    }, "top"],
    ["a Summa driver that is gated, the Summa stand-in usable", [machine({ driverId: "summa-x" })], "m1", {
      drivers: () => [
        { id: "summa-x", vendor: "Summa", across_datum: "bottom", send_gate: { kind: "blocked", reason: "x" } },
        { id: "summa-hpgl", across_datum: "centre", send_gate: { kind: "allowed" } },
        { id: "generic-hpgl", across_datum: "top", send_gate: { kind: "allowed" } },
      ],
    }, "centre"],
    ["a removed driver, the standard one usable", [machine({ driverId: "gone" })], "m1", {
      drivers: () => [{ id: "generic-hpgl", across_datum: "top", send_gate: { kind: "allowed" } }],
    }, "top"],
    ["a removed driver, the standard one not usable either", [machine({ driverId: "gone" })], "m1", {
      drivers: () => [{ id: "generic-hpgl", across_datum: "top", send_gate: { kind: "calibration-only" } }],
    }, "bottom"],
  ])("%s", async (_name, machines, activeId, hook, datum) => {
    vi.spyOn(console, "info").mockImplementation(() => {});
    vi.spyOn(console, "warn").mockImplementation(() => {});
    vi.spyOn(console, "error").mockImplementation(() => {});
    store("zeft.machines.v1", { machines, activeId });
    const m = await load();
    if (hook !== null) g.__plot = hook;
    expect(await m.activeAcrossDatum()).toBe(datum);
    vi.restoreAllMocks();
  });
});

describe("geometry", () => {
  const square = (x0: number, y0: number, x1: number, y1: number) => ({
    id: "s",
    points: [[x0, y0], [x1, y0], [x1, y1], [x0, y1]] as Array<[number, number]>,
  });

  it.each([
    ["mirror at scale 1", [square(1, 12, 3, 14)], { atYIn: 10, heightIn: 20 }, { scale: 1, mirror: true }, [[1, 28], [3, 28], [3, 26], [1, 26]]],
    ["scale 2 about the minimum corner", [square(1, 2, 3, 4)], { atYIn: 0, heightIn: 24 }, { scale: 2 }, [[1, 2], [5, 2], [5, 6], [1, 6]]],
    ["scale 2 and mirror", [square(1, 2, 3, 4)], { atYIn: 0, heightIn: 24 }, { scale: 2, mirror: true }, [[1, 22], [5, 22], [5, 18], [1, 18]]],
    ["a scale that is not a positive number is 1", [square(1, 2, 3, 4)], { atYIn: 0, heightIn: 24 }, { scale: -3 }, [[1, 2], [3, 2], [3, 4], [1, 4]]],
  ])("transform: %s", async (_name, contours, blank, options, points) => {
    const m = await load();
    const before = JSON.stringify(contours);
    const out = m.applyMachineTransform(contours, blank, options);
    expect(out[0]?.points).toEqual(points);
    expect(out[0]?.id).toBe("s");
    expect(JSON.stringify(contours)).toBe(before);
  });

  it("leaves contours alone at scale 1 without a mirror, and with no points", async () => {
    const m = await load();
    const contours = [square(1, 2, 3, 4)];
    expect(m.applyMachineTransform(contours, { atYIn: 0, heightIn: 1 }, {})[0]).toBe(contours[0]);
    const empty = [{ points: [] as Array<[number, number]> }];
    expect(m.applyMachineTransform(empty, { atYIn: 0, heightIn: 1 }, { mirror: true })[0]).toBe(empty[0]);
  });

  it.each([
    ["centre", [-1, 8]],
    ["top", [-1, -2]],
    ["bottom", [-1, 18]],
  ])("placement against the %s datum", async (datum, offset) => {
    const m = await load();
    expect(m.placementOffset([square(1, 2, 5, 6)], { atYIn: 0, heightIn: 24 }, datum as "top")).toEqual(offset);
  });

  it("places nothing for a job without points", async () => {
    const m = await load();
    expect(m.placementOffset([], { atYIn: 3, heightIn: 24 }, "top")).toEqual([0, 0]);
  });

  it.each([
    [10, 9.5, undefined, 1.05263],
    [10, 1, undefined, null],
    [10, 10, 0, 1],
    [10, 9.5, 0, 1.05263],
    [10, 8, 1.2, 1.5],
    [10, 0, 1, null],
    [0, 10, 1, null],
    [1, 10, 1, null],
    [2, 10, 1, 0.2],
  ])("scale from expected %d and measured %d with current %s is %s", async (expected, measured, current, scale) => {
    const m = await load();
    expect(m.scaleFromMeasurement(expected, measured, current)).toBe(scale);
  });
});

describe("the plot dialog's machine choices", () => {
  const generic = readDriverSummary({ id: "generic-hpgl", label: "Generic HP-GL cutter", source: "bundled", problem: null, send_gate: { kind: "allowed" } });
  const at = (id: string, name: string, destination: Machine["destination"]): Machine =>
    ({ id, name, driverId: "generic-hpgl", destination, condition: null, overcutIn: 0, proven: null }) as Machine;
  it.each([
    [
      "two network machines of one driver, unnamed",
      [at("a", "", { kind: "tcp", host: "10.0.0.5", port: 9100 }), at("b", "", { kind: "tcp", host: "10.0.0.6", port: 9100 })],
      ["Generic HP-GL cutter · 10.0.0.5:9100", "Generic HP-GL cutter · 10.0.0.6:9100"],
    ],
    [
      "each by its own name, a network one with its address",
      [at("a", "Big one", { kind: "tcp", host: "10.0.0.5", port: 9100 }), at("b", "Small one", { kind: "queue", queue: "ZEFT_plotter", detail: "usb://x" })],
      ["Big one · 10.0.0.5:9100", "Small one"],
    ],
    [
      "two unnamed print-queue machines told apart by their queues",
      [at("a", "", { kind: "queue", queue: "Cutter_A", detail: "" }), at("b", "", { kind: "queue", queue: "Cutter_B", detail: "" })],
      ["Generic HP-GL cutter · Cutter_A", "Generic HP-GL cutter · Cutter_B"],
    ],
  ] as const)("%s", async (_label, machines, texts) => {
    const { machineChoices } = await load();
    expect(machineChoices(machines, [generic]).map((c) => c.text)).toEqual(texts);
  });
});

import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { clearHooks, installFakeShell } from "../../foundation/testing/fakeShell";
import type { Machine } from "../../cutting/machines/machine";

vi.setConfig({ testTimeout: 30_000 });

const spies = vi.hoisted(() => ({ checkIns: [] as string[], supportStarts: 0, supportStops: 0 }));

vi.mock("../../cutting/checkin/checkIn", () => ({
  plotterCheckIn: async (why: string) => void spies.checkIns.push(why),
  startSupportCheckIns: () => {
    spies.supportStarts += 1;
    return () => void (spies.supportStops += 1);
  },
}));

const g = globalThis as Record<string, unknown>;
const machine: Machine = {
  id: "m1",
  name: "",
  driverId: "generic-hpgl",
  destination: { kind: "queue", queue: "CE6000", detail: null },
  condition: null,
  overcutIn: 0,
  proven: null,
};

/** The start-up work from fresh modules inside a fake desktop shell, with the machines stored and a plot hook that sees `devices`. */
async function start(machines: Machine[]) {
  localStorage.setItem("zeft.machines.v1", JSON.stringify({ machines, activeId: machines[0]?.id ?? null }));
  const shell = installFakeShell({ "log|log": () => null });
  g.__plot = {
    drivers: () => [{ id: "generic-hpgl", label: "Generic HP-GL cutter", vendor: "", problem: null, send_gate: { kind: "allowed" }, transports: [] }],
    devices: () => [{ kind: "queue", queue: "CE6000", label: "CE6000", detail: null }],
  };
  vi.resetModules();
  const { startShellWork } = await import("./startUp");
  spies.supportStarts = 0;
  const openDevices = vi.fn();
  const stop = startShellWork({ busy: () => false, dirty: () => false, install: vi.fn(), openDevices });
  await vi.waitFor(() => expect(spies.supportStarts).toBe(1));
  return { openDevices, stop, shell };
}

beforeEach(() => {
  localStorage.clear();
  spies.checkIns = [];
  spies.supportStarts = 0;
  spies.supportStops = 0;
});

afterEach(() => {
  clearHooks();
  vi.restoreAllMocks();
});

describe("the shell's start-up work", () => {
  it("with no machine opens the devices dialog once through the prompt and checks in with start-no-plotter", async () => {
    const { openDevices, stop, shell } = await start([]);
    await vi.waitFor(() => expect(spies.checkIns).toEqual(["start-no-plotter"]));
    expect(openDevices).toHaveBeenCalledTimes(1);
    expect(localStorage.getItem("zeft.plotterPrompt.v1")).toBe("1");
    stop();
    expect(spies.supportStops).toBe(1);
    // the update check started at once (its client is loaded on demand, which a busy machine may take a moment over)
    await vi.waitFor(() => expect(shell.names()).toContain("updater|check"));

    // the prompt is offered once per computer
    const again = await start([]);
    await vi.waitFor(() => expect(spies.checkIns).toEqual(["start-no-plotter", "start-no-plotter"]));
    expect(again.openDevices).not.toHaveBeenCalled();
    again.stop();
  });

  it("with a machine set up neither prompts nor checks in at start", async () => {
    const { openDevices, stop } = await start([machine]);
    await new Promise((r) => setTimeout(r, 300));
    expect(spies.checkIns).toEqual([]);
    expect(openDevices).not.toHaveBeenCalled();
    stop();
  });
});

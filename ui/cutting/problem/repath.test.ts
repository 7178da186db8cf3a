// Re-pointing a machine after the plotter stopped answering on its port.
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { clearHooks } from "../../foundation/testing/fakeShell";
import type { Machine } from "../machines/machine";
import { machinesStore } from "../machines/machinesStore";
import { repathMachine } from "./repath";

const g = globalThis as Record<string, unknown>;
const office = { kind: "queue", queue: "Office_Cutter", label: "Office Cutter", detail: "usb://Acme/Cutter" };

function machine(over: Partial<Machine> = {}): Machine {
  return { id: "m1", name: "", driverId: "generic-hpgl", destination: { kind: "queue", queue: "Office_Cutter", detail: null }, condition: null, overcutIn: 0, proven: null, ...over };
}

beforeEach(() => {
  localStorage.clear();
  machinesStore.setState({ machines: [machine()], activeId: "m1" });
});

afterEach(() => {
  clearHooks();
  vi.restoreAllMocks();
});

const plot = (devices: unknown[]) => {
  g.__plot = { devices: vi.fn(() => devices), drivers: vi.fn(() => []) };
};
const stored = () => machinesStore.getState().machines[0]!;

it.each([
  ["a queue named for ZEFT", { kind: "queue", queue: "ZEFT_Cutter", label: "ZEFT Cutter", detail: "usb://x" }, "ZEFT Cutter"],
  ["the only other port, on direct USB", { kind: "queue", queue: "usb:vid_1&pid_2", label: "", detail: null }, "usb:vid_1&pid_2"],
  ["the only other port, a print queue", { kind: "queue", queue: "Cutter_2", label: "Cutter 2", detail: null }, null],
])("%s → %s", async (_what, port, answer) => {
  plot([office, port]);
  expect(await repathMachine(stored())).toBe(answer);
  expect(stored().destination).toMatchObject({ queue: answer === null ? "Office_Cutter" : port.queue });
  if (answer !== null) expect(stored().pathChecked).toBe(true);
});

it("never offers the machine's own queue", async () => {
  plot([office]);
  expect(await repathMachine(stored())).toBeNull();
});

it.each([
  ["without a machine", () => null],
  ["for a machine the back office set up", () => ({ ...stored(), setByZeft: true as const })],
  ["outside the desktop shell", () => (clearHooks(), stored())],
])("changes nothing %s", async (_what, pick) => {
  plot([office, { kind: "queue", queue: "ZEFT_Cutter", label: "ZEFT Cutter", detail: "usb://x" }]);
  const target = pick();
  if (target?.setByZeft) machinesStore.setState({ machines: [target], activeId: "m1" });
  expect(await repathMachine(target)).toBeNull();
  expect(stored().destination).toMatchObject({ queue: "Office_Cutter" });
});

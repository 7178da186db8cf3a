// Re-pointing a machine that the plotter no longer answers through to the
// print queue that is recognised as the plotter. Machines the maker's back
// office set up are left alone; nothing here throws.
import { translate } from "../../foundation/translate";
import { plotDevices, plotDrivers } from "../bridge/commands";
import { plotAvailable } from "../bridge/plotCall";
import type { DeviceSummary, DriverSummary } from "../bridge/types";
import type { Machine } from "../machines/machine";
import { machinesStore } from "../machines/machinesStore";
import { pickPlotterPort, portCandidates } from "../ports/recognition";
import { isDirectUsb } from "../ports/words";

/** The devices and drivers of this computer, when the caller has them already. */
export interface PortLists {
  devices: readonly DeviceSummary[];
  drivers: readonly DriverSummary[];
}

/** The machine as the store holds it now (the one given when the store has no such machine). */
export function currentMachine(machine: Machine): Machine {
  return machinesStore.getState().machines.find((m) => m.id === machine.id) ?? machine;
}

/** The sentence of a machine re-pointed to another port. */
export function repathFixText(port: string): string {
  return translate("the plotter is now reached through “{port}”", { port });
}

/**
 * Moves the machine to the print queue picked as the plotter among the others;
 * answers that port's label, or null when nothing was changed.
 */
export async function repathMachine(machine: Machine | null, lists?: PortLists): Promise<string | null> {
  if (machine === null || !plotAvailable()) return null;
  const current = currentMachine(machine);
  if (current.setByZeft) return null;
  try {
    const [devices, drivers] = lists ? [lists.devices, lists.drivers] : await Promise.all([plotDevices(), plotDrivers()]);
    const now = current.destination.kind === "queue" ? current.destination.queue : null;
    const others = devices.filter((d) => d.kind === "queue" && d.id !== now);
    const { pick } = pickPlotterPort(portCandidates(others, drivers, []), null, devices);
    if (pick === null || (pick.why === "only" && !isDirectUsb(pick.port))) return null;
    machinesStore.getState().update(current.id, { destination: { kind: "queue", queue: pick.port.id, detail: pick.port.detail } });
    return pick.port.label || pick.port.id;
  } catch {
    return null;
  }
}

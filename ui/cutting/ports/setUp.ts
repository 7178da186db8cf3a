// Setting a first machine up by itself, repairing machines whose port moved or
// died, and what the editor does about plotters when it starts. None of this
// ever throws or asks: a failure does nothing and answers null. Machines the
// maker's back office set up are never changed here.
import { inDesktopShell } from "../../foundation/bridge";
import { log } from "../../foundation/log";
import { notify } from "../../foundation/notices";
import { shellInfo } from "../../foundation/shell";
import { translate } from "../../foundation/translate";
import { plotterPromptFlag } from "../../foundation/update/plotterPromptFlag";
import { plotDevices, plotDrivers, plotMakeQueue, plotUnqueued } from "../bridge/commands";
import { plotAvailable } from "../bridge/plotCall";
import type { DeviceSummary, DriverSummary, QueueState } from "../bridge/types";
import { isStm32Cutter } from "../machines/driverFixUp";
import type { Destination, Machine } from "../machines/machine";
import { machinesStore } from "../machines/machinesStore";
import { pickPlotterPort, portCandidates, type PickReason, type PlotterPick } from "./recognition";
import {
  cutterBrand,
  isDirectUsb,
  isOwnQueue,
  isSerialAdapter,
  isSerialPort,
  legacyPortOf,
  onVanishedPort,
  writesToFile,
} from "./words";

export type AllowPick = "strong" | "any";

/** Why a port was picked, in the operator's words. */
export function pickReasonText(why: PickReason, token = ""): string {
  switch (why) {
    case "firmware":
      return translate("the plotter on USB named its own language");
    case "appeared":
      return translate("this port appeared while you were adding it");
    case "named":
      return translate("its name says ZEFT");
    case "model":
      return translate("recognised from “{token}”", { token });
    case "only":
      return translate("nothing else here could be a cutter");
  }
}

async function queueDevices(): Promise<DeviceSummary[]> {
  return (await plotDevices()).filter((d) => d.kind === "queue");
}

/**
 * Sets up the first machine on the port that is recognised as a plotter; null
 * when a machine exists, nothing was picked, or `allow` "strong" refuses a port
 * picked only because nothing else could be a cutter.
 */
export async function autoSetUpMachine(options: { appeared?: Iterable<string> | null; allow?: AllowPick } = {}): Promise<PlotterPick | null> {
  try {
    if (machinesStore.getState().machines.length > 0 || !plotAvailable()) return null;
    const [drivers, devices] = await Promise.all([plotDrivers(), queueDevices()]);
    const appeared = options.appeared ? [...options.appeared] : null;
    const { pick } = pickPlotterPort(portCandidates(devices, drivers, []), appeared, devices);
    if (pick === null) return null;
    if (options.allow === "strong" && pick.why === "only") return null;
    if (machinesStore.getState().machines.length > 0) return null;
    machinesStore.getState().add({
      name: "",
      driverId: pick.driverId,
      destination: { kind: "queue", queue: pick.port.id, detail: pick.port.detail },
      condition: null,
      overcutIn: 0,
      proven: null,
    });
    return pick;
  } catch {
    return null;
  }
}

export type DestinationHealth = "ok" | "doubtful" | "dead" | "missing";

/** Whether a machine's port is still there and still looks like a cutter's. */
export function destinationHealth(
  destination: Destination,
  devices: readonly DeviceSummary[],
  drivers: readonly DriverSummary[] = [],
): DestinationHealth {
  if (destination.kind === "tcp" || destination.queue === "") return "ok";
  const device = devices.find((d) => d.id === destination.queue);
  if (!device) return "missing";
  if (writesToFile(device.id, device.detail) || onVanishedPort(device, devices)) return "dead";
  if (isSerialPort(device)) return isSerialAdapter(device.label) ? "ok" : "doubtful";
  if (isDirectUsb(device)) return "ok";
  if (legacyPortOf(device) !== null || isOwnQueue(device)) return "doubtful";
  const [asCandidate] = portCandidates([device], drivers, []);
  if (asCandidate?.printer) return "dead";
  return "ok";
}

export interface RepairAnswer {
  /** The label of the port the active machine now uses. */
  label: string;
}

/**
 * Repairs the active machine when its port died or became doubtful: switches
 * to the one other healthy machine, or re-points it to a port recognised as
 * the plotter; removes the other dead machines. Answers the label of the port
 * now in use when the active machine was switched or re-pointed.
 */
export async function repairMachines(): Promise<RepairAnswer | null> {
  try {
    if (!plotAvailable() || machinesStore.getState().machines.length === 0) return null;
    const [drivers, devices] = await Promise.all([plotDrivers(), queueDevices()]);
    const store = () => machinesStore.getState();
    const health = new Map(store().machines.map((m) => [m.id, destinationHealth(m.destination, devices, drivers)]));
    const active = store().active();
    let setActive: string | null = null;
    let repoint: { to: string; why: PickReason } | null = null;
    let label: string | null = null;
    const removed: string[] = [];

    if (active !== null) {
      const h = health.get(active.id);
      const broken = !active.setByZeft && (h === "dead" || (h === "doubtful" && !active.pathChecked));
      if (broken) {
        const healthy = store().machines.filter(
          (m) => m.id !== active.id && health.get(m.id) === "ok" && m.destination.kind === "queue",
        );
        const onUsb = healthy.filter((m) => m.destination.kind === "queue" && m.destination.queue.startsWith("usb:"));
        const other = healthy.length === 1 ? healthy[0] : onUsb.length === 1 ? onUsb[0] : undefined;
        if (other !== undefined && other.destination.kind === "queue") {
          const queue = other.destination.queue;
          store().setActive(other.id);
          store().remove(active.id);
          removed.push(active.id);
          setActive = other.id;
          label = devices.find((d) => d.id === queue)?.label || queue;
        } else {
          const { pick } = pickPlotterPort(portCandidates(devices, drivers, store().machines), null, devices);
          const strong = pick !== null && ["firmware", "model", "appeared", "named"].includes(pick.why);
          // A machine that needs repair is never healthy, so a lone direct USB device also qualifies.
          const usbOnly = pick !== null && pick.why === "only" && isDirectUsb(pick.port);
          if (pick !== null && (strong || usbOnly)) {
            store().update(active.id, { destination: { kind: "queue", queue: pick.port.id, detail: pick.port.detail } });
            repoint = { to: pick.port.id, why: pick.why };
            label = pick.port.label || pick.port.id;
          }
        }
      }
    }

    const keep = store().activeId;
    for (const m of store().machines) {
      if (m.id === keep || m.setByZeft || health.get(m.id) !== "dead") continue;
      store().remove(m.id);
      removed.push(m.id);
    }

    if (setActive !== null || repoint !== null || removed.length > 0) {
      log.info("plotter repaired", { setActive, repoint, removed });
    }
    return label === null ? null : { label };
  } catch {
    return null;
  }
}

/** What to tell the operator about a queue the print system reports trouble on; null when nothing. */
export function queueAdvice(state: QueueState | null): string | null {
  if (state === null) return null;
  if (state.paused) {
    return translate(
      "The print system reports this plotter's queue as paused, so the job is waiting in it. Resume the queue in the system's printer settings and it goes out on its own.",
    );
  }
  if (state.error) {
    return translate(
      "The print system reports an error on this queue — no media, a jam, or the machine switched off. Check the machine, then the queue in the system's printer settings.",
    );
  }
  if (state.jobs >= 2) {
    return translate(
      "{n} jobs are waiting in this queue, so the machine may be busy with an earlier one or stuck on it. Clear the queue in the system's printer settings and cut the figure again.",
      { n: state.jobs },
    );
  }
  return null;
}

/** The one queue device that is an STM32-based cutter, for a machine not yet on "stm32-hpgl"; else null. */
export function stm32Port(
  machine: Machine,
  devices: readonly DeviceSummary[],
  drivers: readonly DriverSummary[],
): DeviceSummary | null {
  if (machine.driverId === "stm32-hpgl" || !drivers.some((d) => d.id === "stm32-hpgl")) return null;
  const found = devices.filter((d) => d.kind === "queue" && isStm32Cutter(`${d.id} ${d.detail ?? ""}`));
  return found.length === 1 ? (found[0] ?? null) : null;
}

/**
 * What the editor does about plotters when it starts: set a machine up by
 * itself, or offer the devices dialog once, or repair the machines, or make
 * the print queue for the one branded USB cutter that has none.
 */
export async function plotterStartUp(openDevices: () => void): Promise<void> {
  try {
    const pick = await autoSetUpMachine({ allow: "strong" });
    if (pick !== null) {
      notify(translate("Plotter found: {name}.", { name: pick.port.label || pick.port.id }));
      return;
    }
    const hasMachine = () => machinesStore.getState().machines.length > 0;
    if (inDesktopShell && !hasMachine() && !plotterPromptFlag.offered()) {
      plotterPromptFlag.markOffered();
      openDevices();
      return;
    }
    if (hasMachine()) {
      const repaired = await repairMachines();
      if (repaired !== null) notify(translate("Plotter found: {name}.", { name: repaired.label }));
      return;
    }
    if (!inDesktopShell) return;
    const platform = (await shellInfo())?.platform;
    if (platform !== "macos" && platform !== "linux") return;
    const unqueued = await plotUnqueued();
    const only = unqueued.length === 1 ? unqueued[0] : undefined;
    if (only === undefined || cutterBrand(only.label) === null) return;
    await plotMakeQueue(only.target);
    if ((await autoSetUpMachine({ allow: "strong" })) !== null) {
      notify(translate("A printer “ZEFT plotter” was made for {label} and connected.", { label: only.label }));
    }
  } catch {
    // The editor starts the same without a plotter.
  }
}

// What the plot commands need of a machine: its device, its job settings, the
// drivers it may use, and the geometry that lays a job on its blank.
import { translate } from "../../foundation/translate";
import { plotDrivers } from "../bridge/commands";
import { plotAvailable } from "../bridge/plotCall";
import type { AcrossDatum, DeviceSummary, DriverSummary, MachineJobSettings } from "../bridge/types";
import type { Destination, Machine } from "./machine";
import { machinesStore } from "./machinesStore";

export type TransportKind = "tcp_raw" | "serial" | "usb_print";

export function transportKindOf(destination: Destination): TransportKind {
  if (destination.kind === "tcp") return "tcp_raw";
  return destination.queue.startsWith("com:") ? "serial" : "usb_print";
}

/** The device a send to this machine goes to. */
export function machineDevice(machine: Machine): DeviceSummary {
  const d = machine.destination;
  if (d.kind === "tcp") {
    return { id: `tcp:${d.host}:${d.port}`, label: `${d.host}:${d.port}`, kind: "tcp", duplex: true, host: d.host, port: d.port, detail: null };
  }
  return { id: d.queue, label: d.queue, kind: "queue", duplex: false, host: null, port: null, detail: d.detail, baud: d.baud ?? null };
}

export function machineName(machine: Machine, driver?: DriverSummary | null): string {
  const name = machine.name.trim();
  if (name !== "") return name;
  return driver?.label || machine.driverId;
}

/**
 * The machines as the plot dialog's selector lists them: each by its own name
 * (its model's when it has none), a network machine with its address, and any
 * two that would still read alike with where they send.
 */
export function machineChoices(machines: readonly Machine[], drivers: readonly DriverSummary[]): Array<{ machine: Machine; text: string }> {
  const named = machines.map((machine) => {
    const name = machineName(machine, drivers.find((d) => d.id === machine.driverId) ?? null);
    const destination = machine.destination;
    return { machine, text: destination?.kind === "tcp" ? `${name} · ${destinationText(destination)}` : name };
  });
  return named.map(({ machine, text }) =>
    named.filter((other) => other.text === text).length > 1 && machine.destination ? { machine, text: `${text} · ${destinationText(machine.destination)}` } : { machine, text },
  );
}

/** Where a machine sends, in a few words: "10.0.0.5:9100", "USB, direct", "ttyUSB0" or the queue's name. */
export function destinationText(destination: Destination): string {
  if (destination.kind === "tcp") return `${destination.host}:${destination.port}`;
  const queue = destination.queue;
  if (queue.startsWith("usb:")) return translate("USB, direct");
  if (queue.startsWith("com:")) return queue.slice(4).replace(/^\/dev\//, "");
  return queue;
}

function portText(machine: Machine): { queue: string; detail: string } {
  const d = machine.destination;
  return d.kind === "queue" ? { queue: d.queue, detail: d.detail ?? "" } : { queue: "", detail: "" };
}

/** Graphtec machines keep the condition set at their panel. */
export function isGraphtec(machine: Machine): boolean {
  const id = machine.driverId.toLowerCase();
  if (id.startsWith("graphtec-") || id.startsWith("graphtec_")) return true;
  const { queue, detail } = portText(machine);
  return `${machine.name} ${queue} ${detail}`.toLowerCase().includes("graphtec");
}

function toolNumber(machine: Machine): number | null {
  if (machine.panelTool) return null;
  if (machine.condition !== null) return machine.condition;
  if (isGraphtec(machine)) return null;
  return 1;
}

const stm32UsbId = /vid_0483&pid_57[45]0/i;
const usbPortName = /^usb\d{3}$/i;

/** Makers whose cutters take straight lines only. */
const straightOnlyMakers: readonly RegExp[] = [
  /\bmaster\b/,
  /foison/,
  /seikitech|seiki tech/,
  /uscutter|\bus cutter/,
  /klic[- ]?n[- ]?kut/,
  /skycut|sky cut/,
  /\byink\b/,
];

function arcsAllowed(machine: Machine, devices: readonly DeviceSummary[]): boolean | null {
  if (machine.straightOnly) return false;
  const { queue, detail } = portText(machine);
  if (stm32UsbId.test(queue)) return false;
  const listedDetail = devices.find((d) => d.id === queue)?.detail ?? "";
  const port = (detail || listedDetail).trim();
  if (usbPortName.test(port) && devices.some((d) => stm32UsbId.test(d.id))) return false;
  const words = `${machine.name} ${queue} ${detail}`.toLowerCase();
  if (straightOnlyMakers.some((maker) => maker.test(words))) return false;
  return null;
}

/** The machine's settings for a test cut; without a machine nothing is said and the driver decides. */
export function machineJobSettings(machine: Machine | null, devices: readonly DeviceSummary[]): MachineJobSettings {
  if (machine === null) return { condition: null, overcut_in: 0, arcs: null };
  return { condition: toolNumber(machine), overcut_in: machine.overcutIn, arcs: arcsAllowed(machine, devices) };
}

/** A driver that loaded and may cut any job. */
export function isUsableDriver(driver: DriverSummary): boolean {
  return driver.problem === null && driver.sendGate.kind === "allowed";
}

export interface DriverChoice {
  driver: DriverSummary;
  /** True when another driver stands in for the machine's own. */
  substituted: boolean;
}

/** The driver a machine cuts with: its own when usable, else the Summa or standard HP-GL driver. */
export function substituteDriver(driver: DriverSummary, all: readonly DriverSummary[]): DriverChoice {
  if (isUsableDriver(driver)) return { driver, substituted: false };
  const usable = (id: string) => all.find((d) => d.id === id && isUsableDriver(d));
  const preferred = /summa/i.test(driver.vendor) ? "summa-hpgl" : "generic-hpgl";
  const substitute = usable(preferred) ?? usable("generic-hpgl");
  return substitute ? { driver: substitute, substituted: true } : { driver, substituted: false };
}

/**
 * The driver in use: the machine's own when usable, else its stand-in; for a driver that is no
 * longer installed, the standard driver when it is usable (as the devices dialog shows it).
 */
export function driverInUse(machine: Machine | null, drivers: readonly DriverSummary[], fallbackId = ""): DriverChoice | null {
  const id = machine?.driverId ?? fallbackId;
  const own = drivers.find((d) => d.id === id);
  if (own) return substituteDriver(own, drivers);
  if (id === "") return null;
  const standard = drivers.find((d) => d.id === "generic-hpgl" && isUsableDriver(d));
  return standard ? { driver: standard, substituted: true } : null;
}

export interface NewMachineDriver {
  driverId: string;
  /** The recognised model's own driver cannot cut yet: the machine cuts as standard HP-GL. */
  demoted: boolean;
}

export function driverForNewMachine(driver: DriverSummary | null): NewMachineDriver {
  if (driver === null) return { driverId: "generic-hpgl", demoted: false };
  if (isUsableDriver(driver)) return { driverId: driver.id, demoted: false };
  return { driverId: "generic-hpgl", demoted: true };
}

/** The drivers a machine may be switched to: the current one first, then by label. */
export function driverChoices(destination: Destination, drivers: readonly DriverSummary[], currentId: string): DriverSummary[] {
  const kind = transportKindOf(destination);
  const current = drivers.find((d) => d.id === currentId);
  const others = drivers
    .filter((d) => d.id !== currentId && d.problem === null)
    .filter((d) => d.id === "generic-hpgl" || d.transports.some((t) => t.supported && t.kind === kind))
    .sort((a, b) => a.label.localeCompare(b.label));
  return current ? [current, ...others] : others;
}

/**
 * The across datum of the driver the active machine (or the first machine)
 * cuts with: its own driver, or the standard one standing in for a driver
 * that is broken or gone, as the job builder chooses it. "bottom" whenever it
 * cannot be known.
 */
export async function activeAcrossDatum(): Promise<AcrossDatum> {
  try {
    const state = machinesStore.getState();
    const machine = state.active() ?? state.machines[0] ?? null;
    if (machine === null || !plotAvailable()) return "bottom";
    return driverInUse(machine, await plotDrivers())?.driver.acrossDatum ?? "bottom";
  } catch {
    return "bottom";
  }
}

/** The active machine's name and the width its driver cuts across the roll; null without a machine or a width. */
export async function activeMachineCut(): Promise<{ name: string; widthIn: number } | null> {
  try {
    const state = machinesStore.getState();
    const machine = state.active() ?? state.machines[0] ?? null;
    if (machine === null || !plotAvailable()) return null;
    const drivers = await plotDrivers();
    const driver = driverInUse(machine, drivers)?.driver ?? null;
    const widthIn = driver?.limits.maxAcrossIn ?? null;
    if (driver === null || widthIn === null || !(widthIn > 0)) return null;
    return { name: machineName(machine, drivers.find((d) => d.id === machine.driverId) ?? driver), widthIn };
  } catch {
    return null;
  }
}

export interface BlankSpan {
  /** The across position of the blank's top edge. */
  atYIn: number;
  heightIn: number;
}

interface WithPoints {
  points: ReadonlyArray<readonly [number, number]>;
}

function extent(contours: readonly WithPoints[]): { minX: number; minY: number; maxY: number } | null {
  let minX = Infinity;
  let minY = Infinity;
  let maxY = -Infinity;
  for (const c of contours) {
    for (const [x, y] of c.points) {
      minX = Math.min(minX, x);
      minY = Math.min(minY, y);
      maxY = Math.max(maxY, y);
    }
  }
  return minX === Infinity ? null : { minX, minY, maxY };
}

/** The move [x, y] in inches that lays a job against the machine's datum on the blank. */
export function placementOffset(contours: readonly WithPoints[], blank: BlankSpan, datum: AcrossDatum): [number, number] {
  const e = extent(contours);
  if (e === null) return [0, 0];
  const x = -e.minX;
  if (datum === "top") return [x, blank.atYIn - e.minY];
  if (datum === "centre") return [x, (blank.atYIn + (blank.atYIn + blank.heightIn)) / 2 - (e.minY + e.maxY) / 2];
  return [x, blank.atYIn + blank.heightIn - e.maxY];
}

/**
 * The contours scaled about their minimum corner and, when mirrored, reflected
 * about the middle of the blank across the roll; unchanged at scale 1 without a mirror.
 */
export function applyMachineTransform<C extends WithPoints>(
  contours: readonly C[],
  blank: BlankSpan,
  options: { scale?: number | null; mirror?: boolean | null },
): C[] {
  const s = typeof options.scale === "number" && Number.isFinite(options.scale) && options.scale > 0 ? options.scale : 1;
  const mirror = options.mirror === true;
  if (s === 1 && !mirror) return [...contours];
  const e = extent(contours);
  if (e === null) return [...contours];
  const h = 2 * blank.atYIn + blank.heightIn;
  return contours.map((c) => ({
    ...c,
    points: c.points.map(([x, y]) => {
      const scaledY = e.minY + (y - e.minY) * s;
      return [e.minX + (x - e.minX) * s, mirror ? h - scaledY : scaledY] as [number, number];
    }),
  }));
}

/** The machine's scale from a measured test cut, with 5 decimals; null when out of 0.2 to 5 or unmeasured. */
export function scaleFromMeasurement(expected: number, measured: number, current = 1): number | null {
  if (!(expected > 0) || !(measured > 0)) return null;
  const s = (current > 0 ? current : 1) * (expected / measured);
  if (!(s >= 0.2 && s <= 5)) return null;
  return Math.round(s * 1e5) / 1e5;
}

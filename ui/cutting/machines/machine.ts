// A cutter set up on this computer, and where it is reached, with the rules by
// which a stored machine is read back: a value out of its range reads as the
// field's default, and a machine without a driver or a usable destination is
// dropped.
import { isBag } from "../bridge/readers";

export type Destination =
  /** A network cutter taking raw jobs. */
  | { kind: "tcp"; host: string; port: number }
  /** A print queue, "com:" + a serial port, or another device id such as "usb:…". */
  | { kind: "queue"; queue: string; detail: string | null; baud?: number };

export interface Machine {
  id: string;
  /** At most 60 characters; empty: the machine is shown by its driver's label. */
  name: string;
  driverId: string;
  destination: Destination;
  /** The cutting condition or tool number sent with jobs, 1 to 31. */
  condition: number | null;
  /** Above 0 and at most 2 mm, in inches. */
  overcutIn: number;
  /** The machine takes its tool from the panel: no tool number is sent. */
  panelTool?: true;
  /** The machine must not be sent arcs. */
  straightOnly?: true;
  mirror?: true;
  /** 0.2 to 5, never 1. */
  scale?: number;
  /** When a cut on this machine was first confirmed good; null: not proved; "legacy": set up before proving. */
  proven: string | null;
  /** The destination was chosen by hand or by automatic set-up. */
  pathChecked?: true;
  /** The maker's back office configured this machine. */
  setByZeft?: true;
}

export const maxNameLength = 60;
export const maxOvercutIn = 2 / 25.4;
export const legacyProven = "legacy";

function trimmedText(value: unknown): string | null {
  if (typeof value !== "string") return null;
  const t = value.trim();
  return t === "" ? null : t;
}

function isPort(value: unknown): value is number {
  return typeof value === "number" && Number.isInteger(value) && value >= 1 && value <= 65535;
}

/** A destination as stored, or null when it cannot be used. */
export function readDestination(value: unknown): Destination | null {
  if (!isBag(value)) return null;
  if (value.kind === "tcp") {
    const host = trimmedText(value.host);
    return host !== null && isPort(value.port) ? { kind: "tcp", host, port: value.port } : null;
  }
  if (value.kind === "queue") {
    const queue = trimmedText(value.queue);
    if (queue === null) return null;
    const out: Destination = { kind: "queue", queue, detail: typeof value.detail === "string" ? value.detail : null };
    if (typeof value.baud === "number" && Number.isInteger(value.baud) && value.baud > 0) out.baud = value.baud;
    return out;
  }
  return null;
}

/** A condition as typed or stored: a number or numeric text, taken to the nearest integer, 1 to 31; else null. */
export function readCondition(value: unknown): number | null {
  let n: number;
  if (typeof value === "number") n = value;
  else if (typeof value === "string" && value.trim() !== "") n = Number(value.trim());
  else return null;
  if (!Number.isFinite(n)) return null;
  const rounded = Math.round(n);
  return rounded >= 1 && rounded <= 31 ? rounded : null;
}

export function readOvercut(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) && value > 0 && value <= maxOvercutIn ? value : 0;
}

export function readScale(value: unknown): number | undefined {
  return typeof value === "number" && Number.isFinite(value) && value >= 0.2 && value <= 5 && value !== 1 ? value : undefined;
}

/** A stored machine, or null when it has no driver or no usable destination. */
export function readMachine(value: unknown, newId: () => string): Machine | null {
  if (!isBag(value)) return null;
  const driverId = trimmedText(value.driverId);
  const destination = readDestination(value.destination);
  if (driverId === null || destination === null) return null;
  const machine: Machine = {
    id: typeof value.id === "string" && value.id !== "" ? value.id : newId(),
    name: typeof value.name === "string" ? value.name.slice(0, maxNameLength) : "",
    driverId,
    destination,
    condition: readCondition(value.condition),
    overcutIn: readOvercut(value.overcutIn),
    proven: !("proven" in value) ? legacyProven : typeof value.proven === "string" && value.proven !== "" ? value.proven : null,
  };
  if (value.panelTool === true) machine.panelTool = true;
  if (value.straightOnly === true) machine.straightOnly = true;
  if (value.mirror === true) machine.mirror = true;
  const scale = readScale(value.scale);
  if (scale !== undefined) machine.scale = scale;
  if (value.pathChecked === true) machine.pathChecked = true;
  if (value.setByZeft === true) machine.setByZeft = true;
  return machine;
}

// Which of the computer's ports is a plotter, and which driver fits it,
// decided by fixed tiers of evidence.
import type { DeviceSummary, DriverSummary } from "../bridge/types";
import { driverForNewMachine } from "../machines/machineFunctions";
import type { Machine } from "../machines/machine";
import {
  cutterBrand,
  isDirectUsb,
  isSerialAdapter,
  isSerialPort,
  isUsbNumberedQueue,
  isZeftNamed,
  legacyPortOf,
  namesPlotterLanguage,
  onVanishedPort,
  printerWord,
  writesToFile,
} from "./words";

export interface DriverMatch {
  driver: DriverSummary;
  /** The driver's `queue_match` token found in the port's name or detail. */
  token: string;
  /** How many drivers carry the token. */
  shared: number;
  /** The token is part of the driver's maker name. */
  make: boolean;
}

export interface DriverGuess {
  driver: DriverSummary;
  token: string;
}

/** A port that no machine uses yet, with what it shows. */
export interface PortCandidate {
  queue: DeviceSummary;
  /** The one driver whose token names this port unambiguously. */
  guess: DriverGuess | null;
  /** Every driver a token matched, when there is no single guess. */
  near: DriverMatch[];
  /** Named for the program, as the set-up steps ask. */
  zeft: boolean;
  /** A direct USB device that names a plotter language. */
  firmware: boolean;
  /** A direct USB device whose label carries a cutter brand. */
  maker: boolean;
  /** Writes the job to a file or throws it away. */
  toFile: boolean;
  /** What shows it is a printer, when nothing shows it is a plotter. */
  printer: string | null;
}

export type PickReason = "firmware" | "appeared" | "named" | "model" | "only";

export interface PlotterPick {
  port: DeviceSummary;
  why: PickReason;
  candidate: PortCandidate;
  /** The driver a machine on this port starts with. */
  driverId: string;
  /** The recognised model's own driver cannot cut yet, so the machine cuts as standard HP-GL. */
  demoted: boolean;
  /** The word the port was recognised from (the guess's token or the brand in its label), or empty. */
  token: string;
}

function better(a: DriverMatch, b: DriverMatch): number {
  if (a.make !== b.make) return a.make ? 1 : -1;
  if (a.shared !== b.shared) return a.shared - b.shared;
  return b.token.length - a.token.length;
}

/** The drivers whose connection tokens the port's name and detail contain, best first, and the guess among them. */
export function driverMatches(
  name: string,
  detail: string | null,
  drivers: readonly DriverSummary[],
): { guess: DriverGuess | null; near: DriverMatch[] } {
  const text = `${name} ${detail ?? ""}`.toLowerCase();
  const loaded = drivers.filter((d) => d.problem === null);
  const tokensOf = (d: DriverSummary) =>
    [...new Set(d.transports.flatMap((t) => t.queueMatch).map((t) => t.toLowerCase()).filter((t) => t.trim() !== ""))];
  const carriers = new Map<string, number>();
  for (const d of loaded) for (const token of tokensOf(d)) carriers.set(token, (carriers.get(token) ?? 0) + 1);
  const matches: DriverMatch[] = [];
  for (const driver of loaded) {
    const vendor = driver.vendor.toLowerCase().trim();
    let best: DriverMatch | null = null;
    for (const token of tokensOf(driver)) {
      if (!text.includes(token)) continue;
      const match = { driver, token, shared: carriers.get(token) ?? 1, make: vendor !== "" && vendor.includes(token.trim()) };
      if (best === null || better(match, best) < 0) best = match;
    }
    if (best !== null) matches.push(best);
  }
  matches.sort(better);
  const first = matches[0];
  if (first && first.shared === 1 && !first.make) return { guess: { driver: first.driver, token: first.token }, near: [] };
  return { guess: null, near: matches };
}

/** The listed devices that no machine uses yet, with what each shows. */
export function portCandidates(
  devices: readonly DeviceSummary[],
  drivers: readonly DriverSummary[],
  machines: readonly Machine[],
): PortCandidate[] {
  const used = new Set(machines.flatMap((m) => (m.destination.kind === "queue" ? [m.destination.queue] : [])));
  return devices
    .filter((d) => !used.has(d.id))
    .map((queue) => {
      const name = queue.label || queue.id;
      const { guess, near } = driverMatches(name, queue.detail, drivers);
      const zeft = isZeftNamed(queue);
      const firmware = isDirectUsb(queue) && namesPlotterLanguage(queue.id);
      const maker = isDirectUsb(queue) && cutterBrand(queue.label) !== null;
      const printer = guess || zeft || firmware ? null : printerWord(name, queue.detail);
      return { queue, guess, near, zeft, firmware, maker, toFile: writesToFile(queue.id, queue.detail), printer };
    });
}

function rank(port: DeviceSummary): number {
  if (isDirectUsb(port)) return 0;
  if (isUsbNumberedQueue(port)) return 1;
  if (isSerialPort(port)) return 2;
  if (legacyPortOf(port) !== null) return 4;
  return 3;
}

function pickOf(candidate: PortCandidate, why: PickReason): PlotterPick {
  const { driverId, demoted } = driverForNewMachine(candidate.guess?.driver ?? null);
  const token = candidate.guess?.token ?? cutterBrand(candidate.queue.label) ?? "";
  return { port: candidate.queue, why, candidate, driverId, demoted, token };
}

/**
 * The port that is the plotter, by the first tier of evidence that has any
 * candidate; with several in that tier, only a single direct USB device is
 * picked. The tier's candidates come back either way, for the user to choose.
 */
export function pickPlotterPort(
  candidates: readonly PortCandidate[],
  appeared: ReadonlySet<string> | readonly string[] | null | undefined,
  devices: readonly DeviceSummary[],
): { pick: PlotterPick | null; candidates: PortCandidate[] } {
  const appearedIds = appeared ? new Set(appeared) : null;
  const usable = candidates.filter((c) => !c.toFile && !onVanishedPort(c.queue, devices));
  const onLegacyPort = (c: PortCandidate) => legacyPortOf(c.queue) !== null;
  const tiers: Array<[PickReason, (c: PortCandidate) => boolean]> = [
    ["firmware", (c) => c.firmware],
    ["appeared", (c) => appearedIds !== null && appearedIds.has(c.queue.id)],
    ["model", (c) => (c.guess !== null || c.maker) && isDirectUsb(c.queue)],
    ["named", (c) => c.zeft && !onLegacyPort(c)],
    ["model", (c) => c.guess !== null],
    [
      "only",
      (c) => c.printer === null && !onLegacyPort(c) && (!isSerialPort(c.queue) || isSerialAdapter(c.queue.label)),
    ],
  ];
  for (const [why, holds] of tiers) {
    const tier = usable.filter(holds);
    if (tier.length === 0) continue;
    let chosen: PortCandidate | null = null;
    if (tier.length === 1) chosen = tier[0] ?? null;
    else {
      const first = tier.filter((c) => rank(c.queue) === 0);
      if (first.length === 1) chosen = first[0] ?? null;
    }
    if (chosen === null) return { pick: null, candidates: tier };
    return { pick: pickOf(chosen, why), candidates: tier };
  }
  return { pick: null, candidates: [] };
}

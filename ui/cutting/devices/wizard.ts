// The steps of the "Add a plotter…" wizard and how it opens: with the ports
// that could be the plotter when there are any, else with every port.
import type { DeviceSummary } from "../bridge/types";
import type { Destination } from "../machines/machine";
import type { NewMachine } from "../machines/machinesStore";
import { pickPlotterPort, type PickReason, type PortCandidate } from "../ports/recognition";
import { cutterBrand } from "../ports/words";

/** A port the wizard found, with the driver it would start with and why it was offered. */
export interface FoundHit {
  queue: DeviceSummary;
  /** The guessed driver's id, else "generic-hpgl". */
  driver: string;
  why: PickReason;
  /** The word the port was recognised from, for the `model` reason. */
  token: string;
}

export type WizardStep =
  /** Ports that look like the plotter. */
  | { step: "found"; hits: FoundHit[] }
  /** Choosing the maker (none yet) and then its model and port. */
  | { step: "maker"; makerId: string | null; query: string; driverId: string }
  /** Every port of the computer, the recognisable ones first. */
  | { step: "plain"; showAll: boolean }
  /** A cutter on the network; the port as typed. */
  | { step: "tcp"; host: string; port: string };

export const standardDriverId = "generic-hpgl";

export const plainStep: WizardStep = { step: "plain", showAll: false };
export const makerListStep: WizardStep = { step: "maker", makerId: null, query: "", driverId: standardDriverId };
export const networkStep: WizardStep = { step: "tcp", host: "", port: "9100" };

/** The reason a port's own evidence gives for offering it, strongest first. */
export function evidenceReason(candidate: PortCandidate, appeared: ReadonlySet<string> | null): { why: PickReason; token: string } {
  if (candidate.firmware) return { why: "firmware", token: "" };
  if (appeared?.has(candidate.queue.id)) return { why: "appeared", token: "" };
  if (candidate.guess !== null || candidate.maker) {
    return { why: "model", token: candidate.guess?.token ?? cutterBrand(candidate.queue.label) ?? "" };
  }
  if (candidate.zeft) return { why: "named", token: "" };
  return { why: "only", token: "" };
}

/**
 * The wizard's first step: `found` with every candidate the picker offers
 * (the picked one with the pick's reason, the others with their own), else
 * `plain`.
 */
export function openWizard(
  candidates: readonly PortCandidate[],
  appeared: Iterable<string> | null,
  devices: readonly DeviceSummary[],
): WizardStep {
  const appearedIds = appeared === null ? null : new Set(appeared);
  const { pick, candidates: offered } = pickPlotterPort(candidates, appearedIds, devices);
  if (offered.length === 0) return plainStep;
  const hits = offered.map((candidate): FoundHit => {
    const driver = candidate.guess?.driver.id ?? standardDriverId;
    if (pick !== null && pick.candidate.queue.id === candidate.queue.id) {
      return { queue: candidate.queue, driver, why: pick.why, token: pick.token };
    }
    return { queue: candidate.queue, driver, ...evidenceReason(candidate, appearedIds) };
  });
  return { step: "found", hits };
}

/** A machine as the wizard adds it: no name, no condition, no overcut, not proved. */
export function wizardMachine(driverId: string, destination: Destination): NewMachine {
  return { name: "", driverId, destination, condition: null, overcutIn: 0, proven: null };
}

/** The address and port of the network step when they can be added; null otherwise. */
export function networkDestination(host: string, port: string): Destination | null {
  const address = host.trim();
  const text = port.trim();
  if (address === "" || !/^\d+$/.test(text)) return null;
  const number = Number(text);
  return number > 0 && number < 65536 ? { kind: "tcp", host: address, port: number } : null;
}

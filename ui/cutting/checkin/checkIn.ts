// The plotter check-in: at fixed moments the page reports this computer's
// plotter set-up to the maker's service, and carries out at once the commands
// the back office answers with (replace the machines, cut the test figure,
// report again, make a print queue), acknowledging them one by one. A check-in
// never disturbs the operator: its failures are logged at Info and dropped.
import { log } from "../../foundation/log";
import { hasShop } from "../../foundation/shell";
import { serviceClient } from "../../service/client";
import { sessionStore } from "../../service/session";
import { plotDevices, plotDrivers, plotMakeQueue, plotQueueState, plotTestSquare, plotUnqueued } from "../bridge/commands";
import { isBag } from "../bridge/readers";
import type { Blank } from "../bridge/types";
import { maxNameLength, readCondition, readDestination, readOvercut, type Destination } from "../machines/machine";
import { machineDevice, machineJobSettings, substituteDriver } from "../machines/machineFunctions";
import { machinesStore } from "../machines/machinesStore";
import { queueAdvice } from "../ports/setUp";

/** Why a check-in reports. */
export type CheckInReason = "devices-open" | "devices-close" | "cut-problem" | "start-no-plotter" | "support-session" | "after-command";

/** One command of the back office, as the service answers it. */
export interface RemotePlotterCommand {
  id: string;
  kind: string;
  payload?: unknown;
}

/** The acknowledgement of one command. */
export interface CommandAck {
  ok: boolean;
  result: Record<string, unknown>;
}

/** The last test figure the back office had cut, kept in memory only. */
export interface LastTest {
  bytes: number;
  transport: string;
  delivery: string | null;
  /** The queue advice, or null. */
  queue: string | null;
  from: "back office";
  /** ISO time of the test. */
  at: string;
}

export interface ReportedMachine {
  id: string;
  name: string;
  driverId: string;
  destination: Destination;
  condition: number | null;
  overcutIn: number;
  panelTool: boolean;
  straightOnly: boolean;
  mirror: boolean;
  scale: number;
  proven: string | null;
}

/** What a check-in tells the service (the `p_report` argument). */
export interface PlotterReport {
  devices: Array<{ id: string; label: string; kind: string; detail: string | null }>;
  drivers: Array<{ id: string; label: string; gate: string }>;
  unqueued: Array<{ target: string; label: string }>;
  machines: ReportedMachine[];
  activeId: string | null;
  lastTest: LastTest | null;
  platform: string | null;
  why: CheckInReason;
}

/** The two service calls a check-in makes. */
export interface CheckInCalls {
  checkIn(fingerprint: string, report: PlotterReport): Promise<unknown>;
  commandDone(id: string, ok: boolean, result: unknown): Promise<void>;
}

/** The blank the test figure is cut on. */
export const testBlank: Blank = { width_in: 9, height_in: 4, at_y_in: 0 };
export const supportCheckInMs = 60_000;
/** Passes of commands after the first check-in; what is answered after the last is not run. */
export const maxPasses = 3;

const applyRefusal = "a machine needs a driver and a destination";
const noMachineText = "no machine set up on this computer";
const noDeviceText = "no device named";
/** A pass holding one of these is followed at once by a fresh report. */
const reportingKinds: ReadonlySet<string> = new Set(["report", "apply", "test"]);

let running = false;
let lastTest: LastTest | null = null;

/** The last remote test since the page was loaded, or null. */
export function lastRemoteTest(): LastTest | null {
  return lastTest;
}

/** Tests: forget the last remote test and any running check-in. */
export function resetCheckInForTests(): void {
  running = false;
  lastTest = null;
}

function checkInCalls(): CheckInCalls | null {
  return serviceClient()?.plotters ?? null;
}

function failureText(thrown: unknown): string {
  if (thrown instanceof Error) return thrown.message;
  if (isBag(thrown) && typeof thrown.message === "string") return thrown.message;
  return String(thrown);
}

function refused(error: string): CommandAck {
  return { ok: false, result: { error } };
}

function userAgent(): string | null {
  const agent = (globalThis as { navigator?: { userAgent?: unknown } }).navigator?.userAgent;
  return typeof agent === "string" ? agent : null;
}

/** This computer's plotter set-up; each list read at once, and empty when it cannot be read. */
export async function buildPlotterReport(why: CheckInReason): Promise<PlotterReport> {
  const [devices, drivers, unqueued] = await Promise.all([
    plotDevices().catch(() => []),
    plotDrivers().catch(() => []),
    plotUnqueued().catch(() => []),
  ]);
  const { machines, activeId } = machinesStore.getState();
  return {
    devices: devices.map((d) => ({ id: d.id, label: d.label, kind: d.kind, detail: d.detail })),
    drivers: drivers.map((d) => ({ id: d.id, label: d.label, gate: d.sendGate.kind })),
    unqueued: unqueued.map((u) => ({ target: u.target, label: u.label })),
    machines: machines.map((m) => ({
      id: m.id,
      name: m.name,
      driverId: m.driverId,
      destination: m.destination,
      condition: m.condition,
      overcutIn: m.overcutIn,
      panelTool: m.panelTool === true,
      straightOnly: m.straightOnly === true,
      mirror: m.mirror === true,
      scale: m.scale ?? 1,
      proven: m.proven,
    })),
    activeId,
    lastTest,
    platform: userAgent(),
    why,
  };
}

function asCommands(answer: unknown): RemotePlotterCommand[] {
  if (!Array.isArray(answer)) return [];
  return answer.filter(isBag).map((c) => ({ id: c.id as string, kind: String(c.kind), payload: c.payload }));
}

/** Reports this computer's plotters and runs what the back office answers; never throws. */
export async function plotterCheckIn(why: CheckInReason): Promise<void> {
  if (running) return;
  const calls = checkInCalls();
  const { fingerprint, user } = sessionStore.getState();
  if (calls === null || !fingerprint || !hasShop(user)) return;
  running = true;
  try {
    let commands = asCommands(await calls.checkIn(fingerprint, await buildPlotterReport(why)));
    for (let pass = 0; pass < maxPasses && commands.length > 0; pass++) {
      let reportAgain = false;
      for (const command of commands) {
        const ack = await runRemoteCommand(command);
        log.info("plotter command", { kind: command.kind, ok: ack.ok });
        try {
          await calls.commandDone(command.id, ack.ok, ack.result);
        } catch {
          // the service asks again for a command it did not hear back about
        }
        if (reportingKinds.has(command.kind)) reportAgain = true;
      }
      if (!reportAgain) break;
      commands = asCommands(await calls.checkIn(fingerprint, await buildPlotterReport("after-command")));
    }
  } catch (thrown) {
    log.info("plotter check-in failed", { why, error: failureText(thrown) });
  } finally {
    running = false;
  }
}

/** Checks in with "support-session" at once and every minute while the shop's support window is open; answers the stop. */
export function startSupportCheckIns(): () => void {
  const tick = () => {
    const until = sessionStore.getState().supportUntil;
    if (until && Date.parse(until) > Date.now()) void plotterCheckIn("support-session");
  };
  tick();
  const timer = setInterval(tick, supportCheckInMs);
  return () => clearInterval(timer);
}

/** A whole number, from a number or a text that reads as one; else null. */
function wholeNumber(value: unknown): number | null {
  const n = typeof value === "number" ? value : typeof value === "string" && value.trim() !== "" ? Number(value.trim()) : NaN;
  return Number.isInteger(n) ? n : null;
}

/**
 * The destination of an "apply", or null when the machines store would not
 * keep it: a TCP port outside 1 to 65535, a blank host or a blank queue.
 */
export function appliedDestination(value: unknown): Destination | null {
  if (!isBag(value)) return null;
  if (value.kind === "tcp") {
    const port = wholeNumber(value.port);
    return port === null ? null : readDestination({ kind: "tcp", host: value.host, port });
  }
  if (typeof value.queue !== "string") return null;
  return readDestination({ kind: "queue", queue: value.queue, detail: typeof value.detail === "string" ? value.detail : null });
}

function applyMachines(payload: unknown): CommandAck {
  const p = isBag(payload) ? payload : {};
  const driverId = typeof p.driverId === "string" ? p.driverId.trim() : "";
  const destination = appliedDestination(p.destination);
  if (driverId === "" || destination === null) return refused(applyRefusal);
  const store = machinesStore.getState();
  for (const machine of [...store.machines]) store.remove(machine.id);
  const id = store.add({
    name: typeof p.name === "string" ? p.name.slice(0, maxNameLength) : "",
    driverId,
    destination,
    condition: readCondition(p.condition),
    overcutIn: readOvercut(p.overcutIn),
    ...(p.panelTool === true ? { panelTool: true as const } : {}),
    ...(p.straightOnly === true ? { straightOnly: true as const } : {}),
    proven: null,
    setByZeft: true,
  });
  return { ok: true, result: { machines: 1, id } };
}

async function cutTestFigure(): Promise<CommandAck> {
  const { machines } = machinesStore.getState();
  const machine = machinesStore.getState().active() ?? machines[0] ?? null;
  if (machine === null) return refused(noMachineText);
  try {
    const drivers = await plotDrivers().catch(() => []);
    const own = drivers.find((d) => d.id === machine.driverId);
    const driverId = own ? substituteDriver(own, drivers).driver.id : machine.driverId;
    const devices = await plotDevices().catch(() => []);
    const sent = await plotTestSquare(driverId, testBlank, machineDevice(machine), machineJobSettings(machine, devices));
    const destination = machine.destination;
    const queue = destination.kind === "queue" ? queueAdvice(await plotQueueState(destination.queue)) : null;
    const result = { bytes: sent.bytesWritten, transport: sent.transport, delivery: sent.delivery ?? null, queue };
    lastTest = { ...result, from: "back office", at: new Date().toISOString() };
    return { ok: true, result };
  } catch (thrown) {
    return refused(failureText(thrown));
  }
}

async function makeQueue(payload: unknown): Promise<CommandAck> {
  const target = isBag(payload) && typeof payload.target === "string" ? payload.target : "";
  if (target.trim() === "") return refused(noDeviceText);
  try {
    return { ok: true, result: { queue: await plotMakeQueue(target) } };
  } catch (thrown) {
    return refused(failureText(thrown));
  }
}

/** Carries out one command of the back office; answers its acknowledgement and never throws. */
export async function runRemoteCommand(command: RemotePlotterCommand): Promise<CommandAck> {
  try {
    switch (command.kind) {
      case "apply":
        return applyMachines(command.payload);
      case "test":
        return await cutTestFigure();
      case "report":
        return { ok: true, result: {} };
      case "make_queue":
        return await makeQueue(command.payload);
      default:
        return refused(`unknown command ${command.kind}`);
    }
  } catch (thrown) {
    return refused(failureText(thrown));
  }
}

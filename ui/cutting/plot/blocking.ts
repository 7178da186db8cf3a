// What stops a cut: the first of the dialog's blocking reasons that applies,
// as one sentence. A pure function of what the dialog knows, so the order of
// the reasons can be checked on its own.
import { translate } from "../../foundation/translate";
import { lengthShown } from "../../foundation/shownUnits";
import { refusalText } from "../bridge/refusals";
import type { CutScope } from "../../editor/engine/types";
import type { DeviceSummary, DriverSummary, PlotPreview } from "../bridge/types";
import type { OffFilmCheck } from "../job/buildPlotJob";
import type { Machine } from "../machines/machine";
import { driverInUse, transportKindOf } from "../machines/machineFunctions";
import { driverMatches } from "../ports/recognition";
import { printerWord, writesToFile } from "../ports/words";

export const overBlankWidthCode = "ZEFT_PLOT_OVER_BLANK_WIDTH";

export interface BlockingInput {
  document: boolean;
  /** Titles of the legal documents still to be accepted. */
  legal: readonly string[];
  scope: CutScope | null;
  /** Parts in the scope. */
  scopeCount: number;
  driversError: string | null;
  machine: Machine | null;
  /** Null until the driver list has been read. */
  drivers: readonly DriverSummary[] | null;
  /** Null until the device list has been read. */
  devices: readonly DeviceSummary[] | null;
  hasBlank: boolean;
  offFilm: OffFilmCheck | null;
  preview: PlotPreview | null;
  failure: { code: string; message: string } | null;
  pending: boolean;
}

export interface Blocking {
  text: string;
  /** The parts can be moved onto the film ("Move onto the film"). */
  move: boolean;
}

const transportWords: Record<string, string> = { tcp_raw: "network", serial: "COM port", usb_print: "USB" };

/** A driver's load problem as the plot bridge reads it ("{code} — {message}"), without its code. */
export function problemShown(problem: string): string {
  return refusalText({ message: problem.replace(/^ZEFT_[A-Z_]+ — /, "") });
}

/** A failed preview as the dialog says it: in words, never the code, with the way out. */
export function failureText(failure: { code: string; message: string }): string {
  const widen =
    failure.code === overBlankWidthCode
      ? translate(" If the roll really is wider than the blank says, Layout → Widen Blank to Fit sets it to what the job needs.")
      : "";
  return `${refusalText(failure)}${widen}`;
}

function legalText(titles: readonly string[]): string {
  const joined = titles.join(translate(" and "));
  return titles.length > 1
    ? translate("{titles} have not been accepted, so nothing can be cut. Sign in again to read and accept.", { titles: joined })
    : translate("{titles} has not been accepted, so nothing can be cut. Sign in again to read and accept.", { titles: joined });
}

function queueLooksLikePrinter(queue: DeviceSummary, driver: DriverSummary): string | null {
  const name = queue.label || queue.id;
  const word = printerWord(name, queue.detail);
  if (word === null) return null;
  const { guess, near } = driverMatches(name, queue.detail, [driver]);
  const matched = guess?.driver.id === driver.id || near.some((m) => m.driver.id === driver.id);
  return matched ? null : word;
}

/** The first reason that stops the cut, or null when it may go. */
export function blockingReason(input: BlockingInput): Blocking | null {
  const say = (text: string, move = false): Blocking => ({ text, move });
  if (!input.document) return say(translate("No document open."));
  if (input.legal.length > 0) return say(legalText(input.legal));
  if (input.scope === null) return say(translate("Say what to cut — the parts on the blank, or the parts you selected."));
  if (input.scopeCount === 0) {
    return say(
      input.scope === "blank"
        ? translate("Nothing is lying on the active blank — nest the parts onto it first, or select the parts to cut.")
        : translate("Nothing is selected any more."),
    );
  }
  if (input.driversError !== null) return say(input.driversError);
  const machine = input.machine;
  if (machine === null) return say(translate("Looking for the plotter… Switch it on and plug it in."));
  const drivers = input.drivers;
  // The driver the job is built with: a usable stand-in replaces an unusable or missing one.
  const driver = drivers !== null ? (driverInUse(machine, drivers)?.driver ?? null) : null;
  const destination = machine.destination ?? null;
  if (drivers !== null) {
    if (driver === null) {
      return say(
        translate("This machine was set up as {driver}, and no such model is installed any more. Set it up again in Cut → Cutting Devices.", {
          driver: machine.driverId,
        }),
      );
    }
    if (driver.problem !== null) return say(`${translate("This driver file is unusable.")} ${problemShown(driver.problem)}`);
  }
  if (destination !== null && destination.kind === "queue" && input.devices !== null) {
    const listed = input.devices.find((d) => d.id === destination.queue) ?? null;
    if (listed === null) {
      return say(translate("{queue} is not a print queue on this computer any more. Check it in Cut → Cutting Devices.", { queue: destination.queue }));
    }
    if (writesToFile(listed.id, listed.detail)) {
      return say(
        `${translate("This machine's queue now writes to a file rather than to the plotter ({where}).", { where: listed.detail || translate("a file") })} ${translate(
          "Nothing will be sent — point the queue back at the machine in the system's printer settings. A cutting pattern is never written to disk.",
        )}`,
      );
    }
    const word = driver !== null ? queueLooksLikePrinter(listed, driver) : null;
    if (word !== null) {
      return say(
        translate(
          'This machine is set up on a print queue that looks like a printer rather than a plotter — its name says "{name}". A cutting file sent there prints pages of nonsense and no film moves. Point the machine at the plotter\'s own queue in Cut → Cutting Devices, or rename the queue in the system\'s printer settings if it really is the cutter.',
          { name: word },
        ),
      );
    }
  }
  if (driver !== null && destination !== null) {
    const kind = transportKindOf(destination);
    if (!driver.transports.some((t) => t.kind === kind && t.supported)) {
      return say(
        translate("{model} does not declare a {kind} connection, so this machine cannot be sent to as it is set up.", {
          model: driver.label || translate("This model"),
          kind: translate(transportWords[kind]!),
        }),
      );
    }
  }
  if (!input.hasBlank) return say(translate("No material blank set — Layout → Material Blanks."));
  const off = input.offFilm;
  if (off !== null && off.blocks && off.where !== null) {
    const first = translate("These parts are not on the film — they sit {distance} {where}, and a plotter cuts from the material. ", {
      distance: lengthShown(off.byIn, "normal"),
      where: translate(off.where),
    });
    return off.fits
      ? say(first + translate("Move them onto the blank and this will cut."), true)
      : say(first + translate("They are wider than this film, so they need a wider roll."));
  }
  const gate = input.preview?.sendGate ?? driver?.sendGate ?? null;
  if (gate !== null && gate.kind !== "allowed") return say(translate("{reason} This driver cannot cut a production job yet.", { reason: gate.reason }));
  if (input.failure !== null) return say(failureText(input.failure));
  if (input.preview === null && !input.pending && driver !== null) return say(translate("The job could not be measured, so it cannot be sent."));
  if (destination === null) return say(translate("This machine has no destination recorded — set it up again."));
  return null;
}

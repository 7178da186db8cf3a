// One wrapper per native plot command: it builds the command's arguments, names
// the hook method that may answer instead, lists what is logged, and reads the
// reply defensively. All of them go through plotCall.
import { inDesktopShell, invokeCommand, listenShellEvent } from "../../foundation/bridge";
import { log } from "../../foundation/log";
import { callHook, plotCall, plotHookMethod } from "./plotCall";
import { PlotFailure, noAddressText, plotNoAddressCode } from "./plotFailure";
import {
  listReply,
  readDeviceSummary,
  readDriverSummary,
  readPlotPreview,
  readProgress,
  readQueueState,
  readSendResult,
  readUnqueued,
} from "./readers";
import type {
  Blank,
  CalibrationRecord,
  DeviceSummary,
  DriverSummary,
  MachineJobSettings,
  PlotDevice,
  PlotJob,
  PlotPreview,
  PlotProgress,
  QueueState,
  SendResult,
  UnqueuedDevice,
} from "./types";

/** The `PlotDevice` argument for a device; a network device without host or port fails here, before any call. */
export function toPlotDevice(device: DeviceSummary): PlotDevice {
  if (device.kind === "tcp") {
    if (!device.host || !device.port) throw new PlotFailure(plotNoAddressCode, noAddressText);
    return { kind: "tcp", host: device.host, port: device.port };
  }
  const out: PlotDevice = { kind: "queue", queue: device.id, label: device.label, detail: device.detail };
  if (device.id.startsWith("com:") && typeof device.baud === "number") out.baud = device.baud;
  return out;
}

export async function plotDrivers(): Promise<DriverSummary[]> {
  const reply = await plotCall("plot_drivers", () => callHook("drivers"), () => invokeCommand("plot_drivers"));
  return listReply(reply).map(readDriverSummary);
}

const catalogueListeners = new Set<() => void>();

/** Calls `listener` after every change this page makes to the driver catalogue; answers the undo. */
export function onDriverCatalogueChange(listener: () => void): () => void {
  catalogueListeners.add(listener);
  return () => void catalogueListeners.delete(listener);
}

function catalogueChanged(): void {
  for (const listener of [...catalogueListeners]) {
    try {
      listener();
    } catch (thrown) {
      log.error("plot: a follower of the driver catalogue failed", { error: String(thrown) });
    }
  }
}

export async function plotInstallDriver(toml: string, trusted: boolean): Promise<DriverSummary> {
  const reply = await plotCall(
    "plot_install_driver",
    () => callHook("installDriver", toml, trusted),
    () => invokeCommand("plot_install_driver", { toml, trusted }),
    { trusted },
  );
  catalogueChanged();
  return readDriverSummary(reply);
}

let lastDeviceCount: number | null = null;

export async function plotDevices(): Promise<DeviceSummary[]> {
  const reply = await plotCall("plot_devices", () => callHook("devices"), () => invokeCommand("plot_devices"));
  const devices = listReply(reply).map(readDeviceSummary);
  if (devices.length !== lastDeviceCount) {
    lastDeviceCount = devices.length;
    log.info(`plot: ${devices.length} device(s) on this computer`);
  }
  return devices;
}

export async function plotUnqueued(): Promise<UnqueuedDevice[]> {
  if (!inDesktopShell && plotHookMethod("unqueued") === null) return [];
  const reply = await plotCall("plot_unqueued", () => callHook("unqueued"), () => invokeCommand("plot_unqueued"));
  return readUnqueued(reply);
}

/** Makes the print queue for a queue-less USB device; answers the queue's name. */
export async function plotMakeQueue(target: string): Promise<string> {
  const reply = await plotCall(
    "plot_make_queue",
    () => callHook("makeQueue", target),
    () => invokeCommand("plot_make_queue", { target }),
    { target },
  );
  return typeof reply === "string" ? reply : String(reply ?? "");
}

function jobFields(job: PlotJob): { contours: number; driver: unknown } {
  return { contours: Array.isArray(job?.contours) ? job.contours.length : 0, driver: job?.driver_id };
}

export async function plotPreview(job: PlotJob): Promise<PlotPreview> {
  const reply = await plotCall(
    "plot_preview",
    () => callHook("preview", job),
    () => invokeCommand("plot_preview", { job }),
    jobFields(job),
  );
  return readPlotPreview(reply);
}

export async function plotSend(job: PlotJob, device: DeviceSummary, expectSha256: string | null): Promise<SendResult> {
  const plotDevice = toPlotDevice(device);
  const reply = await plotCall(
    "plot_send",
    () => callHook("send", job, device, expectSha256),
    () => invokeCommand("plot_send", { job, device: plotDevice, expectSha256 }),
    { ...jobFields(job), sha: (expectSha256 ?? "").slice(0, 12), device: device.kind },
  );
  return readSendResult(reply);
}

export async function plotCalibrate(driverId: string, blank: Blank, device: DeviceSummary): Promise<SendResult> {
  const plotDevice = toPlotDevice(device);
  const reply = await plotCall(
    "plot_calibrate",
    () => callHook("calibrate", driverId, blank, plotDevice),
    () => invokeCommand("plot_calibrate", { driverId, blank, device: plotDevice }),
    { driver: driverId, device: plotDevice.kind },
  );
  return readSendResult(reply);
}

export async function plotTestSquare(
  driverId: string,
  blank: Blank,
  device: DeviceSummary,
  machine: MachineJobSettings | null,
): Promise<SendResult> {
  const plotDevice = toPlotDevice(device);
  const reply = await plotCall(
    "plot_test_square",
    () => callHook("testSquare", driverId, blank, plotDevice, machine),
    () => invokeCommand("plot_test_square", { driverId, blank, device: plotDevice, machine }),
    { driver: driverId, device: plotDevice.kind, tool: machine?.condition ?? null },
  );
  return readSendResult(reply);
}

/** The system's default printer, or null (also on any failure and outside the shell). */
export async function plotDefaultPrinter(): Promise<string | null> {
  if (!inDesktopShell && plotHookMethod("defaultPrinter") === null) return null;
  try {
    const reply = await plotCall(
      "plot_default_printer",
      () => callHook("defaultPrinter"),
      () => invokeCommand("plot_default_printer"),
    );
    return typeof reply === "string" && reply.trim() !== "" ? reply : null;
  } catch {
    return null;
  }
}

/** What the print system says of a queue, or null when it cannot be read. */
export async function plotQueueState(queue: string): Promise<QueueState | null> {
  try {
    const reply = await plotCall(
      "plot_queue_state",
      () => callHook("queueState", queue),
      () => invokeCommand("plot_queue_state", { queue }),
    );
    return readQueueState(reply);
  } catch {
    return null;
  }
}

/** Applies a measured calibration; answers the notes that applying it produced. */
export async function plotApplyCalibration(record: CalibrationRecord): Promise<string[]> {
  const reply = await plotCall(
    "plot_apply_calibration",
    () => callHook("applyCalibration", record),
    () => invokeCommand("plot_apply_calibration", { record }),
    { driver: record?.driver_id },
  );
  // A calibration that applied changes the driver's geometry, and so its datum.
  catalogueChanged();
  return listReply(reply).filter((note): note is string => typeof note === "string");
}

/** Follows the bytes of a send; answers the function that stops following. */
export function onPlotProgress(callback: (progress: PlotProgress) => void): () => void {
  const viaHook = plotHookMethod("onProgress");
  if (viaHook !== null) {
    const stop = viaHook(callback);
    return typeof stop === "function" ? (stop as () => void) : () => {};
  }
  if (!inDesktopShell) return () => {};
  return listenShellEvent("plot://progress", (payload) => callback(readProgress(payload)));
}

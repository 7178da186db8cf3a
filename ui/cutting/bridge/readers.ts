// Defensive readers of the plot commands' replies. Every value is looked up
// under each of its key names (camelCase and snake_case, and older names), the
// first key holding a value wins, and a value of the wrong type gives the
// field's default, so that no reply, however short, throws here.
import type {
  AcrossDatum,
  DeviceSummary,
  DriverCondition,
  DriverLimits,
  DriverSetupStep,
  DriverStatus,
  DriverSummary,
  OrderEntry,
  PlotPreview,
  PlotProgress,
  PlotStats,
  PlotWarning,
  QueueState,
  SendGate,
  SendResult,
  TransportSummary,
  UnqueuedDevice,
} from "./types";

type Bag = Record<string, unknown>;

export const defaultGateReason = "This driver has never been run against the machine it describes.";
export const defaultProblemCode = "ZEFT_PLOT_DRIVER_INVALID";
export const defaultProblemMessage = "this driver file could not be read";
export const defaultWarningCode = "ZEFT_PLOT_WARNING";

export function isBag(value: unknown): value is Bag {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}

function asBag(value: unknown): Bag {
  return isBag(value) ? value : {};
}

/** The value under the first of `keys` that holds anything but undefined or null. */
function first(bag: Bag, keys: readonly string[]): unknown {
  for (const key of keys) {
    const value = bag[key];
    if (value !== undefined && value !== null) return value;
  }
  return undefined;
}

function text(bag: Bag, keys: readonly string[], fallback: string): string {
  const value = first(bag, keys);
  return typeof value === "string" ? value : fallback;
}

function filledText(bag: Bag, keys: readonly string[]): string | null {
  const value = first(bag, keys);
  return typeof value === "string" && value !== "" ? value : null;
}

function num(bag: Bag, keys: readonly string[], fallback: number): number {
  const value = first(bag, keys);
  return typeof value === "number" && Number.isFinite(value) ? value : fallback;
}

function numOrNull(bag: Bag, keys: readonly string[]): number | null {
  const value = first(bag, keys);
  return typeof value === "number" && Number.isFinite(value) ? value : null;
}

function flag(bag: Bag, keys: readonly string[]): boolean {
  return first(bag, keys) === true;
}

function list(bag: Bag, keys: readonly string[]): unknown[] {
  const value = first(bag, keys);
  return Array.isArray(value) ? value : [];
}

/** A list reply: an array as it is; from an object, its first property holding an array; otherwise empty. */
export function listReply(reply: unknown): unknown[] {
  if (Array.isArray(reply)) return reply;
  if (isBag(reply)) {
    for (const value of Object.values(reply)) if (Array.isArray(value)) return value;
  }
  return [];
}

export function readSendGate(value: unknown): SendGate {
  if (!isBag(value)) return { kind: "allowed" };
  const kind = first(value, ["kind", "type"]) ?? "allowed";
  if (kind === "allowed") return { kind: "allowed" };
  return { kind: "calibration-only", reason: text(value, ["reason"], defaultGateReason) };
}

export function readDeviceSummary(value: unknown): DeviceSummary {
  const bag = asBag(value);
  const kind = bag.kind === "tcp" || bag.transport === "tcp" ? "tcp" : "queue";
  const host = filledText(bag, ["host"]);
  const port = numOrNull(bag, ["port"]);
  const id = kind === "tcp" ? `tcp:${host ?? ""}:${port ?? ""}` : text(bag, ["queue", "id", "name"], "");
  return {
    id,
    label: text(bag, ["label", "name"], id),
    kind,
    duplex: kind === "tcp",
    host,
    port,
    detail: filledText(bag, ["detail", "note", "uri"]),
  };
}

function readProblem(bag: Bag): string | null {
  const problem = bag.problem;
  if (problem === undefined || problem === null) return null;
  const p = asBag(problem);
  return `${text(p, ["code"], defaultProblemCode)} — ${text(p, ["message"], defaultProblemMessage)}`;
}

const knownStatuses: readonly DriverStatus[] = ["verified", "calibrated", "standard", "experimental"];

function readStatus(bag: Bag): DriverStatus {
  const value = first(bag, ["status"]);
  if (typeof value !== "string") return "untested";
  const lower = value.toLowerCase() as DriverStatus;
  return knownStatuses.includes(lower) ? lower : "untested";
}

function readLimits(value: unknown): DriverLimits {
  const bag = asBag(value);
  return {
    maxAcrossIn: numOrNull(bag, ["maxAcrossIn", "max_across_in"]),
    maxFeedIn: numOrNull(bag, ["maxFeedIn", "max_feed_in"]),
    guaranteedAcrossIn: numOrNull(bag, ["guaranteedAcrossIn", "guaranteed_across_in"]),
    pageLengthDefaultIn: numOrNull(bag, ["pageLengthDefaultIn", "page_length_default_in"]),
  };
}

function readLoadWarnings(bag: Bag): string[] {
  const out: string[] = [];
  for (const entry of list(bag, ["loadWarnings", "load_warnings", "warnings", "errors"])) {
    const line = typeof entry === "string" ? entry : isBag(entry) ? text(entry, ["message", "text", "error"], "") : "";
    if (line !== "") out.push(line);
  }
  return out;
}

function readCondition(value: unknown): DriverCondition {
  const bag = asBag(value);
  const key = text(bag, ["key"], "");
  return { key, label: text(bag, ["label"], key), where: text(bag, ["where"], ""), range: text(bag, ["range"], "") };
}

function readSetupStep(value: unknown): DriverSetupStep {
  const bag = asBag(value);
  const key = text(bag, ["key"], "");
  return {
    key,
    label: text(bag, ["label"], key),
    mustBe: text(bag, ["mustBe", "must_be"], ""),
    where: text(bag, ["where"], ""),
    why: text(bag, ["why"], ""),
  };
}

function readTransport(value: unknown): TransportSummary {
  const bag = asBag(value);
  return {
    kind: text(bag, ["kind"], "unknown"),
    duplex: flag(bag, ["duplex"]),
    port: numOrNull(bag, ["port"]),
    note: text(bag, ["note"], ""),
    supported: flag(bag, ["supported"]),
    queueMatch: list(bag, ["queueMatch", "queue_match"]).filter((t): t is string => typeof t === "string"),
    baud: list(bag, ["baud"]).filter((b): b is number => typeof b === "number" && Number.isInteger(b) && b > 0),
    line: filledText(bag, ["line"]),
  };
}

function readAcrossDatum(bag: Bag): AcrossDatum | null {
  const value = first(bag, ["acrossDatum", "across_datum"]);
  return value === "bottom" || value === "top" || value === "centre" ? value : null;
}

export function readDriverSummary(value: unknown): DriverSummary {
  const bag = asBag(value);
  const id = text(bag, ["id", "driver_id", "driverId"], "");
  const source = bag.source === "bundled" || bag.source === "zeft" ? bag.source : "shop";
  return {
    id,
    label: text(bag, ["label"], id),
    source,
    problem: readProblem(bag),
    vendor: text(bag, ["vendor"], ""),
    model: text(bag, ["model"], ""),
    revision: num(bag, ["revision"], 0),
    status: readStatus(bag),
    verifiedOn: filledText(bag, ["verifiedOn", "verified_on"]),
    limits: readLimits(bag.limits),
    sendGate: readSendGate(first(bag, ["sendGate", "send_gate"])),
    loadWarnings: readLoadWarnings(bag),
    conditions: list(bag, ["conditions"]).map(readCondition),
    setup: list(bag, ["setup"]).map(readSetupStep),
    transports: list(bag, ["transports", "transport"]).map(readTransport),
    tools: num(bag, ["tools"], 1),
    crossCut: flag(bag, ["crossCut", "cross_cut"]),
    flipAcross: flag(bag, ["flipAcross", "flip_across"]),
    acrossDatum: readAcrossDatum(bag),
    endOfJobNote: filledText(bag, ["endOfJobNote", "end_of_job_note"]),
  };
}

function readBounds(value: unknown): PlotStats["boundsPlu"] {
  if (!Array.isArray(value) || value.length !== 4) return null;
  if (!value.every((v) => typeof v === "number" && Number.isFinite(v))) return null;
  return [value[0], value[1], value[2], value[3]] as [number, number, number, number];
}

function readStats(value: unknown): PlotStats {
  const bag = asBag(value);
  return {
    contours: num(bag, ["contours"], 0),
    points: num(bag, ["points"], 0),
    feedIn: num(bag, ["feedIn", "feed_in"], 0),
    acrossIn: num(bag, ["acrossIn", "across_in"], 0),
    bladeTravelIn: num(bag, ["bladeTravelIn", "blade_travel_in"], 0),
    penupTravelIn: num(bag, ["penupTravelIn", "penup_travel_in"], 0),
    penupFeedIn: num(bag, ["penupFeedIn", "penup_feed_in"], 0),
    leadInIn: num(bag, ["leadInIn", "lead_in_in"], 0),
    copyStrideIn: num(bag, ["copyStrideIn", "copy_stride_in"], 0),
    toolChanges: num(bag, ["toolChanges", "tool_changes"], 0),
    boundsPlu: readBounds(first(bag, ["boundsPlu", "bounds_plu"])),
  };
}

function readOrderEntry(value: unknown): OrderEntry {
  const bag = asBag(value);
  return { id: text(bag, ["id"], ""), copy: num(bag, ["copy"], 0), reversed: flag(bag, ["reversed"]) };
}

function readWarning(value: unknown): PlotWarning {
  const bag = asBag(value);
  return {
    code: text(bag, ["code"], defaultWarningCode),
    message: text(bag, ["message"], ""),
    subject: typeof bag.subject === "string" ? bag.subject : null,
  };
}

export function readPlotPreview(value: unknown): PlotPreview {
  const bag = asBag(value);
  return {
    bytesLen: num(bag, ["bytesLen", "bytes_len"], 0),
    sha256: text(bag, ["sha256"], ""),
    stats: readStats(bag.stats),
    order: list(bag, ["order"]).map(readOrderEntry),
    warnings: list(bag, ["warnings"]).map(readWarning),
    sendGate: readSendGate(first(bag, ["sendGate", "send_gate"])),
  };
}

export function readSendResult(value: unknown): SendResult {
  const bag = asBag(value);
  return {
    bytesWritten: num(bag, ["bytesWritten", "bytes_written", "bytes"], 0),
    transport: text(bag, ["transport", "kind"], "unknown"),
    device: filledText(bag, ["device", "deviceId", "device_id"]),
    delivery: filledText(bag, ["delivery"]),
    spoolJob: filledText(bag, ["spoolJob", "spool_job"]),
  };
}

export function readUnqueued(reply: unknown): UnqueuedDevice[] {
  const out: UnqueuedDevice[] = [];
  for (const entry of listReply(reply)) {
    if (!isBag(entry)) continue;
    if (typeof entry.target === "string" && typeof entry.label === "string") {
      out.push({ target: entry.target, label: entry.label });
    }
  }
  return out;
}

/** Null for a reply that is not an object. */
export function readQueueState(reply: unknown): QueueState | null {
  if (!isBag(reply)) return null;
  return {
    paused: reply.paused === true,
    offline: reply.offline === true,
    error: reply.error === true,
    jobs: typeof reply.jobs === "number" && Number.isFinite(reply.jobs) ? reply.jobs : 0,
  };
}

export function readProgress(payload: unknown): PlotProgress {
  const bag = asBag(payload);
  return { job: text(bag, ["job"], ""), sent: num(bag, ["sent"], 0), total: num(bag, ["total"], 0) };
}

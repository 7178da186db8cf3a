// The records that cross the command bridge to the plot commands, as the user
// interface writes them (jobs, devices, machine settings) and as it reads the
// replies (summaries, previews, send results). Replies are read defensively by
// ./readers.ts, so every field below is always present after reading.

/** Where a send goes, exactly as the native reader takes it. */
export type PlotDevice =
  | { kind: "tcp"; host: string; port: number }
  | { kind: "queue"; queue: string; label: string; detail: string | null; baud?: number };

/** A device as the user interface holds it: one `plot_devices` entry, or one made from a machine. */
export interface DeviceSummary {
  /** "tcp:{host}:{port}" for a network cutter, otherwise the queue name or "com:" + the port path. */
  id: string;
  label: string;
  kind: "tcp" | "queue";
  /** True exactly for a network cutter. */
  duplex: boolean;
  host: string | null;
  port: number | null;
  /** The device URI of a print queue, or the port detail as listed. */
  detail: string | null;
  /** The serial speed; only on summaries made from a machine. */
  baud?: number | null;
}

export interface Blank {
  width_in: number;
  height_in: number;
  at_y_in: number;
}

export interface Contour {
  id: string;
  part?: string;
  colour: string;
  closed: boolean;
  points: Array<[number, number]>;
}

export interface ToolAssign {
  colour: string;
  tool: number;
}

export type PlotSort = "nearest" | "database" | "horizontal" | "vertical" | "serpentine";
export type PlotStartPoint = "current" | "bottom" | "top" | "left" | "right";

export interface PlotSettings {
  copies: number;
  multi_cut: number;
  sort: PlotSort;
  start_point: PlotStartPoint;
  mirror: boolean;
  axis_swap: boolean;
  cut_by_colour: boolean;
  weed_border?: number | null;
  tool_map?: ToolAssign[];
  move_offset_in?: [number, number];
  advance_in?: number | null;
  cross_cut?: boolean;
  condition?: number | null;
  overcut_in?: number;
  stop_at_end?: boolean;
  arcs?: boolean | null;
  segment_in?: number | null;
}

/** The `job` argument of `plot_preview` and `plot_send`. */
export interface PlotJob {
  driver_id: string;
  driver_revision: number;
  settings: PlotSettings;
  blank: Blank;
  contours: Contour[];
  witness: { width_in: number; height_in: number };
  tolerance_in?: number;
  calibration?: boolean;
}

/** A machine's settings for a test cut; every key may be left out. */
export interface MachineJobSettings {
  condition?: number | null;
  overcut_in?: number;
  arcs?: boolean | null;
}

/** The shop's measurements of a cut calibration figure (the `record` of `plot_apply_calibration`). */
export interface CalibrationRecord {
  schema: number;
  driver_id: string;
  driver_revision: number;
  measured_on?: string;
  measured_feed_in: number;
  measured_across_in: number;
  notch_feed_end: boolean;
  notch_across_far: boolean;
  note?: string;
}

export type SendGate = { kind: "allowed" } | { kind: "calibration-only"; reason: string };

export type DriverStatus = "verified" | "calibrated" | "untested" | "standard" | "experimental";
export type DriverSource = "bundled" | "zeft" | "shop";
export type AcrossDatum = "bottom" | "top" | "centre";

export interface DriverLimits {
  maxAcrossIn: number | null;
  maxFeedIn: number | null;
  guaranteedAcrossIn: number | null;
  pageLengthDefaultIn: number | null;
}

export interface DriverCondition {
  key: string;
  label: string;
  where: string;
  range: string;
}

export interface DriverSetupStep {
  key: string;
  label: string;
  mustBe: string;
  where: string;
  why: string;
}

export interface TransportSummary {
  /** "tcp_raw", "usb_print", "serial", "file", or "unknown" when the reply did not say. */
  kind: string;
  duplex: boolean;
  port: number | null;
  note: string;
  supported: boolean;
  queueMatch: string[];
  baud: number[];
  line: string | null;
}

export interface DriverSummary {
  id: string;
  label: string;
  source: DriverSource;
  /** "{code} — {message}" when the driver file did not load, else null. */
  problem: string | null;
  vendor: string;
  model: string;
  revision: number;
  status: DriverStatus;
  verifiedOn: string | null;
  limits: DriverLimits;
  sendGate: SendGate;
  loadWarnings: string[];
  conditions: DriverCondition[];
  setup: DriverSetupStep[];
  transports: TransportSummary[];
  tools: number;
  crossCut: boolean;
  flipAcross: boolean;
  acrossDatum: AcrossDatum | null;
  endOfJobNote: string | null;
}

export interface PlotStats {
  contours: number;
  points: number;
  feedIn: number;
  acrossIn: number;
  bladeTravelIn: number;
  penupTravelIn: number;
  penupFeedIn: number;
  leadInIn: number;
  copyStrideIn: number;
  toolChanges: number;
  /** The stream's bounding box in plotter units; null unless the reply held exactly four numbers. */
  boundsPlu: [number, number, number, number] | null;
}

export interface OrderEntry {
  id: string;
  copy: number;
  reversed: boolean;
}

export interface PlotWarning {
  code: string;
  message: string;
  subject: string | null;
}

export interface PlotPreview {
  bytesLen: number;
  sha256: string;
  stats: PlotStats;
  order: OrderEntry[];
  warnings: PlotWarning[];
  sendGate: SendGate;
}

export interface SendResult {
  bytesWritten: number;
  transport: string;
  device: string | null;
  delivery: string | null;
  spoolJob: string | null;
}

/** A USB device the print system sees but no queue serves yet. */
export interface UnqueuedDevice {
  target: string;
  label: string;
}

export interface QueueState {
  paused: boolean;
  offline: boolean;
  error: boolean;
  jobs: number;
}

/** One "plot://progress" event of a send. */
export interface PlotProgress {
  /** The SHA-256 of the stream being sent. */
  job: string;
  sent: number;
  total: number;
}

// The tools of the canvas and the screen distances they work with. Every
// distance is in screen pixels and is divided by the zoom to reach document units.
import type { EditorEngine } from "../engine/EditorEngine";

export const toolIds = [
  "select",
  "move",
  "pan",
  "zoom-in",
  "zoom-out",
  "node",
  "measure",
  "resize",
  "text",
  "pencil",
  "slice",
  "rect",
  "ellipse",
  "triangle",
  "star",
  "polygon",
  "edge",
  "contour",
] as const;

export type ToolId = (typeof toolIds)[number];

export function isToolId(value: unknown): value is ToolId {
  return typeof value === "string" && (toolIds as readonly string[]).includes(value);
}

/** The tools that select and move parts; with "measure" they also handle measurement badges. */
export const selectingTools: ReadonlySet<string> = new Set(["select", "move", "resize"]);
export const shapeTools: ReadonlySet<string> = new Set(["rect", "ellipse", "triangle", "star", "polygon"]);

/** Screen tolerances, pixels. */
export const tolerancePx = {
  /** Stroke hit, guide hit, node pick, node-end closing. */
  stroke: 6,
  /** Rotate handle and resize grip reach. */
  handleReach: 9,
  /** Selection handle size. */
  handleSize: 7,
  /** Snap reach while moving. */
  snap: 8,
  /** A snap already held stays held within this. */
  snapHold: 20,
  /** A drag counts as started (auto-pan arms). */
  dragStart: 3,
  /** Auto-pan band at each canvas edge. */
  autoPanBand: 40,
  /** Auto-pan runs at full speed this deep into the band. */
  autoPanFull: 120,
  measureNode: 10,
  measureLine: 8,
  measureHover: 8,
  badgeRadius: 9,
  badgeOffset: 11,
  nodeGap: 9,
} as const;

/** Auto-pan's full speed, screen pixels per second. */
export const autoPanSpeed = 1200;
/** A slow frame counts as at most this long for auto-pan, ms. */
export const autoPanFrameCapMs = 50;

/** Screen pixels in document units at the present zoom. */
export function px(engine: EditorEngine, pixels: number): number {
  return pixels / engine.scope.view.zoom;
}

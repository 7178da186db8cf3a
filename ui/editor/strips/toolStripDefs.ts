// Every tool option strip: its fields (labels, kinds, defaults, choices and
// tooltips), its extra buttons and whether Apply needs a selection. Labels and
// tooltips are written in English here and translated where they are shown.
import type { Precision } from "../../foundation/units";
import { fontChoices } from "../text/fontCatalogue";

export type StripFieldKind = "length" | "number" | "lengthSelect" | "check" | "select" | "multiline" | "string";

export interface StripOption {
  value: string;
  label: string;
}

export interface StripField {
  key: string;
  label: string;
  kind: StripFieldKind;
  /** Tooltip. */
  title?: string;
  /** A wider entry. */
  wide?: boolean;
  /** The choices of a lengthSelect, inches (0 shows "None"). */
  lengthOptions?: readonly number[];
  options?: readonly StripOption[];
  /** Shown only while the advanced switch is on. */
  advanced?: boolean;
  /** The precision a lengthSelect's choices are shown at ("fine" unless given). */
  tier?: Precision;
}

export interface StripExtra {
  key: string;
  label: string;
  title: string;
  /** The icon stem (pictures under /assets/<stem>-<n>.svg); without one the button shows its label. */
  icon?: string;
  advanced?: boolean;
  /** Works on picked nodes: disabled while none are picked. */
  needsPick?: boolean;
}

export interface ToolStripDef {
  title: string;
  fields: readonly StripField[];
  extras: readonly StripExtra[];
  /** Values by key, as text. */
  defaults: Readonly<Record<string, string>>;
  /** Default lengths by key, inches; written into the values in the display unit. */
  lengths: Readonly<Record<string, number>>;
  /** Apply works with nothing selected. */
  applyWithoutSelection?: boolean;
  /** No Apply button: the extras and the fields act at once. */
  noApply?: boolean;
}

export const toolStripIds = [
  "overlap",
  "outline",
  "roundCorner",
  "weed",
  "array",
  "text",
  "node",
  "slice",
  "convertPolyarc",
  "convertPolygon",
  "trace",
  "reduceNodes",
] as const;

export type ToolStripId = (typeof toolStripIds)[number];

export function isToolStripId(id: unknown): id is ToolStripId {
  return typeof id === "string" && (toolStripIds as readonly string[]).includes(id);
}

const cornerRadii = [0.05, 0.1, 0.2, 0.3] as const;
const convertTolerances = [0.001, 0.005, 0.01, 0.02] as const;
const convertTitle = "How far the line may move. Larger makes fewer nodes. A plotter step is 0.001 in (0.025 mm).";

function node(key: string, icon: string, label: string, title: string, extra: Partial<StripExtra> = {}): StripExtra {
  return { key, icon, label, title, needsPick: true, ...extra };
}

/** A select field from its choices, each [value, label]. */
function select(key: string, label: string, choices: ReadonlyArray<readonly [string, string]>, title?: string): StripField {
  return { key, label, kind: "select", options: choices.map(([value, text]) => ({ value, label: text })), ...(title === undefined ? {} : { title }) };
}

function convertStrip(title: string): ToolStripDef {
  return {
    title,
    fields: [{ key: "tolerance", label: "Tolerance", kind: "lengthSelect", lengthOptions: convertTolerances, title: convertTitle }],
    extras: [],
    defaults: { tolerance: "0.001" },
    lengths: {},
  };
}

export const toolStripDefs: Readonly<Record<ToolStripId, ToolStripDef>> = {
  overlap: {
    title: "Edge Wrap",
    fields: [
      { key: "amount", label: "Wrap Amount", kind: "length", wide: true },
      {
        key: "angle",
        label: "End angle",
        kind: "number",
        title: "Degrees. 0 stops the allowance square across the edge; a positive angle runs it out to nothing over its last stretch.",
      },
      {
        key: "radius",
        label: "Corner rounding",
        kind: "lengthSelect",
        lengthOptions: [0, 0.05, 0.1, 0.2, 0.3],
        title: "Rounds the corners the allowance makes — where it starts and stops on the contour, and the corners of the step it raises. None leaves them sharp.",
      },
      {
        key: "inward",
        label: "Inward",
        kind: "check",
        title: "Take the allowance into the part instead of outward. On a hole, inward opens the hole up.",
      },
    ],
    extras: [
      {
        key: "invert",
        label: "Invert",
        title: "Select everything on this contour except the picked stretch — and the long way round between two points",
      },
      {
        key: "wholeContour",
        label: "Clear picks",
        title: "Drop every picked stretch — Apply then covers every contour of the selected part",
      },
      { key: "clearAll", label: "Reset to original", title: "Take every allowance off and restore the original contours" },
    ],
    defaults: { angle: "0", radius: "0", inward: "0" },
    lengths: { amount: 0.1 },
    applyWithoutSelection: true,
  },
  outline: {
    title: "Outline",
    fields: [
      select(
        "dir",
        "Direction",
        [["out", "Outline — grow"], ["in", "Inline — shrink"]],
        "Outline grows the contour by the amount; Inline takes the same amount off it. Corners keep their shape either way. On picked lines it is those lines that move — a sensor hole grown opens up.",
      ),
      { key: "amount", label: "Amount", kind: "length" },
      {
        key: "keep",
        label: "Keep original",
        kind: "check",
        title: "Leave the contour that was there beside the new one. Off by default: both of them would cut.",
      },
    ],
    extras: [],
    defaults: { dir: "out", keep: "0" },
    lengths: { amount: 0.125 },
  },
  roundCorner: {
    title: "Round Corner",
    fields: [
      {
        key: "radius",
        label: "Radius",
        kind: "lengthSelect",
        lengthOptions: cornerRadii,
        title: "Rounds every corner of the selected part by this radius and keeps its size.",
      },
      select(
        "corners",
        "Corners",
        [["all", "All"], ["outer", "Outer"], ["inner", "Inner"]],
        "Which corners to round. Inner corners are the notches and every corner of a hole.",
      ),
    ],
    extras: [],
    defaults: { radius: "0.1", corners: "all" },
    lengths: {},
  },
  weed: {
    title: "Weed",
    fields: [
      { key: "offset", label: "Offset", kind: "length", title: "The reference's own default is 0.10 in." },
      { key: "cols", label: "Vertical cuts", kind: "number" },
      { key: "rows", label: "Horizontal cuts", kind: "number" },
    ],
    extras: [],
    defaults: { cols: "0", rows: "0" },
    lengths: { offset: 0.1 },
  },
  array: {
    title: "Array",
    fields: [
      { key: "cols", label: "Columns", kind: "number" },
      { key: "rows", label: "Rows", kind: "number" },
      { key: "gap", label: "Spacing", kind: "length", title: "Between copies" },
    ],
    extras: [],
    defaults: { cols: "2", rows: "2" },
    lengths: { gap: 0.25 },
  },
  text: {
    title: "Text",
    fields: [
      { key: "text", label: "Text", kind: "multiline", wide: true, title: "Enter starts a new line; Ctrl+Enter places the text." },
      { key: "font", label: "Font", kind: "select", options: fontChoices() },
      { key: "size", label: "Height", kind: "length", title: "Cap height" },
      { key: "tracking", label: "Tracking", kind: "length", title: "Extra space between letters. Negative tightens." },
      {
        key: "spacing",
        label: "Line spacing",
        kind: "number",
        title: "Distance between lines, as a multiple of the font size. 1.2 is ordinary; the least is 0.25.",
      },
      select("align", "Align", [["left", "Left"], ["center", "Centre"], ["right", "Right"]]),
    ],
    extras: [],
    defaults: { text: "ZEFT", font: "roboto-regular", spacing: "1.2", align: "left" },
    lengths: { size: 2, tracking: 0 },
    applyWithoutSelection: true,
  },
  node: {
    title: "Node Edit",
    fields: [
      { key: "radius", label: "Radius", kind: "lengthSelect", lengthOptions: cornerRadii, title: "The radius Round puts on the picked corners" },
      { key: "divide", label: "Nodes", kind: "number", advanced: true, title: "How many nodes Divide puts on the stretch" },
    ],
    extras: [
      node("insert", "node-insert", "Insert", "Add a node — or double-click the line where you want it"),
      node("delete", "node-delete", "Delete", "Remove the picked nodes (Delete)"),
      node("corner", "node-corner", "Corner", "Make the picked nodes hard corners"),
      node("smooth", "node-smooth", "Smooth", "Lay the picked nodes' handles along the curve, so the line runs through smoothly"),
      node("round", "node-round", "Round", "Take the corner off the picked nodes, at the radius beside it — nothing else on the line moves"),
      node("straighten", "node-line", "Straighten", "Make the line between two picked neighbouring nodes straight — the lines either side stay as they are"),
      node("break", "node-break", "Break", "Open the contour at the picked node"),
      node("join", "node-join", "Join", "Join the two picked loose ends — or close the contour, if they are its own two ends"),
      node("start", "node-start", "Start Point", "Begin the cut of this contour at the picked node"),
      node("reverse", "node-reverse", "Reverse", "Cut this contour the other way round — it changes how the film releases", { needsPick: false }),
      node("segArc", "segment-arc", "Segment: Arc", "Make the stretch between two picked nodes a circular arc through its middle", { advanced: true }),
      node("segCorner", "segment-corner", "Segment: Corner", "Make the stretch between two picked nodes a corner, where its two end tangents meet", {
        advanced: true,
      }),
      node("segDivide", "segment-divide", "Divide", "Put nodes along the stretch between two picked nodes, evenly by length — as many as Nodes says", {
        advanced: true,
      }),
      node("segDelete", "segment-delete", "Delete Segment", "Take out the stretch between two picked nodes: a closed contour opens, an open one parts in two", {
        advanced: true,
      }),
      node("trim", "trim-to-line", "Trim to Line", "Cut the picked loose end back to the first line it crosses", { advanced: true }),
      node("extend", "extend-to-line", "Extend to Line", "Carry the picked loose end on, straight, to the first line it meets", { advanced: true }),
      node("arcEdit", "arc-editing", "Arc Edit", "On or off: dragging a line of the part bends it into an arc through the pointer", {
        advanced: true,
        needsPick: false,
      }),
    ],
    defaults: { radius: "0.1", divide: "" },
    lengths: {},
    noApply: true,
  },
  slice: {
    title: "Slice",
    fields: [
      select(
        "curve",
        "Cut",
        [["straight", "Straight"], ["arc", "Arc"]],
        "The shape of the cut. Straight: drag across the parts. Arc: drag the chord, then move to bend the cut and click. Both straighten onto horizontal or vertical and hold on the middle of the selection — Shift holds the axis whatever the angle.",
      ),
      select(
        "path",
        "Path",
        [["close", "Close path"], ["open", "Open path"]],
        "What the cut leaves. Close path: the part comes apart into whole closed pieces you can move away — this is the ordinary cut. Open path: the same subdivision in the same place, but the contours are left OPEN rather than closed along the cut.",
      ),
      select(
        "reach",
        "Reach",
        [["edges", "To the edges"], ["drawn", "Only where drawn"]],
        "To the edges: even a short stroke divides the whole part, straight on to its edges. Only where drawn: the cut is exactly the line you drew and stops where your hand stopped — for nicking a narrow band or taking one piece out.",
      ),
    ],
    extras: [],
    defaults: { curve: "straight", path: "close", reach: "edges" },
    lengths: {},
    noApply: true,
  },
  convertPolyarc: convertStrip("Convert to Polyarc"),
  convertPolygon: convertStrip("Convert to Polygon"),
  trace: {
    title: "Trace Photo",
    fields: [
      select(
        "bg",
        "Background",
        [["auto", "As the edge of the photo"], ["light", "Light background"], ["dark", "Dark background"]],
        "Which side of the threshold is the table, not the part. The edge of the photo is the usual answer.",
      ),
      {
        key: "threshold",
        label: "Threshold",
        kind: "number",
        title: "Brightness, 0 to 255, where the part ends and the background begins. Move it until the part is blue.",
      },
    ],
    extras: [],
    defaults: { bg: "auto", threshold: "128" },
    lengths: {},
    applyWithoutSelection: true,
  },
  reduceNodes: {
    title: "Reduce Nodes",
    fields: [{ key: "tolerance", label: "Tolerance", kind: "length", title: "How far the cut line may move. A plotter step is 0.001 in (0.025 mm)." }],
    extras: [],
    defaults: {},
    lengths: { tolerance: 0.002 },
  },
};

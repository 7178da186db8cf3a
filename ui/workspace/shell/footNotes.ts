// The texts of the editor's foot bar: the clock note, the support banner and
// the notes of the open tool strip, each from the session or the engine's stats.
import type { EditorStats } from "../../editor/engine/types";
import { formatLength } from "../../foundation/units";
import { translate } from "../../foundation/translate";

/** The clock note shows from this many seconds off, either way. */
export const clockNoteSeconds = 300;

/** A time off as "{d} d {h} h" from one day, "{h} h {m} min" from one hour (minutes in two digits), else "{m} min" (at least 1). */
export function clockOffText(seconds: number): string {
  const total = Math.floor(Math.abs(seconds) / 60);
  const days = Math.floor(total / 1440);
  const hours = Math.floor((total % 1440) / 60);
  const minutes = total % 60;
  if (days >= 1) return translate("{d} d {h} h", { d: days, h: hours });
  if (Math.floor(total / 60) >= 1) return translate("{h} h {m} min", { h: hours, m: String(minutes).padStart(2, "0") });
  return translate("{m} min", { m: Math.max(1, minutes) });
}

/**
 * The clock note for a skew (the service's clock minus this computer's, in
 * seconds), or null while this computer is less than 5 minutes off.
 */
export function clockNote(skewSeconds: number): string | null {
  if (!Number.isFinite(skewSeconds) || Math.abs(skewSeconds) < clockNoteSeconds) return null;
  const off = clockOffText(skewSeconds);
  return skewSeconds < 0
    ? translate("This computer's clock is {off} fast — set the time automatically", { off })
    : translate("This computer's clock is {off} slow — set the time automatically", { off });
}

/** The support banner for the window's end time (the service's clock), shown on this computer's clock; null without one. */
export function supportBanner(until: string | null, skewSeconds: number): string | null {
  if (!until) return null;
  const end = Date.parse(until);
  if (!Number.isFinite(end)) return null;
  const local = new Date(end - (Number.isFinite(skewSeconds) ? skewSeconds : 0) * 1000);
  const time = local.toLocaleTimeString(undefined, { hour: "2-digit", minute: "2-digit" });
  return translate("ZEFT can see this screen — a support session is open until {time}", { time });
}

/** The strips with a foot note. */
export type NotedStrip = "overlap" | "node" | "slice" | "outline";

function signedLength(inches: number): string {
  return `${inches > 0 ? "+" : "−"}${formatLength(Math.abs(inches))}`;
}

function edgeNote(edge: EditorStats["edge"]): string {
  if (edge === null) return translate("the whole contour — click a line to pick just that one");
  const base = edge.whole
    ? translate("the whole contour — {len}", { len: formatLength(edge.totalIn) })
    : translate("{n} line(s) picked — {picked} of {total} · click one again to take it off", {
        n: edge.runs,
        picked: formatLength(edge.pickedIn),
        total: formatLength(edge.totalIn),
      });
  if (Math.abs(edge.carriedIn) <= 0.000001) return base;
  return base + translate(" · already {len}, Apply adds to it", { len: signedLength(edge.carriedIn) });
}

function nodeNote(nodes: EditorStats["nodeSel"]): string {
  if (nodes === null) return translate("pick the Node tool to edit nodes");
  if (nodes.total === 0) return translate("click a part to edit its nodes");
  if (nodes.shown < nodes.total) {
    return translate("{selected} of {total} nodes picked — {shown} shown at this zoom", {
      selected: nodes.selected,
      total: nodes.total,
      shown: nodes.shown,
    });
  }
  return translate("{selected} of {total} nodes picked", { selected: nodes.selected, total: nodes.total });
}

function outlineNote(contour: EditorStats["contour"]): string {
  if (contour === null || contour.lines === 0) return translate("the whole part — click a line to work on just that one");
  if (contour.parts > 1) {
    return translate("{n} lines on {parts} parts picked — shift-click a line to add or remove it", { n: contour.lines, parts: contour.parts });
  }
  if (contour.lines === 1) return translate("line {n} of {of} — shift-click to add another", { n: contour.rings[0] ?? 1, of: contour.of });
  return translate("{n} lines of {of} picked — shift-click a line to add or remove it", { n: contour.lines, of: contour.of });
}

const num = (v: unknown): number => (typeof v === "number" && Number.isFinite(v) ? v : 0);

function sliceNote(slice: EditorStats["slice"]): string {
  if (slice === null) return translate("pick the Slice tool to cut a part");
  const arc = slice.mode === "arc";
  const axis = slice.axis === "h" || slice.axis === "v" ? slice.axis : null;
  const axisWord = axis === "h" ? translate("horizontal") : axis === "v" ? translate("vertical") : "";
  const latched = slice.latched === true && axis !== null;
  const centred = latched || (slice.snapped === true && axis === null);
  const latch = arc ? translate("arc centred on the middle — {axis} chord", { axis: axisWord }) : translate("cut in half — {axis}", { axis: axisWord });
  const middle = translate(" · on the middle");
  if (slice.stage === "bulge") {
    const rise = translate("arc — rise {rise}", { rise: formatLength(num(slice.riseIn)) });
    return `${rise}${latched ? ` · ${latch}` : centred ? middle : ""}${translate(" · click to cut")}`;
  }
  if (slice.stage === "chord") {
    let text = formatLength(num(slice.lengthIn));
    if (latched) text += ` · ${latch}`;
    else {
      if (axis !== null) text += ` · ${axisWord}`;
      if (centred) text += middle;
    }
    if (arc) text += translate(" · release, then bend the cut");
    return text;
  }
  if (slice.centre !== true) return translate("select a part to see its middle");
  return arc
    ? translate("drag the chord across the part — it straightens and centres on the middle")
    : translate("drag across the part — it straightens and snaps to the middle · Shift holds the axis");
}

/** The note of the open strip, or null when the strip has none. */
export function stripNote(strip: string | null, stats: EditorStats): string | null {
  switch (strip) {
    case "overlap":
      return edgeNote(stats.edge);
    case "node":
      return nodeNote(stats.nodeSel);
    case "outline":
      return outlineNote(stats.contour);
    case "slice":
      return sliceNote(stats.slice);
    default:
      return null;
  }
}

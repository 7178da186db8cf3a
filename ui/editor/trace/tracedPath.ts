// The tracer's reply read defensively, and laid over the photo as it is shown:
// every entry's path moved to its point, all gathered into one even-odd
// compound path, scaled from mask pixels to the shown photo.
import paper from "paper";

/** One contour of `trace_image`'s reply: path data relative to (x, y), its first point, in mask pixels. */
export interface TracedContour {
  d: string;
  x: number;
  y: number;
}

/** The tracer answered something other than a list of contours. */
export const notATraceReply = "The tracer's answer was not a list of contours.";

const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

/** The contours of a reply; entries without path data or a finite point are left out. A reply that is no list throws. */
export function readTracedContours(reply: unknown): TracedContour[] {
  if (!Array.isArray(reply)) throw new Error(notATraceReply);
  const list: TracedContour[] = [];
  for (const entry of reply) {
    if (entry === null || typeof entry !== "object") continue;
    const { d, x, y } = entry as Record<string, unknown>;
    if (typeof d !== "string" || d.trim() === "" || !finite(x) || !finite(y)) continue;
    list.push({ d, x, y });
  }
  return list;
}

/** Where the photo is shown in the document: its top-left corner and its width, in document units. */
export interface ShownPhoto {
  x: number;
  y: number;
  width: number;
}

/**
 * One compound path (even-odd) of every contour, lying over the shown photo:
 * each entry moved by its (x, y), then scaled by shown width / mask width
 * about (0, 0) and moved to the photo's top-left corner. Not inserted.
 */
export function tracedPath(contours: readonly TracedContour[], maskWidth: number, shown: ShownPhoto): paper.CompoundPath {
  const whole = new paper.CompoundPath({ insert: false });
  whole.fillRule = "evenodd";
  for (const contour of contours) {
    const entry = new paper.CompoundPath({ pathData: contour.d, insert: false });
    entry.translate(new paper.Point(contour.x, contour.y));
    const paths = entry.children.filter((c): c is paper.Path => c instanceof paper.Path && c.segments.length > 0);
    whole.addChildren(paths);
  }
  const scale = shown.width / Math.max(1, maskWidth);
  whole.scale(scale, new paper.Point(0, 0));
  whole.translate(new paper.Point(shown.x, shown.y));
  return whole;
}

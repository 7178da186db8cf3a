// The Trace Photo strip's Apply and its preview: the threshold field's number
// (128 when it is not one) and the background choice ("auto" unless "light"
// or "dark") drive the mask; Apply traces it and adds the contours.
import { reportFailure } from "../../foundation/notices";
import type { EditorEngine } from "../engine/EditorEngine";
import { readStripNumber, readStripText, type StripValues } from "../strips/stripValues";
import { toolStripDefs } from "../strips/toolStripDefs";
import type { TraceBackground } from "./traceMask";

export const placePhotoFirst = "Place a photo first — File → Place Photo for Tracing.";

/** What failures of the strip's Apply are reported as. */
export const traceAction = "Trace Photo";

/** The strip's threshold and background. */
export function traceStripSettings(values: StripValues): { threshold: number; background: TraceBackground } {
  const def = toolStripDefs.trace;
  const typed = readStripNumber(def, values, "threshold");
  const bg = readStripText(def, values, "bg");
  return { threshold: Number.isFinite(typed) ? typed : 128, background: bg === "light" || bg === "dark" ? bg : "auto" };
}

/** Redraws the photo's mask preview for the strip's values (after every change of a field); nothing without a photo. */
export function previewTraceStrip(engine: EditorEngine, values: StripValues): void {
  if (!engine.tracePhoto) return;
  const { threshold, background } = traceStripSettings(values);
  engine.previewTraceMask(threshold, background);
}

/**
 * The strip's Apply: the mask's runs go to the tracer and the answer becomes a
 * new part. Without a photo it warns; a failure is reported for "Trace Photo"
 * and leaves the document as it was. Answers the contours added.
 */
export async function applyTraceStrip(engine: EditorEngine, values: StripValues): Promise<number> {
  const { threshold, background } = traceStripSettings(values);
  const mask = engine.traceMaskRuns(threshold, background);
  if (!mask) {
    engine.refuse(placePhotoFirst);
    return 0;
  }
  try {
    const contours = await engine.traceImage(mask.runs, mask.width, mask.height);
    return engine.commitTrace(contours);
  } catch (thrown) {
    reportFailure(thrown, traceAction);
    return 0;
  }
}

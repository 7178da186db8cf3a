// File → Place Photo for Tracing and File → Remove Photo.
import { commandLabel } from "../../foundation/commandLabels";
import { notify, reportFailure } from "../../foundation/notices";
import { translate } from "../../foundation/translate";
import { loadTraceImage } from "../../editor/trace/tracePhoto";
import { closeToolStrip, openToolStrip } from "./strips";
import { currentEngine, workspaceStore } from "./workspaceStore";

/** What the photo chooser offers. */
export const photoAccept = ".jpg,.jpeg,.png,image/jpeg,image/png";
/** What a failure to place a photo is reported as. */
export const placePhotoAction = "Place Photo for Tracing";

/** Places a chosen file as the tracing photo and opens the Trace Photo strip at its threshold. */
export async function placeChosenPhoto(file: Blob): Promise<void> {
  const engine = currentEngine();
  if (!engine?.content) {
    notify(translate(commandLabel("file.placePhoto")) + translate(" — no document open."), "warn");
    return;
  }
  let threshold: number;
  try {
    const image = await loadTraceImage(file);
    threshold = engine.placeTracePhoto(image);
  } catch (thrown) {
    reportFailure(thrown, placePhotoAction);
    return;
  }
  openToolStrip("trace", { threshold: String(threshold) });
}

/** Opens the photo chooser; the chosen file is placed on the current document. */
export function placePhotoForTracing(): void {
  if (!currentEngine()?.content) {
    notify(translate(commandLabel("file.placePhoto")) + translate(" — no document open."), "warn");
    return;
  }
  const input = document.createElement("input");
  input.type = "file";
  input.accept = photoAccept;
  input.hidden = true;
  input.addEventListener("change", () => {
    const file = input.files?.[0];
    input.remove();
    if (file) void placeChosenPhoto(file);
  });
  input.addEventListener("cancel", () => input.remove());
  document.body.append(input);
  input.click();
}

/** Takes the tracing photo off the current document and closes the Trace Photo strip. */
export function removeTracePhoto(): void {
  currentEngine()?.clearTracePhoto();
  if (workspaceStore.getState().strip === "trace") closeToolStrip();
}

/**
 * Place Photo for Tracing for a photo picked elsewhere (Photo from Phone): the
 * same placing as a chosen file, but a failure is thrown for the caller to
 * show where the photo was picked instead of being reported here.
 */
export async function placePhotoFile(file: Blob): Promise<void> {
  const engine = currentEngine();
  if (!engine?.content) throw new Error(translate(commandLabel("file.placePhoto")) + translate(" — no document open."));
  const image = await loadTraceImage(file);
  const threshold = engine.placeTracePhoto(image);
  openToolStrip("trace", { threshold: String(threshold) });
}

// Photo tracing: the image work on plain arrays, the photo on the canvas, the
// native call and the Trace Photo strip's Apply.
export {
  traceMaxSide,
  traceScale,
  luminance,
  otsuThreshold,
  clampThreshold,
  borderIsLight,
  traceMaskFrom,
  tracePreviewPixels,
  tracePreviewColour,
  tracePreviewAlpha,
  runLengths,
  type TraceBackground,
  type TraceMask,
} from "./traceMask";
export { tracedPath, readTracedContours, notATraceReply, type TracedContour, type ShownPhoto } from "./tracedPath";
export { traceImage, traceHookName, noTracingShell } from "./traceImage";
export {
  placeTracePhoto,
  placeTracePixels,
  previewTraceMask,
  traceMaskRuns,
  commitTrace,
  clearTracePhoto,
  loadTraceImage,
  photoLayerName,
  photoViewShare,
  photoOpacity,
  photoPlaced,
  nothingToTrace,
  unreadablePhoto,
  type TracePhoto,
  type TraceImageSource,
} from "./tracePhoto";
export { applyTraceStrip, previewTraceStrip, traceStripSettings, placePhotoFirst, traceAction } from "./traceStrip";

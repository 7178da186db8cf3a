// The photo under the drawing for tracing: placed on its own locked layer
// above the ghosts, with the blue preview of the part mask over it; the
// traced contours become one new part lying exactly over the photo. The photo
// is no part of the document: undo, saving and the cut never see it.
import paper from "paper";
import { partData } from "../document/partData";
import type { EditorEngine } from "../engine/EditorEngine";
import { tracedPath, type TracedContour } from "./tracedPath";
import { luminance, otsuThreshold, runLengths, traceMaskFrom, tracePreviewPixels, traceScale, type TraceBackground, type TraceMask } from "./traceMask";

/** The name of the photo's layer. */
export const photoLayerName = "photo";

/** The share of the view's width and height the photo is fitted into, and its opacity. */
export const photoViewShare = 0.6;
export const photoOpacity = 0.85;

export const photoPlaced = "Photo placed for tracing";
export const unreadablePhoto = "That file is not a photo this program can read (JPG or PNG).";
export const nothingToTrace = "Nothing to trace — move the threshold until the part is blue";

/** The photo of one engine, while one is placed. */
export interface TracePhoto {
  layer: paper.Layer;
  /** The picture and the mask preview; null where there is no canvas to draw on. */
  raster: paper.Raster | null;
  mask: paper.Raster | null;
  /** Luminance per pixel of the scaled picture. */
  lum: Uint8Array;
  width: number;
  height: number;
  /** The automatic threshold. */
  level: number;
  /** Where the picture is shown, in document units. */
  shown: paper.Rectangle;
}

/** A picture the page can draw: an image, a bitmap or a canvas. */
export type TraceImageSource = HTMLImageElement | ImageBitmap | HTMLCanvasElement;

type Canvas2D = { canvas: HTMLCanvasElement; context: CanvasRenderingContext2D };

/** An off-screen canvas, or null where the page has none (tests in Node). */
function offscreenCanvas(width: number, height: number): Canvas2D | null {
  if (typeof document === "undefined") return null;
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext("2d");
  return context ? { canvas, context } : null;
}

function sourceSize(image: TraceImageSource): { width: number; height: number } {
  const natural = image as HTMLImageElement;
  const width = natural.naturalWidth || image.width;
  const height = natural.naturalHeight || image.height;
  return { width, height };
}

/**
 * Places a picture for tracing: scaled so its longer side is at most 1200 px,
 * shown centred in 60 % of the view at opacity 0.85 with the mask preview at
 * the automatic threshold. Answers that threshold.
 */
export function placeTracePhoto(engine: EditorEngine, image: TraceImageSource): number {
  const size = sourceSize(image);
  if (!(size.width > 0 && size.height > 0)) throw new Error(unreadablePhoto);
  const scaled = traceScale(size.width, size.height);
  const drawn = offscreenCanvas(scaled.width, scaled.height);
  if (!drawn) throw new Error(unreadablePhoto);
  drawn.context.drawImage(image, 0, 0, scaled.width, scaled.height);
  const pixels = drawn.context.getImageData(0, 0, scaled.width, scaled.height);
  return placeTracePixels(engine, pixels.data, scaled.width, scaled.height, drawn.canvas);
}

/** Places a picture already at its traced size (RGBA rows); `picture` draws it, when the page can. */
export function placeTracePixels(engine: EditorEngine, rgba: ArrayLike<number>, width: number, height: number, picture: HTMLCanvasElement | null = null): number {
  clearTracePhoto(engine, false);
  engine.activate();
  const lum = luminance(rgba, width * height);
  const level = otsuThreshold(lum);

  const layer = new paper.Layer();
  layer.name = photoLayerName;
  layer.insertAbove(engine.layers.ghost);
  layer.locked = true;
  engine.layers.art.activate();

  const view = engine.scope.view.bounds;
  const scale = Math.min((photoViewShare * view.width) / width, (photoViewShare * view.height) / height);
  const shownSize = new paper.Size(width * scale, height * scale);
  const shown = new paper.Rectangle(view.center.subtract(new paper.Point(shownSize.width / 2, shownSize.height / 2)), shownSize);

  let raster: paper.Raster | null = null;
  if (picture) {
    raster = new paper.Raster({ insert: false });
    raster.image = picture;
    raster.opacity = photoOpacity;
    raster.scale(scale);
    raster.position = shown.center;
    layer.addChild(raster);
  }
  engine.tracePhoto = { layer, raster, mask: null, lum, width, height, level, shown };
  previewTraceMask(engine, level, "auto");
  engine.emit(photoPlaced);
  return level;
}

/** Redraws the blue preview of the part at this threshold and background. */
export function previewTraceMask(engine: EditorEngine, threshold: number, background: TraceBackground): void {
  const photo = engine.tracePhoto;
  if (!photo || !photo.raster) return;
  engine.activate();
  const mask = traceMaskFrom(photo.lum, photo.width, photo.height, threshold, background);
  const data = new ImageData(tracePreviewPixels(mask), photo.width, photo.height);
  if (!photo.mask) {
    const drawn = offscreenCanvas(photo.width, photo.height);
    if (!drawn) return;
    const raster = new paper.Raster({ insert: false });
    raster.image = drawn.canvas;
    raster.scale(photo.shown.width / photo.width);
    raster.position = photo.shown.center;
    photo.layer.addChild(raster);
    photo.mask = raster;
  }
  photo.mask.setImageData(data);
}

/** The mask at this threshold and background, run-length coded for `trace_image`; null without a photo. */
export function traceMaskRuns(engine: EditorEngine, threshold: number, background: TraceBackground): TraceMask | null {
  const photo = engine.tracePhoto;
  if (!photo) return null;
  const mask = traceMaskFrom(photo.lum, photo.width, photo.height, threshold, background);
  return { runs: runLengths(mask), width: photo.width, height: photo.height };
}

/**
 * Adds the traced contours as one new part over the photo, one undo step:
 * a compound path (even-odd) in the cut colour, width 1 at every zoom, kind
 * "trace", selected. Answers the number of contours; the photo stays.
 */
export function commitTrace(engine: EditorEngine, contours: readonly TracedContour[]): number {
  const photo = engine.tracePhoto;
  const content = engine.content;
  if (!photo || !content || contours.length === 0) {
    engine.refuse(nothingToTrace);
    return 0;
  }
  engine.activate();
  const s = photo.shown;
  const path = tracedPath(contours, photo.width, { x: s.x, y: s.y, width: s.width });
  if (path.children.length === 0) {
    engine.refuse(nothingToTrace);
    return 0;
  }
  if (!content.matrix.isIdentity()) path.transform(content.matrix.inverted());
  engine.begin();
  path.strokeColor = new paper.Color(engine.cutColour());
  path.strokeWidth = 1;
  path.strokeScaling = false;
  path.fillColor = null;
  partData.shape.write(path, "trace");
  content.addChild(path);
  engine.setSelection([path]);
  const n = contours.length;
  engine.emit(n === 1 ? "Traced 1 contour" : "Traced {n} contours", { n });
  return n;
}

/** Takes the photo away (File → Remove Tracing Photo); the document is untouched. */
export function clearTracePhoto(engine: EditorEngine, report = true): boolean {
  const photo = engine.tracePhoto;
  if (!photo) return false;
  engine.activate();
  photo.layer.remove();
  engine.tracePhoto = null;
  if (report) engine.emit();
  return true;
}

/** Decodes a chosen file (JPG or PNG) into a picture for `placeTracePhoto`; one that does not decode rejects with the unreadable-photo sentence. */
export async function loadTraceImage(file: Blob): Promise<HTMLImageElement> {
  const url = URL.createObjectURL(file);
  try {
    const image = new Image();
    image.src = url;
    await image.decode();
    if (!(image.naturalWidth > 0 && image.naturalHeight > 0)) throw new Error(unreadablePhoto);
    return image;
  } catch {
    throw new Error(unreadablePhoto);
  } finally {
    URL.revokeObjectURL(url);
  }
}

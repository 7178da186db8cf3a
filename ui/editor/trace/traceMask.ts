// The image work of photo tracing on plain arrays: the scaled size, the
// luminance of every pixel, the automatic threshold, the part mask with its
// blue preview, and the run-length coding `trace_image` takes.

/** The longer side of a photo as it is traced, in pixels. */
export const traceMaxSide = 1200;

/** Which side of the threshold is the table: "auto" reads it from the photo's border. */
export type TraceBackground = "auto" | "light" | "dark";

/** The arguments of `trace_image`: the row-major mask coded as alternate runs of 0 and 1, starting with 0. */
export interface TraceMask {
  runs: number[];
  width: number;
  height: number;
}

/** The colour of part pixels in the preview, and its alpha out of 255. */
export const tracePreviewColour: readonly [number, number, number] = [40, 110, 255];
export const tracePreviewAlpha = 120;

/** The size a photo is traced at: its longer side at most 1200 px, never enlarged, each side at least 1. */
export function traceScale(width: number, height: number): { factor: number; width: number; height: number } {
  const factor = Math.min(1, traceMaxSide / Math.max(width, height, 1));
  return { factor, width: Math.max(1, Math.round(width * factor)), height: Math.max(1, Math.round(height * factor)) };
}

/** One byte per pixel from RGBA: round(0.299 R + 0.587 G + 0.114 B); alpha is ignored. */
export function luminance(rgba: ArrayLike<number>, pixels = Math.floor(rgba.length / 4)): Uint8Array {
  const lum = new Uint8Array(pixels);
  for (let i = 0; i < pixels; i++) {
    const o = i * 4;
    lum[i] = Math.round(0.299 * rgba[o]! + 0.587 * rgba[o + 1]! + 0.114 * rgba[o + 2]!);
  }
  return lum;
}

/**
 * Otsu's threshold over the 256-bin histogram: the level whose lower class (at
 * or below it) and upper class are furthest apart, weighted by their sizes;
 * 128 when no level splits the pixels in two.
 */
export function otsuThreshold(lum: ArrayLike<number>): number {
  const histogram = new Float64Array(256);
  for (let i = 0; i < lum.length; i++) histogram[lum[i]!]! += 1;
  const total = lum.length;
  let sumAll = 0;
  for (let level = 0; level < 256; level++) sumAll += level * histogram[level]!;
  let best = -1;
  let bestVariance = 0;
  let lowerCount = 0;
  let lowerSum = 0;
  for (let level = 0; level < 256; level++) {
    lowerCount += histogram[level]!;
    lowerSum += level * histogram[level]!;
    if (lowerCount === 0) continue;
    const upperCount = total - lowerCount;
    if (upperCount === 0) break;
    const lowerMean = lowerSum / lowerCount;
    const upperMean = (sumAll - lowerSum) / upperCount;
    const variance = lowerCount * upperCount * (lowerMean - upperMean) ** 2;
    if (variance > bestVariance) {
      bestVariance = variance;
      best = level;
    }
  }
  return best < 0 ? 128 : best;
}

/** The threshold as the mask uses it: a whole level from 0 to 255 (128 for a value that is not a number). */
export function clampThreshold(threshold: number): number {
  return Number.isFinite(threshold) ? Math.min(255, Math.max(0, Math.round(threshold))) : 128;
}

/** Whether most of the photo's border (the top and bottom rows, the left and right columns between them) is brighter than t. */
export function borderIsLight(lum: ArrayLike<number>, width: number, height: number, t: number): boolean {
  let border = 0;
  let brighter = 0;
  const look = (i: number) => {
    border++;
    if (lum[i]! > t) brighter++;
  };
  for (let x = 0; x < width; x++) {
    look(x);
    if (height > 1) look((height - 1) * width + x);
  }
  for (let y = 1; y < height - 1; y++) {
    look(y * width);
    if (width > 1) look(y * width + width - 1);
  }
  return brighter * 2 >= border;
}

/**
 * The part mask (1 for the part): on a light background the pixels at or below
 * the threshold, on a dark one those above it; "auto" asks the border.
 */
export function traceMaskFrom(lum: ArrayLike<number>, width: number, height: number, threshold: number, background: TraceBackground): Uint8Array {
  const t = clampThreshold(threshold);
  const light = background === "auto" ? borderIsLight(lum, width, height, t) : background === "light";
  const pixels = width * height;
  const mask = new Uint8Array(pixels);
  for (let i = 0; i < pixels; i++) mask[i] = light ? (lum[i]! <= t ? 1 : 0) : lum[i]! > t ? 1 : 0;
  return mask;
}

/** The preview over the photo: part pixels in the preview blue at alpha 120, the rest transparent. */
export function tracePreviewPixels(mask: ArrayLike<number>): Uint8ClampedArray<ArrayBuffer> {
  const rgba = new Uint8ClampedArray(mask.length * 4);
  const [r, g, b] = tracePreviewColour;
  for (let i = 0; i < mask.length; i++) {
    if (mask[i] !== 1) continue;
    const o = i * 4;
    rgba[o] = r;
    rgba[o + 1] = g;
    rgba[o + 2] = b;
    rgba[o + 3] = tracePreviewAlpha;
  }
  return rgba;
}

/** Run lengths of the mask in row-major order, alternately 0 and 1 starting with 0 (a first run of 0 when it starts with 1). */
export function runLengths(mask: ArrayLike<number>): number[] {
  const runs: number[] = [];
  let value = 0;
  let run = 0;
  for (let i = 0; i < mask.length; i++) {
    const bit = mask[i] === 1 ? 1 : 0;
    if (bit !== value) {
      runs.push(run);
      value = bit;
      run = 0;
    }
    run++;
  }
  runs.push(run);
  return runs;
}

// Writing a pattern file: a fixed root that states the page in inches and the
// units per inch, our title, and the content as the scene library exports it.
import paper from "paper";
import { withFileColours } from "./fileColours";
import { unitsAttribute } from "./readPatternSvg";
import { type RawSegment, zeroHandle } from "./paperFields";

// Content coordinates are written to this many decimals of a document unit.
const contentDecimals = 3;

export const patternTitle = "ZEFT Software pattern";
export const nothingToSave = "This document has no geometry to save.";

/** A number rounded to 6 decimals and printed in its shortest form ("12.5", never "-0"). */
export function formatNumber(value: number): string {
  const rounded = Number(value.toFixed(6));
  return Object.is(rounded, -0) ? "0" : String(rounded);
}

/** The file text of a document whose `content` has at least one part. */
export function writePatternSvg(content: paper.Group | null, unitsPerInch: number): string {
  if (!content || content.children.length === 0) throw new Error(nothingToSave);
  return withFileColours(content, unitsPerInch, () => {
    const b = content.bounds;
    // A detached element repeats the namespace the root already declares.
    const body = (onWrittenGrid(content, () => content.exportSVG({ asString: true, precision: contentDecimals })) as unknown as string).replace(
      /^(<[A-Za-z]+) xmlns="http:\/\/www\.w3\.org\/2000\/svg"/,
      "$1",
    );
    const root =
      `<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" version="1.1"` +
      ` width="${formatNumber(b.width / unitsPerInch)}in" height="${formatNumber(b.height / unitsPerInch)}in"` +
      ` viewBox="${[b.x, b.y, b.width, b.height].map(formatNumber).join(" ")}"` +
      ` ${unitsAttribute}="${formatNumber(unitsPerInch)}">`;
    const lines = ['<?xml version="1.0" encoding="UTF-8"?>', root, `<title>${patternTitle}</title>`, body.replace(/\r\n?/g, "\n"), "</svg>"];
    return `${lines.join("\n")}\n`;
  });
}

/**
 * Path data is written relative, each step from the point before rounded on
 * its own, so the rounding of a long outline would add up along it and the
 * file read back would drift from the drawing by far more than its decimals.
 * For the time of `write` every point and handle end sits on the grid of the
 * written decimals: each step is then written exactly and every point reads
 * back within half a unit of the last decimal of where it was.
 *
 * The grid numbers are put straight into the segments and the kept ones back
 * after, without the change notices of moving a point: nothing but the path
 * data is read in between, and the drawing is left exactly as it was.
 */
function onWrittenGrid<T>(content: paper.Item, write: () => T): T {
  const scale = 10 ** contentDecimals;
  const snap = (v: number) => Math.round(v * scale) / scale;
  const segments: RawSegment[] = [];
  const visit = (item: paper.Item) => {
    if (item instanceof paper.Path) for (const s of item.segments) segments.push(s as unknown as RawSegment);
    for (const child of item.children ?? []) visit(child);
  };
  visit(content);
  const kept = new Float64Array(segments.length * 6);
  try {
    segments.forEach((s, i) => {
      const { _point: p, _handleIn: hi, _handleOut: ho } = s;
      const at = i * 6;
      const [x, y, inX, inY, outX, outY] = [p._x, p._y, hi._x, hi._y, ho._x, ho._y];
      kept[at] = x;
      kept[at + 1] = y;
      kept[at + 2] = inX;
      kept[at + 3] = inY;
      kept[at + 4] = outX;
      kept[at + 5] = outY;
      const gx = snap(x);
      const gy = snap(y);
      p._x = gx;
      p._y = gy;
      if (!(Math.abs(inX) <= zeroHandle && Math.abs(inY) <= zeroHandle)) {
        hi._x = snap(x + inX) - gx;
        hi._y = snap(y + inY) - gy;
      }
      if (!(Math.abs(outX) <= zeroHandle && Math.abs(outY) <= zeroHandle)) {
        ho._x = snap(x + outX) - gx;
        ho._y = snap(y + outY) - gy;
      }
    });
    return write();
  } finally {
    segments.forEach((s, i) => {
      const at = i * 6;
      s._point._x = kept[at]!;
      s._point._y = kept[at + 1]!;
      s._handleIn._x = kept[at + 2]!;
      s._handleIn._y = kept[at + 3]!;
      s._handleOut._x = kept[at + 4]!;
      s._handleOut._y = kept[at + 5]!;
    });
  }
}

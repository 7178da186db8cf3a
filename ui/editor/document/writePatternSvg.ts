// Writing a pattern file: a fixed root that states the page in inches and the
// units per inch, our title, and the content as the scene library exports it.
import paper from "paper";
import { withFileColours } from "./fileColours";
import { unitsAttribute } from "./readPatternSvg";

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
 */
function onWrittenGrid<T>(content: paper.Item, write: () => T): T {
  const scale = 10 ** contentDecimals;
  const snap = (p: paper.Point) => new paper.Point(Math.round(p.x * scale) / scale, Math.round(p.y * scale) / scale);
  const kept: Array<[paper.Segment, paper.Point, paper.Point, paper.Point]> = [];
  const visit = (item: paper.Item) => {
    if (item instanceof paper.Path) {
      for (const s of item.segments) {
        const point = s.point.clone();
        const handleIn = s.handleIn.clone();
        const handleOut = s.handleOut.clone();
        kept.push([s, point, handleIn, handleOut]);
        const at = snap(point);
        const inEnd = snap(point.add(handleIn));
        const outEnd = snap(point.add(handleOut));
        s.point = at;
        s.handleIn = handleIn.isZero() ? handleIn : inEnd.subtract(at);
        s.handleOut = handleOut.isZero() ? handleOut : outEnd.subtract(at);
      }
    }
    for (const child of item.children ?? []) visit(child);
  };
  try {
    visit(content);
    return write();
  } finally {
    for (const [s, point, handleIn, handleOut] of kept) {
      s.point = point;
      s.handleIn = handleIn;
      s.handleOut = handleOut;
    }
  }
}

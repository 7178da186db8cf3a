// Writing a pattern file: a fixed root that states the page in inches and the
// units per inch, our title, and the content as the scene library exports it.
import { withFileColours } from "./fileColours";
import { unitsAttribute } from "./readPatternSvg";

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
    const body = (content.exportSVG({ asString: true, precision: 3 }) as unknown as string).replace(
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

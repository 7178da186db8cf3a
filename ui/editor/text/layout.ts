// Lays a text out in a font: lines at their baselines, each glyph's outline as
// path data. Everything is in document units; the anchor is the left end of
// the first baseline.
import type { Glyph } from "opentype.js";
import type { TextSpec } from "../document/partData";
import type { LoadedFont } from "./fonts";

export interface TextLayout {
  /** One path data string per glyph that has an outline. */
  outlines: string[];
  lines: number;
  fontSize: number;
  /** Each line's width: its last letter's advance ends it, with no tracking after it. */
  lineWidths: number[];
}

interface LaidLine {
  glyphs: Glyph[];
  xs: number[];
  width: number;
}

/** The font size at which capitals are `capHeight` tall. */
export function fontSizeFor(font: LoadedFont, capHeight: number): number {
  return capHeight / font.capRatio;
}

function layLine(loaded: LoadedFont, line: string, scale: number, tracking: number): LaidLine {
  const font = loaded.font;
  const glyphs = line.length === 0 ? [] : font.stringToGlyphs(line);
  const xs: number[] = [];
  let x = 0;
  glyphs.forEach((glyph, i) => {
    xs.push(x);
    const next = glyphs[i + 1];
    x += (glyph.advanceWidth ?? 0) * scale + (next ? font.getKerningValue(glyph, next) * scale : 0) + tracking;
  });
  const width = glyphs.length === 0 ? 0 : Math.max(0, x - tracking);
  return { glyphs, xs, width };
}

function lineShift(align: TextSpec["align"], blockWidth: number, lineWidth: number): number {
  if (align === "center") return (blockWidth - lineWidth) / 2;
  if (align === "right") return blockWidth - lineWidth;
  return 0;
}

/** The outlines of a text at an anchor, or null when it draws nothing. */
export function layoutText(loaded: LoadedFont, spec: TextSpec, anchorX: number, anchorY: number): TextLayout | null {
  const lines = spec.text.split("\n");
  if (!lines.some((l) => l.length > 0)) return null;
  const fontSize = fontSizeFor(loaded, spec.size);
  const scale = fontSize / loaded.font.unitsPerEm;
  const laid = lines.map((line) => layLine(loaded, line, scale, spec.tracking));
  const blockWidth = Math.max(...laid.map((l) => l.width));
  const outlines: string[] = [];
  laid.forEach((line, i) => {
    const baseline = anchorY + i * fontSize * spec.lineSpacing;
    const shift = lineShift(spec.align, blockWidth, line.width);
    line.glyphs.forEach((glyph, g) => {
      const path = glyph.getPath(anchorX + shift + line.xs[g]!, baseline, fontSize);
      if (path.commands.length === 0) return;
      const d = path.toPathData({ decimalPlaces: 3 });
      if (d.trim() !== "") outlines.push(d);
    });
  });
  return outlines.length === 0 ? null : { outlines, lines: lines.length, fontSize, lineWidths: laid.map((l) => l.width) };
}

// Lays a text out in a font: lines at their baselines, each glyph's outline as
// path data. Everything is in document units; the anchor is the left end of
// the first baseline.
import type { Glyph, PathCommand } from "opentype.js";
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

const decimals = 3;

function num(v: number): string {
  const text = v.toFixed(decimals);
  return text.includes(".") ? text.replace(/\.?0+$/, "") : text;
}

/**
 * A glyph outline as path data at 3 decimals, in the document's y-down frame
 * as the parser gives it. Written here rather than by the parser, whose own
 * writer flips the outline by default and turns coordinates with a tiny
 * fractional part (float noise such as 510.0000000000001) into NaN.
 */
export function pathData(commands: readonly PathCommand[]): string {
  const parts: string[] = [];
  for (const c of commands) {
    switch (c.type) {
      case "M":
      case "L":
        parts.push(`${c.type}${num(c.x)} ${num(c.y)}`);
        break;
      case "Q":
        parts.push(`Q${num(c.x1)} ${num(c.y1)} ${num(c.x)} ${num(c.y)}`);
        break;
      case "C":
        parts.push(`C${num(c.x1)} ${num(c.y1)} ${num(c.x2)} ${num(c.y2)} ${num(c.x)} ${num(c.y)}`);
        break;
      case "Z":
        parts.push("Z");
        break;
    }
  }
  return parts.join("");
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
      const d = pathData(path.commands);
      if (d !== "") outlines.push(d);
    });
  });
  return outlines.length === 0 ? null : { outlines, lines: lines.length, fontSize, lineWidths: laid.map((l) => l.width) };
}

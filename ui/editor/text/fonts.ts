// Loading the shipped fonts: one shared promise per font, the parser module
// loaded once and lazily (its own chunk), a failed load dropped so the next
// request tries again.
import type { Font } from "opentype.js";
import { translate } from "../../foundation/translate";
import { fontEntry, fontUrl } from "./fontCatalogue";

/** A parsed font with its cap-height ratio (computed once). */
export interface LoadedFont {
  id: string;
  font: Font;
  /** Height of "H" at one em, as a share of the em. */
  capRatio: number;
}

type Parser = (bytes: ArrayBuffer) => Font;

const loads = new Map<string, Promise<LoadedFont>>();
let parser: Promise<Parser> | null = null;

function loadParser(): Promise<Parser> {
  if (!parser) {
    parser = import("opentype.js").then((m) => {
      const mod = m as unknown as { parse?: Parser; default?: { parse?: Parser } };
      const parse = mod.parse ?? mod.default?.parse;
      if (!parse) throw new Error("The font parser did not load");
      return parse;
    });
    parser.catch(() => {
      parser = null;
    });
  }
  return parser;
}

/** The ratio used when a font's "H" gives none that makes sense. */
export const fallbackCapRatio = 0.7;

export function capHeightRatio(font: Font): number {
  const em = font.unitsPerEm;
  const box = font.charToGlyph("H").getPath(0, 0, em).getBoundingBox();
  const ratio = (box.y2 - box.y1) / em;
  return Number.isFinite(ratio) && ratio > 0.2 && ratio <= 1.2 ? ratio : fallbackCapRatio;
}

async function readFontFile(id: string, url: string): Promise<ArrayBuffer> {
  const failed = () => new Error(translate('Could not read the font file for "{id}"', { id }));
  let reply: Response;
  try {
    reply = await fetch(url);
  } catch {
    throw failed();
  }
  if (!reply.ok) throw failed();
  try {
    return await reply.arrayBuffer();
  } catch {
    throw failed();
  }
}

async function load(id: string): Promise<LoadedFont> {
  const entry = fontEntry(id);
  if (!entry) throw new Error(translate('Unknown font "{id}"', { id }));
  const [parse, bytes] = await Promise.all([loadParser(), readFontFile(id, fontUrl(entry))]);
  let font: Font;
  try {
    font = parse(bytes);
  } catch (e) {
    throw new Error(`${translate('Could not read the font file for "{id}"', { id })} (${e instanceof Error ? e.message : String(e)})`);
  }
  return { id, font, capRatio: capHeightRatio(font) };
}

/** The parsed font for a catalogue id; rejects with a sentence naming the font. */
export function loadFont(id: string): Promise<LoadedFont> {
  const known = loads.get(id);
  if (known) return known;
  const pending = load(id);
  loads.set(id, pending);
  pending.catch(() => {
    if (loads.get(id) === pending) loads.delete(id);
  });
  return pending;
}

/** Forgets every loaded font (tests). */
export function forgetFonts(): void {
  loads.clear();
}

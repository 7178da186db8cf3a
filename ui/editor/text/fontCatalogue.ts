// The nine fonts shipped with the editor, in the order the Text strip lists
// them. Every one is under the Apache License 2.0; `copyright` is the font's own
// copyright record up to "All rights reserved." with the licence named after it.
import { translate } from "../../foundation/translate";

export type FontKind = "sans" | "condensed" | "marker" | "display" | "typewriter" | "script";

export interface FontEntry {
  id: string;
  label: string;
  family: string;
  style: "Regular" | "Bold";
  licence: "Apache-2.0";
  copyright: string;
  cyrillic: boolean;
  kind: FontKind;
  /** The file name under the served fonts folder. */
  file: string;
}

export const defaultFontId = "roboto-regular";

const robotoCopyright = "Copyright 2011 Google Inc. All Rights Reserved. Licensed under Apache-2.0.";
const astigmatic2010 = "Copyright (c) 2010 by Brian J. Bonislawsky DBA Astigmatic (AOETI). All rights reserved. Licensed under Apache-2.0.";

function entry(
  id: string,
  label: string,
  family: string,
  style: FontEntry["style"],
  cyrillic: boolean,
  kind: FontKind,
  file: string,
  copyright: string,
): FontEntry {
  return { id, label, family, style, licence: "Apache-2.0", copyright, cyrillic, kind, file };
}

export const fontCatalogue: readonly FontEntry[] = [
  entry("roboto-regular", "Roboto Regular", "Roboto", "Regular", true, "sans", "Roboto-Regular.ttf", robotoCopyright),
  entry("roboto-bold", "Roboto Bold", "Roboto", "Bold", true, "sans", "Roboto-Bold.ttf", robotoCopyright),
  entry("roboto-condensed-regular", "Roboto Condensed", "Roboto Condensed", "Regular", true, "condensed", "RobotoCondensed-Regular.ttf", robotoCopyright),
  entry("roboto-condensed-bold", "Roboto Condensed Bold", "Roboto Condensed", "Bold", true, "condensed", "RobotoCondensed-Bold.ttf", robotoCopyright),
  entry(
    "permanent-marker",
    "Permanent Marker",
    "Permanent Marker",
    "Regular",
    false,
    "marker",
    "PermanentMarker-Regular.ttf",
    "Copyright (c) 2010 by Font Diner, Inc. All rights reserved. Licensed under Apache-2.0.",
  ),
  entry("luckiest-guy", "Luckiest Guy", "Luckiest Guy", "Regular", false, "display", "LuckiestGuy-Regular.ttf", astigmatic2010),
  entry("ultra", "Ultra", "Ultra", "Regular", false, "display", "Ultra-Regular.ttf", astigmatic2010),
  entry("special-elite", "Special Elite", "Special Elite", "Regular", false, "typewriter", "SpecialElite-Regular.ttf", astigmatic2010),
  entry(
    "yellowtail",
    "Yellowtail",
    "Yellowtail",
    "Regular",
    false,
    "script",
    "Yellowtail-Regular.ttf",
    "Copyright (c) 2011 by Brian J. Bonislawsky DBA Astigmatic (AOETI). All rights reserved. Licensed under Apache-2.0.",
  ),
];

export function fontEntry(id: string): FontEntry | null {
  return fontCatalogue.find((f) => f.id === id) ?? null;
}

/** The served address of a font file. */
export function fontUrl(entry: FontEntry): string {
  return `/fonts/${entry.file}`;
}

/** The served address of the Apache License 2.0 text. */
export const licenceUrl = "/fonts/Apache-2.0.txt";

/**
 * The copyright sentence kept for a font, made from its copyright record: the
 * record up to and including "All rights reserved." (any case), then the licence.
 * Null when the record has no such words.
 */
export function copyrightSentence(record: string): string | null {
  const match = /^[\s\S]*?all rights reserved\./i.exec(record);
  return match ? `${match[0].trim()} Licensed under Apache-2.0.` : null;
}

/** The distinct copyright sentences, one a line, for the About dialog. */
export function fontCopyrights(): string {
  return [...new Set(fontCatalogue.map((f) => f.copyright))].join("\n");
}

/** The full Apache License 2.0 text that ships beside the fonts. */
export async function fontLicenceText(): Promise<string> {
  const reply = await fetch(licenceUrl);
  if (!reply.ok) throw new Error(translate("Could not read the font licence text"));
  return reply.text();
}

/** A font's choice in the Text strip: its label, two blanks and the scripts it draws. */
export function fontChoiceLabel(entry: FontEntry): string {
  return `${entry.label}  ${translate(entry.cyrillic ? "(Latin + Cyrillic)" : "(Latin)")}`;
}

/** The Text strip's font choices, in catalogue order. */
export function fontChoices(): Array<{ value: string; label: string }> {
  return fontCatalogue.map((entry) => ({ value: entry.id, label: fontChoiceLabel(entry) }));
}

/** The rows under the names the strip table uses. */
export type FontRow = FontEntry;
export const fontRows: readonly FontRow[] = fontCatalogue;

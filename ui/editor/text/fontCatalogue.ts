// The nine fonts shipped for lettering, in the order the Text strip lists
// them. The font files are among the interface's assets under `file`.
import { translate } from "../../foundation/translate";

export type FontKind = "sans" | "condensed" | "marker" | "display" | "typewriter" | "script";

export interface FontRow {
  id: string;
  label: string;
  family: string;
  style: "Regular" | "Bold";
  /** The font draws Cyrillic letters. */
  cyrillic: boolean;
  kind: FontKind;
  /** The file's name among the interface's font assets. */
  file: string;
}

export const defaultFontId = "roboto-regular";

export const fontRows: readonly FontRow[] = [
  { id: "roboto-regular", label: "Roboto Regular", family: "Roboto", style: "Regular", cyrillic: true, kind: "sans", file: "Roboto-Regular.ttf" },
  { id: "roboto-bold", label: "Roboto Bold", family: "Roboto", style: "Bold", cyrillic: true, kind: "sans", file: "Roboto-Bold.ttf" },
  {
    id: "roboto-condensed-regular",
    label: "Roboto Condensed",
    family: "Roboto Condensed",
    style: "Regular",
    cyrillic: true,
    kind: "condensed",
    file: "RobotoCondensed-Regular.ttf",
  },
  {
    id: "roboto-condensed-bold",
    label: "Roboto Condensed Bold",
    family: "Roboto Condensed",
    style: "Bold",
    cyrillic: true,
    kind: "condensed",
    file: "RobotoCondensed-Bold.ttf",
  },
  { id: "permanent-marker", label: "Permanent Marker", family: "Permanent Marker", style: "Regular", cyrillic: false, kind: "marker", file: "PermanentMarker-Regular.ttf" },
  { id: "luckiest-guy", label: "Luckiest Guy", family: "Luckiest Guy", style: "Regular", cyrillic: false, kind: "display", file: "LuckiestGuy-Regular.ttf" },
  { id: "ultra", label: "Ultra", family: "Ultra", style: "Regular", cyrillic: false, kind: "display", file: "Ultra-Regular.ttf" },
  { id: "special-elite", label: "Special Elite", family: "Special Elite", style: "Regular", cyrillic: false, kind: "typewriter", file: "SpecialElite-Regular.ttf" },
  { id: "yellowtail", label: "Yellowtail", family: "Yellowtail", style: "Regular", cyrillic: false, kind: "script", file: "Yellowtail-Regular.ttf" },
];

/** The Text strip's font choices: each label, two blanks and the scripts it draws. */
export function fontChoices(): Array<{ value: string; label: string }> {
  return fontRows.map((row) => ({ value: row.id, label: `${row.label}  ${translate(row.cyrillic ? "(Latin + Cyrillic)" : "(Latin)")}` }));
}

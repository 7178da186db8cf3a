// The values of an open strip: texts by field key. They start as the strip's
// defaults with every default length written in the display unit (fine
// precision); typed lengths follow a change of unit; reading falls back to the
// default when a text does not parse.
import { formatLengthNumber, parseLength, type UnitSystem } from "../../foundation/units";
import type { ToolStripDef } from "./toolStripDefs";

export type StripValues = Readonly<Record<string, string>>;

/** The values a strip opens with. */
export function initialStripValues(def: ToolStripDef, units: UnitSystem): Record<string, string> {
  const values: Record<string, string> = { ...def.defaults };
  for (const [key, inches] of Object.entries(def.lengths)) values[key] = formatLengthNumber(inches, "fine", units);
  return values;
}

/** The values after the display unit changed: each length field that parses is rewritten in the new unit. */
export function convertStripValues(def: ToolStripDef, values: StripValues, from: UnitSystem, to: UnitSystem): Record<string, string> {
  const out: Record<string, string> = { ...values };
  if (from === to) return out;
  for (const field of def.fields) {
    if (field.kind !== "length") continue;
    const text = values[field.key];
    if (text === undefined) continue;
    const inches = parseLength(text, from);
    if (inches !== null) out[field.key] = formatLengthNumber(inches, "fine", to);
  }
  return out;
}

/** The default length of a field in inches (0 when the strip gives none). */
function defaultLength(def: ToolStripDef, key: string): number {
  const inches = def.lengths[key];
  if (inches !== undefined) return inches;
  const text = Number(def.defaults[key]);
  return Number.isFinite(text) ? text : 0;
}

/** A length field's value in inches: the typed text in the display unit, else the default. */
export function readStripLength(def: ToolStripDef, values: StripValues, key: string, units: UnitSystem): number {
  const text = values[key];
  const inches = text === undefined ? null : parseLength(text, units);
  return inches ?? defaultLength(def, key);
}

/** A number field's value: the text as a number when finite, else the default (NaN when there is none). */
export function readStripNumber(def: ToolStripDef, values: StripValues, key: string): number {
  const parse = (text: string | undefined) => (text === undefined || text.trim() === "" ? NaN : Number(text.trim().replace(",", ".")));
  const typed = parse(values[key]);
  return Number.isFinite(typed) ? typed : parse(def.defaults[key]);
}

/** A text value, or the default. */
export function readStripText(def: ToolStripDef, values: StripValues, key: string): string {
  return values[key] ?? def.defaults[key] ?? "";
}

/** A check field's value ("1" on). */
export function readStripCheck(def: ToolStripDef, values: StripValues, key: string): boolean {
  return readStripText(def, values, key) === "1";
}

/** A lengthSelect's value in inches (its texts are inches), else the default. */
export function readStripChoiceLength(def: ToolStripDef, values: StripValues, key: string): number {
  const typed = Number(values[key]);
  return Number.isFinite(typed) && values[key] !== "" ? typed : defaultLength(def, key);
}

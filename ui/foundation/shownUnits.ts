// Lengths, sizes, areas and roll lengths as the operator reads them in the
// window's language: the same figures as the units module writes, with the
// unit's word translated and the language's decimal mark.
import { currentLanguage, translateIn, type Language } from "./translate";
import {
  areaUnitLabel,
  currentUnits,
  formatArea,
  formatLength,
  formatRollLength,
  formatSize,
  formatSqft,
  unitLabel,
  type AreaSize,
  type Precision,
  type UnitSystem,
} from "./units";

/** The dictionary's context of the unit words ("in" alone is too short a key to share). */
export const unitContext = "unit";

/** The unit words the formatters write, each with its Russian entry. */
export const unitWords = ["in", "mm", "m", "yd", "in²", "cm²", "ft²", "m²"] as const;

/** A unit's word in the window's language. */
export function unitWord(word: string, lang: Language = currentLanguage()): string {
  return lang === "en" ? word : translateIn(unitContext, word);
}

/** The display unit's word: "мм", "дюйм". */
export function unitShown(units: UnitSystem = currentUnits(), lang: Language = currentLanguage()): string {
  return unitWord(unitLabel(units), lang);
}

export function areaUnitShown(size: AreaSize = "small", units: UnitSystem = currentUnits(), lang: Language = currentLanguage()): string {
  return unitWord(areaUnitLabel(size, units), lang);
}

/**
 * A measurement as the units module writes it ("12.5 × 3.0 in") in the
 * window's language: the decimal comma in Russian and the last word translated.
 */
export function measureShown(text: string, lang: Language = currentLanguage()): string {
  if (lang === "en") return text;
  const space = text.lastIndexOf(" ");
  const number = (space < 0 ? text : text.slice(0, space)).replace(/(\d)\.(\d)/g, "$1,$2");
  return space < 0 ? number : `${number} ${unitWord(text.slice(space + 1), lang)}`;
}

export function lengthShown(inches: number, precision: Precision = "fine", units: UnitSystem = currentUnits()): string {
  return measureShown(formatLength(inches, precision, units));
}

export function sizeShown(widthIn: number, heightIn: number, precision: Precision = "coarse", units: UnitSystem = currentUnits()): string {
  return measureShown(formatSize(widthIn, heightIn, precision, units));
}

export function areaShown(squareInches: number, size: AreaSize = "small", units: UnitSystem = currentUnits()): string {
  return measureShown(formatArea(squareInches, size, units));
}

export function rollLengthShown(yards: number | string, units: UnitSystem = currentUnits()): string {
  return measureShown(formatRollLength(yards, units));
}

export function sqftShown(squareFeet: number, units: UnitSystem = currentUnits()): string {
  return measureShown(formatSqft(squareFeet, units));
}

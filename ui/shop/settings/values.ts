// How the settings page reads what is typed and shows what is stored: numbers
// with "," as the decimal point, the currency choice, money per area in the
// shop's units, and the margin a markup gives.
import type { Language } from "../../foundation/translate";
import type { UnitSystem } from "../../foundation/units";
import { marginFromMarkup, sqftPerSqm } from "../quote/pricing";

/** A typed number: "," counts as the decimal point; blank or not a number is none. */
export function typedNumber(text: string): number | null {
  const trimmed = text.trim().replace(",", ".");
  if (trimmed === "") return null;
  const n = Number(trimmed);
  return Number.isFinite(n) ? n : null;
}

/** A stored number as a field shows it; none as blank. */
export function numberText(value: number | null | undefined): string {
  return typeof value === "number" && Number.isFinite(value) ? String(value) : "";
}

/** Money per square foot as shown: per square metre in the metric system, two decimals. */
export function perAreaText(perSqft: number | null | undefined, units: UnitSystem): string {
  if (typeof perSqft !== "number" || !Number.isFinite(perSqft)) return "";
  return (units === "metric" ? perSqft * sqftPerSqm : perSqft).toFixed(2);
}

/** Money per area as typed, stored per square foot. */
export function perSqftOf(typed: number, units: UnitSystem): number {
  return units === "metric" ? typed / sqftPerSqm : typed;
}

/** The margin a markup gives, as a whole percentage followed by " %"; "—" when none. */
export function marginText(markup: number | null): string {
  const margin = marginFromMarkup(markup);
  return margin === null ? "—" : `${Math.round(margin * 100)} %`;
}

const locales: Readonly<Record<Language, string>> = { ru: "ru-RU", en: "en-US" };
const threeCapitals = /^[A-Z]{3}$/;

/** The active ISO 4217 codes this runtime knows, alphabetical. */
export function knownCurrencies(): string[] {
  const supported = (Intl as unknown as { supportedValuesOf?: (key: string) => string[] }).supportedValuesOf;
  const codes = typeof supported === "function" ? supported("currency") : ["EUR", "RUB", "USD"];
  return [...codes].sort();
}

/** "<code> — <narrow symbol> <name>", or "<code> — <name>" when the symbol is the code itself. */
export function currencyLabel(code: string, language: Language): string {
  const locale = locales[language];
  let name = code;
  let symbol = code;
  try {
    name = new Intl.DisplayNames([locale], { type: "currency" }).of(code) ?? code;
  } catch {
    // the code stands for itself
  }
  try {
    symbol =
      new Intl.NumberFormat(locale, { style: "currency", currency: code, currencyDisplay: "narrowSymbol" }).formatToParts(0).find((p) => p.type === "currency")?.value ?? code;
  } catch {
    // the code stands for itself
  }
  return symbol === code ? `${code} — ${name}` : `${code} — ${symbol} ${name}`;
}

/** The currency choice: the stored code first when it is three capitals the runtime does not list, then every known code. */
export function currencyChoices(stored: string | null | undefined, language: Language): Array<{ code: string; label: string }> {
  const known = knownCurrencies();
  const codes = typeof stored === "string" && threeCapitals.test(stored) && !known.includes(stored) ? [stored, ...known] : known;
  return codes.map((code) => ({ code, label: currencyLabel(code, language) }));
}

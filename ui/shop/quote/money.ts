// Money as the quote pages show it: the runtime's currency format in the
// language's locale, at most two decimals.
import { currentLanguage } from "../../foundation/translate";

const locales = { ru: "ru-RU", en: "en-US" } as const;

/** The amount in the language's currency format; "—" for none; "<amount with 2 decimals> <currency>" when the runtime refuses the currency. */
export function formatMoneyIn(amount: number | null | undefined, currency: string, language: "ru" | "en"): string {
  if (typeof amount !== "number" || !Number.isFinite(amount)) return "—";
  const code = currency.trim() === "" ? "RUB" : currency.trim();
  const locale = locales[language];
  try {
    const natural = new Intl.NumberFormat(locale, { style: "currency", currency: code }).resolvedOptions();
    return new Intl.NumberFormat(locale, {
      style: "currency",
      currency: code,
      minimumFractionDigits: Math.min(natural.minimumFractionDigits ?? 2, 2),
      maximumFractionDigits: 2,
    }).format(amount);
  } catch {
    return `${amount.toFixed(2)} ${code}`;
  }
}

/** Money in the interface language (default currency "RUB", also for a blank one). */
export function formatMoney(amount: number | null | undefined, currency: string = "RUB"): string {
  return formatMoneyIn(amount, currency, currentLanguage());
}

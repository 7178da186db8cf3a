// The film store's own rules: money in minor units, which quantity can be
// bought, how products group and how an order's state and tracking read.
import { currentLanguage, translate, type Language } from "../../foundation/translate";
import type { FilmProduct } from "../../service/billing";

const locales: Readonly<Record<Language, string>> = { ru: "ru-RU", en: "en-US" };

/** The amount (in minor units) in the language's currency format; "" for none. */
export function formatMinorMoneyIn(amount: number | null | undefined, currency: string | null | undefined, language: Language): string {
  if (typeof amount !== "number" || !Number.isFinite(amount)) return "";
  const code = typeof currency === "string" && /^[A-Z]{3}$/.test(currency) ? currency : "RUB";
  const major = amount / 100;
  const digits = Number.isInteger(major) ? 0 : 2;
  try {
    return new Intl.NumberFormat(locales[language], { style: "currency", currency: code, minimumFractionDigits: digits, maximumFractionDigits: digits }).format(major);
  } catch {
    return `${major.toFixed(2)} ${code}`;
  }
}

/** The amount (in minor units) in the interface language's currency format. */
export function formatMinorMoney(amount: number | null | undefined, currency: string | null | undefined): string {
  return formatMinorMoneyIn(amount, currency, currentLanguage());
}

/** A product's kind: film when absent or unknown. */
export type ProductKind = "film" | "tool" | "accessory";

export const productKinds: readonly ProductKind[] = ["film", "tool", "accessory"];

export const kindHeadings: Readonly<Record<ProductKind, string>> = { film: "Film", tool: "Tools", accessory: "Consumables" };

export function productKind(product: FilmProduct): ProductKind {
  const kind = product.kind;
  return kind === "tool" || kind === "accessory" ? kind : "film";
}

/** The products in groups ordered film, tool, accessory; empty groups left out. */
export function productGroups(products: readonly FilmProduct[]): Array<{ kind: ProductKind; products: FilmProduct[] }> {
  return productKinds.map((kind) => ({ kind, products: products.filter((p) => productKind(p) === kind) })).filter((g) => g.products.length > 0);
}

const whole = (value: unknown): number | null => (typeof value === "number" && Number.isInteger(value) ? value : typeof value === "string" && /^\d+$/.test(value) ? Number(value) : null);

/** The most of a product one order takes; null when the product names no maximum. */
export function maxQuantity(product: FilmProduct): number | null {
  const max = whole(product.max_quantity);
  return max !== null && max >= 1 ? max : null;
}

/** True when the product says none is left. */
export function outOfStock(product: FilmProduct): boolean {
  const available = product.available;
  return available === 0 || available === "0";
}

/** The whole part of a typed quantity ("," taken as the decimal point); null when it is no number. */
export function typedWhole(text: string): number | null {
  const trimmed = text.trim().replace(",", ".");
  if (trimmed === "") return null;
  const n = Number(trimmed);
  return Number.isFinite(n) ? Math.trunc(n) : null;
}

/** How many a typed quantity buys: its whole part when that lies from 1 to the maximum, else null. */
export function buyableQuantity(text: string, max: number | null): number | null {
  const n = typedWhole(text);
  if (n === null || n < 1) return null;
  if (max !== null && n > max) return null;
  return n;
}

const orderStates: Readonly<Record<string, string>> = { paid: "Paid — being prepared", shipped: "Shipped", delivered: "Delivered" };

/** An order's state in the store's words; any other status as stored. */
export function orderState(status: string): string {
  const word = orderStates[status];
  return word === undefined ? status : translate(word);
}

/** "<carrier> <number>", the number alone, or "—". */
export function trackingText(carrier: string | null | undefined, number: string | null | undefined): string {
  const n = (number ?? "").trim();
  if (n === "") return "—";
  const c = (carrier ?? "").trim();
  return c === "" ? n : `${c} ${n}`;
}

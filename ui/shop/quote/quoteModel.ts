// What the Quote dialog works out from the engine's quote lines and the shop's
// records: each line's price, the groups by package, the job's totals with the
// other work added, the terms as the pricing reads them, and the hours choice.
// Plain functions, so the dialog, the printed proposal and the note body all
// price a line the same way.
import type { JobRecord, OtherWork } from "../../editor/quote/jobRecord";
import type { QuoteLine } from "../../editor/quote/partRecords";
import type { DifficultyLevel, ShopMaterial, ShopRates, ShopWorker } from "../../service/shopProfile";
import { cents, priceQuotePart, settleQuote, type PartPrice, type QuoteMode, type QuoteRates, type QuoteTerms, type QuoteWorker, type Settlement } from "./pricing";

/** The currency of every amount on a quote: the shop's quote currency, else roubles. */
export function quoteCurrency(rates: Pick<ShopRates, "quoteCurrency"> | null | undefined): string {
  const code = rates?.quoteCurrency?.trim() ?? "";
  return code === "" ? "RUB" : code.toUpperCase();
}

/** The pricing rates from the shop's rates, its difficulty levels and its masters. */
export function quoteRatesOf(
  rates: ShopRates | null,
  levels: readonly DifficultyLevel[],
  workers: readonly ShopWorker[],
  mode: QuoteMode,
): QuoteRates {
  const difficulty: Record<number, number> = {};
  for (const level of levels) {
    if (Number.isFinite(level.multiplier)) difficulty[level.level] = level.multiplier;
  }
  const masters: Record<string, QuoteWorker> = {};
  for (const w of workers) {
    masters[w.name] = {
      normHourRate: w.norm_hour_rate,
      payKind: w.pay_kind === "hourly" || w.pay_kind === "percent" ? w.pay_kind : null,
      payPercent: w.pay_percent,
      payHourly: w.pay_hourly,
    };
  }
  return {
    mode,
    labourRate: rates?.labourRate ?? null,
    labourCost: rates?.labourCost ?? null,
    materialMarkup: rates?.materialMarkup ?? null,
    difficulty,
    workers: masters,
  };
}

/** The film a line names: by id, else by name (a drawing priced on another list). */
export function filmOf(material: string | null, films: readonly ShopMaterial[]): ShopMaterial | null {
  if (material === null) return null;
  return films.find((f) => f.id === material) ?? films.find((f) => f.name === material) ?? null;
}

/** One line priced: its box area taken from document units squared to square inches. */
export function priceLine(line: QuoteLine, films: readonly ShopMaterial[], rates: QuoteRates, unitsPerInch: number): PartPrice {
  const film = filmOf(line.material, films);
  const upi = unitsPerInch > 0 ? unitsPerInch : 96;
  return priceQuotePart(
    {
      areaSqIn: line.areaSqIn,
      boxSqIn: line.boxSqIn / (upi * upi),
      costPerSqft: film ? film.cost_per_sqft : null,
      hours: line.hours,
      worker: line.worker,
      level: line.level,
      markup: line.markup,
      override: line.price,
    },
    rates,
  );
}

export interface PricedLine {
  line: QuoteLine;
  price: PartPrice;
  film: ShopMaterial | null;
}

export interface LineGroup {
  /** The package, or null for the parts in none. */
  pkg: string | null;
  lines: PricedLine[];
  parts: number;
  areaSqIn: number;
  filmSqft: number;
  /** The cents-rounded sum of the known prices. */
  price: number;
}

/** Lines grouped by package in package order, the parts in no package last; empty groups are left out. */
export function groupLines(lines: readonly PricedLine[], packageOrder: readonly string[]): LineGroup[] {
  const order = [...packageOrder];
  for (const l of lines) if (l.line.pkg !== null && !order.includes(l.line.pkg)) order.push(l.line.pkg);
  const keys: Array<string | null> = [...order, null];
  const groups: LineGroup[] = [];
  for (const pkg of keys) {
    const mine = lines.filter((l) => l.line.pkg === pkg);
    if (mine.length === 0) continue;
    groups.push({
      pkg,
      lines: mine,
      parts: mine.reduce((n, l) => n + l.line.count, 0),
      areaSqIn: mine.reduce((a, l) => a + l.line.areaSqIn, 0),
      filmSqft: mine.reduce((a, l) => a + l.price.filmSqft, 0),
      price: cents(mine.reduce((a, l) => a + (l.price.price ?? 0), 0)),
    });
  }
  return groups;
}

export interface JobTotals {
  lines: number;
  parts: number;
  areaSqIn: number;
  filmSqft: number;
  cost: number;
  /** Parts and other work. */
  price: number;
  profit: number;
  margin: number | null;
  /** Lines without a price, not in the total. */
  unpriced: number;
  otherWork: number;
}

/** The sum of the other work's known prices. */
export function otherWorkSum(extras: readonly OtherWork[]): number {
  return cents(extras.reduce((sum, e) => sum + (typeof e.price === "number" && Number.isFinite(e.price) ? e.price : 0), 0));
}

/** The job line: the lines' cost, their price with the other work added, and the profit and margin of that price. */
export function jobTotals(lines: readonly PricedLine[], extras: readonly OtherWork[]): JobTotals {
  let cost = 0;
  let price = 0;
  let unpriced = 0;
  for (const { price: p } of lines) {
    if (p.cost !== null) cost += p.cost;
    if (p.price === null) unpriced++;
    else price += p.price;
  }
  const otherWork = otherWorkSum(extras);
  cost = cents(cost);
  price = cents(cents(price) + otherWork);
  const profit = cents(price - cost);
  return {
    lines: lines.length,
    parts: lines.reduce((n, l) => n + l.line.count, 0),
    areaSqIn: lines.reduce((a, l) => a + l.line.areaSqIn, 0),
    filmSqft: lines.reduce((a, l) => a + l.price.filmSqft, 0),
    cost,
    price,
    profit,
    margin: price === 0 ? null : profit / price,
    unpriced,
    otherWork,
  };
}

const finite = (v: unknown): number | null => (typeof v === "number" && Number.isFinite(v) ? v : null);
const text = (v: unknown): string | null => (typeof v === "string" && v.trim() !== "" ? v : null);

/** The job record's terms as the pricing reads them; anything unreadable is none. */
export function termsOf(job: Pick<JobRecord, "terms">): QuoteTerms {
  const t = job.terms;
  return {
    discountKind: t.discountKind === "percent" || t.discountKind === "amount" ? t.discountKind : null,
    discountValue: finite(t.discountValue),
    taxName: text(t.taxName),
    taxRate: finite(t.taxRate),
    feeName: text(t.feeName),
    feeRate: finite(t.feeRate),
  };
}

/** What the customer pays for the quote's price under its terms. */
export function settleJob(totals: Pick<JobTotals, "price">, terms: QuoteTerms): Settlement {
  return settleQuote(totals.price, terms);
}

// ---- hours ----

/** The minutes offered beside the whole hours. */
export const minuteSteps: readonly number[] = [0, 10, 20, 30, 40, 50];
export const maxOfferedHours = 12;

/** Hours and minutes as stored: hours rounded to four decimals; 0 is none. */
export function hoursOf(hours: number, minutes: number): number | null {
  const value = Math.round((hours + minutes / 60) * 10_000) / 10_000;
  return value > 0 ? value : null;
}

/** A stored number of hours as whole hours and minutes. */
export function splitHours(value: number | null): { hours: number; minutes: number } {
  if (value === null || !Number.isFinite(value) || value <= 0) return { hours: 0, minutes: 0 };
  let hours = Math.floor(value);
  let minutes = Math.round((value - hours) * 60);
  if (minutes === 60) {
    hours += 1;
    minutes = 0;
  }
  return { hours, minutes };
}

/** The choices of the hours and the minutes fields, the stored value always among them. */
export function hourChoices(value: number | null): { hours: number[]; minutes: number[] } {
  const { hours, minutes } = splitHours(value);
  const h = Array.from({ length: Math.max(maxOfferedHours, hours) + 1 }, (_, i) => i);
  const m = minuteSteps.includes(minutes) ? [...minuteSteps] : [...minuteSteps, minutes].sort((a, b) => a - b);
  return { hours: h, minutes: m };
}

/** A typed number: "," counts as the decimal point; blank or not a number is none. */
export function typedAmount(typed: string): number | null {
  const trimmed = typed.trim().replace(",", ".");
  if (trimmed === "") return null;
  const n = Number(trimmed);
  return Number.isFinite(n) ? n : null;
}

/** A margin as a whole percentage, "—" for none. */
export function percentText(margin: number | null): string {
  return margin === null || !Number.isFinite(margin) ? "—" : `${Math.round(margin * 100)} %`;
}

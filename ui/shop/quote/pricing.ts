// What a quoted part costs the shop and what the customer pays for it: film by
// the area the part takes off the roll, labour by hours at a master's or the
// shop's rate times a difficulty level, a markup over film, fixed prices where
// the shop decides; then a discount, a tax and a card fee settle the total.
// Money is rounded to cents at each step named here, and nowhere else.

/** Square inches in a square foot. */
export const sqInPerSqft = 144;
/** Square feet in a square metre (rates typed per m² are kept per ft²). */
export const sqftPerSqm = 10.7639104;

/** Money rounded to cents, exactly as every step of a quote rounds it. */
export function cents(x: number): number {
  return Math.round(x * 100) / 100;
}

export type QuoteMode = "labour" | "precut";
export type PayKind = "percent" | "hourly";

export interface QuoteWorker {
  normHourRate: number | null;
  payKind: PayKind | null;
  payPercent: number | null;
  payHourly: number | null;
}

export interface QuoteRates {
  /** "precut": film only, hours not charged. */
  mode: QuoteMode | null;
  /** What the customer pays for an hour. */
  labourRate: number | null;
  /** What an hour costs the shop. */
  labourCost: number | null;
  /** The shop's multiplier over film cost. */
  materialMarkup: number | null;
  /** Difficulty level → multiplier. */
  difficulty: Readonly<Record<number, number>> | null;
  /** Master name → pay. */
  workers: Readonly<Record<string, QuoteWorker>> | null;
}

export interface QuotePart {
  /** The true enclosed area. */
  areaSqIn: number;
  /** The part's own width × height, when known. */
  boxSqIn: number | null;
  costPerSqft: number | null;
  hours: number | null;
  worker: string | null;
  level: number | null;
  markup: number | null;
  /** A fixed price. */
  override: number | null;
}

export interface PartPrice {
  filmSqft: number;
  filmCost: number | null;
  labourCost: number | null;
  cost: number | null;
  price: number | null;
  profit: number | null;
  margin: number | null;
  overridden: boolean;
  missing: "film" | null;
  levelMultiplier: number;
  /** The level multiplies nothing: it is not 1 and there is no labour to multiply. */
  levelIdle: boolean;
}

export interface QuoteTotals {
  parts: number;
  areaSqIn: number;
  filmSqft: number;
  cost: number;
  price: number;
  profit: number;
  margin: number | null;
  unpriced: number;
  noFilm: number;
  uncosted: number;
}

export interface QuoteTerms {
  discountKind: "percent" | "amount" | null;
  discountValue: number | null;
  taxName: string | null;
  /** Percent. */
  taxRate: number | null;
  feeName: string | null;
  /** Percent. */
  feeRate: number | null;
}

export interface Settlement {
  subtotal: number;
  discount: { label: "percent" | "amount"; value: number; amount: number } | null;
  net: number;
  tax: { name: string; rate: number; amount: number } | null;
  /** Net and tax: what the card fee is charged on. */
  gross: number;
  fee: { name: string; rate: number; amount: number } | null;
  total: number;
  /** No discount, tax or fee. */
  plain: boolean;
}

/** A finite number, else null. */
function known(value: unknown): number | null {
  return typeof value === "number" && Number.isFinite(value) ? value : null;
}

const clampPercent = (rate: number) => Math.min(100, Math.max(0, rate));

function levelMultiplierOf(level: number | null, difficulty: QuoteRates["difficulty"]): number {
  const l = known(level) ?? 1;
  if (l === 1) return 1;
  return known(difficulty?.[l]) ?? 1;
}

function masterOf(worker: string | null, rates: QuoteRates): QuoteWorker | null {
  if (worker === null || rates.workers === null) return null;
  return Object.prototype.hasOwnProperty.call(rates.workers, worker) ? (rates.workers[worker] ?? null) : null;
}

function labourCostOf(hours: number | null, charge: number, master: QuoteWorker | null, rates: QuoteRates): number | null {
  if (hours === null) return null;
  if (master !== null) {
    if (master.payKind === "percent") {
      const percent = known(master.payPercent);
      return percent === null ? null : cents((charge * percent) / 100);
    }
    if (master.payKind === "hourly") {
      const hourly = known(master.payHourly);
      return hourly === null ? null : cents(hours * hourly);
    }
    return null;
  }
  const wage = known(rates.labourCost);
  return wage === null ? null : cents(hours * wage);
}

export function priceQuotePart(part: QuotePart, rates: QuoteRates): PartPrice {
  const box = known(part.boxSqIn);
  const filmSqft = box !== null && box > 0 ? box / sqInPerSqft : (known(part.areaSqIn) ?? 0) / sqInPerSqft;
  const costPerSqft = known(part.costPerSqft);
  const filmCost = costPerSqft === null ? null : cents(filmSqft * costPerSqft);
  const hours = rates.mode === "precut" ? null : known(part.hours);
  const levelMultiplier = levelMultiplierOf(part.level, rates.difficulty);
  const master = masterOf(part.worker, rates);
  const hourRate = known(master?.normHourRate) ?? known(rates.labourRate);
  const labourCharge = hours !== null && hourRate !== null ? hours * hourRate * levelMultiplier : 0;
  const labourCost = labourCostOf(hours, labourCharge, master, rates);
  const cost = filmCost === null ? null : cents(filmCost + (labourCost ?? 0));
  const markup = known(part.markup) ?? known(rates.materialMarkup);
  const override = known(part.override);
  let price: number | null;
  let missing: PartPrice["missing"] = null;
  if (override !== null) price = cents(override);
  else if (filmCost === null) {
    price = null;
    missing = "film";
  } else price = cents(filmCost * (markup ?? 1) + labourCharge);
  const profit = price !== null && cost !== null && markup !== null ? cents(price - cost) : null;
  return {
    filmSqft,
    filmCost,
    labourCost,
    cost,
    price,
    profit,
    margin: profit !== null && price !== 0 && price !== null ? profit / price : null,
    overridden: override !== null,
    missing,
    levelMultiplier,
    levelIdle: levelMultiplier !== 1 && labourCharge === 0,
  };
}

export function priceQuoteParts(parts: readonly QuotePart[], rates: QuoteRates): QuoteTotals {
  let areaSqIn = 0;
  let filmSqft = 0;
  let cost = 0;
  let price = 0;
  let unpriced = 0;
  let noFilm = 0;
  let uncosted = 0;
  for (const part of parts) {
    const p = priceQuotePart(part, rates);
    areaSqIn += known(part.areaSqIn) ?? 0;
    filmSqft += p.filmSqft;
    if (p.cost === null) uncosted++;
    else cost += p.cost;
    if (p.price === null) unpriced++;
    else price += p.price;
    if (p.missing === "film") noFilm++;
  }
  cost = cents(cost);
  price = cents(price);
  const profit = cents(price - cost);
  return {
    parts: parts.length,
    areaSqIn,
    filmSqft,
    cost,
    price,
    profit,
    margin: price === 0 ? null : profit / price,
    unpriced,
    noFilm,
    uncosted,
  };
}

/** The margin a markup gives: (m − 1) / m for a finite m above 0, else null. */
export function marginFromMarkup(m: number | null): number | null {
  return typeof m === "number" && Number.isFinite(m) && m > 0 ? (m - 1) / m : null;
}

/** What the customer pays: the subtotal less the discount, plus the tax, plus the card fee on the taxed amount. */
export function settleQuote(subtotal: unknown, terms: Partial<QuoteTerms> | null): Settlement {
  const sub = cents(Math.max(0, known(subtotal) ?? 0));
  const t = terms ?? {};

  let discount: Settlement["discount"] = null;
  const kind = t.discountKind;
  const value = known(t.discountValue);
  if ((kind === "percent" || kind === "amount") && value !== null && value > 0) {
    const shown = kind === "percent" ? clampPercent(value) : value;
    const amount = kind === "percent" ? cents((sub * shown) / 100) : cents(Math.min(sub, value));
    if (amount > 0) discount = { label: kind, value: shown, amount };
  }
  const net = cents(sub - (discount?.amount ?? 0));

  let tax: Settlement["tax"] = null;
  const taxRate = known(t.taxRate);
  const taxName = t.taxName?.trim() ?? "";
  if (taxName !== "" && taxRate !== null && taxRate > 0) {
    const rate = clampPercent(taxRate);
    tax = { name: taxName, rate, amount: cents((net * rate) / 100) };
  }
  const gross = cents(net + (tax?.amount ?? 0));

  let fee: Settlement["fee"] = null;
  const feeRate = known(t.feeRate);
  const feeName = t.feeName?.trim() ?? "";
  if (feeName !== "" && feeRate !== null && feeRate > 0) {
    const rate = clampPercent(feeRate);
    fee = { name: feeName, rate, amount: cents((gross * rate) / 100) };
  }
  const total = cents(gross + (fee?.amount ?? 0));
  return { subtotal: sub, discount, net, tax, gross, fee, total, plain: discount === null && tax === null && fee === null };
}

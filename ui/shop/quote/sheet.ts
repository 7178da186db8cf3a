// The customer's proposal as data: its reference, dates, the shop and the
// customer, the priced lines by section, and the settlement. Its words are the
// shop's language (the letterhead's), not the language of the screen.
import { cents, settleQuote, type QuoteTerms, type Settlement } from "./pricing";

export type SheetLanguage = "ru" | "en";

export interface QuoteSheetWords {
  title: string;
  ref: string;
  validUntil: string;
  customer: string;
  phone: string;
  email: string;
  vehicle: string;
  vin: string;
  plate: string;
  total: string;
  other: string;
  otherWork: string;
  taxNumber: string;
  subtotal: string;
  discount: string;
  tax: string;
  fee: string;
}

const words: Readonly<Record<SheetLanguage, QuoteSheetWords>> = {
  en: {
    title: "Quotation",
    ref: "Q",
    validUntil: "valid until",
    customer: "Customer",
    phone: "Phone",
    email: "Email",
    vehicle: "Vehicle",
    vin: "VIN",
    plate: "Plate",
    total: "Total",
    other: "Other",
    otherWork: "Other work",
    taxNumber: "Tax ID",
    subtotal: "Subtotal",
    discount: "Discount",
    tax: "Sales tax",
    fee: "Card fee",
  },
  ru: {
    title: "Коммерческое предложение",
    ref: "KP",
    validUntil: "действительно до",
    customer: "Клиент",
    phone: "Телефон",
    email: "Почта",
    vehicle: "Автомобиль",
    vin: "VIN",
    plate: "Госномер",
    total: "Итого",
    other: "Прочее",
    otherWork: "Другие работы",
    taxNumber: "ИНН",
    subtotal: "Сумма",
    discount: "Скидка",
    tax: "НДС",
    fee: "Комиссия",
  },
};

/** The sheet's language: "ru" stays, anything else is English. */
export function sheetLanguage(language: unknown): SheetLanguage {
  return language === "ru" ? "ru" : "en";
}

/** The fixed words of a sheet in its language. */
export function quoteSheetWords(language: unknown): QuoteSheetWords {
  return words[sheetLanguage(language)];
}

/** A part box in document units. */
export interface SheetBox {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface SheetLineInput {
  name: string;
  /** Path data of the part's outlines, in the units of its box. */
  paths: readonly string[];
  box: SheetBox | null;
  price: number | null;
  /** The film's name, when known. */
  film: string | null;
}

export interface SheetLine extends SheetLineInput {
  price: number;
}

export interface SheetSection {
  name: string;
  lines: SheetLine[];
  total: number;
}

export interface SheetShop {
  title: string;
  legalLine: string | null;
  address: string | null;
  phone: string | null;
  email: string | null;
  website: string | null;
  terms: string | null;
  validDays: number | null;
}

export interface SheetCustomer {
  name: string | null;
  phone: string | null;
  email: string | null;
  vehicle: string | null;
  vin: string | null;
  plate: string | null;
}

export interface QuoteSheetInput {
  sections: ReadonlyArray<{ name: string; lines: readonly SheetLineInput[] }>;
  today: Date;
  shop: SheetShop;
  language: unknown;
  terms: Partial<QuoteTerms> | null;
  jobId: string | null;
  customer: SheetCustomer | null;
  currency: string | null;
  comment: string | null;
}

export interface QuoteSheet {
  reference: string;
  language: SheetLanguage;
  words: QuoteSheetWords;
  /** YYYY-MM-DD. */
  issued: string;
  validUntil: string | null;
  shop: SheetShop;
  customer: SheetCustomer | null;
  sections: SheetSection[];
  settlement: Settlement;
  total: number;
  currency: string;
  /** Lines left off for want of a price. */
  omitted: number;
  comment: string | null;
}

const dayMs = 86_400_000;
const pad = (n: number) => String(n).padStart(2, "0");

/** A date as YYYY-MM-DD in local time. */
export function localDate(date: Date): string {
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

/**
 * "<prefix>-<YYYY-MM-DD>-<the job id's first four characters without its dashes,
 * in capitals>", or "<prefix>-<YYYY-MM-DD>" without a job.
 */
export function quoteReference(jobId: string | null | undefined, date: Date, prefix: string = words.en.ref): string {
  const base = `${prefix}-${localDate(date)}`;
  const tag = (jobId ?? "").replace(/-/g, "").slice(0, 4).toUpperCase();
  return tag === "" ? base : `${base}-${tag}`;
}

const filled = (text: string | null | undefined): string | null => {
  const t = text?.trim() ?? "";
  return t === "" ? null : t;
};

function hasRate(rate: number | null | undefined): boolean {
  return typeof rate === "number" && Number.isFinite(rate) && rate > 0;
}

export function buildQuoteSheet(input: QuoteSheetInput): QuoteSheet {
  let omitted = 0;
  let subtotal = 0;
  const sections: SheetSection[] = [];
  for (const section of input.sections) {
    const lines: SheetLine[] = [];
    for (const line of section.lines) {
      if (typeof line.price === "number" && Number.isFinite(line.price)) lines.push({ ...line, price: line.price });
      else omitted++;
    }
    if (lines.length === 0) continue;
    const total = cents(lines.reduce((sum, l) => sum + l.price, 0));
    sections.push({ name: section.name, lines, total });
    subtotal = cents(subtotal + total);
  }

  const language = sheetLanguage(input.language);
  const sheetWords = words[language];
  const validDays = input.shop.validDays;
  const validUntil =
    typeof validDays === "number" && Number.isFinite(validDays) && validDays > 0
      ? localDate(new Date(input.today.getTime() + validDays * dayMs))
      : null;

  const terms = input.terms ?? {};
  const settlement = settleQuote(subtotal, {
    ...terms,
    taxName: hasRate(terms.taxRate) ? (filled(terms.taxName) ?? sheetWords.tax) : null,
    feeName: hasRate(terms.feeRate) ? (filled(terms.feeName) ?? sheetWords.fee) : null,
  });

  return {
    reference: quoteReference(input.jobId, input.today, sheetWords.ref),
    language,
    words: sheetWords,
    issued: localDate(input.today),
    validUntil,
    shop: input.shop,
    customer: input.customer,
    sections,
    settlement,
    total: settlement.total,
    currency: filled(input.currency)?.toUpperCase() ?? "RUB",
    omitted,
    comment: filled(input.comment),
  };
}

// What a quote leaves on a customer job: the note's text (read back by the
// jobs page, so its shape is fixed: titles and sections end in " - <amount>",
// lines and totals are tab-separated) and the printable sheet's input kept
// beside it. The note's fixed words follow the letterhead's language, not the
// screen's, from a table of their own.
import type { OtherWork } from "../../editor/quote/jobRecord";
import { currentLanguage } from "../../foundation/translate";
import { formatArea } from "../../foundation/units";
import type { ProjectRow } from "../../service/records";
import type { Letterhead } from "../../service/shopProfile";
import { formatMoney } from "./money";
import { sqInPerSqft, type QuoteTerms, type Settlement } from "./pricing";
import type { JobTotals, LineGroup } from "./quoteModel";
import { quoteSheetWords, sheetLanguage, type QuoteSheetInput, type SheetCustomer, type SheetShop } from "./sheet";

export interface QuoteNoteWords {
  quote: string;
  untitled: string;
  lines: string;
  from: string;
  parts: string;
  ofPart: string;
  ofFilm: string;
  unsorted: string;
  otherWork: string;
  cost: string;
  price: string;
  discount: string;
  customerPays: string;
  unpriced: string;
}

const noteWords: Readonly<Record<"en" | "ru", QuoteNoteWords>> = {
  en: {
    quote: "Quote",
    untitled: "untitled",
    lines: "line(s)",
    from: "from",
    parts: "part(s)",
    ofPart: "of part",
    ofFilm: "of film",
    unsorted: "Not in a package",
    otherWork: "Other work",
    cost: "Cost",
    price: "Price",
    discount: "Discount",
    customerPays: "Customer pays",
    unpriced: "part(s) not priced and not in the total",
  },
  ru: {
    quote: "Квота",
    untitled: "без названия",
    lines: "строк",
    from: "из",
    parts: "деталей",
    ofPart: "деталей",
    ofFilm: "плёнки",
    unsorted: "Без пакета",
    otherWork: "Другие работы",
    cost: "Себестоимость",
    price: "Цена",
    discount: "Скидка",
    customerPays: "К оплате",
    unpriced: "деталей без цены, в сумму не вошли",
  },
};

/** The note's fixed words: Russian for a letterhead in "ru", English otherwise. */
export function quoteNoteWords(language: unknown): QuoteNoteWords {
  return noteWords[sheetLanguage(language)];
}

export interface QuoteNoteInput {
  /** The letterhead's language. */
  language: unknown;
  /** The tab's title. */
  title: string | null;
  groups: readonly LineGroup[];
  extras: readonly OtherWork[];
  totals: JobTotals;
  settlement: Settlement;
  currency: string;
  comment: string | null;
}

const rateText = (rate: number) => `${rate}%`;

/** The note's text, lines joined by line feeds. */
export function quoteNoteBody(input: QuoteNoteInput): string {
  const w = quoteNoteWords(input.language);
  const money = (amount: number | null) => formatMoney(amount, input.currency);
  const area = (sqIn: number) => formatArea(sqIn, "large");
  const { totals, settlement: s } = input;
  const title = input.title?.trim() ? input.title.trim() : w.untitled;
  const out: string[] = [
    `${w.quote} - ${title}`,
    `${totals.lines} ${w.lines} ${w.from} ${totals.parts} ${w.parts}, ${area(totals.areaSqIn)} ${w.ofPart}, ${area(totals.filmSqft * sqInPerSqft)} ${w.ofFilm}`,
    "",
  ];
  for (const group of input.groups) {
    out.push(`${group.pkg ?? w.unsorted} - ${money(group.price)}`);
    for (const { line, price } of group.lines) out.push(`\t${line.name}\t${area(line.areaSqIn)}\t${money(price.price)}`);
    out.push("");
  }
  if (input.extras.length > 0) {
    out.push(`${w.otherWork} - ${money(totals.otherWork)}`);
    for (const e of input.extras) out.push(`\t${e.name.trim() === "" ? w.otherWork : e.name}\t\t${money(e.price)}`);
    out.push("");
  }
  out.push(`${w.cost}\t${money(totals.cost)}`, `${w.price}\t${money(totals.price)}`);
  if (s.discount) out.push(`${w.discount}${s.discount.label === "percent" ? ` ${rateText(s.discount.value)}` : ""}\t-${money(s.discount.amount)}`);
  if (s.tax) out.push(`${s.tax.name} ${rateText(s.tax.rate)}\t${money(s.tax.amount)}`);
  if (s.fee) out.push(`${s.fee.name} ${rateText(s.fee.rate)}\t${money(s.fee.amount)}`);
  if (!s.plain) out.push(`${w.customerPays}\t${money(s.total)}`);
  if (totals.unpriced > 0) out.push(`${totals.unpriced} ${w.unpriced}`);
  if (input.comment !== null && input.comment.trim() !== "") out.push("", input.comment.trim());
  return out.join("\n");
}

export interface SheetInputSource {
  jobId: string | null;
  job: ProjectRow | null;
  letterhead: Letterhead | null;
  today: Date;
  currency: string;
  terms: QuoteTerms;
  comment: string | null;
  groups: readonly LineGroup[];
  extras: readonly OtherWork[];
}

const filled = (text: string | null | undefined): string | null => (text && text.trim() !== "" ? text.trim() : null);

/** The shop as the proposal's head shows it. */
export function sheetShop(letterhead: Letterhead | null, language: unknown): SheetShop {
  const words = quoteSheetWords(language);
  const taxNumber = filled(letterhead?.taxNumber);
  return {
    title: filled(letterhead?.legalName) ?? filled(letterhead?.name) ?? "",
    legalLine: taxNumber === null ? null : `${words.taxNumber} ${taxNumber}`,
    address: filled(letterhead?.address),
    phone: filled(letterhead?.phone),
    email: filled(letterhead?.contactEmail),
    website: filled(letterhead?.website),
    terms: filled(letterhead?.quoteTerms),
    validDays: letterhead?.quoteValidDays ?? null,
  };
}

/** The customer of a job: the car as year, make and model joined by blanks. */
export function sheetCustomer(job: ProjectRow | null): SheetCustomer | null {
  if (job === null) return null;
  const vehicle = [job.vehicle_year, job.vehicle_make, job.vehicle_model]
    .map((v) => (v === null || v === undefined ? "" : String(v).trim()))
    .filter((v) => v !== "")
    .join(" ");
  return {
    name: filled(job.customer_name),
    phone: filled(job.customer_phone),
    email: filled(job.customer_email),
    vehicle: vehicle === "" ? null : vehicle,
    vin: filled(job.vin),
    plate: filled(job.plate),
  };
}

/** The proposal's input: one section per package group (the unsorted one named Other), then the other work. */
export function quoteSheetInput(source: SheetInputSource): QuoteSheetInput {
  const language = sheetLanguage(source.letterhead?.language ?? currentLanguage());
  const words = quoteSheetWords(language);
  const sections: QuoteSheetInput["sections"][number][] = source.groups.map((group) => ({
    name: group.pkg ?? words.other,
    lines: group.lines.map(({ line, price, film }) => ({
      name: line.name,
      paths: [...line.paths],
      box: { ...line.box },
      price: price.price,
      film: film?.name ?? null,
    })),
  }));
  if (source.extras.length > 0) {
    sections.push({
      name: words.otherWork,
      lines: source.extras.map((e) => ({ name: e.name.trim() === "" ? words.otherWork : e.name, paths: [], box: null, price: e.price, film: null })),
    });
  }
  return {
    jobId: source.jobId,
    language,
    today: source.today,
    shop: sheetShop(source.letterhead, language),
    customer: sheetCustomer(source.job),
    currency: source.currency,
    // A rate whose check box is off charges nothing on the dialog, so it charges nothing on paper either.
    terms: { ...source.terms, taxRate: source.terms.taxName ? source.terms.taxRate : null, feeRate: source.terms.feeName ? source.terms.feeRate : null },
    comment: filled(source.comment),
    sections,
  };
}

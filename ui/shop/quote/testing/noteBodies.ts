// Golden note bodies of a saved quote, in English and in Russian: what
// "Save to Job/Cost Notes" writes and what the jobs page reads back. Two
// packages (Front: a hood and a bumper; Roof: the roof), a part in no package
// without a film, other work (mesh at 500 and a nameless row without a price),
// a 10 % discount and a comment. Money in roubles as the Russian interface
// writes it (no-break spaces), areas in ft².
import type { OtherWork } from "../../../editor/quote/jobRecord";
import type { QuoteLine } from "../../../editor/quote/partRecords";
import type { ShopMaterial } from "../../../service/shopProfile";
import { settleQuote } from "../pricing";
import { groupLines, jobTotals, priceLine, quoteRatesOf } from "../quoteModel";
import type { QuoteNoteInput } from "../quoteNote";

const film: ShopMaterial = { id: "gloss", name: "Gloss PPF", cost_per_sqft: 12.5, currency: "RUB", is_active: true };

function line(id: string, name: string, pkg: string | null, wIn: number, hIn: number, over: Partial<QuoteLine> = {}): QuoteLine {
  return {
    id,
    kind: "part",
    name,
    customName: null,
    pkg,
    count: 1,
    memberIds: [id],
    hours: null,
    markup: null,
    material: "gloss",
    level: null,
    worker: null,
    price: null,
    areaSqIn: wIn * hIn,
    paths: [],
    box: { x: 0, y: 0, w: wIn * 96, h: hIn * 96 },
    boxSqIn: wIn * 96 * hIn * 96,
    ...over,
  };
}

/** The quote behind the golden bodies, for a letterhead in `language`. */
export function goldenQuoteInput(language: "en" | "ru"): QuoteNoteInput {
  const rates = quoteRatesOf(null, [], [], "labour");
  const lines = [
    line("1", "Hood", "Front", 12, 24, { markup: 3 }),
    line("2", "Bumper", "Front", 12, 12, { price: 1000 }),
    line("3", "Roof", "Roof", 24, 24, { markup: 2 }),
    line("4", "Mirror", null, 6, 4, { material: null }),
  ];
  const priced = lines.map((l) => ({ line: l, price: priceLine(l, [film], rates, 96), film: l.material ? film : null }));
  const extras: OtherWork[] = [
    { id: "ow-1", name: "Mesh", price: 500 },
    { id: "ow-2", name: "", price: null },
  ];
  const totals = jobTotals(priced, extras);
  return {
    language,
    title: "Kia Rio 2019",
    groups: groupLines(priced, ["Front", "Roof"]),
    extras,
    totals,
    settlement: settleQuote(totals.price, { discountKind: "percent", discountValue: 10 }),
    currency: "RUB",
    comment: "Ready on Friday.",
  };
}

const rub = (amount: string) => `${amount}\u00a0₽`;

export const goldenQuoteNote: Readonly<Record<"en" | "ru", string>> = {
  en: [
    "Quote - Kia Rio 2019",
    "4 line(s) from 4 part(s), 7.167 ft² of part, 7.167 ft² of film",
    "",
    `Front - ${rub("1\u00a0075,00")}`,
    `\tHood\t2.000 ft²\t${rub("75,00")}`,
    `\tBumper\t1.000 ft²\t${rub("1\u00a0000,00")}`,
    "",
    `Roof - ${rub("100,00")}`,
    `\tRoof\t4.000 ft²\t${rub("100,00")}`,
    "",
    `Not in a package - ${rub("0,00")}`,
    `\tMirror\t0.167 ft²\t—`,
    "",
    `Other work - ${rub("500,00")}`,
    `\tMesh\t\t${rub("500,00")}`,
    "\tOther work\t\t—",
    "",
    `Cost\t${rub("87,50")}`,
    `Price\t${rub("1\u00a0675,00")}`,
    `Discount 10%\t-${rub("167,50")}`,
    `Customer pays\t${rub("1\u00a0507,50")}`,
    "1 part(s) not priced and not in the total",
    "",
    "Ready on Friday.",
  ].join("\n"),
  ru: [
    "Квота - Kia Rio 2019",
    "4 строк из 4 деталей, 7.167 ft² деталей, 7.167 ft² плёнки",
    "",
    `Front - ${rub("1\u00a0075,00")}`,
    `\tHood\t2.000 ft²\t${rub("75,00")}`,
    `\tBumper\t1.000 ft²\t${rub("1\u00a0000,00")}`,
    "",
    `Roof - ${rub("100,00")}`,
    `\tRoof\t4.000 ft²\t${rub("100,00")}`,
    "",
    `Без пакета - ${rub("0,00")}`,
    `\tMirror\t0.167 ft²\t—`,
    "",
    `Другие работы - ${rub("500,00")}`,
    `\tMesh\t\t${rub("500,00")}`,
    "\tДругие работы\t\t—",
    "",
    `Себестоимость\t${rub("87,50")}`,
    `Цена\t${rub("1\u00a0675,00")}`,
    `Скидка 10%\t-${rub("167,50")}`,
    `К оплате\t${rub("1\u00a0507,50")}`,
    "1 деталей без цены, в сумму не вошли",
    "",
    "Ready on Friday.",
  ].join("\n"),
};

import { afterEach, describe, expect, it } from "vitest";
import { formatMoney, formatMoneyIn } from "./money";
import { quoteViewKey, readQuoteView, writeQuoteView } from "./quoteView";
import { buildQuoteSheet, quoteReference, quoteSheetWords, type QuoteSheetInput, type SheetLineInput } from "./sheet";

const march5 = new Date(2026, 2, 5, 15, 30);
const blanks = (text: string) => text.replace(/[\u00a0\u202f]/g, " ");

describe("quoteReference", () => {
  it.each([
    ["3f2a-9c41-77aa", "Q", "Q-2026-03-05-3F2A"],
    ["3f2a-9c41-77aa", "KP", "KP-2026-03-05-3F2A"],
    ["3f-2a9c", "Q", "Q-2026-03-05-3F2A"],
    ["ab", "Q", "Q-2026-03-05-AB"],
    ["----", "Q", "Q-2026-03-05"],
    ["", "Q", "Q-2026-03-05"],
    [null, "Q", "Q-2026-03-05"],
  ])("job %j with %s → %s", (job, prefix, ref) => {
    expect(quoteReference(job, march5, prefix)).toBe(ref);
  });

  it("uses the words' prefix of each language", () => {
    expect(quoteReference("3f2a-9c", march5, quoteSheetWords("ru").ref)).toBe("KP-2026-03-05-3F2A");
    expect(quoteReference("3f2a-9c", march5, quoteSheetWords("de").ref)).toBe("Q-2026-03-05-3F2A");
  });
});

describe("quoteSheetWords", () => {
  it("has Russian for ru and English for every other language", () => {
    expect(quoteSheetWords("ru")).toMatchObject({ title: "Коммерческое предложение", tax: "НДС", total: "Итого", ref: "KP" });
    expect(quoteSheetWords("en")).toMatchObject({ title: "Quotation", tax: "Sales tax", total: "Total", ref: "Q" });
    expect(quoteSheetWords("fr")).toBe(quoteSheetWords("en"));
    expect(quoteSheetWords(undefined)).toBe(quoteSheetWords("en"));
  });
});

const line = (name: string, price: number | null): SheetLineInput => ({
  name,
  paths: [],
  box: { x: 0, y: 0, w: 96, h: 48 },
  price,
  film: "Gloss PPF",
});

function input(change: Partial<QuoteSheetInput> = {}): QuoteSheetInput {
  return {
    sections: [
      { name: "Front", lines: [line("Hood", 120.5), line("Fender", null), line("Bumper", 80.255)] },
      { name: "Empty", lines: [line("Mirror", null)] },
      { name: "Rear", lines: [line("Trunk", 99.99)] },
    ],
    today: march5,
    shop: {
      title: "Wrap Lab",
      legalLine: "ИНН 7700000000",
      address: null,
      phone: null,
      email: null,
      website: null,
      terms: null,
      validDays: 30,
    },
    language: "ru",
    terms: { taxRate: 20 },
    jobId: "3f2a-9c41",
    customer: null,
    currency: "RUB",
    comment: "  ",
    ...change,
  };
}

describe("buildQuoteSheet", () => {
  it("keeps the priced lines, drops empty sections and counts what it left off", () => {
    const sheet = buildQuoteSheet(input());
    expect(sheet.sections.map((s) => [s.name, s.lines.map((l) => l.name), s.total])).toEqual([
      ["Front", ["Hood", "Bumper"], 200.76],
      ["Rear", ["Trunk"], 99.99],
    ]);
    expect(sheet.omitted).toBe(2);
    expect(sheet.settlement.subtotal).toBe(300.75);
  });

  it("dates the sheet and gives its validity", () => {
    const sheet = buildQuoteSheet(input());
    expect([sheet.issued, sheet.validUntil]).toEqual(["2026-03-05", "2026-04-04"]);
    expect(buildQuoteSheet(input({ shop: { ...input().shop, validDays: null } })).validUntil).toBeNull();
    expect(buildQuoteSheet(input({ shop: { ...input().shop, validDays: 0 } })).validUntil).toBeNull();
  });

  it("names the tax and fee by the sheet's words when the terms give no name, and only when a rate is set", () => {
    const ru = buildQuoteSheet(input({ terms: { taxRate: 20, feeRate: 3 } }));
    expect(ru.settlement.tax).toEqual({ name: "НДС", rate: 20, amount: 60.15 });
    expect(ru.settlement.fee).toEqual({ name: "Комиссия", rate: 3, amount: 10.83 });
    expect(ru.total).toBe(371.73);
    const en = buildQuoteSheet(input({ language: "en", terms: { taxName: "  GST ", taxRate: 10, feeName: "Card", feeRate: null } }));
    expect(en.settlement.tax?.name).toBe("GST");
    expect(en.settlement.fee).toBeNull();
    expect(buildQuoteSheet(input({ terms: { taxName: "VAT" } })).settlement.plain).toBe(true);
  });

  it("takes its language, words, reference, currency and comment", () => {
    const ru = buildQuoteSheet(input());
    expect([ru.language, ru.words.title, ru.reference, ru.currency, ru.comment]).toEqual([
      "ru",
      "Коммерческое предложение",
      "KP-2026-03-05-3F2A",
      "RUB",
      null,
    ]);
    const other = buildQuoteSheet(input({ language: "de", jobId: null, currency: null, comment: "  Thanks!  " }));
    expect([other.language, other.reference, other.currency, other.comment]).toEqual(["en", "Q-2026-03-05", "RUB", "Thanks!"]);
  });

  it("makes an empty sheet of nothing priced", () => {
    const sheet = buildQuoteSheet(input({ sections: [{ name: "Only", lines: [line("A", null), line("B", NaN)] }] }));
    expect(sheet.sections).toEqual([]);
    expect(sheet.omitted).toBe(2);
    expect(sheet.total).toBe(0);
  });
});

describe("formatMoney", () => {
  it.each([
    [null, "RUB", "—"],
    [undefined, "RUB", "—"],
    [NaN, "RUB", "—"],
    [1234.56, "RUB", "1 234,56 ₽"],
    [1234, "RUB", "1 234,00 ₽"],
    [0.005, "RUB", "0,01 ₽"],
    [-15, "RUB", "-15,00 ₽"],
    [1234.5, "EURO", "1234.50 EURO"],
    [99, " ", "99,00 ₽"],
    [1500, "JPY", "1 500 ¥"],
    [1.2345, "KWD", "1,23 KWD"],
  ])("%s %s → %s in Russian", (amount, currency, text) => {
    expect(blanks(formatMoney(amount, currency))).toBe(text);
  });

  it("defaults to roubles, and writes English in the en-US format", () => {
    expect(blanks(formatMoney(10))).toBe("10,00 ₽");
    expect(formatMoneyIn(1234.5, "USD", "en")).toBe("$1,234.50");
    expect(formatMoneyIn(1234.5, "EURO", "en")).toBe("1234.50 EURO");
  });
});

describe("zeft.quoteview.v1", () => {
  afterEach(() => localStorage.clear());
  it.each([
    ['{"thumb":3}', 3],
    ['{"thumb":4}', 4],
    ['{"thumb":5}', 1],
    ['{"thumb":0}', 1],
    ['{"thumb":"2"}', 1],
    ['{"thumb":2.5}', 1],
    ["[]", 1],
    ["nonsense", 1],
    [null, 1],
  ])("%s reads as thumb %s", (stored, thumb) => {
    if (stored !== null) localStorage.setItem(quoteViewKey, stored);
    expect(readQuoteView()).toEqual({ thumb });
  });

  it("writes the thumb back, an unknown one as 1", () => {
    writeQuoteView({ thumb: 2 });
    expect(localStorage.getItem(quoteViewKey)).toBe('{"thumb":2}');
    writeQuoteView({ thumb: 9 });
    expect(readQuoteView()).toEqual({ thumb: 1 });
  });
});

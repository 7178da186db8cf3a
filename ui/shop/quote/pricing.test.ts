import { describe, expect, it } from "vitest";
import {
  marginFromMarkup,
  priceQuotePart,
  priceQuoteParts,
  settleQuote,
  type QuotePart,
  type QuoteRates,
} from "./pricing";

const rates: QuoteRates = {
  mode: "labour",
  labourRate: 40,
  labourCost: 15,
  materialMarkup: 3,
  difficulty: { 2: 1.5, 3: 2 },
  workers: {
    Ivan: { normHourRate: null, payKind: "percent", payPercent: 30, payHourly: null },
    Olga: { normHourRate: 60, payKind: "hourly", payPercent: null, payHourly: 20 },
    Petr: { normHourRate: 50, payKind: "percent", payPercent: null, payHourly: null },
  },
};

/** A 10 × 20 in part of 150 in² true area, film at 5.00 a ft², 2 h at level 2. */
const part: QuotePart = {
  areaSqIn: 150,
  boxSqIn: 200,
  costPerSqft: 5,
  hours: 2,
  worker: null,
  level: 2,
  markup: null,
  override: null,
};

describe("priceQuotePart", () => {
  it("charges film by the part's box, marks it up and adds labour at the level's multiplier", () => {
    const p = priceQuotePart(part, rates);
    expect(p.filmSqft).toBeCloseTo(1.3889, 4);
    expect(p).toMatchObject({
      filmCost: 6.94,
      labourCost: 30, // 2 h × the shop's 15 an hour
      cost: 36.94,
      price: 140.82, // cents(6.94 × 3 + 2 × 40 × 1.5)
      profit: 103.88,
      overridden: false,
      missing: null,
      levelMultiplier: 1.5,
      levelIdle: false,
    });
    expect(p.margin).toBeCloseTo(103.88 / 140.82, 12);
  });

  it.each([
    ["a master paid 30 % of the charge", { worker: "Ivan" }, { labourCost: 36, cost: 42.94, price: 140.82, profit: 97.88 }],
    ["a master with a rate of his own, paid by the hour", { worker: "Olga" }, { labourCost: 40, cost: 46.94, price: 200.82, profit: 153.88 }],
    ["a master paid by percent without a percent", { worker: "Petr" }, { labourCost: null, cost: 6.94, price: 170.82, profit: 163.88 }],
    ["an unknown master counts as none", { worker: "Nobody" }, { labourCost: 30, cost: 36.94, price: 140.82 }],
    ["the line's own markup", { markup: 2 }, { price: 133.88, profit: 96.94 }],
    ["the true area without a box", { boxSqIn: null }, { filmCost: 5.21, price: 135.63 }],
    ["a box of 0 falls back to the true area", { boxSqIn: 0 }, { filmCost: 5.21 }],
    ["level 1 multiplies by 1", { level: 1 }, { price: 100.82, levelMultiplier: 1 }],
    ["a level not in the table multiplies by 1", { level: 7 }, { price: 100.82, levelMultiplier: 1 }],
    ["no film: no price, missing film", { costPerSqft: null }, { filmCost: null, cost: null, price: null, profit: null, margin: null, missing: "film" }],
    ["a fixed price wins, even without a film", { costPerSqft: null, override: 99.999 }, { price: 100, overridden: true, missing: null, cost: null, profit: null }],
    ["no hours: no labour, an idle level", { hours: null }, { labourCost: null, cost: 6.94, price: 20.82, levelIdle: true }],
  ] as const)("%s", (_name, change, expected) => {
    expect(priceQuotePart({ ...part, ...change }, rates)).toMatchObject(expected);
  });

  it("charges film only in precut mode: the level is idle", () => {
    const p = priceQuotePart(part, { ...rates, mode: "precut" });
    expect(p).toMatchObject({ filmCost: 6.94, labourCost: null, cost: 6.94, price: 20.82, profit: 13.88, levelIdle: true });
  });

  it("needs a known markup for a profit, also for a fixed price", () => {
    const noMarkup = { ...rates, materialMarkup: null };
    expect(priceQuotePart(part, noMarkup)).toMatchObject({ price: 126.94, cost: 36.94, profit: null, margin: null });
    expect(priceQuotePart({ ...part, override: 200 }, noMarkup)).toMatchObject({ price: 200, profit: null });
    expect(priceQuotePart({ ...part, override: 200 }, rates)).toMatchObject({ price: 200, profit: 163.06 });
  });

  it("has no margin on a price of 0", () => {
    expect(priceQuotePart({ ...part, override: 0 }, rates)).toMatchObject({ price: 0, profit: -36.94, margin: null });
  });

  it("charges no labour without any hour rate, and costs none without the shop's wage", () => {
    const bare: QuoteRates = { mode: null, labourRate: null, labourCost: null, materialMarkup: null, difficulty: null, workers: null };
    expect(priceQuotePart(part, bare)).toMatchObject({ filmCost: 6.94, labourCost: null, cost: 6.94, price: 6.94, levelMultiplier: 1 });
  });
});

describe("priceQuoteParts", () => {
  it("sums what is known and counts the unpriced, those without film and the uncosted", () => {
    const totals = priceQuoteParts(
      [
        part, // cost 36.94, price 140.82
        { ...part, costPerSqft: null }, // no film: unpriced, uncosted
        { ...part, costPerSqft: null, override: 50 }, // priced, uncosted
        { ...part, areaSqIn: 100, boxSqIn: null, hours: null, level: 1 }, // cost 3.47, price 10.41
      ],
      rates,
    );
    expect(totals).toMatchObject({
      parts: 4,
      areaSqIn: 550,
      cost: 40.41,
      price: 201.23,
      profit: 160.82,
      unpriced: 1,
      noFilm: 1,
      uncosted: 2,
    });
    expect(totals.filmSqft).toBeCloseTo((200 * 3 + 100) / 144, 12);
    expect(totals.margin).toBeCloseTo(160.82 / 201.23, 12);
  });

  it("has no margin for nothing priced", () => {
    expect(priceQuoteParts([], rates)).toMatchObject({ parts: 0, cost: 0, price: 0, profit: 0, margin: null });
  });
});

describe("marginFromMarkup", () => {
  it.each([
    [2.5, 0.6],
    [1, 0],
    [4, 0.75],
    [0, null],
    [-2, null],
    [NaN, null],
    [Infinity, null],
    [null, null],
  ])("%s → %s", (markup, margin) => {
    const m = marginFromMarkup(markup);
    if (margin === null) expect(m).toBeNull();
    else expect(m).toBeCloseTo(margin, 12);
  });
});

describe("settleQuote", () => {
  const full = { discountKind: "percent", discountValue: 10, taxName: "VAT", taxRate: 20, feeName: "Card", feeRate: 3 } as const;

  it("takes the discount, taxes the rest and charges the fee on the taxed amount", () => {
    expect(settleQuote(1000, full)).toEqual({
      subtotal: 1000,
      discount: { label: "percent", value: 10, amount: 100 },
      net: 900,
      tax: { name: "VAT", rate: 20, amount: 180 },
      gross: 1080,
      fee: { name: "Card", rate: 3, amount: 32.4 },
      total: 1112.4,
      plain: false,
    });
  });

  it.each([
    ["an amount discount above the subtotal takes exactly the subtotal", 1000, { discountKind: "amount", discountValue: 1500 }, { discount: { label: "amount", value: 1500, amount: 1000 }, net: 0, total: 0 }],
    ["a 150 % discount takes the whole subtotal", 1000, { discountKind: "percent", discountValue: 150 }, { discount: { label: "percent", value: 100, amount: 1000 }, total: 0 }],
    ["a negative subtotal settles as 0", -5, full, { subtotal: 0, discount: null, tax: { amount: 0 }, fee: { amount: 0 }, total: 0 }],
    ["a subtotal that is no number settles as 0", "abc", full, { subtotal: 0, total: 0 }],
    ["a subtotal of NaN settles as 0", NaN, {}, { subtotal: 0, total: 0, plain: true }],
    ["a subtotal is rounded to cents first", 10.006, {}, { subtotal: 10.01, total: 10.01 }],
    ["no terms are plain", 250.5, null, { subtotal: 250.5, discount: null, net: 250.5, tax: null, fee: null, total: 250.5, plain: true }],
    ["a tax without a name is not charged", 100, { taxName: "  ", taxRate: 20 }, { tax: null, total: 100, plain: true }],
    ["a tax above 100 % is charged at 100 %", 100, { taxName: "VAT", taxRate: 250 }, { tax: { name: "VAT", rate: 100, amount: 100 }, total: 200 }],
    ["a fee of 0 is not charged", 100, { feeName: "Card", feeRate: 0 }, { fee: null, plain: true }],
    ["a discount of 0 is not recorded", 100, { discountKind: "amount", discountValue: 0 }, { discount: null, plain: true }],
    ["a discount that rounds to nothing is not recorded", 0.04, { discountKind: "percent", discountValue: 10 }, { discount: null, net: 0.04 }],
    ["a discount without a kind is not taken", 100, { discountKind: null, discountValue: 10 }, { discount: null, total: 100 }],
  ] as const)("%s", (_name, subtotal, terms, expected) => {
    expect(settleQuote(subtotal, terms)).toMatchObject(expected);
  });

  it("rounds to cents at each step", () => {
    // 33.33 less 12.5 % = 29.16; tax 7 % = 2.04; gross 31.20; fee 2.9 % = 0.90.
    expect(settleQuote(33.333, { discountKind: "percent", discountValue: 12.5, taxName: "T", taxRate: 7, feeName: "F", feeRate: 2.9 })).toMatchObject({
      subtotal: 33.33,
      discount: { amount: 4.17 },
      net: 29.16,
      tax: { amount: 2.04 },
      gross: 31.2,
      fee: { amount: 0.9 },
      total: 32.1,
    });
  });
});

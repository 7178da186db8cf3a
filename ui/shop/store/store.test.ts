// The film store's own rules: money in minor units, the quantity an order
// takes, the order of the product groups and how tracking reads.
import { describe, expect, it } from "vitest";
import { translateIn } from "../../foundation/translate";
import type { FilmProduct } from "../../service/billing";
import { buyableQuantity, formatMinorMoneyIn, productGroups, trackingText } from "./store";

const blanks = (text: string) => text.replace(/[\u00a0\u202f]/g, " ");

describe("formatMinorMoney", () => {
  it.each([
    [150000, "RUB", "ru", "1 500 ₽"],
    [2345050, "RUB", "ru", "23 450,50 ₽"],
    [150000, "rub", "ru", "1 500 ₽"],
    [150000, null, "ru", "1 500 ₽"],
    [12345, "USD", "en", "$123.45"],
    [100, "USD", "en", "$1"],
  ] as const)("%d %s in %s → %s", (amount, currency, language, expected) => {
    expect(blanks(formatMinorMoneyIn(amount, currency, language))).toBe(expected);
  });

  it("says nothing for no amount", () => {
    expect(formatMinorMoneyIn(null, "RUB", "ru")).toBe("");
    expect(formatMinorMoneyIn(Number.NaN, "RUB", "ru")).toBe("");
  });
});

describe("buyableQuantity", () => {
  it.each([
    ["1", 3, 1],
    ["2.5", 3, 2],
    ["2,9", 3, 2],
    [" 3 ", 3, 3],
    ["4", 3, null],
    ["0.5", 3, null],
    ["0", 3, null],
    ["-1", 3, null],
    ["abc", 3, null],
    ["", 3, null],
    ["40", null, 40],
  ])("%j with at most %j buys %j", (typed, max, expected) => {
    expect(buyableQuantity(typed, max)).toBe(expected);
  });
});

it("groups products film, tool, accessory, an unknown kind counting as film", () => {
  const p = (code: string, kind?: string): FilmProduct => ({ code, kind, width_in: 0, length_ft: 0 });
  expect(productGroups([p("a", "accessory"), p("t", "tool"), p("f"), p("x", "vinyl")]).map((g) => [g.kind, g.products.map((x) => x.code)])).toEqual([
    ["film", ["f", "x"]],
    ["tool", ["t"]],
    ["accessory", ["a"]],
  ]);
});

it.each([
  ["CDEK", "1098", "CDEK 1098"],
  [null, "RU1", "RU1"],
  ["CDEK", " ", "—"],
  [null, null, "—"],
])("tracking %j %j reads %j", (carrier, number, expected) => {
  expect(trackingText(carrier, number)).toBe(expected);
});

it("translates a text by its context where the plain text means something else", () => {
  expect(translateIn("film store", "Shop")).toBe("Магазин");
  expect(translateIn("nowhere", "Shop")).toBe("Мастерская");
});

// @vitest-environment node
import { describe, expect, it, vi } from "vitest";
import type { QuoteLine } from "../../editor/quote/partRecords";
import type { ShopMaterial } from "../../service/shopProfile";
import { sqftPerSqm } from "./pricing";
import { perSqftOf } from "../settings/values";
import { groupLines, hourChoices, hoursOf, jobTotals, priceLine, quoteCurrency, quoteRatesOf, splitHours, termsOf, typedAmount } from "./quoteModel";
import { openThreeParts } from "./testing/threeParts";

// Opening the first drawing loads the geometry engine, which takes a while on a busy machine.
vi.setConfig({ testTimeout: 20_000 });

const film = (id: string, cost: number): ShopMaterial => ({ id, name: id, cost_per_sqft: cost, currency: "RUB", is_active: true });
const rates = quoteRatesOf(null, [], [], "labour");

function line(over: Partial<QuoteLine> = {}): QuoteLine {
  return {
    id: "1",
    kind: "part",
    name: "Part",
    customName: null,
    pkg: null,
    count: 1,
    memberIds: ["1"],
    hours: null,
    markup: null,
    material: null,
    level: null,
    worker: null,
    price: null,
    areaSqIn: 100,
    paths: [],
    box: { x: 0, y: 0, w: 96, h: 96 },
    boxSqIn: 96 * 96,
    ...over,
  };
}

describe("a line's price", () => {
  it("charges a 10 × 20 in part of a 96-unit drawing 1.3889 ft² of film, 6.94 at 5.00 a ft²", async () => {
    const { engine, ids } = await openThreeParts();
    const hood = engine.quoteLines().find((l) => l.id === ids.hood)!;
    expect(hood.boxSqIn).toBe(960 * 1920);
    const p = priceLine({ ...hood, material: "f" }, [film("f", 5)], rates, engine.unitsPerInch);
    expect(p.filmSqft).toBeCloseTo(1.3889, 4);
    expect([p.filmCost, p.cost, p.price]).toEqual([6.94, 6.94, 6.94]);
  });

  it("divides the box by the drawing's own units per inch, and finds a film by name when no id matches", () => {
    const half = priceLine(line({ material: "Gloss", boxSqIn: 144 * 72 * 72 }), [film("Gloss", 10)], rates, 72);
    expect(half.filmSqft).toBeCloseTo(1, 9);
    expect(half.filmCost).toBe(10);
    expect(priceLine(line({ material: "gone" }), [film("Gloss", 10)], rates, 96)).toMatchObject({ price: null, missing: "film" });
  });

  it("a film typed at 100 a m² in the metric system is stored per ft²", () => {
    expect(perSqftOf(100, "metric")).toBeCloseTo(100 / sqftPerSqm, 12);
    expect(perSqftOf(100, "imperial")).toBe(100);
  });
});

describe("hours", () => {
  it.each([
    [1, 10, 1.1667],
    [0, 0, null],
    [12, 50, 12.8333],
    [0, 30, 0.5],
  ])("%i h %i min is stored as %s hours", (h, m, stored) => {
    expect(hoursOf(h, m)).toBe(stored);
  });

  it("reads a stored value back into hours and minutes, offering an odd minute value too", () => {
    expect(splitHours(1.1667)).toEqual({ hours: 1, minutes: 10 });
    expect(splitHours(2.9999)).toEqual({ hours: 3, minutes: 0 });
    expect(hourChoices(1.25).minutes).toEqual([0, 10, 15, 20, 30, 40, 50]);
    expect(hourChoices(null).hours).toHaveLength(13);
    expect(hourChoices(15).hours.at(-1)).toBe(15);
  });
});

describe("the job line", () => {
  it("adds other work to the price and works out the profit and margin again", () => {
    const priced = [line({ price: 600 }), line({ id: "2", price: 400 }), line({ id: "3" })].map((l) => ({ line: l, price: priceLine(l, [], rates, 96), film: null }));
    const totals = jobTotals(priced, [
      { id: "a", name: "Mesh", price: 500 },
      { id: "b", name: "", price: null },
    ]);
    expect(totals).toMatchObject({ lines: 3, parts: 3, price: 1500, otherWork: 500, unpriced: 1, cost: 0, profit: 1500 });
    expect(totals.margin).toBe(1);
  });

  it("groups lines in package order with the parts in no package last", () => {
    const priced = [line({ id: "1" }), line({ id: "2", pkg: "Roof" }), line({ id: "3", pkg: "Front", price: 10 })].map((l) => ({ line: l, price: priceLine(l, [], rates, 96), film: null }));
    expect(groupLines(priced, ["Front", "Roof"]).map((g) => [g.pkg, g.lines.map((l) => l.line.id), g.price])).toEqual([
      ["Front", ["3"], 10],
      ["Roof", ["2"], 0],
      [null, ["1"], 0],
    ]);
  });

  it("reads terms defensively, the currency with a rouble default and typed numbers with a comma", () => {
    expect(termsOf({ terms: { discountKind: "percent", discountValue: 10, taxName: " ", taxRate: "x" } })).toEqual({
      discountKind: "percent",
      discountValue: 10,
      taxName: null,
      taxRate: null,
      feeName: null,
      feeRate: null,
    });
    expect([quoteCurrency(null), quoteCurrency({ quoteCurrency: " " }), quoteCurrency({ quoteCurrency: "eur" })]).toEqual(["RUB", "RUB", "EUR"]);
    expect([typedAmount("2,5"), typedAmount(" "), typedAmount("x")]).toEqual([2.5, null, null]);
  });
});

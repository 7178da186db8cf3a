// @vitest-environment node
import { afterEach, describe, expect, it } from "vitest";
import { setUnits } from "../../foundation/units";
import { settleQuote } from "./pricing";
import { groupLines, jobTotals, priceLine, quoteRatesOf } from "./quoteModel";
import { quoteNoteBody, quoteSheetInput, sheetCustomer } from "./quoteNote";
import { goldenQuoteInput, goldenQuoteNote } from "./testing/noteBodies";

afterEach(() => setUnits("imperial"));

describe("the note body", () => {
  it.each(["en", "ru"] as const)("reads as the golden text for a letterhead in %s", (language) => {
    setUnits("imperial");
    expect(quoteNoteBody(goldenQuoteInput(language))).toBe(goldenQuoteNote[language]);
  });

  it("has no \"Customer pays\" line for other work of 500 on parts priced 1000 without terms", () => {
    const input = goldenQuoteInput("en");
    const rates = quoteRatesOf(null, [], [], "labour");
    const one = input.groups[0]!.lines[1]!.line; // the bumper, fixed at 1000
    const priced = [{ line: one, price: priceLine(one, [], rates, 96), film: null }];
    const extras = [{ id: "ow-1", name: "Mesh", price: 500 }];
    const totals = jobTotals(priced, extras);
    const body = quoteNoteBody({ ...input, groups: groupLines(priced, ["Front"]), extras, totals, settlement: settleQuote(totals.price, null), comment: null });
    expect(body.split("\n").slice(-2)).toEqual(["Cost\t0,00\u00a0₽", "Price\t1\u00a0500,00\u00a0₽"]);
    expect(body).not.toContain("Customer pays");
  });

  it("writes areas in m² in the metric system and a blank title as untitled", () => {
    setUnits("metric");
    const body = quoteNoteBody({ ...goldenQuoteInput("ru"), title: "  " });
    expect(body.split("\n").slice(0, 2)).toEqual(["Квота - без названия", "4 строк из 4 деталей, 0.6658 m² деталей, 0.6658 m² плёнки"]);
  });
});

describe("the sheet input", () => {
  it("takes the letterhead's language, the job's car and one section per group, the unsorted one and the other work by the sheet's words", () => {
    const note = goldenQuoteInput("ru");
    const input = quoteSheetInput({
      jobId: "3f2a-9c",
      job: { id: "3f2a-9c", name: "Rio", vehicle_year: 2019, vehicle_make: "Kia", vehicle_model: " Rio ", customer_name: "Anna", customer_phone: null, customer_email: "", vin: null, plate: "A001AA", archived_at: null, created_at: "" },
      letterhead: { name: "Alpha", address: null, phone: null, contactEmail: "a@alpha.example", website: null, legalForm: null, legalName: "", taxNumber: "7701", logoPath: null, quoteTerms: "Half up front.", quoteValidDays: 14, language: "ru" },
      today: new Date(2026, 2, 5),
      currency: "RUB",
      terms: { discountKind: "percent", discountValue: 10, taxName: null, taxRate: 20, feeName: "Card", feeRate: 3 },
      comment: "  ",
      groups: note.groups,
      extras: note.extras,
    });
    expect(input.language).toBe("ru");
    expect(input.customer).toEqual({ name: "Anna", phone: null, email: null, vehicle: "2019 Kia Rio", vin: null, plate: "A001AA" });
    expect(input.shop).toMatchObject({ title: "Alpha", legalLine: "ИНН 7701", email: "a@alpha.example", terms: "Half up front.", validDays: 14 });
    expect(input.sections.map((s) => [s.name, s.lines.map((l) => [l.name, l.price])])).toEqual([
      ["Front", [["Hood", 75], ["Bumper", 1000]]],
      ["Roof", [["Roof", 100]]],
      ["Прочее", [["Mirror", null]]],
      ["Другие работы", [["Mesh", 500], ["Другие работы", null]]],
    ]);
    expect([input.comment, input.jobId]).toEqual([null, "3f2a-9c"]);
    // The tax is ticked off in the dialog: its rate is not charged on paper.
    expect(input.terms).toMatchObject({ taxRate: null, feeName: "Card", feeRate: 3 });
    expect(sheetCustomer(null)).toBeNull();
  });
});

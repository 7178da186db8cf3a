// The VIN remark, a quote note read back, the form's and the warranty's
// payloads, the car's kits and the customers.
import { describe, expect, it } from "vitest";
import type { CatalogueEntry } from "../../service/documents/catalogue";
import type { ProjectRow } from "../../service/records";
import { checkVin, customersOf, emptyJobForm, jobPayload, matchingKits, parseQuoteText, warrantyPayload, warrantyReady, type WarrantyForm } from "./jobText";
import { englishQuoteBody, russianQuoteBody } from "./testing/quoteBodies";
import { goldenQuoteNote } from "../quote/testing/noteBodies";

describe("checkVin", () => {
  it.each([
    ["wvw-zzz 1kz 6w 12345", { text: "{n} of 17 characters — kept as typed.", n: 16 }],
    ["WVWZZZ1KZ6W12345O", { text: "A VIN has no I, O or Q — those are 1 and 0." }],
    ["o1", { text: "A VIN has no I, O or Q — those are 1 and 0." }],
    ["WVW*", { text: "A VIN is letters and digits only." }],
    ["WVWZZZ1KZ6W123456", null],
    ["wvwzzz1kz6w123456", null],
    ["   ", null],
    [" - ", null],
  ])("%j → %j", (typed, remark) => {
    expect(checkVin(typed)).toEqual(remark);
  });
});

describe("parseQuoteText", () => {
  const rub = (amount: string) => `${amount}\u00a0₽`;
  it.each([
    ["en", "Not in a package", "Other work", ["Cost", "Price", "Discount 10%", "Customer pays"], "1 part(s) not priced and not in the total\nReady on Friday."],
    ["ru", "Без пакета", "Другие работы", ["Себестоимость", "Цена", "Скидка 10%", "К оплате"], "1 деталей без цены, в сумму не вошли\nReady on Friday."],
  ] as const)("reads back the body the Quote dialog writes (%s)", (language, unsorted, otherWork, labels, note) => {
    const parsed = parseQuoteText(goldenQuoteNote[language]);
    expect(parsed?.title).toBe("Kia Rio 2019");
    expect(parsed?.sections.map((s) => s.name)).toEqual(["Front", "Roof", unsorted, otherWork]);
    expect(parsed?.sections[0]!.lines).toEqual([
      { name: "Hood", area: "2.000 ft²", price: rub("75,00") },
      { name: "Bumper", area: "1.000 ft²", price: rub("1\u00a0000,00") },
    ]);
    expect(parsed?.sections[2]!.lines).toEqual([{ name: "Mirror", area: "0.167 ft²", price: "—" }]);
    expect(parsed?.sections[3]!.lines).toEqual([
      { name: "Mesh", area: "", price: rub("500,00") },
      { name: otherWork, area: "", price: "—" },
    ]);
    expect(parsed?.totals.map((t) => t.label)).toEqual(labels);
    expect(parsed?.totals.at(-1)!.value).toBe(rub("1\u00a0507,50"));
    expect(parsed?.note).toBe(note);
  });

  it("reads the English body back into its title, summary, sections, totals and note", () => {
    expect(parseQuoteText(englishQuoteBody)).toEqual({
      title: "Golf 7 hood",
      summary: "3 line(s) from 4 part(s), 6.20 ft² of part, 9.50 ft² of film",
      sections: [
        {
          name: "Front",
          lines: [
            { name: "Hood", area: "4.10 ft²", price: "$120.00" },
            { name: "Mirror caps", area: "0.60 ft²", price: "$40.00" },
          ],
        },
        { name: "Not in a package", lines: [{ name: "Door cup", area: "1.50 ft²", price: "$30.00" }] },
        { name: "Other work", lines: [{ name: "Headlight tint", area: "", price: "$25.00" }] },
      ],
      totals: [
        { label: "Cost", value: "$95.00" },
        { label: "Price", value: "$215.00" },
        { label: "Discount 10%", value: "-$21.50" },
        { label: "Sales tax 8%", value: "$15.48" },
        { label: "Customer pays", value: "$208.98" },
      ],
      note: "1 part(s) not priced and not in the total\nThe customer brings the car on Monday.",
    });
  });

  it("reads the Russian body the same way, with CR line ends", () => {
    const parsed = parseQuoteText(russianQuoteBody.replace(/\n/g, "\r\n"));
    expect(parsed?.title).toBe("Камри 2021");
    expect(parsed?.summary).toBe("2 строк из 2 деталей, 0,55 м² деталей, 0,80 м² плёнки");
    expect(parsed?.sections).toEqual([
      {
        name: "Без пакета",
        lines: [
          { name: "Капот", area: "0,40 м²", price: "6 000,00 ₽" },
          { name: "Крыло", area: "0,15 м²", price: "2 500,00 ₽" },
        ],
      },
    ]);
    expect(parsed?.totals).toEqual([
      { label: "Себестоимость", value: "3 100,00 ₽" },
      { label: "Цена", value: "8 500,00 ₽" },
    ]);
    expect(parsed?.note).toBeNull();
  });

  it.each([["Quote - Golf"], ["Квота - Golf\n\n"], [""]])("finds nothing in %j", (body) => {
    expect(parseQuoteText(body)).toBeNull();
  });

  it("drops a section without lines and keeps an old plain note as the summary", () => {
    expect(parseQuoteText("Quote - X\nhood done in gloss\nEmpty - $0.00")).toEqual({
      title: "X",
      summary: "hood done in gloss",
      sections: [],
      totals: [],
      note: null,
    });
  });
});

describe("the job form's payload", () => {
  it.each([
    ["2019", 2019],
    [" 2019 ", 2019],
    ["", null],
    ["nineteen", null],
    ["2019.5", null],
  ])("a year typed %j goes out as %j", (typed, year) => {
    expect(jobPayload({ ...emptyJobForm, name: "Golf 7 — Anna", vehicleYear: typed }).vehicleYear).toBe(year);
  });
});

describe("the warranty payload", () => {
  const form: WarrantyForm = {
    vehicle: " VW Golf 2019 ",
    vin: "wvwzzz1kz6w123456",
    filmName: "Other brand PPF",
    zeftFilm: false,
    rollSerial: " R-77 ",
    rollBatch: "",
    customerName: "Anna Petrova",
    customerPhone: "+7 900 000 00 00",
    customerEmail: "anna@example.com",
    note: "  ",
  };
  const job = { id: "j1", plate: "A123BC" } as ProjectRow;

  it("keeps nothing about the customer for film ZEFT did not supply", () => {
    expect(warrantyPayload(form, job)).toEqual({
      projectId: "j1",
      vehicle: "VW Golf 2019",
      filmName: "Other brand PPF",
      zeftFilm: false,
      vin: "WVWZZZ1KZ6W123456",
      plate: "A123BC",
      customerName: null,
      customerPhone: null,
      customerEmail: null,
      rollSerial: "R-77",
      rollBatch: null,
      note: null,
    });
  });

  it("sends the customer, trimmed, for ZEFT film, which needs a VIN to be recorded", () => {
    const ours = { ...form, zeftFilm: true, customerName: " Anna Petrova " };
    expect(warrantyPayload(ours, job)).toMatchObject({ zeftFilm: true, customerName: "Anna Petrova", customerPhone: "+7 900 000 00 00", customerEmail: "anna@example.com" });
    expect(warrantyReady(ours)).toBe(true);
    expect(warrantyReady({ ...ours, vin: " " })).toBe(false);
    expect(warrantyReady({ ...form, vin: "" })).toBe(true);
    expect(warrantyReady({ ...form, filmName: " " })).toBe(false);
  });
});

describe("matching a car to the catalogue", () => {
  const entry = (id: string, make: string, model: string, yearStart: number, yearEnd: number | null) =>
    ({ id, make, model, yearStart, yearEnd }) as CatalogueEntry;
  const rows = [entry("a", "Volkswagen", "Golf", 2012, 2019), entry("b", "volkswagen ", "GOLF", 2020, null), entry("c", "Volkswagen", "Polo", 2010, null)];

  it.each([
    [2015, ["a"]],
    [2024, ["b"]],
    [1900, ["a", "b"]],
    [null, ["a", "b"]],
    [2011, []],
  ])("year %j → %j", (year, ids) => {
    expect(matchingKits(rows, { make: " VOLKSWAGEN", model: "golf", year }).map((r) => r.id)).toEqual(ids);
  });

  it("needs a make and a model", () => {
    expect(matchingKits(rows, { make: "Volkswagen", model: "", year: null })).toEqual([]);
  });
});

it("groups customers by their trimmed, case-folded name with every phone and e-mail seen", () => {
  const job = (id: string, name: string | null, phone: string | null, email: string | null) =>
    ({ id, customer_name: name, customer_phone: phone, customer_email: email }) as ProjectRow;
  const customers = customersOf([job("1", "Anna ", "1", null), job("2", "anna", "2", "a@x"), job("3", "anna", "1", "a@x"), job("4", null, "9", null)]);
  expect([...customers.values()].map((c) => [c.name, c.phones, c.emails, c.jobs.map((j) => j.id)])).toEqual([["Anna", ["1", "2"], ["a@x"], ["1", "2", "3"]]]);
});

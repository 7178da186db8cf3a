import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { readDefaultPrinter } from "../../cutting/print/defaultPrinter";
import { translate } from "../../foundation/translate";
import { quoteViewKey } from "./quoteView";
import { pictureViewBox, QuoteSheetView, type QuoteSheetViewInput } from "./QuoteSheetView";
import type { SheetLineInput } from "./sheet";

const g = globalThis as Record<string, unknown>;
const blanks = (text: string | null | undefined) => (text ?? "").replace(/[\u00a0\u202f]/g, " ");

const hood: SheetLineInput = {
  name: "Капот",
  paths: ["M0,0L96,0L96,48Z", "M10,10L20,10L20,20Z"],
  box: { x: 0, y: 0, w: 96, h: 48 },
  price: 12500,
  film: "XPEL Ultimate Plus",
};

function input(change: Partial<QuoteSheetViewInput> = {}): QuoteSheetViewInput {
  return {
    sections: [
      {
        name: "Перед",
        lines: [hood, { name: "Бампер", paths: [], box: { x: 5, y: 5, w: 50, h: 100 }, price: 9800.5, film: null }],
      },
      { name: "Другие работы", lines: [{ name: "Мойка", paths: [], box: null, price: 1500, film: null }, { ...hood, name: "Зеркало", price: null }] },
    ],
    today: new Date(2026, 2, 5),
    shop: {
      title: "Студия «Плёнка»",
      legalLine: "ИНН 7701234567",
      address: "Москва, ул. Лесная, 5",
      phone: "+7 495 000-00-00",
      email: null,
      website: "plenka.example",
      terms: "Предоплата 50 %.",
      validDays: 14,
    },
    language: "ru",
    terms: { discountKind: "percent", discountValue: 10, taxRate: 20 },
    jobId: "3f2a-9c41",
    customer: { name: "Иван Петров", phone: "+7 900 000-00-00", email: null, vehicle: "2024 Toyota Camry", vin: null, plate: "А123ВС77" },
    currency: "RUB",
    comment: "Срок работ — 3 дня.",
    ...change,
  };
}

let logs: { info: string[]; warn: string[]; error: string[] };
let printSpy: ReturnType<typeof vi.fn>;

beforeEach(() => {
  logs = { info: [], warn: [], error: [] };
  for (const level of ["info", "warn", "error"] as const) {
    vi.spyOn(console, level).mockImplementation((line: string) => void logs[level].push(line));
  }
  printSpy = vi.fn();
  window.print = printSpy as unknown as typeof window.print;
});

afterEach(async () => {
  vi.restoreAllMocks();
  delete g.__plot;
  await readDefaultPrinter();
  document.getElementById("zeft-print")?.remove();
  localStorage.clear();
});

const text = (selector: string) => [...document.querySelectorAll(selector)].map((e) => blanks(e.textContent));

describe("QuoteSheetView", () => {
  it("prints one Russian article with its head, customer, sections and foot, and answers its counts", async () => {
    const result = await QuoteSheetView(input());
    expect(result).toEqual({ sections: 2, lines: 3, omitted: 1 });
    expect(printSpy).toHaveBeenCalledTimes(1);
    const holder = document.getElementById("zeft-print")!;
    expect(holder.parentElement).toBe(document.body);
    expect(holder.querySelector("style")!.textContent).toBe("@page { size: A4 portrait; margin: 0; }");
    const article = holder.querySelector("article")!;
    expect(article.lang).toBe("ru");
    expect(text(".qs__shopTitle, .qs__shopLine")).toEqual([
      "Студия «Плёнка»",
      "ИНН 7701234567",
      "Москва, ул. Лесная, 5",
      "+7 495 000-00-00 · plenka.example",
    ]);
    expect(text(".qs__doc > div")).toEqual(["Коммерческое предложение", "KP-2026-03-05-3F2A", "05.03.2026", "действительно до 19.03.2026"]);
    expect(text(".qs__pair")).toEqual(["КлиентИван Петров", "Телефон+7 900 000-00-00", "Автомобиль2024 Toyota Camry", "ГосномерА123ВС77"]);
    expect(text(".qs__sectionHead")).toEqual(["Перед22 300,50 ₽", "Другие работы1 500,00 ₽"]);
    expect(text(".qs__lineName")).toEqual(["Капот", "Бампер", "Мойка"]);
    expect(text(".qs__film")).toEqual(["XPEL Ultimate Plus"]);
    expect(text(".qs__sum")).toEqual([
      "Сумма23 800,50 ₽",
      "Скидка 10%-2 380,05 ₽",
      "НДС 20%4 284,09 ₽",
      "Итого25 704,54 ₽",
    ]);
    expect(text(".qs__comment, .qs__terms")).toEqual(["Срок работ — 3 дня.", "Предоплата 50 %."]);
    expect(logs.info).toContain('print quote {"ref":"KP-2026-03-05-3F2A","sections":2,"lines":3}');
  });

  it("leaves one print element after two views", async () => {
    await QuoteSheetView(input());
    await QuoteSheetView(input({ language: "en" }));
    expect(document.querySelectorAll("#zeft-print")).toHaveLength(1);
    expect(document.querySelector("article")!.lang).toBe("en");
    expect(text(".qs__docTitle")).toEqual(["Quotation"]);
  });

  it("gives one section no group head, and a plain settlement only its total", async () => {
    const result = await QuoteSheetView(input({ sections: [input().sections[0]!], terms: null, customer: null }));
    expect(result).toEqual({ sections: 1, lines: 2, omitted: 0 });
    expect(document.querySelectorAll(".qs__sectionHead")).toHaveLength(0);
    expect(document.querySelectorAll(".qs__customer")).toHaveLength(0);
    expect(text(".qs__sum")).toEqual(["Итого22 300,50 ₽"]);
  });

  it("draws each picture in its box grown by 6 % of the larger side, strokes not scaled", async () => {
    await QuoteSheetView(input());
    const pics = [...document.querySelectorAll("svg.qs__pic")];
    expect(pics.map((p) => p.getAttribute("viewBox"))).toEqual([pictureViewBox(hood.box), "-1 -1 62 112", null]);
    expect(pictureViewBox(hood.box)).toBe("-5.76 -5.76 107.52 59.519999999999996");
    expect([...pics[0]!.querySelectorAll("path")].map((p) => [p.getAttribute("d"), p.getAttribute("vector-effect")])).toEqual([
      ["M0,0L96,0L96,48Z", "non-scaling-stroke"],
      ["M10,10L20,10L20,20Z", "non-scaling-stroke"],
    ]);
    const rect = pics[1]!.querySelector("rect")!;
    expect([rect.getAttribute("x"), rect.getAttribute("y"), rect.getAttribute("width"), rect.getAttribute("height")]).toEqual(["5", "5", "50", "100"]);
    expect(pics[2]!.childElementCount).toBe(0);
  });

  it("carries the picture scale, from the input or the stored view", async () => {
    await QuoteSheetView(input({ thumb: 3 }));
    expect(document.getElementById("zeft-print")!.dataset.thumb).toBe("3");
    localStorage.setItem(quoteViewKey, '{"thumb":2}');
    await QuoteSheetView(input());
    expect(document.getElementById("zeft-print")!.dataset.thumb).toBe("2");
    expect(document.getElementById("zeft-print")!.style.getPropertyValue("--qs-thumb").trim()).toBe("2");
    await QuoteSheetView(input({ thumb: 8 }));
    expect(document.getElementById("zeft-print")!.dataset.thumb).toBe("1");
  });

  it("shows the logo only as an image of its bytes, never as markup", async () => {
    const svgLogo = '<svg xmlns="http://www.w3.org/2000/svg"><script>window.__ran = true</script><rect width="10" height="10"/></svg>';
    await QuoteSheetView(input({ logo: new Blob([svgLogo], { type: "image/svg+xml" }) }));
    const img = document.querySelector<HTMLImageElement>("#zeft-print img.qs__logo")!;
    expect(img.getAttribute("src")).toMatch(/^blob:/);
    expect(document.querySelectorAll("#zeft-print script, #zeft-print .qs__head svg")).toHaveLength(0);
    expect(g.__ran).toBeUndefined();

    const fetchSpy = vi.fn(async () => new Response(svgLogo, { headers: { "content-type": "image/svg+xml" } }));
    vi.stubGlobal("fetch", fetchSpy);
    const revoke = vi.spyOn(URL, "revokeObjectURL");
    await QuoteSheetView(input({ logo: "https://storage.example/letterhead/logo.svg" }));
    expect(fetchSpy).toHaveBeenCalledWith("https://storage.example/letterhead/logo.svg");
    expect(document.querySelector("img.qs__logo")!.getAttribute("src")).toMatch(/^blob:/);
    expect(revoke).toHaveBeenCalledWith(img.getAttribute("src"));
    vi.unstubAllGlobals();
  });

  it("prints without the logo when it cannot be read", async () => {
    vi.stubGlobal("fetch", vi.fn(async () => new Response("", { status: 404 })));
    const result = await QuoteSheetView(input({ logo: "https://storage.example/missing.png" }));
    vi.unstubAllGlobals();
    expect(result.sections).toBe(2);
    expect(document.querySelectorAll("img")).toHaveLength(0);
    expect(logs.warn).toContain('print quote: the logo could not be read {"error":"HTTP 404"}');
    expect(printSpy).toHaveBeenCalledTimes(1);
  });

  it("says so when the print dialog refuses, and never throws", async () => {
    printSpy.mockImplementation(() => {
      throw new Error("no printers");
    });
    const onProblem = vi.fn();
    expect(await QuoteSheetView(input({ onProblem }))).toEqual({ sections: 2, lines: 3, omitted: 1 });
    expect(onProblem).toHaveBeenCalledWith(translate("This computer would not open a print dialog."));
    expect(onProblem).toHaveBeenCalledWith("Этот компьютер не открыл окно печати.");
    expect(logs.error).toContain('print refused {"error":"no printers"}');
  });

  it("warns of a plotter as default printer and still prints", async () => {
    g.__plot = { defaultPrinter: () => "ZEFT_plotter" };
    await readDefaultPrinter();
    const onWarn = vi.fn();
    const onProblem = vi.fn();
    await QuoteSheetView(input({ onWarn, onProblem }));
    expect(onWarn).toHaveBeenCalledWith(expect.stringContaining("«ZEFT_plotter»"));
    expect(onProblem).not.toHaveBeenCalled();
    expect(logs.warn).toContain('print: default printer is a plotter or a RIP {"printer":"ZEFT_plotter"}');
    expect(printSpy).toHaveBeenCalledTimes(1);
  });
});

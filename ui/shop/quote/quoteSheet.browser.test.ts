// @vitest-environment node
//
// Prints a two-section Russian proposal on the quote sheet's test page in
// Chromium, in the dark and the light theme, and reads the PDF the print media
// makes of it: one A4 portrait page, and nothing but the print element. A PNG
// of the printed sheet in each theme lands in build/screenshots/.
import { mkdir } from "node:fs/promises";
import { join } from "node:path";
import { PDFDocument } from "pdf-lib";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { screenshotDir, startTestPage, type TestPage } from "../../foundation/testing/browserPage";
import type { QuoteSheetViewInput } from "./QuoteSheetView";

const logo =
  "data:image/svg+xml," +
  encodeURIComponent(
    '<svg xmlns="http://www.w3.org/2000/svg" width="240" height="80" viewBox="0 0 240 80"><rect width="240" height="80" rx="12" fill="#1d3b2a"/><text x="120" y="52" font-size="34" font-family="sans-serif" fill="#9ffe0a" text-anchor="middle">ПЛЁНКА</text><script>document.title = "ran"</script></svg>',
  );

const fixture: Omit<QuoteSheetViewInput, "today"> & { today: string } = {
  today: "2026-03-05T10:00:00",
  logo,
  thumb: 1,
  language: "ru",
  jobId: "3f2a-9c41-77aa",
  currency: "RUB",
  comment: "Срок работ — 3 рабочих дня. Автомобиль нужно оставить на ночь.",
  terms: { discountKind: "percent", discountValue: 10, taxName: null, taxRate: 20, feeName: null, feeRate: null },
  shop: {
    title: "ООО «Студия Плёнка»",
    legalLine: "ИНН 7701234567",
    address: "Москва, ул. Лесная, д. 5, бокс 12",
    phone: "+7 495 000-00-00",
    email: "hello@plenka.example",
    website: "plenka.example",
    terms: "Предоплата 50 %. Гарантия на плёнку — 10 лет, на работу — 1 год.",
    validDays: 14,
  },
  customer: {
    name: "Иван Петров",
    phone: "+7 900 123-45-67",
    email: "ivan@example.com",
    vehicle: "2024 Toyota Camry",
    vin: "JTNB11HK103456789",
    plate: "А123ВС777",
  },
  sections: [
    {
      name: "Передняя часть",
      lines: [
        { name: "Капот", paths: ["M0,40C20,0 76,0 96,40L90,48L6,48Z"], box: { x: 0, y: 0, w: 96, h: 48 }, price: 18500, film: "Глянцевая PPF 190 мкм" },
        { name: "Бампер передний с вырезами под датчики парковки", paths: ["M0,10L120,10L115,40L5,40Z", "M20,20L30,20L30,30L20,30Z"], box: { x: 0, y: 10, w: 120, h: 30 }, price: 21400.5, film: "Глянцевая PPF 190 мкм" },
        { name: "Фары", paths: [], box: { x: 0, y: 0, w: 40, h: 16 }, price: 4200, film: null },
        { name: "Зеркала", paths: [], box: null, price: null, film: null },
      ],
    },
    {
      name: "Другие работы",
      lines: [{ name: "Мойка и подготовка", paths: [], box: null, price: 2500, film: null }],
    },
  ],
};

let testPage: TestPage;

beforeAll(async () => {
  testPage = await startTestPage("shop/quote/testing/page.html");
  await mkdir(screenshotDir, { recursive: true });
}, 120_000);

afterAll(async () => {
  await testPage?.close();
});

describe("a printed proposal in Chromium", { timeout: 60_000 }, () => {
  it.each(["dark", "light"] as const)("prints one A4 portrait page and nothing else (%s theme)", async (colorScheme) => {
    const page = await testPage.open(
      "sheet",
      (input) => {
        const g = window as unknown as Record<string, unknown>;
        g.__quoteInput = input;
        g.__printCalls = 0;
        window.print = () => {
          g.__printCalls = (g.__printCalls as number) + 1;
        };
      },
      fixture,
      { colorScheme },
    );
    const said = await page.evaluate(() => (window as unknown as Record<string, unknown>).__quoteResult);
    expect(said).toEqual({ result: { sections: 2, lines: 4, omitted: 1 }, warned: [], problems: [] });
    expect(await page.evaluate(() => (window as unknown as Record<string, unknown>).__printCalls)).toBe(1);

    // The logo is an image of its bytes: it shows, and its script never ran.
    const img = await page.$eval("img.qs__logo", (e) => ({ src: (e as HTMLImageElement).src, width: (e as HTMLImageElement).naturalWidth }));
    expect(img.src).toMatch(/^blob:/);
    expect(img.width).toBe(240);
    expect(await page.title()).not.toBe("ran");

    expect(await page.$eval("#zeft-print", (e) => getComputedStyle(e).display)).toBe("none");
    await page.emulateMedia({ media: "print", colorScheme });
    const shown = await page.evaluate(() =>
      [...document.body.children].filter((e) => getComputedStyle(e).display !== "none").map((e) => e.id || e.tagName),
    );
    expect(shown).toEqual(["zeft-print"]);
    expect(await page.$eval("article.qs__page", (e) => [getComputedStyle(e).backgroundColor, getComputedStyle(e).color])).toEqual([
      "rgb(255, 255, 255)",
      "rgb(17, 17, 17)",
    ]);
    await page.setViewportSize({ width: 800, height: 1200 });
    await page.$eval("article.qs__page", (e) => e.scrollIntoView());
    await (await page.$("article.qs__page"))!.screenshot({ path: join(screenshotDir, `quote-sheet-${colorScheme}.png`) });

    const pdf = await PDFDocument.load(await page.pdf({ preferCSSPageSize: true, printBackground: true }));
    const boxes = pdf.getPages().map((p) => p.getMediaBox());
    expect(boxes).toHaveLength(1);
    expect(boxes[0]!.width).toBeCloseTo(595.28, 0);
    expect(boxes[0]!.height).toBeCloseTo(841.89, 0);
    await page.context().close();
  });
});

// @vitest-environment node
//
// Prints a map of three named parts over two pages on the cutting test page in
// Chromium, and reads the PDF that the print media makes of it: two map pages
// and the list page, each of A4 in the layout's orientation. A screenshot of
// each printed page lands in build/screenshots/.
import { mkdir } from "node:fs/promises";
import { join } from "node:path";
import { PDFDocument } from "pdf-lib";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Contour } from "../bridge/types";
import { screenshotDir, startCuttingTestPage, type CuttingTestPage } from "../testing/testPage";
import { computePrintLayout, pageSizeMm } from "./layout";
import type { PrintSheet } from "./printLayout";

const ptPerMm = 72 / 25.4;

function rect(id: string, x0: number, y0: number, x1: number, y1: number): Contour {
  return {
    id,
    colour: "#000000",
    closed: true,
    points: [
      [x0, y0],
      [x1, y0],
      [x1, y1],
      [x0, y1],
    ],
  };
}

/** A fender, a door of two contours and a bumper over 180 in of a 60 in roll. */
const sheet: Omit<PrintSheet, "onWarn" | "onProblem"> = {
  contours: [
    rect("1", 2, 4, 12, 40),
    rect("2.0", 60, 6, 110, 52),
    rect("2.1", 70, 20, 80, 30),
    rect("3", 130, 10, 180, 28),
  ],
  blank: { widthIn: 240, heightIn: 60, atYIn: 0 },
  title: "Camry 2024 — full front",
  scopeLabel: "whole blank",
  machine: "Graphtec CE7000-130",
  material: "PPF gloss — 60 in roll",
  copies: 1,
  filmSqft: 41.3,
  datum: "bottom",
  system: "imperial",
  names: {
    "1": { number: 1, name: "Left front fender with the arch" },
    "2": { number: 2, name: "Front door" },
    "3": { number: 3, name: "Bumper" },
  },
};

let testPage: CuttingTestPage;

beforeAll(async () => {
  testPage = await startCuttingTestPage();
  await mkdir(screenshotDir, { recursive: true });
}, 120_000);

afterAll(async () => {
  await testPage?.close();
});

describe("a printed map in Chromium", { timeout: 60_000 }, () => {
  it("prints two map pages and the list page on A4 in the computed orientation, and nothing else", async () => {
    const expected = computePrintLayout(sheet.contours, sheet.blank, 4, sheet.names, "auto")!;
    expect(expected.pages).toHaveLength(2);
    expect(expected.listed.map((n) => n.number)).toEqual([1]);

    const page = await testPage.open(
      "print",
      (fixture) => {
        const g = window as unknown as Record<string, unknown>;
        g.__printSheet = fixture;
        g.__printCalls = 0;
        window.print = () => {
          g.__printCalls = (g.__printCalls as number) + 1;
        };
      },
      sheet,
    );
    const said = await page.evaluate(() => (window as unknown as Record<string, unknown>).__printResult);
    expect(said).toEqual({ result: { pages: 3, parts: 3, printed: true }, warned: [], problems: [] });
    expect(await page.evaluate(() => (window as unknown as Record<string, unknown>).__printCalls)).toBe(1);

    // On screen the print element is hidden; in print media it is all there is.
    expect(await page.$eval("#zeft-print", (e) => getComputedStyle(e).display)).toBe("none");
    await page.emulateMedia({ media: "print" });
    const shown = await page.evaluate(() =>
      [...document.body.children].filter((e) => getComputedStyle(e).display !== "none").map((e) => e.id || e.tagName),
    );
    expect(shown).toEqual(["zeft-print"]);

    const pages = await page.$$("#zeft-print .pl__page");
    expect(pages).toHaveLength(3);
    for (const [i, handle] of pages.entries()) {
      await handle.screenshot({ path: join(screenshotDir, `print-layout-page-${i + 1}.png`) });
    }

    const pdf = await PDFDocument.load(await page.pdf({ preferCSSPageSize: true, printBackground: true }));
    const { widthMm, heightMm } = pageSizeMm(expected.orientation);
    const sizes = pdf.getPages().map((p) => p.getMediaBox());
    expect(sizes).toHaveLength(3);
    for (const box of sizes) {
      expect(Math.abs(box.width - widthMm * ptPerMm)).toBeLessThan(1);
      expect(Math.abs(box.height - heightMm * ptPerMm)).toBeLessThan(1);
    }
    await page.context().close();
  });
});

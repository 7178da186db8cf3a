// @vitest-environment node
//
// The cut order map on the cutting test page in Debian's Chromium: played to
// half-way on the page's own clock, in both themes and at the smallest and
// largest interface size, with a screenshot of each in build/screenshots/.
import { mkdir } from "node:fs/promises";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { translate } from "../../foundation/translate";
import { screenshotDir, startCuttingTestPage, type CuttingTestPage } from "../testing/testPage";

let testPage: CuttingTestPage;

beforeAll(async () => {
  testPage = await startCuttingTestPage();
  await mkdir(screenshotDir, { recursive: true });
}, 120_000);

afterAll(async () => {
  await testPage?.close();
});

describe("the cut order map on the cutting test page", { timeout: 60_000 }, () => {
  it.each([
    ["dark", "small"],
    ["light", "huge"],
    ["dark", "huge"],
    ["light", "small"],
  ] as const)("plays to half-way in the %s theme at size %s", async (theme, uiSize) => {
    const stored: Array<[string, string]> = [
      ["zeft.theme.v1", JSON.stringify({ theme })],
      ["zeft.prefs.v1", JSON.stringify({ uiSize })],
    ];
    const page = await testPage.open(
      "cut-preview",
      (entries: Array<[string, string]>) => {
        for (const [k, v] of entries) localStorage.setItem(k, v);
        (window as unknown as Record<string, unknown>).__clockMs = 0;
      },
      stored,
      { viewport: { width: 1280, height: 800 } },
    );
    const errors: string[] = [];
    page.on("pageerror", (e) => errors.push(e.message));
    await page.waitForSelector(".cut-preview-canvas");
    expect(await page.textContent(".cut-preview-caption")).toBe(translate("{n} part(s) in this order", { n: 6 }));

    await page.click(`text=${translate("Play the cut")}`);
    await page.evaluate(() => ((window as unknown as Record<string, unknown>).__clockMs = 4000));
    await page.waitForFunction(() => (document.querySelector(".cut-preview input[type=range]") as HTMLInputElement).value === "500");
    expect(await page.textContent(".cut-preview button")).toBe(translate("Pause"));
    expect(await page.textContent(".cut-preview-caption")).toMatch(new RegExp(translate("Part {n} of {total}", { n: 99, total: 6 }).replace("99", "\\d")));
    // The map keeps the view's shape within its bounds and is painted.
    const box = await page.evaluate(() => {
      const r = document.querySelector(".cut-preview-map")!.getBoundingClientRect();
      const canvas = document.querySelector(".cut-preview-canvas") as HTMLCanvasElement;
      const pixels = canvas.getContext("2d")!.getImageData(0, 0, canvas.width, canvas.height).data;
      let painted = 0;
      for (let i = 3; i < pixels.length; i += 4) if (pixels[i]! > 0) painted++;
      return { width: r.width, height: r.height, painted };
    });
    expect(box.height).toBeLessThanOrEqual(260.5);
    expect(box.width / box.height).toBeGreaterThanOrEqual(1.6 - 0.01);
    expect(box.painted).toBeGreaterThan(500);
    await page.screenshot({ path: join(screenshotDir, `cut-preview-${theme}-${uiSize}-half.png`) });
    expect(errors).toEqual([]);
    await page.close();
  });
});

// @vitest-environment node
//
// The cutting test page in Debian's Chromium: built with Vite on its own (it is
// never part of the shipped bundle) and served from a local server. The
// Calibrate dialog goes cut → measure → saved, and the driver file import
// refuses one file and adds another, in both themes, at the smallest and the
// largest interface size, with a screenshot of each step in build/screenshots/.
import { mkdir } from "node:fs/promises";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { translate } from "../../foundation/translate";
import { driverAddedSource, windowsDriverText } from "../drivers/DriverFileImport";
import { openStyledView, screenshotDir as screenshots, startCuttingTestPage, type CuttingTestPage, type OpenedView } from "./testPage";

let testPage: CuttingTestPage;

beforeAll(async () => {
  testPage = await startCuttingTestPage();
  await mkdir(screenshots, { recursive: true });
}, 120_000);

afterAll(async () => {
  await testPage?.close();
});

/** Opens a view with the theme and interface size stored; page errors after the opening are collected. */
function openView(view: string, theme: "dark" | "light", uiSize: string): Promise<OpenedView> {
  return openStyledView(testPage, view, theme, uiSize, 800);
}

/** Whether every element inside the dialog lies within it (nothing cut off at its edges). */
async function overflowing(page: Page): Promise<string[]> {
  return page.evaluate(() => {
    const dialog = document.querySelector(".dlg")!.getBoundingClientRect();
    const out: string[] = [];
    for (const e of document.querySelectorAll(".dlg *")) {
      const r = e.getBoundingClientRect();
      if (r.width === 0 && r.height === 0) continue;
      if (r.left < dialog.left - 0.5 || r.right > dialog.right + 0.5) out.push(`${e.tagName}.${e.className}: ${r.left}..${r.right}`);
    }
    return out;
  });
}

describe("the Calibrate dialog on the cutting test page", { timeout: 60_000 }, () => {
  it.each([
    ["dark", "medium"],
    ["light", "medium"],
    ["dark", "huge"],
    ["light", "small"],
  ] as const)("goes cut → measure → saved in the %s theme at size %s", async (theme, uiSize) => {
    const { page, errors } = await openView("calibrate", theme, uiSize);
    const shot = (step: string) => page.screenshot({ path: join(screenshots, `calibrate-${theme}-${uiSize}-${step}.png`) });
    expect(await page.getAttribute("html", "data-theme")).toBe(theme);

    await page.waitForSelector("[data-testid=calibrate-send]:not([disabled])");
    expect(await page.textContent(".dlg__title")).toBe("Calibrate Graphtec CE7000-130 в цеху");
    expect(await page.inputValue("[data-testid=calibrate-across]")).toBe("24.00");
    expect(await overflowing(page)).toEqual([]);
    await shot("1-cut");
    await page.fill("[data-testid=calibrate-across]", "9");
    await page.waitForSelector("[data-testid=calibrate-narrow]");
    expect(await page.isDisabled("[data-testid=calibrate-send]")).toBe(true);
    await shot("1-narrow");
    await page.fill("[data-testid=calibrate-across]", "24");

    await page.click("[data-testid=calibrate-send]");
    await page.waitForSelector("[data-testid=calibrate-feed-in]");
    await page.fill("[data-testid=calibrate-feed-in]", "10.02");
    await page.fill("[data-testid=calibrate-across-in]", "5.98");
    await page.selectOption("[data-testid=calibrate-notch-across]", "far");
    expect(await overflowing(page)).toEqual([]);
    await shot("2-measure");

    await page.click("[data-testid=calibrate-save]");
    await page.waitForSelector("[data-testid=calibrate-done]");
    expect(await page.textContent("[data-testid=calibrate-notes]")).toContain("origin moves to the far edge");
    expect(await overflowing(page)).toEqual([]);
    await shot("3-saved");

    await page.click("[data-testid=calibrate-done]");
    expect(await page.textContent("[data-testid=view-closed]")).toBe("closed after 1 save(s)");
    expect(errors).toEqual([]);
    await page.context().close();
  });
});

describe("the driver file import on the cutting test page", { timeout: 60_000 }, () => {
  it.each([
    ["dark", "huge"],
    ["light", "small"],
  ] as const)("refuses a Windows driver and adds a driver file in the %s theme at size %s", async (theme, uiSize) => {
    const { page, errors } = await openView("driver-import", theme, uiSize);
    const shot = (step: string) => page.screenshot({ path: join(screenshots, `driver-import-${theme}-${uiSize}-${step}.png`) });
    await page.waitForSelector("text=Загрузить файл драйвера…");
    expect(await page.isVisible("text=Нет в списке?")).toBe(true);
    await page.setInputFiles("[data-testid=driver-import-file]", { name: "plotter.PPD", mimeType: "application/octet-stream", buffer: Buffer.from("*PPD") });
    await page.waitForSelector("[data-testid=driver-import-message][data-tone=problem]");
    expect(await page.textContent("[data-testid=driver-import-message]")).toBe(translate(windowsDriverText, { name: "plotter.PPD" }));
    expect(await overflowing(page)).toEqual([]);
    await shot("1-refused");
    const toml = 'schema = 1\nid = "shop-cutter"\nlabel = "Shop Cutter 60"\n';
    await page.setInputFiles("[data-testid=driver-import-file]", { name: "cutter.toml", mimeType: "text/plain", buffer: Buffer.from(toml) });
    await page.waitForSelector("[data-testid=driver-import-message][data-tone=ok]");
    expect(await page.textContent("[data-testid=driver-import-message]")).toBe(translate(driverAddedSource, { label: "Shop Cutter 60" }));
    expect(await page.textContent("[data-testid=view-imports]")).toBe("1");
    expect(await overflowing(page)).toEqual([]);
    await shot("2-added");
    expect(errors).toEqual([]);
    await page.context().close();
  });
});

describe("the cut problem panel on the cutting test page", { timeout: 90_000 }, () => {
  it.each([
    ["dark", "small"],
    ["light", "small"],
    ["dark", "huge"],
    ["light", "huge"],
  ] as const)("fixes the size, sends a note and mirrors in the %s theme at size %s", async (theme, uiSize) => {
    const { page, errors } = await openView("cut-problem", theme, uiSize);
    const shot = (step: string) => page.screenshot({ path: join(screenshots, `cut-problem-${theme}-${uiSize}-${step}.png`) });
    await page.waitForSelector("[data-testid=cut-problem-nothing]");
    expect(await page.textContent(".cut-problem__ask")).toBe(translate("What happened?"));
    expect(await overflowing(page)).toEqual([]);
    await shot("1-choices");

    await page.click("[data-testid=cut-problem-wrong-size]");
    await page.fill("[data-testid=cut-problem-measured]", "1010 mm");
    expect(await overflowing(page)).toEqual([]);
    await shot("2-size");
    await page.click("[data-testid=cut-problem-fix]");
    await page.waitForSelector("[data-testid=cut-problem-fixed]");
    expect(await page.textContent("[data-testid=cut-problem-fixed]")).toContain("-1,0 %");
    await page.waitForSelector("[data-testid=cut-problem-nothing]:not([disabled])");
    expect(await overflowing(page)).toEqual([]);
    await shot("3-size-fixed");

    await page.click("[data-testid=cut-problem-other]");
    await page.fill("[data-testid=cut-problem-note]", "Пропустил половину контура на крыле");
    await shot("4-other");
    await page.click("[data-testid=cut-problem-send]");
    await page.waitForSelector("[data-testid=cut-problem-done]");
    expect(await page.textContent("[data-testid=cut-problem-done]")).toBe(translate("Sent. We will get back to you."));
    expect(await overflowing(page)).toEqual([]);
    await shot("5-other-sent");

    await page.click("[data-testid=cut-problem-mirrored]");
    await page.waitForSelector("[data-testid=cut-problem-again]");
    expect(await overflowing(page)).toEqual([]);
    await shot("6-mirrored");
    await page.click("[data-testid=cut-problem-again]");
    expect(await page.textContent("[data-testid=view-again]")).toBe("1");
    expect(errors).toEqual([]);
    await page.context().close();
  });

  it.each([
    ["dark", "small"],
    ["light", "huge"],
  ] as const)("after a failed send says a refused report was not sent in the %s theme at size %s", async (theme, uiSize) => {
    const stored = { "zeft.theme.v1": { theme }, "zeft.prefs.v1": { uiSize } };
    const page = await testPage.open(
      "cut-problem-failed",
      (entries: Array<[string, string]>) => {
        for (const [k, v] of entries) localStorage.setItem(k, v);
        (window as unknown as Record<string, unknown>).__cutProblem = { refuse: "the support desk is closed for maintenance" };
      },
      Object.entries(stored).map(([k, v]): [string, string] => [k, JSON.stringify(v)]),
      { viewport: { width: 1280, height: 800 } },
    );
    const shot = (step: string) => page.screenshot({ path: join(screenshots, `cut-problem-failed-${theme}-${uiSize}-${step}.png`) });
    await page.waitForSelector("[data-testid=cut-problem-tell]");
    expect(await overflowing(page)).toEqual([]);
    await shot("1-tell");
    await page.click("[data-testid=cut-problem-tell]");
    await page.waitForSelector("[data-testid=cut-problem-done]");
    expect(await page.textContent("[data-testid=cut-problem-done]")).toMatch(new RegExp(`^${translate("Did not send — {why}", { why: "" })}`));
    expect(await overflowing(page)).toEqual([]);
    await shot("2-refused");
    await page.context().close();
  });
});

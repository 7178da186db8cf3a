// @vitest-environment node
//
// The Cutting dialog on the cutting test page in Debian's Chromium, over the
// real editor engine and the page's `__plot` hook: ready to cut, blocked with
// the parts above the film, and a send to a stand-in service (during the
// send, after it, and with the problem panel open), in both themes at the
// smallest and the largest interface size, with screenshots in
// build/screenshots/.
import { mkdir } from "node:fs/promises";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { translate } from "../../foundation/translate";
import { layoutFaults, openStyledView, screenshotDir as screenshots, startCuttingTestPage, type CuttingTestPage, type OpenedView } from "../testing/testPage";

let testPage: CuttingTestPage;

beforeAll(async () => {
  testPage = await startCuttingTestPage();
  await mkdir(screenshots, { recursive: true });
}, 120_000);

afterAll(async () => {
  await testPage?.close();
});

function openView(view: string, theme: "dark" | "light", uiSize: string): Promise<OpenedView> {
  return openStyledView(testPage, view, theme, uiSize, 900);
}

async function shoot(page: Page, name: string): Promise<void> {
  await page.screenshot({ path: join(screenshots, `${name}.png`) });
  const scrolled = await page.evaluate(() => {
    const body = document.querySelector(".dlg__body")!;
    if (body.scrollHeight <= body.clientHeight) return false;
    body.scrollTop = body.scrollHeight;
    return true;
  });
  if (scrolled) await page.screenshot({ path: join(screenshots, `${name}-end.png`) });
}

describe("the Cutting dialog on the cutting test page", { timeout: 90_000 }, () => {
  it.each([
    ["dark", "small"],
    ["light", "small"],
    ["dark", "huge"],
    ["light", "huge"],
  ] as const)("is ready to cut, and blocked off the film, in the %s theme at size %s", async (theme, uiSize) => {
    const ready = await openView("plot", theme, uiSize);
    await ready.page.waitForSelector("[data-testid=plot-cut]:not([disabled])");
    expect(await ready.page.textContent(".dlg__title")).toContain(translate("Cutting"));
    expect(await ready.page.isVisible("[data-testid=plot-machine]")).toBe(true);
    expect(await ready.page.isVisible("[data-testid=plot-blocked]")).toBe(false);
    await ready.page.click("[data-testid=plot-more]");
    expect(await layoutFaults(ready.page)).toEqual([]);
    await shoot(ready.page, `plot-ready-${theme}-${uiSize}`);
    expect(ready.errors).toEqual([]);

    // The same window, the blocked view loaded afresh in it.
    await testPage.show(ready.page, "plot-blocked");
    const off = ready;
    await off.page.waitForSelector("[data-testid=plot-move-onto-film]");
    const text = await off.page.textContent("[data-testid=plot-blocked] p");
    // The distance is in the page's own units; the sentence is the off-film one, with the parts above the film.
    expect(text).toContain(translate("above the film"));
    expect(text?.endsWith(translate("Move them onto the blank and this will cut."))).toBe(true);
    expect(await off.page.getAttribute("[data-testid=plot-cut]", "disabled")).not.toBeNull();
    expect(await layoutFaults(off.page)).toEqual([]);
    await shoot(off.page, `plot-blocked-${theme}-${uiSize}`);
    await off.page.click("[data-testid=plot-move-onto-film]");
    await off.page.waitForSelector("[data-testid=plot-cut]:not([disabled])");
    expect(off.errors).toEqual([]);
    await off.page.context().close();
  });
});

describe("a send from the Cutting dialog on the cutting test page", { timeout: 90_000 }, () => {
  it.each([
    ["dark", "small"],
    ["light", "small"],
    ["dark", "huge"],
    ["light", "huge"],
  ] as const)("shows the progress, the sent state and the problem panel in the %s theme at size %s", async (theme, uiSize) => {
    const { page, errors } = await openView("plot-sent", theme, uiSize);
    await page.waitForSelector("[data-testid=plot-cut]:not([disabled])");
    await page.click("[data-testid=plot-cut]");
    await page.waitForFunction(
      (expected) => document.querySelector("[data-testid=plot-sending]")?.textContent === expected,
      translate("Sending to the plotter… {pct} %", { pct: 60 }),
    );
    expect(await page.getAttribute("[data-testid=plot-sending]", "title")).toBe(translate("To stop it, use the plotter’s own PAUSE / STOP."));
    expect(await page.textContent("[data-testid=plot-cut]")).toBe(translate("Sending…"));
    expect(await layoutFaults(page)).toEqual([]);
    await shoot(page, `plot-sending-${theme}-${uiSize}`);

    await page.evaluate(() => (window as unknown as { __finishSend(): void }).__finishSend());
    await page.waitForSelector("[data-testid=plot-sent]");
    expect(await page.getAttribute("[data-testid=plot-cut]", "disabled")).not.toBeNull();
    expect(await page.isVisible("[data-testid=plot-problem]")).toBe(true);
    expect(await layoutFaults(page)).toEqual([]);
    await shoot(page, `plot-sent-${theme}-${uiSize}`);

    await page.click("[data-testid=plot-problem]");
    await page.waitForSelector("[data-testid=cut-problem]");
    expect(await page.textContent("[data-testid=cut-problem-nothing]")).toBe(translate("The plotter did nothing"));
    expect(await layoutFaults(page)).toEqual([]);
    await shoot(page, `plot-problem-${theme}-${uiSize}`);
    expect(errors).toEqual([]);
    await page.context().close();
  });
});

// @vitest-environment node
//
// Screens an operator meets when a driver is held to the calibration figure,
// in Russian, in both themes at the smallest and the largest interface size,
// with a screenshot of each in build/screenshots/ (or ZEFT_SHOTS when set):
// the Calibrate dialog and the add-a-plotter wizard's found step for a port
// on the standard driver.
import { mkdir } from "node:fs/promises";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { translate } from "../../foundation/translate";
import { layoutFaults, screenshotDir, startCuttingTestPage, type CuttingTestPage } from "./testPage";

const screenshots = process.env.ZEFT_SHOTS || screenshotDir;
let testPage: CuttingTestPage;

beforeAll(async () => {
  testPage = await startCuttingTestPage();
  await mkdir(screenshots, { recursive: true });
}, 120_000);

afterAll(async () => {
  await testPage?.close();
});

/** Opens `view` with the theme, interface size and the drivers held to the calibration figure stored before the page loads. */
async function openView(view: string, theme: string, uiSize: string, calibrationOnly: string[]): Promise<{ page: Page; errors: string[] }> {
  const stored: Array<[string, string]> = [
    ["zeft.theme.v1", JSON.stringify({ theme })],
    ["zeft.prefs.v1", JSON.stringify({ uiSize })],
  ];
  const page = await testPage.open(
    view,
    (arg: { stored: Array<[string, string]>; calibrationOnly: string[] }) => {
      for (const [k, v] of arg.stored) localStorage.setItem(k, v);
      const w = window as unknown as Record<string, unknown>;
      w.__calibrationOnly = arg.calibrationOnly;
      // A known maker's cutter of a model no driver names: the wizard starts it on the standard driver.
      w.__extraPorts = [{ kind: "queue", queue: "usb://Graphtec/FC9000?serial=F9K0042", label: "Graphtec FC9000", detail: "USB" }];
    },
    { stored, calibrationOnly },
    { viewport: { width: 1280, height: 900 } },
  );
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  return { page, errors };
}

/** Whether any text inside the dialog is clipped by its own box (cut off rather than wrapped). */
async function clippedText(page: Page): Promise<string[]> {
  return page.evaluate(() => {
    const out: string[] = [];
    for (const e of document.querySelectorAll<HTMLElement>(".dlg *")) {
      if (e.children.length > 0 || !e.textContent?.trim()) continue;
      if (e.scrollWidth > e.clientWidth + 1 && getComputedStyle(e).overflowX !== "visible") out.push(`${e.tagName}.${e.className}: ${e.textContent}`);
    }
    return out;
  });
}

/** How many lines the first run of text matching `pattern` inside `selector` is laid out on. */
async function linesTaken(page: Page, selector: string, pattern: RegExp): Promise<number> {
  return page.evaluate(
    ([selector, source]) => {
      const node = document.querySelector(selector)!.firstChild as Text;
      const found = new RegExp(source).exec(node.data);
      if (found === null) return 0;
      const range = document.createRange();
      range.setStart(node, found.index);
      range.setEnd(node, found.index + found[0].length);
      return new Set([...range.getClientRects()].map((r) => Math.round(r.top))).size;
    },
    [selector, pattern.source] as const,
  );
}

async function shoot(page: Page, name: string): Promise<void> {
  await page.screenshot({ path: join(screenshots, `${name}.png`) });
  const scrolled = await page.evaluate(() => {
    const body = document.querySelector(".dlg__body");
    if (!body || body.scrollHeight <= body.clientHeight) return false;
    body.scrollTop = body.scrollHeight;
    return true;
  });
  if (scrolled) await page.screenshot({ path: join(screenshots, `${name}-end.png`) });
}

const sizes = [
  ["dark", "small"],
  ["light", "small"],
  ["dark", "huge"],
  ["light", "huge"],
] as const;

describe("screens for a driver held to the calibration figure", { timeout: 90_000 }, () => {
  it.each(sizes)("the Calibrate dialog keeps its title whole in the %s theme at size %s", async (theme, uiSize) => {
    const { page, errors } = await openView("calibrate", theme, uiSize, []);
    await page.waitForSelector("[data-testid=calibrate-send]:not([disabled])");
    expect(await page.textContent(".dlg__title")).toBe("Calibrate Graphtec CE7000-130 в цеху");
    // The figure's size and the film it needs each read on one line, whatever the width.
    expect(await linesTaken(page, ".calibrate__text", /10\.0\s×\s6\.0\sin/)).toBe(1);
    expect(await linesTaken(page, ".calibrate__body .fields__note", /14\.0\sin/)).toBe(1);
    expect(await layoutFaults(page)).toEqual([]);
    expect(await clippedText(page)).toEqual([]);
    await shoot(page, `op-calibrate-${theme}-${uiSize}`);
    expect(errors).toEqual([]);
    await page.context().close();
  });

  it.each(sizes)("the found step says a port on the standard driver is not proved in the %s theme at size %s", async (theme, uiSize) => {
    const { page, errors } = await openView("add-plotter", theme, uiSize, ["generic-hpgl"]);
    await page.waitForSelector("[data-testid=found-hit]");
    await shoot(page, `op-found-calibration-only-${theme}-${uiSize}`);
    const notes = await page.locator("[data-testid=found-untested]").allTextContents();
    expect(notes).toContain(translate("lays out and quotes — cutting not proved yet"));
    expect(await layoutFaults(page)).toEqual([]);
    expect(await clippedText(page)).toEqual([]);
    expect(errors).toEqual([]);
    await page.context().close();
  });

  it.each(sizes)("the Cutting dialog sends on the stand-in driver without a blocking reason in the %s theme at size %s", async (theme, uiSize) => {
    const { page, errors } = await openView("plot", theme, uiSize, ["graphtec-ce6000"]);
    // Shot once the dialog is ready to cut: its preview read and nothing blocking.
    await page.waitForSelector("[data-testid=plot-cut]:not([disabled])", { timeout: 60_000 });
    await shoot(page, `op-plot-stand-in-${theme}-${uiSize}`);
    expect(await layoutFaults(page)).toEqual([]);
    expect(await clippedText(page)).toEqual([]);
    expect(errors).toEqual([]);
    await page.context().close();
  });
});

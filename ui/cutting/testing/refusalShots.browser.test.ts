// @vitest-environment node
//
// The Cutting dialog in Russian for a shop working in millimetres, at the
// smallest and the largest interface size, with a screenshot of each in
// build/screenshots/ (or ZEFT_SHOTS when set): the refusal of a job wider
// than the machine, in words and millimetres without its code, and the
// plotter selector naming two network machines of one driver apart.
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

const network = (id: string, name: string, host: string) => ({
  id,
  name,
  driverId: "generic-hpgl",
  destination: { kind: "tcp", host, port: 9100 },
  condition: null,
  overcutIn: 0,
  proven: "legacy",
});

async function openPlot(uiSize: string, globals: Record<string, unknown>): Promise<{ page: Page; errors: string[] }> {
  const stored: Array<[string, string]> = [
    ["zeft.theme.v1", JSON.stringify({ theme: "dark" })],
    ["zeft.prefs.v1", JSON.stringify({ uiSize })],
    ["zeft.units.v1", JSON.stringify({ units: "metric" })],
  ];
  const page = await testPage.open(
    "plot",
    (arg: { stored: Array<[string, string]>; globals: Record<string, unknown> }) => {
      for (const [k, v] of arg.stored) localStorage.setItem(k, v);
      Object.assign(window, arg.globals);
    },
    { stored, globals },
    { viewport: { width: 1280, height: 900 } },
  );
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  return { page, errors };
}

describe("the Cutting dialog in Russian, in millimetres", { timeout: 90_000 }, () => {
  it.each(["small", "huge"])("refuses a job wider than the machine in words, without its code, at size %s", async (uiSize) => {
    const { page, errors } = await openPlot(uiSize, {
      __plotMachines: [network("m-a", "", "192.168.1.40")],
      __previewFailure: {
        code: "ZEFT_PLOT_OVER_MACHINE_WIDTH",
        message: "the job reaches 57.55 in across and the Generic HP-GL cutter cuts 24.00 in",
        subject: "generic-hpgl",
      },
    });
    const blocked = page.locator("[data-testid=plot-blocked] p");
    await blocked.waitFor({ timeout: 10_000 });
    await page.waitForFunction(() => document.querySelector("[data-testid=plot-blocked] p")?.textContent?.includes("мм"), null, { timeout: 10_000 });
    const text = await blocked.innerText();
    expect(text).toBe(
      translate(
        "The job reaches {across} across the roll, and the {machine} cuts only {limit}. Narrow the blank to the machine's width, or pick a machine that cuts that wide.",
        { across: "1461,8 мм", machine: "Generic HP-GL cutter", limit: "609,6 мм" },
      ),
    );
    expect(await page.locator(".dlg").innerText()).not.toContain("ZEFT_");
    expect(await page.locator("[data-testid=plot-cut]").isDisabled()).toBe(true);
    await page.screenshot({ path: join(screenshots, `plot-width-refusal-ru-${uiSize}.png`) });
    expect(await layoutFaults(page)).toEqual([]);
    expect(errors).toEqual([]);
    await page.context().close();
  });

  it.each(["small", "huge"])("names two network machines of one driver by their addresses at size %s", async (uiSize) => {
    const { page, errors } = await openPlot(uiSize, {
      __plotMachines: [network("m-a", "", "192.168.1.40"), network("m-b", "", "192.168.1.41")],
    });
    const selector = page.locator("[data-testid=plot-machine]");
    await selector.waitFor({ timeout: 10_000 });
    const options = await selector.locator("option").allInnerTexts();
    expect(options).toEqual(["Generic HP-GL cutter · 192.168.1.40:9100", "Generic HP-GL cutter · 192.168.1.41:9100"]);
    await page.screenshot({ path: join(screenshots, `plot-selector-two-machines-ru-${uiSize}.png`) });
    // The other machine chosen: the selector names it by its own address (a native list is not in a screenshot).
    await selector.selectOption("m-b");
    await page.waitForFunction(() => document.querySelector<HTMLSelectElement>("[data-testid=plot-machine]")?.value === "m-b");
    await page.screenshot({ path: join(screenshots, `plot-selector-second-machine-ru-${uiSize}.png`) });
    expect(await layoutFaults(page)).toEqual([]);
    expect(errors).toEqual([]);
    await page.context().close();
  });
});

// @vitest-environment node
//
// The Cutting devices dialog on the cutting test page in Debian's Chromium: a
// serial machine, a machine on a queue that writes to a file and a USB device
// without a print queue, in both themes at the smallest and the largest
// interface size, with screenshots in build/screenshots/.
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

function openView(theme: "dark" | "light", uiSize: string): Promise<OpenedView> {
  return openStyledView(testPage, "devices", theme, uiSize, 900);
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
  await page.evaluate(() => {
    document.querySelector(".dlg__body")!.scrollTop = 0;
  });
}

describe("the Cutting devices dialog on the cutting test page", { timeout: 90_000 }, () => {
  it.each([
    ["dark", "small"],
    ["light", "small"],
    ["dark", "huge"],
    ["light", "huge"],
  ] as const)("shows its machines, makes a queue and opens the wizard in the %s theme at size %s", async (theme, uiSize) => {
    const { page, errors } = await openView(theme, uiSize);
    const shot = (step: string) => shoot(page, `devices-${theme}-${uiSize}-${step}`);
    expect(await page.getAttribute("html", "data-theme")).toBe(theme);
    await page.waitForSelector("[data-testid=devices-make-queue]");
    await page.waitForSelector("[data-testid=devices-add]:not([disabled])");

    const rows = page.locator("[data-testid=machine-row]");
    expect(await rows.count()).toBe(2);
    expect(await rows.nth(0).locator("[data-testid=machine-baud]").inputValue()).toBe("19200");
    expect(await rows.nth(1).locator("[data-testid=machine-status]").textContent()).toBe(
      translate("This queue writes to a file, not to a machine — a job sent here would never reach the plotter."),
    );
    expect(await page.textContent(".dlg__title")).toContain(translate("Cutting devices"));
    expect(await layoutFaults(page)).toEqual([]);
    await shot("1-machines");

    await page.click("[data-testid=devices-make-queue]");
    await page.waitForSelector("[data-testid=devices-make-message]");
    expect(await page.textContent("[data-testid=devices-make-message]")).toBe(
      translate("The printer “{name}” was made. Choose it below.", { name: "ZEFT_plotter" }),
    );

    await page.click("[data-testid=devices-add]");
    await page.waitForSelector("[data-testid=add-machine]");
    expect(await layoutFaults(page)).toEqual([]);
    await shot("2-add");

    await page.click("[data-testid=devices-report]");
    const report = (await page.textContent("[data-testid=view-closed]")) ?? "";
    const reportStart = translate("Setting a plotter up is not working. Machines: {machines}. Ports seen: {ports}. Last message: {problem}.", {
      machines: `Teneth TN-720 → ttyUSB0; Graphtec в цеху → PDF`,
      ports: "Graphtec CE6000 [usb://Graphtec/CE6000?serial=A1B2C3]; ttyUSB0 [/dev/ttyUSB0]; PDF [file:///var/spool/cups-pdf/out.pdf]",
      problem: translate("none"),
    });
    // Compared as text, so that a failure shows the report.
    expect(report.slice(0, reportStart.length)).toBe(reportStart);
    expect(errors).toEqual([]);
    await page.context().close();
  });
});

// @vitest-environment node
//
// The keys and the focus around two dialogs in Debian's Chromium: the Cutting
// devices dialog opened from a button on the page, and the Calibrate dialog
// opened over it from a machine's row. Tab never leaves the dialog on top,
// Escape closes only that one (and does nothing while Calibrate is sending its
// figure), and each close gives the focus back to the button that opened it.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startCuttingTestPage, type CuttingTestPage } from "../testing/testPage";

let testPage: CuttingTestPage;

beforeAll(async () => {
  testPage = await startCuttingTestPage();
}, 120_000);

afterAll(async () => {
  await testPage?.close();
});

/** Holds the serial machine's driver to the calibration figure, and the figure's send until the test calls `__releaseCalibrate`. */
function holdCalibrate() {
  type Hook = Record<string, (...args: unknown[]) => unknown>;
  const w = window as unknown as { __plot?: Hook; __releaseCalibrate?: () => void; __calibrationOnly?: string[] };
  w.__calibrationOnly = ["teneth-tn720"];
  let real: Hook | undefined;
  Object.defineProperty(w, "__plot", {
    configurable: true,
    get: () =>
      real === undefined
        ? undefined
        : {
            ...real,
            calibrate: (...args: unknown[]) =>
              new Promise((done) => {
                w.__releaseCalibrate = () => done(real!.calibrate!(...args));
              }),
          },
    set: (hook: Hook) => {
      real = hook;
    },
  });
}

/** The test id (or tag and text) of the focused element, and whether it lies in the box matched by `box`. */
function focusIn(page: Page, box: string): Promise<{ inside: boolean; at: string }> {
  return page.evaluate((selector) => {
    const at = document.activeElement;
    const name = at === null ? "none" : (at.getAttribute("data-testid") ?? `${at.tagName.toLowerCase()}:${(at.textContent ?? "").trim().slice(0, 20)}`);
    return { inside: at !== null && document.querySelector(selector)?.contains(at) === true, at: name };
  }, box);
}

/** Presses Tab (or Shift+Tab) `times` times and answers where the focus was each time it left `box`. */
async function tabAround(page: Page, box: string, times: number, key = "Tab"): Promise<string[]> {
  const outside: string[] = [];
  for (let i = 0; i < times; i++) {
    await page.keyboard.press(key);
    const where = await focusIn(page, box);
    if (!where.inside) outside.push(where.at);
  }
  return outside;
}

const devicesBox = ".dlg.devices";
const calibrateBox = ".dlg.calibrate";

describe("keys and focus around the Cutting devices and Calibrate dialogs in Chromium", { timeout: 120_000 }, () => {
  it("keeps Tab inside the dialog on top, closes one dialog per Escape, waits while calibrating, and gives the focus back", async () => {
    const page = await testPage.open("devices-opener", holdCalibrate, undefined, { viewport: { width: 1280, height: 900 } });
    const errors: string[] = [];
    page.on("pageerror", (e) => errors.push(e.message));
    await page.waitForSelector('body[data-view="devices-opener"]');

    await page.focus("[data-testid=open-devices]");
    await page.keyboard.press("Enter");
    await page.waitForSelector(devicesBox);
    expect(await page.evaluate(() => document.querySelector("dialog.modal")?.matches(":modal"))).toBe(true);
    expect(await tabAround(page, devicesBox, 40)).toEqual([]);
    expect(await tabAround(page, devicesBox, 40, "Shift+Tab")).toEqual([]);

    // Calibrate over the devices dialog: the keyboard stays in Calibrate.
    await page.focus("[data-testid=machine-calibrate]");
    await page.keyboard.press("Enter");
    await page.waitForSelector("[data-testid=calibrate-send]:not([disabled])");
    expect(await tabAround(page, calibrateBox, 25)).toEqual([]);

    // While the figure is being sent, Escape leaves the dialog as it is.
    await page.click("[data-testid=calibrate-send]");
    await page.waitForFunction(() => typeof (window as unknown as { __releaseCalibrate?: unknown }).__releaseCalibrate === "function");
    await page.keyboard.press("Escape");
    // The key was handled when the press came back; what it changed is on the frame that follows.
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(done)));
    expect(await page.isVisible(calibrateBox)).toBe(true);
    await page.evaluate(() => (window as unknown as { __releaseCalibrate: () => void }).__releaseCalibrate());
    await page.waitForSelector("[data-testid=calibrate-feed-in]");

    // Escape closes Calibrate only; the focus goes back to the row's Calibrate button.
    await page.keyboard.press("Escape");
    await page.waitForSelector(calibrateBox, { state: "detached" });
    expect(await page.isVisible(devicesBox)).toBe(true);
    expect(await focusIn(page, devicesBox)).toEqual({ inside: true, at: "machine-calibrate" });

    // Escape closes the devices dialog; the focus goes back to the page's button.
    await page.keyboard.press("Escape");
    await page.waitForSelector(devicesBox, { state: "detached" });
    expect((await focusIn(page, "body")).at).toBe("open-devices");
    expect(errors).toEqual([]);
    await page.context().close();
  });
});

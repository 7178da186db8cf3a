// @vitest-environment node
//
// About, What is new and Photo from Phone in Debian's Chromium, from their own
// test page: in both themes at the smallest and the largest interface size,
// nothing sticks out of a dialog sideways and the dialog fits the window, with
// a screenshot of each in build/screenshots/. The shell's title bar, colour
// strip and foot bar are shown the same way.
import { mkdir } from "node:fs/promises";
import { join } from "node:path";
import type { BrowserContextOptions, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { screenshotDir, startTestPage, type TestPage } from "../../foundation/testing/browserPage";
import { translate } from "../../foundation/translate";

let testPage: TestPage;

beforeAll(async () => {
  testPage = await startTestPage("workspace/help/testing/page.html");
  await mkdir(screenshotDir, { recursive: true });
}, 120_000);

afterAll(async () => {
  await testPage?.close();
});

async function open(view: string, theme: "dark" | "light", uiSize: string, options: BrowserContextOptions = {}): Promise<Page> {
  const stored: Array<[string, string]> = [
    ["zeft.theme.v1", JSON.stringify({ theme })],
    ["zeft.prefs.v1", JSON.stringify({ uiSize })],
  ];
  return testPage.open(
    view,
    (entries: Array<[string, string]>) => {
      for (const [k, v] of entries) localStorage.setItem(k, v);
    },
    stored,
    { viewport: { width: 1100, height: 700 }, locale: "ru-RU", ...options },
  );
}

/** Elements that stick out of the dialog sideways, and the dialog itself when it leaves the window. */
async function layoutFaults(page: Page): Promise<string[]> {
  return page.evaluate(() => {
    const out: string[] = [];
    const dialog = document.querySelector(".dlg")!.getBoundingClientRect();
    if (dialog.top < 0 || dialog.bottom > window.innerHeight || dialog.left < 0 || dialog.right > window.innerWidth) out.push("the dialog leaves the window");
    for (const e of document.querySelectorAll(".dlg *")) {
      const r = e.getBoundingClientRect();
      if (r.width === 0 && r.height === 0) continue;
      if (r.left < dialog.left - 0.5 || r.right > dialog.right + 0.5) out.push(`${e.tagName}.${e.className} sticks out: ${r.left}..${r.right}`);
    }
    return out;
  });
}

const sizes = [
  ["dark", "small"],
  ["light", "huge"],
] as const;

describe("the help dialogs in Chromium", { timeout: 60_000 }, () => {
  it.each(sizes)("About in the %s theme at size %s", async (theme, uiSize) => {
    const page = await open("about", theme, uiSize);
    expect(await page.textContent(".dlg__title")).toContain(translate("About ZEFT Software"));
    expect(await page.locator("tbody tr").count()).toBe(9);
    expect(await layoutFaults(page)).toEqual([]);
    await page.screenshot({ path: join(screenshotDir, `about-${theme}-${uiSize}.png`) });
    await page.context().close();
  });

  it.each(sizes)("What is new in the %s theme at size %s", async (theme, uiSize) => {
    const page = await open("whatsnew", theme, uiSize);
    expect(await page.locator("[data-version]").count()).toBe(3);
    expect(await page.evaluate(() => document.activeElement?.textContent)).toBe(translate("Got it"));
    expect(await layoutFaults(page)).toEqual([]);
    await page.screenshot({ path: join(screenshotDir, `whatsnew-${theme}-${uiSize}.png`) });
    await page.context().close();
  });

  it.each(sizes)("Photo from Phone in the %s theme at size %s", async (theme, uiSize) => {
    const page = await open("phone", theme, uiSize);
    await page.waitForSelector("[data-photo=p1] img");
    expect(await page.textContent("[data-photo=p2] .phone__state")).toBe(translate("opened before"));
    expect(await layoutFaults(page)).toEqual([]);
    await page.screenshot({ path: join(screenshotDir, `phone-${theme}-${uiSize}.png`) });
    await page.context().close();

    const empty = await open("phone-empty", theme, uiSize);
    await empty.waitForSelector(".phone__note");
    expect(await layoutFaults(empty)).toEqual([]);
    await empty.screenshot({ path: join(screenshotDir, `phone-empty-${theme}-${uiSize}.png`) });
    await empty.context().close();
  });

  it.each(sizes)("the shell's bars in the %s theme at size %s keep the foot bar's controls in the window", async (theme, uiSize) => {
    const page = await testPage.open(
      "bars",
      (entries: Array<[string, string]>) => {
        for (const [k, v] of entries) localStorage.setItem(k, v);
      },
      [
        ["zeft.theme.v1", JSON.stringify({ theme })],
        ["zeft.prefs.v1", JSON.stringify({ uiSize })],
      ],
      { viewport: { width: 1100, height: 700 }, locale: "ru-RU" },
    );
    await page.waitForSelector("[data-testid=update-offer]");
    const right = await page.evaluate(() => {
      const r = document.querySelector(".foot__right")!.getBoundingClientRect();
      return { left: r.left, right: r.right, width: window.innerWidth };
    });
    expect(right.right).toBeLessThanOrEqual(right.width + 0.5);
    expect(right.left).toBeGreaterThan(0);
    expect(await page.locator(".palstrip__swatch").count()).toBe(200);
    await page.screenshot({ path: join(screenshotDir, `shell-bars-${theme}-${uiSize}.png`) });
    await page.context().close();
  });

  it.each(sizes)("the foot bar with the engine's status line in the %s theme at size %s keeps it whole or cut short, and the controls in the window", async (theme, uiSize) => {
    const page = await open("bars-status", theme, uiSize, { deviceScaleFactor: 2 });
    await page.waitForSelector("[data-foot=status]", { state: "attached" });
    const shown = await page.evaluate(() => {
      const bar = document.querySelector(".ed__foot")!.getBoundingClientRect();
      const status = document.querySelector<HTMLElement>("[data-foot=status]")!;
      const box = status.getBoundingClientRect();
      const right = document.querySelector(".foot__right")!.getBoundingClientRect();
      const left = document.querySelector(".foot__left")!.getBoundingClientRect();
      return {
        // What of the line can be read: its own width, inside what the left side shows.
        readable: Math.min(box.right, left.right) - Math.max(box.left, left.left),
        half: Math.min(left.width / 2, status.scrollWidth) - 1,
        text: status.textContent,
        inBar: box.top >= bar.top - 0.5 && box.bottom <= bar.bottom + 0.5,
        beforeRight: box.right <= right.left + 0.5,
        cutShort: status.scrollWidth > status.clientWidth + 0.5,
        ellipsis: getComputedStyle(status).textOverflow,
        rightInWindow: right.right <= window.innerWidth + 0.5 && right.left > 0,
      };
    });
    expect(shown).toMatchObject({ text: translate("Paste — click where the {n} object(s) should go", { n: 2 }), inBar: true, beforeRight: true, rightInWindow: true });
    if (shown.cutShort) expect(shown.ellipsis).toBe("ellipsis");
    expect(shown.readable).toBeGreaterThanOrEqual(shown.half);
    await page.screenshot({ path: join(screenshotDir, `foot-status-${theme}-${uiSize}.png`) });
    await page.locator(".ed__foot").screenshot({ path: join(screenshotDir, `foot-status-bar-${theme}-${uiSize}.png`) });
    await page.context().close();
  });
});

// @vitest-environment node
//
// The crash screen in Debian's Chromium: a tree that fails while drawing,
// in both themes at the smallest and the largest interface size. The panel
// stays inside the window, speaks Russian, writes one log line and its button
// reloads the page. Screenshots land in build/screenshots/.
import { join } from "node:path";
import { mkdir } from "node:fs/promises";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { screenshotDir, startTestPage, type TestPage } from "../../foundation/testing/browserPage";
import { translate } from "../../foundation/translate";

let testPage: TestPage;

beforeAll(async () => {
  testPage = await startTestPage("workspace/boot/testing/crash.html");
  await mkdir(screenshotDir, { recursive: true });
}, 120_000);

afterAll(async () => {
  await testPage?.close();
});

async function openCrash(theme: "dark" | "light", uiSize: string, width: number, height: number): Promise<Page> {
  const stored = { "zeft.theme.v1": { theme }, "zeft.prefs.v1": { uiSize } };
  return testPage.open(
    "crash",
    (entries: Array<[string, string]>) => {
      for (const [k, v] of entries) localStorage.setItem(k, v);
    },
    Object.entries(stored).map(([k, v]): [string, string] => [k, JSON.stringify(v)]),
    { viewport: { width, height } },
  );
}

describe("the crash screen in Chromium", { timeout: 60_000 }, () => {
  const variants = [
    { theme: "dark", uiSize: "small", width: 1024, height: 640 },
    { theme: "light", uiSize: "small", width: 1024, height: 640 },
    { theme: "dark", uiSize: "huge", width: 1440, height: 900 },
    { theme: "light", uiSize: "huge", width: 1440, height: 900 },
  ] as const;

  it.each(variants)("$theme, $uiSize: inside the window, in Russian, one log line", async ({ theme, uiSize, width, height }) => {
    const page = await openCrash(theme, uiSize, width, height);
    await page.screenshot({ path: join(screenshotDir, `crash-${theme}-${uiSize}.png`) });
    expect(await page.textContent(".crash h1")).toBe(translate("ZEFT Software has stopped"));
    expect(await page.textContent(".crash pre")).toBe("TypeError: Cannot read properties of undefined (reading 'bounds')");
    const faults = await page.evaluate(() => {
      const out: string[] = [];
      for (const e of document.querySelectorAll(".crash > *")) {
        const r = e.getBoundingClientRect();
        if (r.left < 0 || r.right > innerWidth || r.top < 0 || r.bottom > innerHeight) out.push(`${e.tagName} ${r.left},${r.top}..${r.right},${r.bottom}`);
      }
      return out;
    });
    expect(faults).toEqual([]);
    const logged = await page.evaluate(() => (window as unknown as { __crashLog: Array<[string, Record<string, unknown>]> }).__crashLog);
    expect(logged.map(([m]) => m)).toEqual(["render crashed: TypeError: Cannot read properties of undefined (reading 'bounds')"]);
    expect(String(logged[0]![1].component)).toMatch(/^\s+at /); // names are shortened in the built page
    await page.context().close();
  });

  it("its button reloads the page", async () => {
    const page = await openCrash("dark", "medium", 1280, 800);
    await page.evaluate(() => {
      (window as unknown as { __before: number }).__before = 1;
    });
    await Promise.all([page.waitForEvent("load"), page.click(".crash button")]);
    await page.waitForSelector("body[data-view=crash]");
    expect(await page.evaluate(() => (window as unknown as { __before?: number }).__before)).toBeUndefined();
    await page.context().close();
  });
});

// @vitest-environment node
//
// The built program page in Debian's Chromium, without a service: two of
// hp2xx's plotter samples handed to the workspace's import chooser open two
// document tabs titled by their names, and the page shows no error.
import { readFileSync } from "node:fs";
import { mkdir } from "node:fs/promises";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { screenshotDir, startTestPage, type TestPage } from "../../foundation/testing/browserPage";
import { translate } from "../../foundation/translate";

const samples = "/usr/share/doc/hp2xx/hp-tests";

let testPage: TestPage;

beforeAll(async () => {
  // Built without a service: the workspace opens without anyone signed in.
  testPage = await startTestPage("index.html", { define: { __ZEFT_GATEWAY_URL__: JSON.stringify("") } });
  await mkdir(screenshotDir, { recursive: true });
}, 120_000);

afterAll(async () => {
  await testPage?.close();
});

describe("importing into tabs in Chromium", { timeout: 60_000 }, () => {
  it("two hp2xx samples given to the chooser open two document tabs titled by their names", async () => {
    const context = await testPage.browser.newContext({ viewport: { width: 1440, height: 900 } });
    const page = await context.newPage();
    const errors: string[] = [];
    page.on("pageerror", (e) => errors.push(e.message));
    await page.goto(`${testPage.origin}/index.html#/home`);
    const chooser = page.locator("input#import-file");
    await chooser.waitFor({ state: "attached", timeout: 20_000 });
    await chooser.setInputFiles(
      // hp2xx names its plotter files ".hp"; a shop receives them as ".plt".
      ["colors", "ci"].map((name) => ({
        name: `${name}.plt`,
        mimeType: "application/octet-stream",
        buffer: readFileSync(join(samples, `${name}.hp`)),
      })),
    );
    const tab = (title: string) => page.getByRole("tab", { name: new RegExp(`^${title}\\b`) });
    try {
      await tab("colors").waitFor({ timeout: 20_000 });
      await tab("ci").waitFor({ timeout: 5_000 });
    } catch (failed) {
      const shown = await page.evaluate(() => document.body.innerText.replace(/\s+/g, " ").slice(0, 1500));
      throw new Error(`${(failed as Error).message.split("\n")[0]}; the page shows: ${shown}; errors: ${errors.join("; ")}`);
    }
    await page.screenshot({ path: join(screenshotDir, "import-two-tabs.png") });
    expect(await page.locator(".toast[data-kind='success'] .toast__text").allInnerTexts()).toEqual([
      translate("Opened {n} of {total} file(s), each in its own tab. Check the sizes against the real parts.", { n: 2, total: 2 }),
    ]);
    expect(await page.locator(".toast[data-kind='error']").count()).toBe(0);
    const couldNotRead = translate("Could not read: {names}. Open them one at a time to see why.").split("{names}")[0] as string;
    expect((await page.locator(".toast__text").allInnerTexts()).filter((t) => t.startsWith(couldNotRead))).toEqual([]);
    expect(await page.locator("[role=alert]").count()).toBe(0);
    expect(errors).toEqual([]);
    await context.close();
  });
});

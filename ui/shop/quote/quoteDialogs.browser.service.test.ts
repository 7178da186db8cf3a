// @vitest-environment node
//
// The Packages and Quote dialogs in Debian's Chromium against the service
// stand-in (shop Alpha of the "records" seed), in Russian, in both themes at
// the smallest and the largest interface size: nothing reaches past the
// window's right edge. Screenshots land in build/screenshots/.
import { mkdir } from "node:fs/promises";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, inject, it } from "vitest";
import { reset } from "../../../standin/testing/index";
import { overflowRight, screenshotDir, startTestPage, type TestPage } from "../../foundation/testing/browserPage";

const url = inject("standinUrl");
let testPage: TestPage;

beforeAll(async () => {
  testPage = await startTestPage("shop/quote/testing/dialogs.html", { define: { __ZEFT_GATEWAY_URL__: JSON.stringify(url) } });
  await mkdir(screenshotDir, { recursive: true });
}, 180_000);

afterAll(async () => {
  await testPage?.close();
});

const variants = [
  { theme: "dark", uiSize: "small" },
  { theme: "light", uiSize: "small" },
  { theme: "dark", uiSize: "huge" },
  { theme: "light", uiSize: "huge" },
] as const;

describe("the quote dialogs on screen", { timeout: 120_000 }, () => {
  it.each(variants)("$theme, $uiSize", async ({ theme, uiSize }) => {
    const name = `${theme}-${uiSize}`;
    const seed = await reset(url, { seed: "records" });
    const stored = { "zeft.theme.v1": { theme }, "zeft.prefs.v1": { uiSize }, "zeft.units.v1": { units: "metric" } };
    for (const view of ["packages", "quote"] as const) {
      const page = await testPage.open(
        view,
        (arg: { stored: Array<[string, string]>; signIn: { email: string; password: string } }) => {
          for (const [key, value] of arg.stored) localStorage.setItem(key, value);
          (window as unknown as { __signIn: unknown }).__signIn = arg.signIn;
        },
        {
          stored: Object.entries(stored).map(([k, v]): [string, string] => [k, JSON.stringify(v)]),
          signIn: { email: seed.accounts.alphaOwner.email, password: seed.password },
        },
        { viewport: { width: 1280, height: 860 } },
      );
      if (view === "quote") await page.locator('.qd__rates[data-state="ready"]').waitFor();
      else await page.locator(".pk__group").first().waitFor();
      expect(await overflowRight(page, ".dlg")).toEqual([]);
      await page.screenshot({ path: join(screenshotDir, `${view}-dialog-${name}.png`) });
      if (view === "quote") {
        await page.locator(".qd__body").evaluate((el) => el.scrollTo(0, el.scrollHeight));
        await page.screenshot({ path: join(screenshotDir, `${view}-dialog-end-${name}.png`) });
      }
      await page.context().close();
    }
  });
});

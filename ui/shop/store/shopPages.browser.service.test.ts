// @vitest-environment node
//
// The film store card and the settings page in Debian's Chromium against the
// service stand-in. Buying opens the stand-in's checkout address (on the
// build's checkout host, answered here by a route stub, so nothing leaves the
// machine) in a popup that cannot reach back to the page. Screenshots in
// Russian, both themes, the smallest and the largest interface size, land in
// build/screenshots/.
import { mkdir } from "node:fs/promises";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, inject, it } from "vitest";
import { reset, type BaseSeed } from "../../../standin/testing/index";
import { billingCheckoutHosts } from "../../foundation/settings";
import { overflowRight, screenshotDir, startTestPage, type TestPage } from "../../foundation/testing/browserPage";
import { translate } from "../../foundation/translate";

const url = inject("standinUrl");
const t = translate;
let testPage: TestPage;

beforeAll(async () => {
  testPage = await startTestPage("shop/testing/page.html", { define: { __ZEFT_GATEWAY_URL__: JSON.stringify(url) } });
  await mkdir(screenshotDir, { recursive: true });
}, 180_000);

afterAll(async () => {
  await testPage?.close();
});

async function open(view: string, seed: Pick<BaseSeed, "password" | "accounts">, stored: Record<string, unknown> = {}): Promise<Page> {
  return testPage.open(
    view,
    (arg: { stored: Array<[string, string]>; signIn: { email: string; password: string } }) => {
      for (const [key, value] of arg.stored) localStorage.setItem(key, value);
      (window as unknown as { __signIn: unknown }).__signIn = arg.signIn;
    },
    {
      stored: Object.entries({ "zeft.shop.v1": { open: true }, ...stored }).map(([k, v]): [string, string] => [k, JSON.stringify(v)]),
      signIn: { email: seed.accounts.alphaOwner.email, password: seed.password },
    },
    { viewport: { width: 1280, height: 860 } },
  );
}

describe("the film store in Chromium", { timeout: 90_000 }, () => {
  it("opens the checkout page in a popup without an opener", async () => {
    const seed = await reset(url, { seed: "store" });
    const page = await open("store", seed);
    const stubbed: string[] = [];
    await page.context().route(`https://${billingCheckoutHosts[0]}/**`, (route) => {
      stubbed.push(route.request().url());
      return route.fulfill({ status: 200, contentType: "text/html", body: "<!doctype html><title>checkout</title><p>stub</p>" });
    });
    const buy = page.locator('[data-product="PPF-60"] button');
    await buy.waitFor();
    const [popup] = await Promise.all([page.context().waitForEvent("page"), buy.click()]);
    await popup.waitForLoadState();
    expect(popup.url()).toMatch(new RegExp(`^https://${billingCheckoutHosts[0]!.replace(".", "\\.")}/checkout/payments/v2/contract\\?orderId=[0-9a-f-]{36}$`));
    expect(await popup.evaluate(() => window.opener)).toBeNull();
    expect(stubbed).toEqual([popup.url()]);
    await page.getByText(t("I have paid — check now")).waitFor();
    await page.context().close();
  });
});

const variants = [
  { theme: "dark", uiSize: "small" },
  { theme: "light", uiSize: "small" },
  { theme: "dark", uiSize: "huge" },
  { theme: "light", uiSize: "huge" },
] as const;

describe("the store card and the settings page on screen", { timeout: 120_000 }, () => {
  it.each(variants)("$theme, $uiSize", async ({ theme, uiSize }) => {
    const name = `${theme}-${uiSize}`;
    const stored = { "zeft.theme.v1": { theme }, "zeft.prefs.v1": { uiSize }, "zeft.units.v1": { units: "metric" } };
    const storeSeed = await reset(url, { seed: "store" });
    const store = await open("store", storeSeed, stored);
    await store.locator('[data-product="PPF-60"]').waitFor();
    await store.locator('[data-product="PPF-60"] input').fill("4");
    expect(await overflowRight(store, ".store")).toEqual([]);
    await store.screenshot({ path: join(screenshotDir, `film-store-${name}.png`), fullPage: true });
    await store.context().close();

    const recordsSeed = await reset(url, { seed: "records" });
    const settings = await open("settings", recordsSeed, stored);
    await settings.getByText("Ivan").waitFor();
    expect(await overflowRight(settings, ".settings")).toEqual([]);
    await settings.screenshot({ path: join(screenshotDir, `shop-settings-${name}.png`) });
    await settings.locator(".settings").evaluate((el) => el.scrollTo(0, el.scrollHeight / 2));
    await settings.screenshot({ path: join(screenshotDir, `shop-settings-middle-${name}.png`) });
    await settings.locator(".settings").evaluate((el) => el.scrollTo(0, el.scrollHeight));
    await settings.screenshot({ path: join(screenshotDir, `shop-settings-end-${name}.png`) });
    await settings.context().close();
  });
});

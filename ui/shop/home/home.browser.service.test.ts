// @vitest-environment node
//
// The Home tab in Debian's Chromium against the service stand-in, signed in
// as Alpha's owner with rolls, a project, two cuts and a download on record.
// With no machine set up the plotter note shows; "The plotter is on another
// computer" hides it for good, a reload included. Screenshots of the Account
// and Activity faces in Russian, both themes, the smallest and the largest
// interface size, land in build/screenshots/.
import { mkdir } from "node:fs/promises";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, inject, it } from "vitest";
import { reset, type BaseSeed } from "../../../standin/testing/index";
import { screenshotDir, startTestPage, type TestPage } from "../../foundation/testing/browserPage";
import { resetServiceClientForTests, serviceClient } from "../../service/client";
import { MemoryLocks, MemoryStorage } from "../../service/testing/doubles";
import { homeText as t, plotterElsewhereKey } from "./dashboard";
import { seedHomeRecords } from "./testing/seedHome";

const url = inject("standinUrl");
let testPage: TestPage;

beforeAll(async () => {
  testPage = await startTestPage("shop/testing/page.html", { define: { __ZEFT_GATEWAY_URL__: JSON.stringify(url) } });
  await mkdir(screenshotDir, { recursive: true });
}, 180_000);

afterAll(async () => {
  await testPage?.close();
  resetServiceClientForTests(null);
});

/** The base seed with the Home tab's records, made by Alpha's owner. */
async function seeded(): Promise<BaseSeed> {
  const seed = await reset(url, { seed: "base" });
  resetServiceClientForTests({ url, driver: "gateway", sessionStorage: new MemoryStorage(), locks: new MemoryLocks() });
  await serviceClient()!.auth.signIn(seed.accounts.alphaOwner.email, seed.password);
  await seedHomeRecords(serviceClient()!);
  return seed;
}

async function openHome(seed: BaseSeed, stored: Record<string, unknown> = {}): Promise<Page> {
  const page = await testPage.open(
    "home",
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
  await page.locator("[data-testid='cut-record'] tr[data-row]").first().waitFor();
  return page;
}

describe("the Home tab in Chromium", { timeout: 180_000 }, () => {
  it("hides the plotter note for good once the plotter is said to be elsewhere", async () => {
    const seed = await seeded();
    const page = await openHome(seed);
    const nudge = page.getByTestId("plotter-nudge");
    await nudge.waitFor();
    expect(await nudge.textContent()).toContain(t("No plotter is set up on this computer. Set one up and the program can cut."));
    await nudge.getByText(t("Set up a plotter")).click();
    expect(await page.evaluate(() => (window as unknown as { __setUp: number }).__setUp)).toBe(1);
    await nudge.getByText(t("The plotter is on another computer")).click();
    await nudge.waitFor({ state: "detached" });
    expect(await page.evaluate((key) => localStorage.getItem(key), plotterElsewhereKey)).toBe("1");
    await page.reload();
    await page.locator("[data-testid='cut-record'] tr[data-row]").first().waitFor();
    expect(await page.getByTestId("plotter-nudge").count()).toBe(0);
    await page.context().close();
  });

  it.each([
    { theme: "dark", uiSize: "small" },
    { theme: "light", uiSize: "small" },
    { theme: "dark", uiSize: "huge" },
    { theme: "light", uiSize: "huge" },
  ] as const)("shows the Account and Activity faces ($theme, $uiSize)", async ({ theme, uiSize }) => {
    const seed = await seeded();
    const page = await openHome(seed, { "zeft.theme.v1": { theme }, "zeft.prefs.v1": { uiSize } });
    await page.locator("[data-testid='rolls'] tr[data-roll]").first().waitFor();
    await page.locator("[data-testid='job-notes'] .hcard__empty").waitFor();
    const width = await page.evaluate(() => document.documentElement.clientWidth);
    const outside = await page.$$eval(".home *", (els, w) => els.map((e) => e.getBoundingClientRect()).filter((r) => r.width > 0 && r.right > w + 1).length, width);
    expect(outside).toBe(0);
    await page.screenshot({ path: join(screenshotDir, `home-account-${theme}-${uiSize}.png`) });
    await page.locator(".home__facebtn[data-face='activity']").click();
    await page.getByTestId("figure-cuts").waitFor();
    await page.locator("[data-testid='activity-rows'] tr[data-row]").first().waitFor();
    expect(await page.getByTestId("figure-cuts").locator(".stats__value").textContent()).toBe("2");
    await page.screenshot({ path: join(screenshotDir, `home-activity-${theme}-${uiSize}.png`) });
    await page.context().close();
  });
});

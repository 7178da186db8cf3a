// @vitest-environment node
//
// The built page in Debian's Chromium against the service stand-in: the boot
// gate sends a signed-out user to the sign-in screen, a session survives a
// reload, and a temporary password is replaced through the forced prompt.
// Screenshots of the sign-in screen, the invitation form, the application form,
// the legal gate and the prompt land in build/screenshots/ (both themes, smallest and largest size).
import { mkdir } from "node:fs/promises";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, beforeEach, describe, expect, inject, it } from "vitest";
import { log, reset, type AccountSeed } from "../../standin/testing/index";
import { screenshotDir, startTestPage, type TestPage } from "../foundation/testing/browserPage";
import { translate } from "../foundation/translate";

const url = inject("standinUrl");

let testPage: TestPage;
let seed: AccountSeed;

beforeAll(async () => {
  testPage = await startTestPage("index.html", { define: { __ZEFT_GATEWAY_URL__: JSON.stringify(url) } });
  await mkdir(screenshotDir, { recursive: true });
}, 180_000);

afterAll(async () => {
  await testPage?.close();
});

beforeEach(async () => {
  seed = await reset(url, { seed: "account" });
});

/** The program's page at this route ("#/login"), in a fresh context (its own storage) with these preferences stored before its scripts run. */
async function openPage(route: string, stored: Record<string, unknown> = {}): Promise<{ page: Page; errors: string[] }> {
  const context = await testPage.browser.newContext({ viewport: { width: 1280, height: 860 } });
  await context.addInitScript((entries: Array<[string, string]>) => {
    for (const [k, v] of entries) localStorage.setItem(k, v);
  }, Object.entries(stored).map(([k, v]): [string, string] => [k, JSON.stringify(v)]));
  const page = await context.newPage();
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.goto(`${testPage.origin}/index.html${route}`);
  return { page, errors };
}

const hash = (page: Page) => new URL(page.url()).hash;
const signIns = async () => (await log(url)).filter((e) => e.path === "/auth/signin").length;

async function signIn(page: Page, email: string, password: string): Promise<void> {
  await page.fill("input[name=email]", email);
  await page.fill("input[name=password]", password);
  await page.click("[data-testid=login-submit]");
}

describe("signing in in the browser", { timeout: 90_000 }, () => {
  it("a deep link lands on sign-in; a wrong password is refused; the right one reaches home and survives a reload", async () => {
    const { page, errors } = await openPage("#/editor");
    await page.waitForSelector("[data-testid=login-submit]");
    expect(hash(page)).toBe("#/login");

    await signIn(page, seed.accounts.betaOwner.email, "not-the-password");
    await page.waitForSelector("[role=alert]");
    expect(await page.textContent("[role=alert]")).toBe(translate("Email or password is incorrect."));
    expect(hash(page)).toBe("#/login");

    await page.fill("input[name=password]", seed.password);
    await page.click("[data-testid=login-submit]");
    await page.waitForFunction(() => location.hash === "#/home");
    // the seed's blocking document holds the workspace
    await page.waitForSelector("[data-testid=legal-gate]");

    const before = await signIns();
    await page.reload();
    await page.waitForSelector("[data-testid=legal-gate]");
    expect(hash(page)).toBe("#/home");
    expect(await signIns()).toBe(before);
    expect(errors).toEqual([]);
    await page.context().close();
  });

  it("the user with a temporary password accepts the blocking document, then chooses a password of their own", async () => {
    const { page, errors } = await openPage("#/login");
    await page.waitForSelector("[data-testid=login-submit]");
    await signIn(page, seed.more.mustChange.email, seed.password);
    await page.waitForSelector("[data-testid=legal-gate]");
    await page.click("[data-testid=legal-read-terms]");
    await page.waitForSelector("[data-testid=legal-accept]:not([disabled])");
    await page.click("[data-testid=legal-accept]");

    await page.waitForSelector("[data-testid=password-prompt]");
    await page.waitForSelector(".ed"); // the workspace is under it
    await page.screenshot({ path: join(screenshotDir, "signin-prompt-dark.png") });
    const before = (await log(url)).length;
    await page.fill("[data-testid=password-new]", "my-own-password-1");
    await page.fill("[data-testid=password-again]", "my-own-password-1");
    await page.click("[data-testid=password-save]");
    await page.waitForSelector("[data-testid=password-done]");
    const paths = (await log(url)).slice(before).map((e) => e.path);
    const updated = paths.indexOf("/auth/update-user");
    expect(updated).toBeGreaterThanOrEqual(0);
    expect(paths.indexOf("/rpc/my_password_changed")).toBeGreaterThan(updated);
    expect(errors).toEqual([]);
    await page.context().close();
  });
});

describe("how the screens look", { timeout: 120_000 }, () => {
  const variants = [
    { theme: "dark", uiSize: "small" },
    { theme: "light", uiSize: "small" },
    { theme: "dark", uiSize: "huge" },
    { theme: "light", uiSize: "huge" },
  ] as const;

  it.each(variants)("sign-in, invitation, the legal gate and the prompt: $theme, $uiSize", async ({ theme, uiSize }) => {
    const stored = { "zeft.theme.v1": { theme }, "zeft.prefs.v1": { uiSize } };
    const name = `${theme}-${uiSize}`;
    const { page, errors } = await openPage("#/login", stored);
    await page.waitForSelector("[data-testid=login-submit]");
    await page.screenshot({ path: join(screenshotDir, `signin-${name}.png`) });
    await page.click("[data-testid=go-invite]");
    await page.waitForSelector("[data-testid=invite-code]");
    await page.click("[data-testid=login-submit]", { force: true }); // the consent box is still unticked: the button is off
    await page.screenshot({ path: join(screenshotDir, `signin-invite-${name}.png`) });
    await page.click("[data-testid=consent-read-tos]");
    await page.waitForSelector("[data-testid=consent-text]");
    await page.screenshot({ path: join(screenshotDir, `signin-reader-${name}.png`) });
    await page.click("[data-testid=consent-close]");
    await page.click("text=" + translate("Back to sign in"));
    await page.click("[data-testid=go-apply]");
    await page.waitForSelector("[data-testid=apply-form]");
    await page.screenshot({ path: join(screenshotDir, `signin-apply-${name}.png`) });
    await page.click("[data-testid=apply-cancel]");

    await signIn(page, seed.more.mustChange.email, seed.password);
    await page.waitForSelector("[data-testid=legal-gate]");
    await page.screenshot({ path: join(screenshotDir, `signin-legal-${name}.png`) });
    await page.click("[data-testid=legal-read-terms]");
    await page.click("[data-testid=legal-accept]");
    await page.waitForSelector("[data-testid=password-prompt]");
    await page.fill("[data-testid=password-new]", "1234567");
    await page.screenshot({ path: join(screenshotDir, `signin-prompt-${name}.png`) });

    // nothing runs out of the window sideways
    const overflow = await page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);
    expect(overflow).toBe(0);
    expect(errors).toEqual([]);
    await page.context().close();
  });
});

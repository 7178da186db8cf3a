// @vitest-environment node
//
// The built program page in Debian's Chromium against the service stand-in:
// sign in, open a picker with "+", choose a seeded vehicle and get its document
// tab with the address and the page title in step; the Arrange › Align submenu
// in a window too narrow on its right; screenshots of the open File menu and
// of both bars (both themes, smallest and largest size) in build/screenshots/;
// with a change unsaved, Enter right after the sign-out question keeps it, and
// after signing out without saving and in again the tab and a new one paint.
import { mkdir } from "node:fs/promises";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, beforeEach, describe, expect, inject, it } from "vitest";
import { reset, type PatternSeed } from "../../../standin/testing/index";
import { screenshotDir, startTestPage, type TestPage } from "../../foundation/testing/browserPage";
import { translate } from "../../foundation/translate";

const url = inject("standinUrl");
const t = translate;
let testPage: TestPage;
let seed: PatternSeed;

beforeAll(async () => {
  testPage = await startTestPage("index.html", { define: { __ZEFT_GATEWAY_URL__: JSON.stringify(url) } });
  await mkdir(screenshotDir, { recursive: true });
}, 180_000);

afterAll(async () => {
  await testPage?.close();
});

beforeEach(async () => {
  seed = await reset(url, { seed: "patterns" });
});

/** The program's page in a fresh context with these preferences, signed in as Alpha's owner, on Home. */
async function signedIn(stored: Record<string, unknown>, viewport = { width: 1280, height: 860 }): Promise<{ page: Page; errors: string[] }> {
  const context = await testPage.browser.newContext({ viewport });
  await context.addInitScript((entries: Array<[string, string]>) => {
    for (const [k, v] of entries) localStorage.setItem(k, v);
  }, Object.entries(stored).map(([k, v]): [string, string] => [k, JSON.stringify(v)]));
  const page = await context.newPage();
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.goto(`${testPage.origin}/index.html#/home`);
  await page.waitForSelector("[data-testid=login-submit]");
  await page.fill("input[name=email]", seed.accounts.alphaOwner.email);
  await page.fill("input[name=password]", seed.password);
  await page.click("[data-testid=login-submit]");
  await page.waitForSelector(".ed[data-view='home']");
  return { page, errors };
}

/** "+", then the seeded Camry from the picker; answers the new tab's label. */
async function openCamry(page: Page, shot?: string): Promise<string> {
  await page.click(`.tabs__new`);
  const row = `.docstack__pane:not([hidden]) tr[data-pattern='${seed.library.camry}']`;
  await page.waitForSelector(row, { timeout: 20_000 });
  if (shot) await page.screenshot({ path: join(screenshotDir, `shell-picker-${shot}.png`) });
  await page.click(`${row} .lib__acts button.btn`);
  await page.waitForSelector(".docstack__pane[data-kind='document']:not([hidden]) canvas");
  return (await page.textContent(".tab[data-active='true'] .tab__label")) ?? "";
}

describe("the editor shell in Chromium", { timeout: 120_000 }, () => {
  it("signs in, opens a vehicle from a picker into a document tab, and keeps the address and title in step", async () => {
    const { page, errors } = await signedIn({ "zeft.theme.v1": { theme: "dark" } });
    expect(await page.title()).toBe(`ZEFT Software — ${t("Home")}`);
    await page.click(".tabs__new");
    await page.waitForFunction(() => location.hash === "#/editor");
    expect(await page.title()).toBe(`ZEFT Software — ${t("new tab — choose a vehicle")}`);
    await page.click(".tab[data-kind='picker'] .tab__close");
    const label = await openCamry(page);
    expect(label).not.toBe("");
    expect(new URL(page.url()).hash).toBe("#/editor");
    expect(await page.title()).toBe(`ZEFT Software — ${label}.svg`);
    expect(await page.textContent("[data-testid=window-title]")).toBe(`ZEFT Software — ${label}.svg`);
    // Home again through its tab: the address follows.
    await page.click(".tab[data-kind='home']");
    await page.waitForFunction(() => location.hash === "#/home");
    expect(errors).toEqual([]);
    await page.context().close();
  });

  it("opens the Align submenu to the left, 4 px inside, when the window is too narrow on its right", async () => {
    const { page } = await signedIn({ "zeft.theme.v1": { theme: "dark" }, "zeft.prefs.v1": { uiSize: "huge" } }, { width: 1100, height: 800 });
    await openCamry(page);
    await page.click(`.menubar__item:text-is("${t("Arrange")}")`);
    const row = page.locator(`.menu .menu__sub > .menu__item:has-text("${t("Align")}")`);
    await row.hover();
    const sub = page.getByTestId("submenu");
    await sub.waitFor();
    await page.waitForFunction(() => getComputedStyle(document.querySelector("[data-testid=submenu]")!).visibility !== "hidden");
    const rowBox = (await row.boundingBox())!;
    const box = (await sub.boundingBox())!;
    const width = await page.evaluate(() => window.innerWidth);
    expect(rowBox.x + rowBox.width + box.width).toBeGreaterThan(width - 4); // no room on the right
    // So it opens on the left; wider than the room there too, it stops 4 px inside the window's left edge.
    expect(box.x).toBeLessThan(rowBox.x);
    expect(box.x).toBeCloseTo(4, 0);
    expect(box.x + box.width).toBeLessThanOrEqual(width - 4);
    await page.screenshot({ path: join(screenshotDir, "shell-align-submenu-left.png") });
    await page.context().close();
  });

  const variants = [
    { theme: "dark", uiSize: "small" },
    { theme: "light", uiSize: "small" },
    { theme: "dark", uiSize: "huge" },
    { theme: "light", uiSize: "huge" },
  ] as const;

  it.each(variants)("File menu and both bars: $theme, $uiSize", async ({ theme, uiSize }) => {
    const name = `${theme}-${uiSize}`;
    const { page, errors } = await signedIn({ "zeft.theme.v1": { theme }, "zeft.prefs.v1": { uiSize } });
    await page.screenshot({ path: join(screenshotDir, `shell-home-${name}.png`) });
    await openCamry(page, name);
    await page.waitForSelector(".palette [data-icon='shape-tool']");
    await page.screenshot({ path: join(screenshotDir, `shell-bars-${name}.png`) });
    await page.click(`.menubar__item:text-is("${t("File")}")`);
    await page.waitForSelector(`.menu[role=menu]`);
    await page.screenshot({ path: join(screenshotDir, `shell-file-menu-${name}.png`) });
    await page.keyboard.press("Escape");
    await page.click(".palette [data-icon='shape-tool']");
    await page.waitForSelector("[data-testid=shape-flyout]");
    await page.screenshot({ path: join(screenshotDir, `shell-shapes-${name}.png`) });
    expect(errors).toEqual([]);
    await page.context().close();
  });
});

/** Waits until the active document's canvas shows its parts. */
async function waitForPaint(page: Page): Promise<void> {
  await page.waitForFunction(
    () => {
      const canvas = document.querySelector<HTMLCanvasElement>(".docstack__pane[data-kind='document']:not([hidden]) canvas.canvas__paper");
      if (!canvas || canvas.width === 0) return false;
      const data = canvas.getContext("2d")!.getImageData(0, 0, canvas.width, canvas.height).data;
      let n = 0;
      for (let i = 3; i < data.length; i += 4) if (data[i] !== 0) n++;
      return n > 500;
    },
    undefined,
    { timeout: 20_000 },
  );
}

/** The document gets an unsaved change: everything selected and nudged. */
async function dirtyIt(page: Page): Promise<void> {
  const box = (await page.locator(".docstack__pane[data-kind='document']:not([hidden]) canvas.canvas__paper").boundingBox())!;
  await page.mouse.click(box.x + 5, box.y + 5);
  await page.keyboard.press("Control+a");
  await page.keyboard.press("ArrowRight");
  await page.waitForSelector(".tab[data-active='true'] .tab__dirty", { timeout: 10_000 });
}

/** Signed in, with the seeded Camry open, painted and changed; its Sign out button and the question's dangerous answer. */
async function unsavedCamry() {
  const { page, errors } = await signedIn({ "zeft.theme.v1": { theme: "dark" } });
  await openCamry(page);
  await waitForPaint(page);
  await dirtyIt(page);
  const signOut = page.locator(`.ed__titlebtn:text-is("${t("Sign out")}")`);
  const dangerous = page.locator(`.dlg button:text-is("${t("Sign out without saving")}")`);
  // The question takes the focus into itself once shown.
  const ask = async () => {
    await signOut.click();
    await dangerous.waitFor();
    await page.waitForFunction(() => document.activeElement?.closest(".dlg") !== null && document.activeElement instanceof HTMLButtonElement);
  };
  return { page, errors, signOut, dangerous, ask };
}

describe("signing out with unsaved changes", { timeout: 180_000 }, () => {
  it("Enter right after the question opens keeps the tabs and the session", async () => {
    const { page, errors, signOut, dangerous, ask } = await unsavedCamry();
    await ask();
    await page.keyboard.press("Enter");
    await dangerous.waitFor({ state: "detached" });
    expect(new URL(page.url()).hash).toBe("#/editor");
    expect(await page.locator(".tab[data-active='true'] .tab__dirty").count()).toBe(1);
    expect(await signOut.count()).toBe(1);
    expect(errors).toEqual([]);
    await page.context().close();
  });

  it("after signing out without saving and in again, the tab that was open and a new one paint their parts", async () => {
    const { page, errors, dangerous, ask } = await unsavedCamry();
    await ask();
    await dangerous.click();
    await page.waitForSelector("[data-testid=login-submit]");
    await page.fill("input[name=email]", seed.accounts.alphaOwner.email);
    await page.fill("input[name=password]", seed.password);
    await page.click("[data-testid=login-submit]");
    await page.waitForSelector(".ed[data-view='home']");
    await page.click(".tab[data-kind='document']");
    await waitForPaint(page);
    await page.click(`.tabs__new`);
    const row = `.docstack__pane:not([hidden]) tr[data-pattern='${seed.library.rav4}']`;
    await page.waitForSelector(row, { timeout: 20_000 });
    await page.click(`${row} .lib__acts button.btn`);
    await page.waitForSelector(".docstack__pane[data-kind='document']:not([hidden]) canvas");
    await waitForPaint(page);
    expect(await page.locator(".tab[data-kind='document']").count()).toBe(2);
    await page.screenshot({ path: join(screenshotDir, "shell-signed-in-again.png") });
    expect(errors).toEqual([]);
    await page.context().close();
  });
});

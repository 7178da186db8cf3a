// @vitest-environment node
//
// The built page in Debian's Chromium against the service stand-in, a seeded
// user signed in: unknown routes land on Home without leaving themselves in the
// history, the reload keys do not reload, the browser's context menu stays
// away, and closing the page asks only while a document tab is open.
import type { BrowserContext, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, inject, it } from "vitest";
import { reset, type PatternSeed } from "../../../standin/testing/index";
import { startTestPage, type TestPage } from "../../foundation/testing/browserPage";
import { translate } from "../../foundation/translate";
import { reloadWarning } from "./pageGuards";

const url = inject("standinUrl");

let testPage: TestPage;
let seed: PatternSeed;

beforeAll(async () => {
  testPage = await startTestPage("index.html", { define: { __ZEFT_GATEWAY_URL__: JSON.stringify(url) } });
  seed = await reset(url, { seed: "patterns" });
}, 180_000);

afterAll(async () => {
  await testPage?.close();
});

const hash = (page: Page) => new URL(page.url()).hash;

/** True once the workspace shows: signed in, past the sign-in screen and the waiting gate. */
function workspaceShown(): boolean {
  return (
    location.hash === "#/home" &&
    document.querySelector("[data-testid=login-submit]") === null &&
    document.querySelector(".boot[role=status]") === null &&
    document.querySelector("#root")!.childElementCount > 0
  );
}

/** A new context with shop Alpha's owner signed in through the sign-in screen, on Home. */
async function signedIn(): Promise<{ context: BrowserContext; page: Page; errors: string[] }> {
  const context = await testPage.browser.newContext({ viewport: { width: 1280, height: 860 } });
  const page = await context.newPage();
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.goto(`${testPage.origin}/index.html#/home`);
  await page.waitForSelector("[data-testid=login-submit]");
  await page.fill("input[name=email]", seed.accounts.alphaOwner.email);
  await page.fill("input[name=password]", seed.password);
  await page.click("[data-testid=login-submit]");
  await page.waitForFunction(workspaceShown);
  return { context, page, errors };
}

/** Closes the page as a person closing the browser tab would (leaving when asked); answers whether the page asked first. */
async function closeAsks(page: Page): Promise<{ asked: boolean; type?: string }> {
  // A browser asks only on a page the user has touched.
  await page.mouse.click(5, 5);
  let asked: { asked: boolean; type?: string } = { asked: false };
  page.once("dialog", (dialog) => {
    asked = { asked: true, type: dialog.type() };
    void dialog.accept(); // leave
  });
  const closed = new Promise<void>((done) => page.once("close", () => done()));
  await page.close({ runBeforeUnload: true });
  await closed;
  return asked;
}

describe("the page's guards with a user signed in", { timeout: 120_000 }, () => {
  it("routes, reload keys, context menu, the icon and leaving with only Home", async () => {
    const { context, page, errors } = await signedIn();
    expect(await page.getAttribute("html", "lang")).toBe("ru");
    expect(await page.getAttribute("link[rel=icon]", "href")).toBe("/zeft.svg");
    expect(await page.evaluate(async () => (await fetch("/zeft.svg")).status)).toBe(200);

    // Unknown paths land on Home and leave no history entry of their own.
    const cdp = await context.newCDPSession(page);
    const history = async () => {
      const { currentIndex, entries } = await cdp.send("Page.getNavigationHistory");
      return { current: currentIndex, hashes: entries.map((e) => new URL(e.url).hash) };
    };
    for (const asked of ["#/projects", "#/nowhere"]) {
      const before = await history();
      await page.evaluate((h) => {
        location.hash = h;
      }, asked);
      await page.waitForFunction(workspaceShown);
      expect(hash(page)).toBe("#/home");
      const after = await history();
      expect(after.hashes).not.toContain(asked);
      expect(after.current).toBe(before.current + 1); // the asked-for entry, now Home
      await page.goBack();
      await page.waitForFunction(workspaceShown);
      expect(hash(page)).toBe("#/home");
      expect((await history()).current).toBe(before.current);
    }

    // Ctrl+R does not reload: a value set on the window survives, and the page says why.
    await page.evaluate(() => {
      (window as unknown as { __stays: number }).__stays = 42;
      // Last to see the key: whether the page kept the browser from reloading.
      window.addEventListener("keydown", (e) => {
        if (e.code === "KeyR") (window as unknown as { __reloadPrevented: boolean }).__reloadPrevented = e.defaultPrevented;
      });
    });
    await page.keyboard.press("Control+KeyR");
    await page.waitForSelector(".toast[data-kind=warn]");
    expect(await page.textContent(".toast[data-kind=warn] .toast__text")).toBe(translate(reloadWarning));
    expect(await page.evaluate(() => (window as unknown as { __reloadPrevented?: boolean }).__reloadPrevented)).toBe(true);
    expect(await page.evaluate(() => (window as unknown as { __stays?: number }).__stays)).toBe(42);

    // A right click's context menu is cancelled before anything else sees it.
    await page.evaluate(() => {
      window.addEventListener("contextmenu", (e) => {
        (window as unknown as { __menuCancelled: boolean }).__menuCancelled = e.defaultPrevented;
      });
    });
    await page.mouse.click(640, 400, { button: "right" });
    expect(await page.evaluate(() => (window as unknown as { __menuCancelled?: boolean }).__menuCancelled)).toBe(true);

    expect(errors).toEqual([]);
    expect(await closeAsks(page)).toEqual({ asked: false });
    await context.close();
  });

  it("asks before leaving once a document tab is open", async () => {
    const { context, page, errors } = await signedIn();
    await page.evaluate((id) => {
      location.hash = `#/editor?pattern=${id}`;
    }, seed.library.camry);
    await page.waitForSelector(".tab[data-kind='document']");
    expect(errors).toEqual([]);
    expect(await closeAsks(page)).toEqual({ asked: true, type: "beforeunload" });
    await context.close();
  });
});

// @vitest-environment node
//
// The built program page in Debian's Chromium, without a service: two of
// hp2xx's plotter samples handed to the workspace's import chooser open two
// document tabs titled by their names, and the page shows no error; an SVG
// cut short is never reported as imported.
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

/** The workspace page in a fresh context with these stored preferences; its page errors and its import chooser, attached. */
async function workspacePage(stored: Array<[string, string]> = []) {
  const context = await testPage.browser.newContext({ viewport: { width: 1440, height: 900 } });
  await context.addInitScript((entries: Array<[string, string]>) => {
    for (const [k, v] of entries) localStorage.setItem(k, v);
  }, stored);
  const page = await context.newPage();
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.goto(`${testPage.origin}/index.html#/home`);
  const chooser = page.locator("input#import-file");
  await chooser.waitFor({ state: "attached", timeout: 20_000 });
  return { context, page, errors, chooser };
}

describe("importing into tabs in Chromium", { timeout: 60_000 }, () => {
  it("two hp2xx samples given to the chooser open two document tabs titled by their names", async () => {
    const { context, page, errors, chooser } = await workspacePage();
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

describe("an import notice in Chromium", { timeout: 90_000 }, () => {
  // A rectangle that opens, a polygon without points and a path that does not start with a move.
  const svg = `<svg xmlns="http://www.w3.org/2000/svg" width="100mm" height="50mm" viewBox="0 0 100 50">
<rect x="10" y="10" width="30" height="20" fill="none" stroke="#000"/>
<polygon/><path d="L 10 10 L 20 20"/></svg>`;

  it.each([
    ["dark", "small"],
    ["light", "small"],
    ["dark", "huge"],
    ["light", "huge"],
  ] as const)("names what the reader left out, readable in the %s theme at size %s", async (theme, uiSize) => {
    const { context, page, errors, chooser } = await workspacePage([
      ["zeft.theme.v1", JSON.stringify({ theme })],
      ["zeft.prefs.v1", JSON.stringify({ uiSize })],
    ]);
    await chooser.setInputFiles({ name: "door.svg", mimeType: "image/svg+xml", buffer: Buffer.from(svg) });
    await page.getByRole("tab", { name: /^door\b/ }).waitFor({ timeout: 20_000 });
    const leftOut = translate("Left out {n} element(s) this reader could not use: {names}.", { n: 2, names: "polygon, path" }).slice(0, 20);
    await page.locator(".toast__text", { hasText: leftOut }).first().waitFor({ timeout: 10_000 });
    await page.screenshot({ path: join(screenshotDir, `import-left-out-${theme}-${uiSize}.png`) });
    const cut = await page.evaluate(() =>
      [...document.querySelectorAll<HTMLElement>(".toast__text")]
        .filter((e) => e.scrollWidth > e.clientWidth + 1 || e.scrollHeight > e.clientHeight + 1)
        .map((e) => e.innerText),
    );
    expect(cut).toEqual([]);
    expect(errors).toEqual([]);
    await context.close();
  });
});

describe("a damaged SVG in Chromium", { timeout: 90_000 }, () => {
  it("an SVG cut short mid-element is not reported as imported: the failure alone is said", async () => {
    // Three shapes, the last cut off in the middle, as a copy that stopped half way leaves it.
    const svg = `<svg xmlns="http://www.w3.org/2000/svg" width="100mm" height="50mm" viewBox="0 0 100 50">
<rect x="10" y="10" width="30" height="20" fill="none" stroke="#000"/>
<path d="M 50 10 L 90 10 L 90 40 Z" fill="none" stroke="#000"/>
<circle cx="20`;
    const { context, page, errors, chooser } = await workspacePage();
    await chooser.setInputFiles({ name: "door.svg", mimeType: "image/svg+xml", buffer: Buffer.from(svg) });
    const failure = page.locator(".toast[data-kind='error'], .toast[data-kind='warn']");
    await failure.first().waitFor({ timeout: 20_000 });
    await page.screenshot({ path: join(screenshotDir, "import-damaged-svg.png") });
    expect(await page.locator(".toast[data-kind='success']").count()).toBe(0);
    expect(await failure.count()).toBe(1);
    expect(await failure.locator(".toast__text").innerText()).toMatch(/door/);
    expect(errors).toEqual([]);
    await context.close();
  });
});

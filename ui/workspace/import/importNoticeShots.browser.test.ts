// @vitest-environment node
//
// The built program page in Debian's Chromium, without a service, in Russian
// for a shop working in millimetres, at the smallest and the largest interface
// size: an SVG kit of five panels beside a title, on a 1200 × 700 mm page,
// imports as five parts and its notice gives the 1090 × 470 mm the panels
// take, names the text it left out, and the tab opens fitted to the drawing.
// Screenshots go to build/screenshots/ (or ZEFT_SHOTS when set).
import { mkdir } from "node:fs/promises";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { screenshotDir, startTestPage, type TestPage } from "../../foundation/testing/browserPage";
import { translate } from "../../foundation/translate";

const screenshots = process.env.ZEFT_SHOTS || screenshotDir;
let testPage: TestPage;

beforeAll(async () => {
  testPage = await startTestPage("index.html", { define: { __ZEFT_GATEWAY_URL__: JSON.stringify("") } });
  await mkdir(screenshots, { recursive: true });
}, 120_000);

afterAll(async () => {
  await testPage?.close();
});

const panel = (k: number) => `<path d="M${k * 220} 0h210v470h-210z" fill="none" stroke="#000"/>`;
const kit = `<svg xmlns="http://www.w3.org/2000/svg" width="1200mm" height="700mm" viewBox="0 0 1200 700">
<g id="panels">${[0, 1, 2, 3, 4].map(panel).join("")}</g>
<text x="0" y="540" font-size="40">FRONT KIT 2024</text></svg>`;

describe("the import notice in Chromium, in Russian and millimetres", { timeout: 90_000 }, () => {
  it.each(["small", "huge"])("gives the drawn outlines' size and names the left-out text at size %s", async (uiSize) => {
    const context = await testPage.browser.newContext({ viewport: { width: 1440, height: 900 } });
    await context.addInitScript((stored: Array<[string, string]>) => {
      for (const [k, v] of stored) localStorage.setItem(k, v);
    }, [
      ["zeft.theme.v1", JSON.stringify({ theme: "dark" })],
      ["zeft.prefs.v1", JSON.stringify({ uiSize })],
      ["zeft.units.v1", JSON.stringify({ units: "metric" })],
    ] as Array<[string, string]>);
    const page = await context.newPage();
    const errors: string[] = [];
    page.on("pageerror", (e) => errors.push(e.message));
    await page.goto(`${testPage.origin}/index.html#/home`);
    const chooser = page.locator("input#import-file");
    await chooser.waitFor({ state: "attached", timeout: 20_000 });
    await chooser.setInputFiles({ name: "front-kit.svg", mimeType: "image/svg+xml", buffer: Buffer.from(kit) });
    await page.getByRole("tab", { name: /^front-kit\b/ }).waitFor({ timeout: 20_000 });
    const notice = translate("Imported {format}: {n} contour(s){size}. Check the size against the real part.", {
      format: "SVG",
      n: 5,
      size: " — 1090,0 × 470,0 мм",
    });
    await page.locator(".toast__text", { hasText: notice }).first().waitFor({ timeout: 10_000 });
    const leftOut = translate("Left out {n} element(s) this reader could not use: {names}.", { n: 1, names: "text" });
    await page.locator(".toast__text", { hasText: leftOut }).first().waitFor({ timeout: 10_000 });
    // Let the tab draw its fitted view before the picture.
    await page.waitForTimeout(500);
    await page.screenshot({ path: join(screenshots, `import-notice-ru-${uiSize}.png`) });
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

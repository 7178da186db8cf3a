// @vitest-environment node
//
// The jobs face in Debian's Chromium against the service stand-in: two jobs,
// one with a warranty record and an old quote note, the details open and the
// form open, in Russian, both themes, the smallest and the largest interface
// size, with screenshots in build/screenshots/.
import { mkdir } from "node:fs/promises";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, inject, it } from "vitest";
import { reset, type RecordsSeed } from "../../../standin/testing/index";
import { screenshotDir, startTestPage, type TestPage } from "../../foundation/testing/browserPage";
import { translate } from "../../foundation/translate";
import { createServiceClient } from "../../service/client";
import { MemoryLocks, MemoryStorage } from "../../service/testing/doubles";
import { englishQuoteBody } from "./testing/quoteBodies";

const url = inject("standinUrl");
let testPage: TestPage;
let seed: RecordsSeed;

beforeAll(async () => {
  seed = await reset(url, { seed: "records" });
  const client = createServiceClient({ url, anonKey: "", driver: "gateway", sessionStorage: new MemoryStorage(), locks: new MemoryLocks() });
  await client.auth.signIn(seed.accounts.alphaMember.email, seed.password);
  const golf = await client.files.createProject({
    name: "Гольф 7 — Анна",
    customerName: "Анна Петрова",
    customerPhone: "+7 900 123-45-67",
    vehicleMake: "Volkswagen",
    vehicleModel: "Golf",
    vehicleYear: 2019,
    vin: "WVWZZZ1KZ6W123456",
  });
  await client.files.createProject({ name: "Камри — Борис", customerName: "Борис", vehicleMake: "Toyota", vehicleModel: "Camry" });
  await client.files.recordWarranty({ projectId: golf.id, vehicle: "Volkswagen Golf 2019", filmName: "ZEFT Gloss", zeftFilm: true, vin: "WVWZZZ1KZ6W123456", rollSerial: "R-77", rollBatch: "B2" });
  await client.jobs.addNote({ body: englishQuoteBody, projectId: golf.id, costAmount: 208.98 });
  testPage = await startTestPage("shop/testing/page.html", { define: { __ZEFT_GATEWAY_URL__: JSON.stringify(url) } });
  await mkdir(screenshotDir, { recursive: true });
}, 180_000);

afterAll(async () => {
  await testPage?.close();
});

async function open(theme: string, uiSize: string): Promise<Page> {
  return testPage.open(
    "jobs",
    (arg: { stored: Array<[string, string]>; signIn: { email: string; password: string } }) => {
      for (const [key, value] of arg.stored) localStorage.setItem(key, value);
      (window as unknown as { __signIn: unknown }).__signIn = arg.signIn;
    },
    {
      stored: Object.entries({ "zeft.theme.v1": { theme }, "zeft.prefs.v1": { uiSize } }).map(([k, v]): [string, string] => [k, JSON.stringify(v)]),
      signIn: { email: seed.accounts.alphaMember.email, password: seed.password },
    },
    { viewport: { width: 1280, height: 860 } },
  );
}

/** Elements that reach past the right edge of the window. */
async function overflowRight(page: Page): Promise<string[]> {
  return page.evaluate(() => {
    const width = document.documentElement.clientWidth;
    return [...document.querySelectorAll(".jobs *, .dlg *")]
      .filter((e) => e.getBoundingClientRect().right > width + 0.5)
      .map((e) => `${e.tagName}.${e.className}`);
  });
}

describe("the jobs face in Chromium", { timeout: 90_000 }, () => {
  it.each([
    ["dark", "small"],
    ["light", "small"],
    ["dark", "huge"],
    ["light", "huge"],
  ])("shows the cards, the details and the form in the %s theme at size %s", async (theme, uiSize) => {
    const page = await open(theme, uiSize);
    const errors: string[] = [];
    page.on("pageerror", (e) => errors.push(e.message));
    await page.waitForSelector("[data-testid=job-warranty]");
    expect(await page.textContent("[data-testid=jobs-count]")).toBe(translate("{n} open", { n: 2 }));
    const golf = page.locator("[data-testid=job-card]", { hasText: "Гольф 7 — Анна" });
    await golf.locator(".jobs__name").click();
    await page.waitForSelector("[data-testid=job-quote]");
    expect(await overflowRight(page)).toEqual([]);
    await page.screenshot({ path: join(screenshotDir, `jobs-${theme}-${uiSize}.png`), fullPage: true });
    await page.click("[data-testid=job-quote]");
    await page.waitForSelector("[data-testid=job-quote-old]");
    await page.screenshot({ path: join(screenshotDir, `jobs-quote-${theme}-${uiSize}.png`) });
    await page.keyboard.press("Escape");
    await page.mouse.click(5, 5);
    await page.click("[data-testid=jobs-new]");
    await page.fill("[data-testid=job-vin]", "wvw-zzz 1kz 6w 12345");
    await page.waitForSelector("[data-testid=job-vin-remark]");
    expect(await overflowRight(page)).toEqual([]);
    await page.screenshot({ path: join(screenshotDir, `jobs-form-${theme}-${uiSize}.png`) });
    expect(errors).toEqual([]);
    await page.context().close();
  });
});

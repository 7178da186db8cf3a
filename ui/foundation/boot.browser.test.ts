// @vitest-environment node
//
// Loads the start page (built on its own test entry) in Debian's Chromium from a local server and looks at it
// as a person would: a notice and a question in both themes and at the largest
// interface size (screenshots land in build/screenshots/), the colour variables
// of each theme, and the print media showing only the print element.
import { createServer, type Server } from "node:http";
import { mkdir, mkdtemp, readFile, rm } from "node:fs/promises";
import { existsSync } from "node:fs";
import { tmpdir } from "node:os";
import { extname, join, normalize, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium, type Browser, type Page } from "playwright-core";
import { build } from "vite";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

const uiRoot = fileURLToPath(new URL("..", import.meta.url));
const screenshots = resolve(uiRoot, "../build/screenshots");
const chromiumPath = "/usr/bin/chromium";
const bootEntry = "foundation/testing/bootPage.html";

const types: Record<string, string> = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".css": "text/css",
  ".svg": "image/svg+xml",
};

let outDir = "";
let server: Server;
let origin = "";
let browser: Browser;

beforeAll(async () => {
  if (!existsSync(chromiumPath)) throw new Error(`${chromiumPath} is missing: run scripts/bootstrap`);
  outDir = await mkdtemp(join(tmpdir(), "zeft-ui-"));
  // Built without a service, from the start page's own test entry.
  await build({
    root: uiRoot,
    configFile: resolve(uiRoot, "vite.config.ts"),
    logLevel: "silent",
    define: { __ZEFT_GATEWAY_URL__: JSON.stringify("") },
    build: { outDir, emptyOutDir: true, rollupOptions: { input: resolve(uiRoot, bootEntry) } },
  });
  server = createServer((req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url ?? "/", "http://x").pathname)).replace(/^(\.\.[/\\])+/, "");
    const file = join(outDir, path === "/" ? "index.html" : path);
    if (!file.startsWith(outDir)) {
      res.writeHead(403).end();
      return;
    }
    readFile(file).then(
      (body) => res.writeHead(200, { "content-type": types[extname(file)] ?? "application/octet-stream" }).end(body),
      () => res.writeHead(404).end(),
    );
  });
  await new Promise<void>((done) => server.listen(0, "127.0.0.1", done));
  const address = server.address();
  if (address === null || typeof address === "string") throw new Error("no server address");
  origin = `http://127.0.0.1:${address.port}`;
  browser = await chromium.launch({
    executablePath: chromiumPath,
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
  await mkdir(screenshots, { recursive: true });
}, 60_000);

afterAll(async () => {
  await browser?.close();
  await new Promise((done) => server?.close(done));
  if (outDir) await rm(outDir, { recursive: true, force: true });
});

/** A fresh context (its own storage) with the stored preferences set before the page's scripts run. */
async function openPage(stored: Record<string, unknown>, colorScheme: "dark" | "light" = "dark"): Promise<Page> {
  const context = await browser.newContext({ viewport: { width: 1440, height: 900 }, colorScheme });
  await context.addInitScript((entries: Array<[string, string]>) => {
    for (const [k, v] of entries) localStorage.setItem(k, v);
  }, Object.entries(stored).map(([k, v]): [string, string] => [k, JSON.stringify(v)]));
  const page = await context.newPage();
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.goto(`${origin}/${bootEntry}`);
  await page.waitForSelector(".boot[data-shell='browser']");
  expect(errors).toEqual([]);
  return page;
}

const variable = (page: Page, name: string) =>
  page.evaluate((n) => getComputedStyle(document.documentElement).getPropertyValue(n).trim(), name);

async function showNoticeAndQuestion(page: Page, name: string): Promise<void> {
  await page.click("#zeft-boot-notice");
  await page.waitForSelector(".toast[data-kind='info']");
  await page.screenshot({ path: join(screenshots, `${name}-notice.png`) });
  await page.click("#zeft-boot-ask");
  await page.waitForSelector(".modal .dlg--narrow input.fields__in");
  await page.waitForFunction(() => document.activeElement?.classList.contains("fields__in"));
  await page.screenshot({ path: join(screenshots, `${name}-question.png`) });
}

describe("the built page in Chromium", { timeout: 30_000 }, () => {
  it("shows the dark theme by default on a dark system", async () => {
    const page = await openPage({});
    expect(await page.getAttribute("html", "data-theme")).toBe("dark");
    expect(await page.getAttribute("html", "lang")).toBe("ru");
    expect(await variable(page, "--ground")).toBe("#101b1f");
    expect(await variable(page, "--accent-ink")).toBe("#9ffe0a");
    expect(await variable(page, "--danger")).toBe("#e05a4a");
    expect(await variable(page, "--s4")).toBe("16px");
    expect(await page.evaluate(() => getComputedStyle(document.body).backgroundColor)).toBe("rgb(16, 27, 31)");
    await showNoticeAndQuestion(page, "dark");
    const stripe = await page.$eval(".toast[data-kind='info']", (e) => getComputedStyle(e).borderLeftColor);
    expect(stripe).toBe("rgb(53, 80, 90)");
    await page.context().close();
  });

  it("shows the light theme, and follows a light system under Match System", async () => {
    const page = await openPage({ "zeft.theme.v1": { theme: "light", ink: "black" } });
    expect(await page.getAttribute("html", "data-theme")).toBe("light");
    expect(await variable(page, "--ground")).toBe("#fbfcfa");
    expect(await variable(page, "--accent-ink")).toBe("#3f6d00");
    expect(await variable(page, "--danger")).toBe("#b3271a");
    expect(await variable(page, "--s4")).toBe("16px");
    expect(await variable(page, "--radius-lg")).toBe("8px");
    await showNoticeAndQuestion(page, "light");
    const primary = await page.$eval(".modal .btn--primary", (e) => ({
      disabled: (e as HTMLButtonElement).disabled,
      background: getComputedStyle(e).backgroundColor,
    }));
    expect(primary).toEqual({ disabled: true, background: "rgba(0, 0, 0, 0)" }); // a blank prompt: no accent
    await page.context().close();

    const system = await openPage({}, "light");
    expect(await system.getAttribute("html", "data-theme")).toBe("light");
    await system.emulateMedia({ colorScheme: "dark" });
    await system.waitForFunction(() => document.documentElement.dataset.theme === "dark");
    expect(await variable(system, "--ground")).toBe("#101b1f");
    await system.context().close();
  });

  it("scales dialogs and notices at the largest interface size, within the window", async () => {
    const page = await openPage({ "zeft.prefs.v1": { uiSize: "huge" }, "zeft.theme.v1": { theme: "dark" } });
    await showNoticeAndQuestion(page, "huge");
    const width = await page.$eval(".dlg--narrow", (e) => e.getBoundingClientRect().width);
    expect(width).toBeCloseTo(Math.min(460 * 2.1, 0.92 * 1440), 0);
    await page.setViewportSize({ width: 800, height: 700 });
    const narrow = await page.$eval(".dlg--narrow", (e) => e.getBoundingClientRect().width);
    expect(narrow).toBeCloseTo(0.92 * 800, 0);
    await page.context().close();
  });

  it("prints only the print element, on white", async () => {
    const page = await openPage({});
    await page.evaluate(() => {
      document.getElementById("zeft-print")!.textContent = "print me";
    });
    expect(await page.$eval("#zeft-print", (e) => getComputedStyle(e).display)).toBe("none");
    await page.emulateMedia({ media: "print" });
    const shown = await page.evaluate(() =>
      [...document.body.children].map((e) => [e.id || e.tagName, getComputedStyle(e).display !== "none"]),
    );
    expect(shown.filter(([, visible]) => visible)).toEqual([["zeft-print", true]]);
    expect(await page.evaluate(() => getComputedStyle(document.body).backgroundColor)).toBe("rgb(255, 255, 255)");
    await page.context().close();
  });
});

// @vitest-environment node
//
// The built program page in Debian's Chromium, without a service: two of
// hp2xx's plotter samples handed to the workspace's import chooser open two
// document tabs titled by their names, and the page shows no error.
import { createServer, type Server } from "node:http";
import { mkdir, mkdtemp, readFile, rm } from "node:fs/promises";
import { existsSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { extname, join, normalize, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium, type Browser } from "playwright-core";
import { build } from "vite";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { translate } from "../../foundation/translate";

const uiRoot = fileURLToPath(new URL("../..", import.meta.url));
const screenshots = resolve(uiRoot, "../build/screenshots");
const chromiumPath = "/usr/bin/chromium";
const samples = "/usr/share/doc/hp2xx/hp-tests";

const types: Record<string, string> = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".css": "text/css",
  ".svg": "image/svg+xml",
  ".wasm": "application/wasm",
};

let outDir = "";
let server: Server;
let origin = "";
let browser: Browser;

beforeAll(async () => {
  if (!existsSync(chromiumPath)) throw new Error(`${chromiumPath} is missing: run scripts/bootstrap`);
  outDir = await mkdtemp(join(tmpdir(), "zeft-import-"));
  // Built without a service: the workspace opens without anyone signed in.
  await build({
    root: uiRoot,
    configFile: resolve(uiRoot, "vite.config.ts"),
    logLevel: "silent",
    define: { __ZEFT_GATEWAY_URL__: JSON.stringify("") },
    build: { outDir, emptyOutDir: true },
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
}, 120_000);

afterAll(async () => {
  await browser?.close();
  await new Promise((done) => server?.close(done));
  if (outDir) await rm(outDir, { recursive: true, force: true });
});

describe("importing into tabs in Chromium", { timeout: 60_000 }, () => {
  it("two hp2xx samples given to the chooser open two document tabs titled by their names", async () => {
    const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
    const page = await context.newPage();
    const errors: string[] = [];
    page.on("pageerror", (e) => errors.push(e.message));
    await page.goto(`${origin}/#/home`);
    const chooser = page.locator("input#import-file");
    await chooser.waitFor({ state: "attached", timeout: 20_000 });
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
    await page.screenshot({ path: join(screenshots, "import-two-tabs.png") });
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

// For browser tests on a test-only page (never shipped): builds the page with
// Vite into a temporary folder, serves it from a loopback port, and opens its
// views (`?view=`) in Debian's Chromium, a fresh profile per context. The page
// marks its body with `data-view` once the view is up.
import { createServer, type Server } from "node:http";
import { existsSync } from "node:fs";
import { mkdtemp, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { extname, join, normalize, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium, type Browser, type BrowserContextOptions, type Page } from "playwright-core";
import { build } from "vite";

const uiRoot = fileURLToPath(new URL("../..", import.meta.url));
export const chromiumPath = "/usr/bin/chromium";
export const screenshotDir = resolve(uiRoot, "../build/screenshots");

const types: Record<string, string> = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".css": "text/css",
  ".svg": "image/svg+xml",
  ".wasm": "application/wasm",
};

export interface TestPage {
  browser: Browser;
  /** Where the built page is served, "http://127.0.0.1:<port>". */
  origin: string;
  /** Opens `?view=name` in a new context after `init` has run in the page (set hooks and inputs there). */
  open<A>(view: string, init?: (arg: A) => void, arg?: A, options?: BrowserContextOptions): Promise<Page>;
  /**
   * Loads `?view=name` afresh in a page `open` gave, in the same context (its
   * `init` runs again first; what the views before stored stays): quicker than
   * a new context when a test looks at several views in the same settings.
   */
  show(page: Page, view: string): Promise<void>;
  close(): Promise<void>;
}

export interface TestPageOptions {
  /** Headers sent with every file, such as the program's content security policy. */
  headers?: Readonly<Record<string, string>>;
  /** Build-time constants to replace. */
  define?: Record<string, string>;
}

function serve(dir: string, headers: Readonly<Record<string, string>> = {}): Promise<{ server: Server; origin: string }> {
  const server = createServer((req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url ?? "/", "http://x").pathname)).replace(/^(\.\.[/\\])+/, "");
    const file = join(dir, path);
    if (!file.startsWith(dir)) {
      res.writeHead(403).end();
      return;
    }
    readFile(file).then(
      (body) => res.writeHead(200, { ...headers, "content-type": types[extname(file)] ?? "application/octet-stream" }).end(body),
      () => res.writeHead(404).end(),
    );
  });
  return new Promise((done, fail) => {
    server.once("error", fail);
    server.listen(0, "127.0.0.1", () => {
      const address = server.address();
      if (address === null || typeof address === "string") fail(new Error("no server address"));
      else done({ server, origin: `http://127.0.0.1:${address.port}` });
    });
  });
}

/** Debian's Chromium, headless, as every browser test starts it. */
export async function launchChromium(): Promise<Browser> {
  if (!existsSync(chromiumPath)) throw new Error(`${chromiumPath} is missing: run scripts/bootstrap`);
  return chromium.launch({
    executablePath: chromiumPath,
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
}

/**
 * Builds and serves the page (`entry`, an HTML file under ui/) and starts Chromium; `close` undoes all three.
 * `define` replaces build-time constants (a page against the service stand-in names its address there).
 */
export async function startTestPage(entry: string, options: TestPageOptions = {}): Promise<TestPage> {
  if (!existsSync(chromiumPath)) throw new Error(`${chromiumPath} is missing: run scripts/bootstrap`);
  const outDir = await mkdtemp(join(tmpdir(), "zeft-test-page-"));
  let server: Server | null = null;
  let browser: Browser | null = null;
  let origin = "";
  try {
    await build({
      root: uiRoot,
      configFile: resolve(uiRoot, "vite.config.ts"),
      logLevel: "silent",
      ...(options.define ? { define: options.define } : {}),
      build: {
        outDir,
        emptyOutDir: true,
        rollupOptions: { input: resolve(uiRoot, entry) },
      },
    });
    const served = await serve(outDir, options.headers);
    server = served.server;
    origin = served.origin;
    browser = await launchChromium();
  } catch (failed) {
    await browser?.close();
    if (server) await new Promise((done) => server!.close(done));
    await rm(outDir, { recursive: true, force: true });
    throw failed;
  }
  const openBrowser = browser;
  const openServer = server;
  /** Loads `view` in `page` and waits until it is up; throws with what the page shows and its errors otherwise. */
  const load = async (page: Page, view: string): Promise<void> => {
    const errors: string[] = [];
    const onError = (e: Error) => errors.push(e.message);
    page.on("pageerror", onError);
    try {
      await page.goto(`${origin}/${entry}?view=${encodeURIComponent(view)}`);
      await page.waitForSelector("body[data-view]");
      const shown = await page.getAttribute("body", "data-view");
      if (shown !== view) throw new Error(`view ${view}: ${shown} — ${await page.textContent("#root")} ${errors.join("; ")}`);
      if (errors.length > 0) throw new Error(`view ${view}: ${errors.join("; ")}`);
    } finally {
      page.off("pageerror", onError);
    }
  };
  return {
    browser: openBrowser,
    origin,
    async open<A>(view: string, init?: (arg: A) => void, arg?: A, options: BrowserContextOptions = {}) {
      const context = await openBrowser.newContext({ viewport: { width: 1280, height: 900 }, ...options });
      if (init) await context.addInitScript(init as (arg: unknown) => void, arg);
      const page = await context.newPage();
      await load(page, view);
      return page;
    },
    show: load,
    async close() {
      await openBrowser.close();
      await new Promise((done) => openServer.close(done));
      await rm(outDir, { recursive: true, force: true });
    },
  };
}

/** Elements inside `selector` (the matches included) that reach past the right edge of the window. */
export async function overflowRight(page: Page, selector: string): Promise<string[]> {
  return page.$$eval(selector, (roots) => {
    const width = document.documentElement.clientWidth;
    const out: string[] = [];
    for (const root of roots) {
      for (const el of [root, ...root.querySelectorAll("*")]) {
        const box = el.getBoundingClientRect();
        if (box.width > 0 && box.right > width + 1) out.push(`${el.tagName.toLowerCase()}.${el.className} → ${Math.round(box.right)}`);
      }
    }
    return out;
  });
}

// @vitest-environment node
//
// The canvas test page in Debian's Chromium, built with Vite on its own (never
// part of the shipped bundle) and served under the program's own content
// security policy, read from the native build. A guide is dragged out of a
// ruler with the real mouse and a part is dragged onto it; Outline runs, so
// the geometry engine's chunk loads under that policy; the page reports no
// errors and no policy violations. Screenshots of both themes with rulers, at
// the smallest and the largest interface size, go to build/screenshots/.
// A photo is placed for tracing and traced through the native `trace_image`
// (run by tools/zeft-invoke behind the page's `__trace` hook).
import { execFile, execFileSync } from "node:child_process";
import { mkdir, mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { crc32, deflateSync } from "node:zlib";
import { fileURLToPath } from "node:url";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startTestPage, screenshotDir, type TestPage } from "../../foundation/testing/browserPage";
import { translate } from "../../foundation/translate";
import { luminance, otsuThreshold, runLengths, traceMaskFrom } from "../trace/traceMask";

const repoRoot = resolve(fileURLToPath(new URL("../../..", import.meta.url)));

let testPage: TestPage;
let policy = "";

beforeAll(async () => {
  policy = execFileSync(join(repoRoot, "tools/zeft-csp"), { encoding: "utf8", timeout: 600_000 }).trim();
  if (!policy.includes("default-src")) throw new Error(`tools/zeft-csp printed no policy: ${policy}`);
  testPage = await startTestPage("editor/testing/canvasPage.html", { headers: { "content-security-policy": policy } });
  await mkdir(screenshotDir, { recursive: true });
}, 600_000);

afterAll(async () => {
  await testPage?.close();
});

interface Opened {
  page: Page;
  /** Page errors and console errors (policy violations among them) after the opening. */
  problems: string[];
}

async function openView(view: string, theme: "dark" | "light", uiSize: string, rulers = true, more: Record<string, unknown> = {}): Promise<Opened> {
  const stored = { "zeft.theme.v1": { theme, ink: "file" }, "zeft.prefs.v1": { uiSize }, "zeft.rulers.v1": { rulers }, "zeft.advanced.v1": { on: true }, ...more };
  const page = await testPage.open(
    view,
    (entries: Array<[string, string]>) => {
      for (const [k, v] of entries) localStorage.setItem(k, v);
    },
    Object.entries(stored).map(([k, v]): [string, string] => [k, JSON.stringify(v)]),
    { viewport: { width: 1280, height: 800 } },
  );
  const problems: string[] = [];
  page.on("pageerror", (e) => problems.push(e.message));
  page.on("console", (m) => {
    if (m.type() === "error") problems.push(m.text());
  });
  return { page, problems };
}

async function waitForKit(page: Page): Promise<void> {
  await page.waitForFunction(() => {
    const engine = (window as unknown as { __engine?: { items(): unknown[] } }).__engine;
    return engine !== null && engine !== undefined && engine.items().length === 3;
  });
}

/** The bounds of a part in page pixels and in document units. */
async function partBox(page: Page, name: string) {
  return page.evaluate((partName) => {
    const engine = (window as unknown as { __engine: any }).__engine;
    const part = engine.items().find((p: { name: string }) => p.name === partName);
    const b = part.bounds;
    const canvas = document.querySelector("[data-testid='editor-canvas-paper']")!.getBoundingClientRect();
    const tl = engine.scope.view.projectToView(b.topLeft);
    const br = engine.scope.view.projectToView(b.bottomRight);
    return { left: canvas.left + tl.x, top: canvas.top + tl.y, right: canvas.left + br.x, bottom: canvas.top + br.y, docTop: b.top as number, docWidth: b.width as number };
  }, name);
}

describe("the canvas test page in Chromium", { timeout: 120_000 }, () => {
  it("is served with the program's own policy text", async () => {
    const { page, problems } = await openView("canvas", "dark", "medium");
    const served = await page.evaluate(async () => (await fetch(location.href)).headers.get("content-security-policy"));
    expect(served).toBe(policy);
    await waitForKit(page);
    expect(problems).toEqual([]);
    // The policy is in force: a script the page makes up on the spot is refused.
    const inline = await page.evaluate(
      () =>
        new Promise<string>((done) => {
          document.addEventListener("securitypolicyviolation", (e) => done(e.violatedDirective), { once: true });
          const s = document.createElement("script");
          s.textContent = "window.__inlineRan = true";
          document.head.appendChild(s);
          // Only when the violation never comes: far longer than it takes on a busy machine.
          setTimeout(() => done("none"), 30_000);
        }),
    );
    expect(inline).toMatch(/^script-src/);
    expect(await page.evaluate(() => (window as unknown as { __inlineRan?: boolean }).__inlineRan)).toBeUndefined();
    await page.context().close();
  });

  it("drags a guide out of the top ruler and a part onto it with the real mouse", async () => {
    const { page, problems } = await openView("canvas", "dark", "medium");
    await waitForKit(page);
    const ruler = (await page.locator("[data-testid='ruler-top']").boundingBox())!;
    const square = await partBox(page, "square");

    // A horizontal guide 40 px above the square's top edge.
    const guideY = square.top - 40;
    await page.mouse.move(square.left + 10, ruler.y + ruler.height / 2);
    await page.mouse.down();
    await page.mouse.move(square.left + 10, guideY, { steps: 8 });
    await page.mouse.up();
    const guides = await page.evaluate(() => {
      const engine = (window as unknown as { __engine: any }).__engine;
      return { x: [...engine.guidesX] as number[], y: [...engine.guidesY] as number[] };
    });
    expect(guides.x).toEqual([]);
    expect(guides.y).toHaveLength(1);
    expect(await page.textContent("[data-testid='page-status']")).toContain(translate("Guide {position}", { position: "" }).trim());

    // The square, pressed in its middle, is let go with its top edge 3 px short of the guide.
    const midX = (square.left + square.right) / 2;
    const midY = (square.top + square.bottom) / 2;
    await page.mouse.move(midX, midY);
    await page.mouse.down();
    await page.mouse.move(midX + 20, midY - 20, { steps: 4 });
    await page.mouse.move(midX + 30, midY - 40 + 3, { steps: 4 });
    await page.mouse.up();
    const moved = await partBox(page, "square");
    expect(moved.docTop).toBeCloseTo(guides.y[0]!, 6);
    expect(moved.left).toBeCloseTo(square.left + 30, 0);
    expect(await page.evaluate(() => (window as unknown as { __engine: any }).__engine.canUndo())).toBe(true);
    expect(problems).toEqual([]);
    await page.context().close();
  });

  it("runs Outline, so the geometry engine loads under the policy", async () => {
    const { page, problems } = await openView("canvas", "light", "medium");
    await waitForKit(page);
    const square = await partBox(page, "square");
    await page.mouse.click((square.left + square.right) / 2, (square.top + square.bottom) / 2);
    await page.evaluate(() => (window as unknown as { __engine: any }).__engine.offsetSelection(0.25));
    const grown = await partBox(page, "square");
    expect(grown.docWidth).toBeCloseTo(square.docWidth + 0.5 * 96, 3);
    expect(await page.textContent("[data-testid='page-status']")).toContain(translate("Outline"));
    expect(problems).toEqual([]);
    await page.context().close();
  });

  it.each([
    ["dark", "small"],
    ["light", "small"],
    ["dark", "huge"],
    ["light", "huge"],
  ] as const)("shows the %s scene with rulers at the %s size", async (theme, uiSize) => {
    const { page, problems } = await openView("canvas", theme, uiSize);
    await waitForKit(page);
    const square = await partBox(page, "square");
    const ruler = (await page.locator("[data-testid='ruler-left']").boundingBox())!;
    // A vertical guide from the left ruler, then the pointer resting on the drawing for the cursor marks.
    await page.mouse.move(ruler.x + ruler.width / 2, square.top);
    await page.mouse.down();
    await page.mouse.move(square.left - 30, square.top, { steps: 6 });
    await page.mouse.up();
    await page.mouse.move(square.right + 50, square.bottom + 30);
    await page.waitForSelector("[data-testid='ruler-cursor-x']", { state: "attached" });
    const labels = await page.$$eval("[data-testid='ruler-top'] text", (ts) => ts.map((t) => t.textContent));
    expect(labels.length).toBeGreaterThan(3);
    expect(labels).not.toContain("-0");
    // The labels of the top ruler do not run into each other.
    const boxes = await page.$$eval("[data-testid='ruler-top'] text", (ts) => ts.map((t) => t.getBoundingClientRect()).map((r) => [r.left, r.right]));
    for (let i = 1; i < boxes.length; i++) expect(boxes[i]![0]!).toBeGreaterThan(boxes[i - 1]![1]!);
    expect(await page.textContent("[data-testid='ruler-corner']")).toBe("in");
    await page.screenshot({ path: join(screenshotDir, `editor-canvas-${theme}-${uiSize}.png`) });
    expect(problems).toEqual([]);
    await page.context().close();
  });

  it.each([
    ["broken", "dark", "huge", "Could not open the pattern"],
    ["empty-tab", "light", "huge", "No document open"],
    ["unknown", "dark", "small", 'Unknown pattern "{id}"'],
    ["empty-file", "dark", "small", "The file opened, but it is empty"],
    ["empty-file", "light", "huge", "The file opened, but it is empty"],
  ] as const)("says what is wrong with a %s tab (%s, %s)", async (view, theme, uiSize, title) => {
    const { page, problems } = await openView(view, theme, uiSize, false);
    const message = page.locator("[data-testid='canvas-message']");
    await message.locator(".canvas__msg-title").waitFor();
    await page.waitForFunction(() => document.querySelector("[data-testid='canvas-message']")?.getAttribute("data-kind") !== "loading");
    expect(await message.locator(".canvas__msg-title").textContent()).toBe(translate(title, { id: "no-such-kit" }));
    // Within the canvas, nothing cut off.
    const box = (await message.boundingBox())!;
    const canvas = (await page.locator("[data-testid='editor-canvas']").boundingBox())!;
    expect(box.x).toBeGreaterThanOrEqual(canvas.x);
    expect(box.x + box.width).toBeLessThanOrEqual(canvas.x + canvas.width);
    await page.screenshot({ path: join(screenshotDir, `editor-canvas-${view}-${theme}-${uiSize}.png`) });
    expect(problems.filter((p) => !p.startsWith("failed to open pattern"))).toEqual([]);
    await page.context().close();
  });
});

describe("the tool strips in Chromium", { timeout: 120_000 }, () => {
  it.each([
    ["dark", "small"],
    ["light", "small"],
    ["dark", "huge"],
    ["light", "huge"],
  ] as const)("lay out in the %s theme at the %s size, with nothing outside the window", async (theme, uiSize) => {
    const { page, problems } = await openView("strips", theme, uiSize);
    const width = await page.evaluate(() => document.documentElement.clientWidth);
    const outside = await page.$$eval(".strip *", (els, w) => els.map((e) => e.getBoundingClientRect()).filter((r) => r.width > 0 && r.right > w + 0.5).length, width);
    expect(outside).toBe(0);
    // Every label and choice is in Russian: no strip text is left as its English source.
    const texts = await page.$$eval(".strip__label, .strip__title, .strip__btn, option", (els) => els.map((e) => e.textContent ?? ""));
    for (const english of ["Wrap Amount", "Keep original", "Vertical cuts", "Line spacing", "Threshold", "Apply", "Close"]) expect(texts).not.toContain(english);
    expect(texts).toContain(translate("Wrap Amount"));
    await page.screenshot({ path: join(screenshotDir, `tool-strips-${theme}-${uiSize}.png`), fullPage: true });
    expect(problems).toEqual([]);
    await page.context().close();
  });

  it("applies on Enter in a field of the strip, and not from its text area", async () => {
    const { page } = await openView("strips", "dark", "medium");
    await page.click("[data-testid='strip-weed'] [data-key='cols']");
    await page.keyboard.press("Enter");
    expect(await page.getAttribute("[data-testid='strip-weed']", "data-applied")).toBe("1");
    await page.click("[data-testid='strip-text'] textarea");
    await page.keyboard.press("Enter");
    expect(await page.getAttribute("[data-testid='strip-text']", "data-applied")).toBe("0");
    await page.keyboard.press("Control+Enter");
    expect(await page.getAttribute("[data-testid='strip-text']", "data-applied")).toBe("1");
    await page.context().close();
  });
});

describe("the Auto Nest panel in Chromium", { timeout: 120_000 }, () => {
  it.each([
    ["dark", "small", 0],
    ["light", "small", 40],
    ["dark", "huge", 40],
    ["light", "huge", 0],
  ] as const)("in the %s theme at the %s size (longest block %s in) fits the window", async (theme, uiSize, block) => {
    const { page, problems } = await openView("nest-panel", theme, uiSize, true, { "zeft.nest.v1": { maxBlockIn: block } });
    await waitForKit(page);
    const dialog = (await page.locator(".nestp").boundingBox())!;
    const viewport = page.viewportSize()!;
    expect(dialog.x).toBeGreaterThanOrEqual(0);
    expect(dialog.x + dialog.width).toBeLessThanOrEqual(viewport.width);
    expect(await page.textContent(".nestp .dlg__title")).toContain(translate("Auto Nest"));
    expect(await page.isVisible("[data-testid='nestp-block']")).toBe(block > 0);
    await page.screenshot({ path: join(screenshotDir, `auto-nest-panel-${theme}-${uiSize}.png`) });
    expect(problems).toEqual([]);
    await page.context().close();
  });
});

describe("the Material Blanks dialog over a blank in Chromium", { timeout: 120_000 }, () => {
  it.each([
    ["dark", "small"],
    ["light", "small"],
    ["dark", "huge"],
    ["light", "huge"],
  ] as const)("in the %s theme at the %s size names the roll in the window's language and fits the window", async (theme, uiSize) => {
    const { page, problems } = await openView("blanks", theme, uiSize, true);
    await waitForKit(page);
    const roll = translate("{width} roll", { width: "60 in" });
    await page.waitForSelector(".blanks__name");
    expect(await page.textContent(".blanks__name")).toBe(roll);
    const dialog = (await page.locator(".dlg.blanks").boundingBox())!;
    const viewport = page.viewportSize()!;
    expect(dialog.x).toBeGreaterThanOrEqual(0);
    expect(dialog.x + dialog.width).toBeLessThanOrEqual(viewport.width);
    await page.screenshot({ path: join(screenshotDir, `material-blanks-${theme}-${uiSize}.png`) });
    // The blank's label on the canvas, with the dialog closed.
    await page.click(".dlg.blanks .dlg__x");
    await page.screenshot({ path: join(screenshotDir, `blank-label-${theme}-${uiSize}.png`) });
    expect(problems).toEqual([]);
    await page.context().close();
  });
});

/** A PNG (8-bit RGBA, no colour chunks) of the given pixels. */
function encodePng(width: number, height: number, rgba: Uint8Array): Buffer {
  const chunk = (type: string, data: Buffer) => {
    const head = Buffer.alloc(4);
    head.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type, "latin1"), data]);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(body) >>> 0);
    return Buffer.concat([head, body, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 6, 0, 0, 0], 8);
  const rows = Buffer.alloc((width * 4 + 1) * height);
  for (let y = 0; y < height; y++) rows.set(rgba.subarray(y * width * 4, (y + 1) * width * 4), y * (width * 4 + 1) + 1);
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk("IHDR", header), chunk("IDAT", deflateSync(rows)), chunk("IEND", Buffer.alloc(0))]);
}

describe("photo tracing in Chromium", { timeout: 180_000 }, () => {
  // A dark 100 × 60 rectangle with its corner at (100, 70) on a white 300 × 200 photo.
  const W = 300;
  const H = 200;
  const rect = { x: 100, y: 70, w: 100, h: 60 };
  const pixels = new Uint8Array(W * H * 4);
  for (let y = 0; y < H; y++)
    for (let x = 0; x < W; x++) {
      const inside = x >= rect.x && x < rect.x + rect.w && y >= rect.y && y < rect.y + rect.h;
      pixels.set(inside ? [35, 30, 40, 255] : [250, 248, 244, 255], (y * W + x) * 4);
    }
  const lum = luminance(pixels);
  const level = otsuThreshold(lum);
  let dir = "";
  let photo = "";

  beforeAll(async () => {
    dir = await mkdtemp(join(tmpdir(), "zeft-trace-"));
    photo = join(dir, "template.png");
    await writeFile(photo, encodePng(W, H, pixels));
    await mkdir(join(dir, "data"));
  });
  afterAll(async () => {
    if (dir) await rm(dir, { recursive: true, force: true });
  });

  /** `trace_image` through the real dispatcher: stdout is the reply; exit 1 prints the rejection as JSON. */
  function invokeTrace(args: unknown): Promise<unknown> {
    return new Promise((done, fail) => {
      const child = execFile(
        join(repoRoot, "tools/zeft-invoke"),
        ["trace_image", "-"],
        { env: { ...process.env, XDG_DATA_HOME: join(dir, "data") }, timeout: 60_000, maxBuffer: 64 << 20 },
        (error, stdout, stderr) => {
          if (error && error.code !== 1) return fail(new Error(`zeft-invoke failed (${String(error.code)}): ${stderr}`));
          const reply: unknown = JSON.parse(stdout);
          if (error) fail(reply);
          else done(reply);
        },
      );
      child.stdin!.end(JSON.stringify(args));
    });
  }

  async function traced(page: Page) {
    return page.evaluate(() => {
      const engine = (window as unknown as { __engine: any }).__engine;
      const shown = engine.tracePhoto.shown;
      const last = engine.items().at(-1);
      const b = last.bounds;
      return {
        parts: engine.items().length as number,
        undo: engine.history.length as number,
        selected: engine.selection().length as number,
        kind: last.data["zeft.shape"] as string,
        shown: { left: shown.left as number, top: shown.top as number, width: shown.width as number },
        box: { left: b.left as number, top: b.top as number, right: b.right as number, bottom: b.bottom as number },
      };
    });
  }

  it.each([
    ["dark", "small"],
    ["light", "huge"],
  ] as const)("places a photo, traces it twice and removes it (%s, %s)", async (theme, uiSize) => {
    const { page, problems } = await openView("trace", theme, uiSize);
    await waitForKit(page);
    await page.exposeFunction("__trace", invokeTrace);
    const status = () => page.textContent("[data-testid='page-status']");

    // Apply before a photo is placed only warns.
    const apply = "[data-testid='trace-controls'] [data-action='apply']";
    await page.click(apply);
    await page.waitForFunction(() => document.querySelector("[data-testid='trace-controls']")?.getAttribute("data-applied") === "1");
    expect(await status()).toBe(translate("Place a photo first — File → Place Photo for Tracing."));

    await page.setInputFiles("[data-testid='place-photo-input']", photo);
    await page.waitForFunction((text) => document.querySelector("[data-testid='page-status']")?.textContent === text, translate("Photo placed for tracing"));
    expect(await page.inputValue("[data-testid='trace-controls'] [data-key='threshold']")).toBe(String(level));
    const runs = await page.evaluate((t) => (window as unknown as { __engine: any }).__engine.traceMaskRuns(t, "auto"), level);
    expect(runs).toEqual({ runs: runLengths(traceMaskFrom(lum, W, H, level, "auto")), width: W, height: H });
    await page.screenshot({ path: join(screenshotDir, `photo-trace-placed-${theme}-${uiSize}.png`) });

    const before = await page.evaluate(() => (window as unknown as { __engine: any }).__engine.history.length as number);
    await page.click(apply);
    await page.waitForFunction(() => document.querySelector("[data-testid='trace-controls']")?.getAttribute("data-applied") === "2");
    expect(await status()).toBe(translate("Traced 1 contour"));
    const first = await traced(page);
    expect(first.parts).toBe(4);
    expect(first.undo).toBe(before + 1);
    expect(first.selected).toBe(1);
    expect(first.kind).toBe("trace");
    // Over the rectangle of the photo, within one shown pixel.
    const px = first.shown.width / W;
    const want = { left: first.shown.left + rect.x * px, top: first.shown.top + rect.y * px, right: first.shown.left + (rect.x + rect.w) * px, bottom: first.shown.top + (rect.y + rect.h) * px };
    for (const side of ["left", "top", "right", "bottom"] as const) expect(Math.abs(first.box[side] - want[side]), side).toBeLessThanOrEqual(px);
    await page.screenshot({ path: join(screenshotDir, `photo-trace-traced-${theme}-${uiSize}.png`) });

    // Another threshold on the same photo.
    await page.fill("[data-testid='trace-controls'] [data-key='threshold']", "200");
    await page.click(apply);
    await page.waitForFunction(() => document.querySelector("[data-testid='trace-controls']")?.getAttribute("data-applied") === "3");
    expect(await status()).toBe(translate("Traced 1 contour"));
    const second = await traced(page);
    expect(second.parts).toBe(5);
    expect(second.undo).toBe(before + 2);

    await page.click("[data-testid='remove-photo']");
    const left = await page.evaluate(() => {
      const engine = (window as unknown as { __engine: any }).__engine;
      return { photo: engine.hasTracePhoto() as boolean, layers: engine.scope.project.layers.map((l: { name: string }) => l.name) as string[] };
    });
    expect(left.photo).toBe(false);
    expect(left.layers).not.toContain("photo");
    expect(problems).toEqual([]);
    await page.context().close();
  });

  it("reports a picture it cannot read for Place Photo for Tracing", async () => {
    const { page, problems } = await openView("trace", "dark", "medium");
    await waitForKit(page);
    const bad = join(dir, "not-a-photo.png");
    await writeFile(bad, "this is no picture");
    await page.setInputFiles("[data-testid='place-photo-input']", bad);
    await page.waitForSelector(".toast");
    expect(await page.textContent(".toast__text")).toBe(
      `${translate("Place Photo for Tracing")} — ${translate("That file is not a photo this program can read (JPG or PNG).").replace(/^./, (c) => c.toLowerCase())}`,
    );
    expect(await page.evaluate(() => (window as unknown as { __engine: any }).__engine.hasTracePhoto())).toBe(false);
    expect(problems.filter((p) => !p.includes("Place Photo for Tracing failed"))).toEqual([]);
    await page.context().close();
  });
});

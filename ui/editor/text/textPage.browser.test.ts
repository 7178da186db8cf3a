// @vitest-environment node
//
// Lettering in Debian's Chromium on the canvas test page, served under the
// program's own content security policy: the font parser comes as its own
// chunk, the font file from the served fonts folder, and the text is placed
// as outlines with no error and no policy violation.
import { execFileSync } from "node:child_process";
import { mkdir } from "node:fs/promises";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startTestPage, screenshotDir, type TestPage } from "../../foundation/testing/browserPage";
import { translate } from "../../foundation/translate";

const uiRoot = resolve(fileURLToPath(new URL("../..", import.meta.url)));
const repoRoot = resolve(uiRoot, "..");

let testPage: TestPage;

beforeAll(async () => {
  execFileSync(process.execPath, [join(uiRoot, "scripts/copy-fonts.mjs")], { encoding: "utf8", timeout: 60_000 });
  const policy = execFileSync(join(repoRoot, "tools/zeft-csp"), { encoding: "utf8", timeout: 600_000 }).trim();
  if (!policy.includes("default-src")) throw new Error(`tools/zeft-csp printed no policy: ${policy}`);
  testPage = await startTestPage("editor/testing/canvasPage.html", { headers: { "content-security-policy": policy } });
  await mkdir(screenshotDir, { recursive: true });
}, 600_000);

afterAll(async () => {
  await testPage?.close();
});

describe("lettering in Chromium", { timeout: 120_000 }, () => {
  it.each(["dark", "light"] as const)("places Latin and Cyrillic text from a lazily loaded parser (%s)", async (theme) => {
    const page = await testPage.open(
      "canvas",
      (stored: string) => localStorage.setItem("zeft.theme.v1", stored),
      JSON.stringify({ theme, ink: "file" }),
    );
    const problems: string[] = [];
    const asked: string[] = [];
    page.on("pageerror", (e) => problems.push(e.message));
    page.on("console", (m) => {
      if (m.type() === "error") problems.push(m.text());
    });
    page.on("request", (r) => asked.push(new URL(r.url()).pathname));
    await page.waitForFunction(() => ((window as unknown as { __engine?: { items(): unknown[] } }).__engine?.items().length ?? 0) === 3);
    const scriptsBefore = asked.filter((p) => p.endsWith(".js")).length;
    const placed = await page.evaluate(async () => {
      const engine = (window as unknown as { __engine: any }).__engine;
      engine.selectNone();
      const ok = await engine.placeText({ text: "ZEFT\nЗЕФТ", fontId: "roboto-bold", sizeIn: 1, trackingIn: 0, lineSpacing: 1.2, align: "center" });
      const part = engine.selection()[0];
      return { ok, count: engine.items().length, height: part.bounds.height / engine.unitsPerInch, text: part.data.text.text };
    });
    expect(placed.ok).toBe(true);
    expect(placed.count).toBe(4);
    expect(placed.text).toBe("ZEFT\nЗЕФТ");
    // Two lines 1 in tall, 1.2 font sizes apart: taller than two cap heights.
    expect(placed.height).toBeGreaterThan(2);
    expect(asked).toContain("/fonts/Roboto-Bold.ttf");
    expect(asked.filter((p) => p.endsWith(".js")).length).toBeGreaterThan(scriptsBefore);
    const said = new RegExp(`^${translate("Text — {n} line(s) at {height}, {width} wide", { n: 2, height: "X", width: "Y" }).replace("X", ".+").replace("Y", ".+")}$`);
    await page.waitForFunction((source) => new RegExp(source).test(document.querySelector("[data-testid='page-status']")?.textContent ?? ""), said.source);
    await page.evaluate(() => (window as unknown as { __engine: any }).__engine.fitSelection());
    await page.screenshot({ path: join(screenshotDir, `lettering-${theme}.png`) });
    expect(problems).toEqual([]);
    await page.context().close();
  });
});

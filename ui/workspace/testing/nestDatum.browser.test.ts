// @vitest-environment node
//
// Auto Nest in Debian's Chromium with the active machine on the standard
// driver, which measures across from the top edge: the shell hands that datum
// to the editor, and the nested parts sit against the top edge of the blank.
// A screenshot of the canvas before and after lands in build/screenshots/ (or
// ZEFT_SHOTS when set).
import { mkdir } from "node:fs/promises";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { screenshotDir, startTestPage, type TestPage } from "../../foundation/testing/browserPage";
import { translate } from "../../foundation/translate";

const screenshots = process.env.ZEFT_SHOTS || screenshotDir;
let testPage: TestPage;

beforeAll(async () => {
  testPage = await startTestPage("workspace/testing/nestPage.html");
  await mkdir(screenshots, { recursive: true });
}, 180_000);

afterAll(async () => {
  await testPage?.close();
});

describe("Auto Nest with a machine on a shipped driver", { timeout: 90_000 }, () => {
  it("lays the parts against the top edge of the blank and says why", async () => {
    const page = await testPage.open(
      "nest",
      () => {
        localStorage.setItem("zeft.theme.v1", JSON.stringify({ theme: "light" }));
        localStorage.setItem(
          "zeft.machines.v1",
          JSON.stringify({
            machines: [
              { id: "bench", name: "Bench", driverId: "generic-hpgl", destination: { kind: "tcp", host: "127.0.0.1", port: 9100 }, condition: null, overcutIn: 0, proven: null },
            ],
            activeId: "bench",
          }),
        );
        const w = window as unknown as Record<string, unknown>;
        // The standard driver as the program lists it: its origin puts the across datum at the top edge.
        w.__plot = { drivers: () => [{ id: "generic-hpgl", label: "Generic HP-GL cutter", across_datum: "top", send_gate: { kind: "calibration-only", reason: "x" } }] };
        // The nesting service packs the parts side by side along the roll, from 0 across.
        w.__nest = (req: { parts: Array<{ id: string; outline: Array<[number, number]> }> }) => {
          let x = 0;
          const placements = req.parts.map((part) => {
            const xs = part.outline.map((p) => p[0]);
            const ys = part.outline.map((p) => p[1]);
            const placed = { id: part.id, copy: 0, rotation_deg: 0, translation_in: [x - Math.min(...xs), -Math.min(...ys)] };
            x += Math.max(...xs) - Math.min(...xs);
            return placed;
          });
          return { placements, used_length_in: x, density: 0.6, seconds: 0.2, placed: placements.length, retried: false, in_holes: 0 };
        };
      },
      undefined,
      { viewport: { width: 1100, height: 800 } },
    );
    await page.waitForFunction(() => (window as unknown as { __datum(): string }).__datum() === "top", undefined, { timeout: 30_000 });
    await page.screenshot({ path: join(screenshots, "nest-datum-top-before.png") });
    const done = await page.evaluate(() => (window as unknown as { __nestAll(): Promise<boolean> }).__nestAll());
    expect(done).toBe(true);
    const parts = await page.evaluate(() => (window as unknown as { __partsIn(): Array<{ top: number; bottom: number }> }).__partsIn());
    // The blank runs from 0 to 24 in across: the block's top is at 0.
    expect(Math.min(...parts.map((p) => p.top))).toBeCloseTo(0, 3);
    expect(Math.max(...parts.map((p) => p.bottom))).toBeLessThan(12);
    expect(await page.textContent("#status")).toContain(translate("laid against the top edge — this machine measures from there"));
    await page.screenshot({ path: join(screenshots, "nest-datum-top-after.png") });
    await page.context().close();
  });
});

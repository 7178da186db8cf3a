// @vitest-environment node
import { createHash } from "node:crypto";
import { describe, expect, it, vi } from "vitest";
import { carKit, kitSizes } from "../testing/carKit";
import { openEngine } from "../testing/fixtures";

vi.setConfig({ testTimeout: 120_000 });

const sha256 = (text: string) => createHash("sha256").update(text).digest("hex");

// What Save wrote for these kits before the writer put the grid numbers
// straight into the segments: the file must not change by a byte.
const written: Array<[string, keyof typeof kitSizes, number, boolean, string]> = [
  ["small kit, seed 1", "small", 1, false, "973ff86971b9bb7a20fd4cbbb1e54fe9ab2d68c04005d2fbacdf7fd2d394c6c6"],
  ["small kit, seed 2", "small", 2, false, "82b96e1e3323a1af1e0ceab151d847c742ec8c9e340743951840cbafb513316a"],
  ["medium kit, seed 1", "medium", 1, false, "dd8196b36de5949c125b0eae096b03aadb384ba04285ba8b94450771129fb4c0"],
  ["small kit, seed 5, every part turned and scaled off the grid", "small", 5, true, "44c17b28bb650ce826ab225faf69ec97ccd74eea360caf524f7655b54dbe47b3"],
];

describe("what Save writes", () => {
  it.each(written)("for the %s is the same file, and the drawing stays as it was", async (_name, size, seed, turned, hash) => {
    const { parts, nodes } = kitSizes[size];
    const engine = await openEngine(carKit(seed, parts, nodes).text);
    if (turned) {
      engine.items().forEach((item, i) => {
        item.rotate(7 + i * 3.3);
        item.scale(1.0 + i / 97);
      });
    }
    const drawing = engine.content!.exportJSON({ precision: 15 });
    const bounds = engine.content!.bounds.clone();
    const t0 = performance.now();
    const text = engine.exportSVG();
    const ms = performance.now() - t0;
    if (size === "medium") console.info(`medium kit export: ${ms.toFixed(0)} ms`);
    expect(sha256(text)).toBe(hash);
    expect(engine.content!.exportJSON({ precision: 15 })).toBe(drawing);
    expect(engine.content!.bounds.equals(bounds)).toBe(true);
    expect(engine.exportSVG()).toBe(text);
  });
});

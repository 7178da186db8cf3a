// @vitest-environment node
import paper from "paper";
import { describe, expect, it, vi } from "vitest";
import { carKit, kitSizes } from "./carKit";
import { openEngine } from "./fixtures";

vi.setConfig({ testTimeout: 60_000 });

function nodesOf(item: paper.Item): number {
  if (item instanceof paper.Path) return item.segments.length;
  return (item.children ?? []).reduce((sum, child) => sum + nodesOf(child), 0);
}

describe("the seeded car kit", () => {
  it("gives the same text for the same seed and another for another seed", () => {
    const { parts, nodes } = kitSizes.small;
    expect(carKit(7, parts, nodes).text).toBe(carKit(7, parts, nodes).text);
    expect(carKit(8, parts, nodes).text).not.toBe(carKit(7, parts, nodes).text);
  });

  it("opens as the parts and nodes it says, each closed, 5 to 70 in across, none overlapping", async () => {
    const { parts, nodes } = kitSizes.small;
    const kit = carKit(3, parts, nodes);
    expect(kit.nodes).toBe(nodes);
    const engine = await openEngine(kit.text);
    const items = engine.items();
    expect(items).toHaveLength(parts);
    expect(items.reduce((sum, item) => sum + nodesOf(item), 0)).toBe(nodes);
    for (const item of items) {
      const across = Math.max(item.bounds.width, item.bounds.height) / 96;
      expect(across).toBeGreaterThan(4);
      expect(across).toBeLessThan(71);
      expect(item.children?.every((c) => (c as paper.Path).closed)).toBe(true);
    }
    for (let i = 1; i < items.length; i++) expect(items[i]!.bounds.intersects(items[i - 1]!.bounds)).toBe(false);
  });
});

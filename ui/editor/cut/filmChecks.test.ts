// @vitest-environment node
import paper from "paper";
import { beforeAll, describe, expect, it } from "vitest";
import { seededRandom } from "../../foundation/testing/seededRandom";
import { intPerInch, loadGeometryEngine, type Ring } from "../geometry/clipperEngine";
import { acrossExtent, convexHull, type InchPoint } from "../nest/nestOutline";
import { carKit } from "../testing/carKit";
import { freeAcrossExtent } from "./filmChecks";
import { partRings } from "./flatOutline";

const upi = 96;

beforeAll(async () => {
  paper.setup(new paper.Size(100, 100));
  await loadGeometryEngine();
});

describe("the narrowest extent across the roll", () => {
  const reference = (rings: Ring[]) => acrossExtent(convexHull(rings.flatMap((r) => r.map((p): InchPoint => [p.x / intPerInch, p.y / intPerInch]))), "free");

  it("is the nest outline's hull extent to the last bit, for kit parts and for awkward point sets", () => {
    paper.project.clear();
    paper.project.importSVG(carKit(5, 20, 3000).text);
    const cases: Ring[][] = paper.project.getItems({ class: paper.CompoundPath }).map((part) => partRings(part, upi));
    const random = seededRandom(41);
    const pts = (list: Array<[number, number]>): Ring => list.map(([x, y]) => ({ x, y }));
    cases.push(
      [pts([[5, 5]])],
      [pts([[0, 0], [3_000_000, 1_000_000]])],
      // Collinear points, repeats, and one point in several rings.
      [pts([[0, 0], [1_000_000, 1_000_000], [2_000_000, 2_000_000], [1_000_000, 1_000_000]]), pts([[0, 0], [0, 0], [2_000_000, 2_000_000]])],
      [pts([[0, 0], [0, 5_000_000], [0, 2_000_000], [4_000_000, 0], [4_000_000, 5_000_000], [2_000_000, 2_500_000]])],
      [Array.from({ length: 400 }, () => ({ x: Math.round((random() - 0.5) * 8e7), y: Math.round(random() * 3e7) }))],
      // Spans near and past what one exact number holds as a sort key.
      [Array.from({ length: 300 }, () => ({ x: Math.round(random() * 9.4e7), y: Math.round(random() * 9.4e7) }))],
      [Array.from({ length: 300 }, () => ({ x: Math.round(random() * 1e11), y: Math.round(random() * 1e7) }))],
      [Array.from({ length: 50 }, () => ({ x: random() * 1e6, y: random() * 1e6 }))],
      // Points on a circle: every one on the hull.
      [Array.from({ length: 720 }, (_, i) => ({ x: Math.round(2e7 * Math.cos(i / 114.6)), y: Math.round(1.5e7 * Math.sin(i / 114.6)) }))],
    );
    for (const rings of cases) expect(freeAcrossExtent(rings)).toBe(reference(rings));
    expect(freeAcrossExtent([])).toBeNull();
    expect(freeAcrossExtent([[]])).toBeNull();
  });
});

// @vitest-environment node
import paper from "paper";
import { beforeAll, describe, expect, it, vi } from "vitest";
import { seededRandom } from "../../foundation/testing/seededRandom";
import { onMaterial } from "../blanks/blanksEngine";
import type { EditorEngine } from "../engine/EditorEngine";
import { clipBoolean, intPerInch, loadGeometryEngine, ringArea, type Ring } from "../geometry/clipperEngine";
import { itemToClipperPaths } from "../geometry/rings";
import { acrossExtent, convexHull, type InchPoint } from "../nest/nestOutline";
import { carKit } from "../testing/carKit";
import { openEngine, ourFile } from "../testing/fixtures";
import { freeAcrossExtent, minFindingSqIn, overlapPairs, oversizeParts, runScan } from "./filmChecks";
import { partRings } from "./flatOutline";

vi.setConfig({ testTimeout: 20_000 });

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
    const numbers = (rings: Ring[]) => Float64Array.from(rings.flatMap((r) => r.flatMap((p) => [p.x, p.y])));
    for (const rings of cases) expect(freeAcrossExtent(numbers(rings))).toBe(reference(rings));
    expect(freeAcrossExtent(new Float64Array(0))).toBeNull();
  });
});

describe("the findings against a plain reference", () => {
  /** Every part flattened by itemToClipperPaths and united; every pair of parts tried. */
  function reference(engine: EditorEngine, parts: readonly paper.Item[]) {
    const upi = engine.unitsPerInch;
    const united = (part: paper.Item) => {
      const rings = itemToClipperPaths(part, upi).filter((r) => r.length >= 3);
      return rings.length === 0 ? [] : clipBoolean("union", rings);
    };
    const area = (rings: Ring[]) => Math.abs(rings.reduce((sum, r) => sum + ringArea(r), 0));
    const shapes = parts.map((part) => ({ part, rings: united(part) })).filter((s) => s.rings.length > 0);
    const overlaps: unknown[][] = [];
    for (let i = 0; i < shapes.length; i++) {
      for (let j = i + 1; j < shapes.length; j++) {
        const [a, b] = [shapes[i]!, shapes[j]!];
        if (!a.part.bounds.intersects(b.part.bounds)) continue;
        const shared = clipBoolean("intersect", a.rings, b.rings);
        if (area(shared) >= minFindingSqIn * intPerInch * intPerInch) overlaps.push([a.part.id, b.part.id, area(shared) / (intPerInch * intPerInch), shared]);
      }
    }
    overlaps.sort((x, y) => (y[2] as number) - (x[2] as number));
    const limit = engine.blanks[0]!.heightIn - 0.001;
    const wide: unknown[][] = [];
    for (const part of engine.items()) {
      const points = itemToClipperPaths(part, upi).flatMap((r) => r.map((p): InchPoint => [p.x / intPerInch, p.y / intPerInch]));
      if (part.locked || points.length === 0) continue;
      const figure = acrossExtent(convexHull(points), "free") + engine.nestClearanceIn;
      if (figure > limit) wide.push([part.id, figure]);
    }
    return { overlaps, wide };
  }

  const at = (x: number, y: number) => `transform="translate(${x * upi} ${y * upi})"`;
  const square = (x: number, y: number, side: number, turn = 1) =>
    turn > 0 ? `M${x * upi} ${y * upi}h${side * upi}v${side * upi}h${-side * upi}z` : `M${x * upi} ${y * upi}v${side * upi}h${side * upi}v${-side * upi}z`;
  const lobe = (x: number, y: number, r: number) => {
    const [cx, cy, u] = [x * upi, y * upi, r * upi];
    return `M${cx - u} ${cy}C${cx - u} ${cy - u} ${cx + u} ${cy - u} ${cx + u} ${cy}C${cx + u} ${cy + u} ${cx - u} ${cy + u} ${cx - u} ${cy}z`;
  };
  const part = (d: string, extra = "") => `<path d="${d}" stroke="#000000" fill="none" ${extra}/>`;

  // Each kit: parts laid so that the case happens often, the seed deciding where.
  const kits: Array<[string, (random: () => number) => string]> = [
    [
      "overlapping",
      (random) =>
        Array.from({ length: 24 }, () => part(random() < 0.5 ? square(random() * 30, random() * 20, 2 + random() * 8) : lobe(random() * 30, random() * 20, 1 + random() * 5))).join(""),
    ],
    [
      "touching along edges and corners",
      (random) =>
        Array.from({ length: 30 }, (_, i) => {
          // A grid of 4 in squares: neighbours share an edge or a corner, some sit a hair apart or a hair over.
          const nudge = [0, 0, 0, 0.0004, -0.0004, -0.0001, 0.01][Math.floor(random() * 7)]!;
          return part(square((i % 6) * 4 + nudge, Math.floor(i / 6) * 4, 4));
        }).join(""),
    ],
    [
      "nested: parts inside others and inside holes",
      (random) =>
        Array.from({ length: 10 }, (_, i) => {
          const [x, y] = [(i % 5) * 14 + random() * 2, Math.floor(i / 5) * 14 + random() * 2];
          const frame = part(square(x, y, 12) + square(x + 2, y + 2, 8, -1));
          const inHole = random() < 0.5 ? part(lobe(x + 6, y + 6, 1 + random() * 3.5)) : "";
          const onFrame = random() < 0.5 ? part(square(x + 0.5, y + random() * 10, 1)) : "";
          return frame + inHole + onFrame;
        }).join(""),
    ],
    [
      "holes drawn either way, even-odd and non-zero, turned",
      (random) =>
        Array.from({ length: 16 }, () => {
          const [x, y, s] = [random() * 40, random() * 20, 4 + random() * 10];
          const hole = square(x + s / 4, y + s / 4, s / 2, random() < 0.5 ? 1 : -1) + (random() < 0.5 ? lobe(x + s / 2, y + s / 2, s / 10) : "");
          const rule = random() < 0.5 ? 'fill-rule="evenodd"' : "";
          return part(square(x, y, s) + hole, `${rule} ${random() < 0.3 ? `transform="rotate(${Math.floor(random() * 90)})"` : ""}`);
        }).join(""),
    ],
    ["a car kit on a narrow blank", () => carKit(7, 12, 2000).text.replace(/^<svg[^>]*>|<\/svg>$/g, "").replace(/<path /, `<path ${at(1, 1)} `)],
  ];

  it.each(kits.flatMap(([name, make]) => [1, 2, 3].map((seed): [string, number, typeof make] => [name, seed, make])))(
    "%s (seed %i)",
    async (_, seed, make) => {
      const engine = await openEngine(ourFile(make(seededRandom(seed))));
      // A blank narrower than some parts, so that some reach past its edge too.
      engine.setBlanks([{ id: "b", atYIn: 0, widthIn: 60, heightIn: 9, origin: 4, material: "", materialRollId: null, thicknessIn: null, orientation: "landscape" }], "b");
      const parts = engine.items();
      const want = reference(engine, parts);
      const found = overlapPairs(engine, parts).map((p) => [p.a.id, p.b.id, p.areaSqIn, p.shared]);
      expect(found).toEqual(want.overlaps);
      const wide = oversizeParts(engine);
      expect(wide ? wide.items.map((item, i) => [item.id, i === 0 ? wide.widestIn : null]) : []).toEqual(
        want.wide.map(([id], i) => [id, i === 0 ? Math.max(...want.wide.map((w) => w[1] as number)) : null]),
      );
      // And the scan shows those of the parts on the blank, in the same order.
      expect(await runScan(engine)).toBe(true);
      const onFilm = reference(engine, onMaterial(engine, parts)).overlaps.map(([a, b, area]) => [a, b, area]);
      expect(engine.filmChecks.overlaps.map((p) => [p.a.id, p.b.id, p.areaSqIn])).toEqual(onFilm);
    },
  );
});

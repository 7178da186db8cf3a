// @vitest-environment node
import paper from "paper";
import { beforeAll, describe, expect, it } from "vitest";
import { seededRandom } from "../../foundation/testing/seededRandom";
import { itemToClipperPaths } from "../geometry/rings";
import { carKit } from "../testing/carKit";
import { partRings } from "./flatOutline";

beforeAll(() => {
  paper.setup(new paper.Size(100, 100));
});

const upi = 96;
const item = (d: string, fillRule: "nonzero" | "evenodd" = "nonzero"): paper.Item => {
  const made = paper.PathItem.create(d);
  made.remove();
  made.fillRule = fillRule;
  return made;
};
const square = (x: number, y: number, side: number, turn = 1) =>
  turn > 0 ? `M${x} ${y}h${side}v${side}h${-side}z` : `M${x} ${y}v${side}h${side}v${-side}z`;
const blob = (cx: number, cy: number, r: number) =>
  `M${cx - r} ${cy}C${cx - r} ${cy - r / 2} ${cx - r / 2} ${cy - r} ${cx} ${cy - r}S${cx + r} ${cy - r / 2} ${cx + r} ${cy}S${cx + r / 2} ${cy + r} ${cx} ${cy + r}S${cx - r} ${cy + r / 2} ${cx - r} ${cy}z`;

describe("a part's flattened rings", () => {
  // Each case: the rings must be itemToClipperPaths's, point for point (the film checks' findings depend on every one).
  it.each([
    ["a square", () => item(square(0, 0, 96))],
    ["a curved outline", () => item(blob(200, 200, 150))],
    ["a curve from a point back to it", () => item("M0 0C100 0 100 100 0 0z")],
    ["an open polyline", () => item("M0 0L50 0L50 50")],
    ["an open curve", () => item("M0 0C30 -40 70 40 100 0")],
    ["a lone point", () => item("M5 5")],
    ["repeated points and a straight curve with handles on the line", () => item("M0 0L0 0L96 0C120 0 150 0 192 0L192 96L0 96z")],
    ["a hole drawn the other way (non-zero)", () => item(square(0, 0, 300) + square(100, 100, 50, -1))],
    ["a hole drawn the same way (non-zero leaves it out)", () => item(square(0, 0, 300) + square(100, 100, 50))],
    ["a hole drawn the same way (even-odd keeps it, turned)", () => item(square(0, 0, 300) + square(100, 100, 50), "evenodd")],
    ["an island in a hole", () => item(square(0, 0, 300, -1) + square(50, 50, 200, -1) + blob(150, 150, 40), "evenodd")],
    // The innermost one's container is the outermost: the two between change nothing under non-zero.
    ["contours nested four deep, drawn both ways", () => item(square(0, 0, 400) + square(50, 50, 300) + square(100, 100, 200, -1) + square(150, 150, 100, -1))],
    // The L's middle is its own corner; paper looks further for a point inside, and that one lies in the bar.
    ["a contour whose middle lies on its own edge, inside another only away from it", () => item("M0 220h180v780h-180z M100 100h200v100h-100v100h-100z")],
    ["two islands, the second one anticlockwise", () => item(square(0, 0, 100) + square(200, 0, 100, -1))],
    ["contours whose bounds touch", () => item(square(0, 0, 100) + square(100, 0, 100, -1) + square(0, 100, 100))],
    ["a compound with an open contour", () => item(square(0, 0, 300) + "M20 20L200 20L200 200")],
    [
      "a group of a compound and a path",
      () => new paper.Group({ children: [item(blob(100, 100, 80) + square(80, 80, 30)), item(square(300, 0, 50))], insert: false }),
    ],
  ])("%s", (_, make) => {
    const part = make();
    for (const units of [upi, 72, 1000]) expect(partRings(part, units)).toEqual(itemToClipperPaths(part, units));
  });

  it("are itemToClipperPaths's for a car kit turned and mirrored", () => {
    paper.project.clear();
    paper.project.importSVG(carKit(3, 30, 6000).text);
    const parts = paper.project.getItems({ class: paper.CompoundPath });
    expect(parts.length).toBe(30);
    parts.forEach((part, i) => {
      if (i % 3 === 1) part.rotate(37 * i);
      if (i % 3 === 2) part.scale(-1, 1);
      expect(partRings(part, upi)).toEqual(itemToClipperPaths(part, upi));
    });
  });

  it("are itemToClipperPaths's for random compounds of overlapping and nested contours", () => {
    const random = seededRandom(29);
    for (let n = 0; n < 200; n++) {
      let d = "";
      const count = 1 + Math.floor(random() * 4);
      for (let c = 0; c < count; c++) {
        const x = random() * 200;
        const y = random() * 200;
        const side = 10 + random() * 200;
        d += random() < 0.5 ? square(x, y, side, random() < 0.5 ? 1 : -1) : blob(x, y, side / 2);
      }
      const part = item(d, random() < 0.5 ? "nonzero" : "evenodd");
      for (const contour of part.children ?? [part]) if (random() < 0.2) (contour as paper.Path).reverse();
      expect(partRings(part, upi)).toEqual(itemToClipperPaths(part, upi));
    }
  });
});

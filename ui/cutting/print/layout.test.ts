import { describe, expect, it } from "vitest";
import type { Contour } from "../bridge/types";
import { computePrintLayout, itemIdOf, type PartName, type PrintBlank } from "./layout";

/** A closed rectangle contour from (x0, y0) to (x1, y1), document inches. */
function rect(id: string, x0: number, y0: number, x1: number, y1: number): Contour {
  return {
    id,
    colour: "#000000",
    closed: true,
    points: [
      [x0, y0],
      [x1, y0],
      [x1, y1],
      [x0, y1],
    ],
  };
}

/** Parts laid end to end from 0 to `length` along the roll, 2 in deep, across a roll `roll` wide. */
function nest(length: number): Contour[] {
  const out: Contour[] = [];
  for (let x = 0, i = 0; x < length; x += 10, i++) out.push(rect(`p${i}`, x, 1, Math.min(x + 10, length), 3));
  return out;
}

const roll = (heightIn: number, widthIn = 1000, atYIn = 0): PrintBlank => ({ widthIn, heightIn, atYIn });

describe("pages, orientation and scale", () => {
  // Drawing areas: portrait 188 × 253 mm, landscape 275 × 166 mm. The framed
  // length along the roll is the nest's length + 0.4 in.
  it.each([
    ["200 in on a 60 in roll: two landscape pages reach 2.2", 200, 60, 4, "auto", 2, "landscape", 275 / 100.2],
    ["100 in on a 120 in roll: a third page no longer improves", 100, 120, 4, "auto", 2, "portrait", 253 / 120],
    ["400 in on a 24 in roll: all four pages", 400, 24, 4, "auto", 4, "landscape", 275 / (400.4 / 4)],
    ["a short job stops at one page", 10, 24, 4, "auto", 1, "portrait", 253 / 24],
    ["portrait asked: three pages", 200, 60, 4, "portrait", 3, "portrait", 188 / (200.4 / 3)],
    ["landscape asked for a short job", 10, 24, 4, "landscape", 1, "landscape", 166 / 24],
    ["one sheet however long", 200, 60, 1, "auto", 1, "landscape", 275 / 200.4],
    ["a page limit above 4 is 4", 1000, 60, 7, "auto", 4, "landscape", 275 / (1000.4 / 4)],
    ["a fractional limit rounds down", 1000, 60, 2.9, "auto", 2, "landscape", 275 / (1000.4 / 2)],
    ["a limit of 0 is 1", 1000, 60, 0, "auto", 1, "landscape", 275 / 1000.4],
    ["a limit that is no number is 1", 1000, 60, NaN, "auto", 1, "landscape", 275 / 1000.4],
  ] as const)("%s", (_name, length, across, maxPages, orientation, pages, expectedOrientation, scale) => {
    const layout = computePrintLayout(nest(length), roll(across, 2000), maxPages, undefined, orientation)!;
    expect(layout.pages.length).toBe(pages);
    expect(layout.orientation).toBe(expectedOrientation);
    expect(layout.scaleMmPerIn).toBeCloseTo(scale, 9);
  });

  it("never draws larger than life", () => {
    const layout = computePrintLayout([rect("a", 1, 1, 2, 2)], roll(2, 10))!;
    expect(layout.scaleMmPerIn).toBe(25.4);
    expect(layout.pages.length).toBe(1);
  });
});

describe("the framed stretch of film", () => {
  it("frames the parts with 0.4 in along the roll, within the blank", () => {
    const layout = computePrintLayout([rect("a", 5, 2, 50, 8)], roll(24, 50.2))!;
    expect([layout.fromIn, layout.toIn]).toEqual([4.6, 50.2]);
  });

  it("frames parts lying partly before the roll's start from 0, not from their left edge", () => {
    const layout = computePrintLayout([rect("a", -3, 2, 10, 8)], roll(24, 100))!;
    expect(layout.fromIn).toBe(0);
    expect(layout.toIn).toBeCloseTo(10.4, 12);
  });

  it("falls back to the parts' own extent when the framed stretch is empty", () => {
    const layout = computePrintLayout([rect("a", -6, 2, -2, 8)], roll(24, 100))!;
    expect([layout.fromIn, layout.toIn]).toEqual([-6, -2]);
    const line = computePrintLayout([{ id: "v", colour: "#000000", closed: false, points: [[-3, 1], [-3, 5]] }], roll(24, 100))!;
    expect([line.fromIn, line.toIn]).toEqual([-3, -2]);
  });

  it("spans the blank across the roll, and parts beyond its edges", () => {
    const onBlank = computePrintLayout([rect("a", 0, 12, 5, 14)], roll(24, 100, 10))!;
    expect([onBlank.topIn, onBlank.bottomIn]).toEqual([10, 34]);
    const beyond = computePrintLayout([rect("a", 0, 8, 5, 40)], roll(24, 100, 10))!;
    expect([beyond.topIn, beyond.bottomIn]).toEqual([8, 40]);
  });

  it.each([
    ["no contours", [], roll(24)],
    ["a blank without width", [rect("a", 0, 0, 1, 1)], roll(24, 0)],
    ["a blank without height", [rect("a", 0, 0, 1, 1)], roll(0)],
    ["a blank of no size at all", [rect("a", 0, 0, 1, 1)], roll(NaN, NaN)],
    ["only one-point contours", [{ id: "a", colour: "#000000", closed: false, points: [[1, 1]] as Array<[number, number]> }], roll(24)],
    ["only contours without finite points", [{ id: "a", colour: "#000000", closed: true, points: [[NaN, 1], [2, NaN]] as Array<[number, number]> }], roll(24)],
  ])("%s gives nothing to print", (_name, contours, blank) => {
    expect(computePrintLayout(contours, blank)).toBeNull();
  });
});

describe("items", () => {
  it.each([
    ["a.b.0", "a.b"],
    ["a.b.1", "a.b"],
    ["17", "17"],
    ["17.0", "17"],
    [".x", ".x"],
    ["a.", "a"],
  ])("contour %s belongs to item %s", (contour, item) => {
    expect(itemIdOf(contour)).toBe(item);
  });

  it("groups contours by item, in order, with each item's bounds", () => {
    const layout = computePrintLayout(
      [rect("a.b.0", 1, 1, 3, 2), rect(".x", 10, 5, 12, 6), rect("a.b.1", 2, 0.5, 4, 1.5), rect("c", 20, 1, 21, 2)],
      roll(24, 100),
    )!;
    expect(layout.parts.map((p) => [p.id, p.contours.length, p.left, p.top, p.right, p.bottom])).toEqual([
      ["a.b", 2, 1, 0.5, 4, 2],
      [".x", 1, 10, 5, 12, 6],
      ["c", 1, 20, 1, 21, 2],
    ]);
  });

  it("lists on each page the parts overlapping its strip", () => {
    // 200.4 in over two pages: 0 – 100.2 and 100.2 – 200.4.
    const layout = computePrintLayout(
      [rect("first", 0, 1, 50, 5), rect("across", 90, 1, 110, 5), rect("edge", 100.2, 6, 120, 9), rect("last", 150, 1, 200, 5)],
      roll(60, 300),
    )!;
    expect(layout.pages.map((p) => [p.index, p.fromIn, p.toIn, p.parts.map((q) => q.id)])).toEqual([
      [1, 0, 100.2, ["first", "across", "edge"]],
      [2, 100.2, 200.4, ["across", "edge", "last"]],
    ]);
  });
});

describe("labels", () => {
  // One portrait page at 253 / 24 = 10.54 mm per inch. "12 Hood left" needs
  // 12 × 1.85 + 2.2 = 24.4 mm across and 5.2 mm down.
  const contours = [rect("narrow", 0.5, 1, 2.5, 3), rect("wide", 3, 1, 5.5, 3), rect("flat", 6, 1, 9, 1.4), rect("plain", 10, 1, 11, 2)];
  const names: Record<string, PartName> = {
    narrow: { number: 12, name: "Hood left" },
    wide: { number: 3, name: "Hood left" },
    flat: { number: 7, name: "Sill" },
  };

  it("draws a name that fits in full and shows only the number of one that does not", () => {
    const layout = computePrintLayout(contours, roll(24, 100), 4, names)!;
    expect(layout.scaleMmPerIn).toBeCloseTo(253 / 24, 9);
    const labels = Object.fromEntries(layout.parts.map((p) => [p.id, p.label]));
    expect(labels).toEqual({
      narrow: { number: 12, name: "Hood left", onPart: "number" },
      wide: { number: 3, name: "Hood left", onPart: "name" },
      flat: { number: 7, name: "Sill", onPart: "number" },
      plain: undefined,
    });
    expect(layout.listed).toEqual([
      { number: 7, name: "Sill" },
      { number: 12, name: "Hood left" },
    ]);
  });

  it("takes the names from a map as well, and lists nothing without names", () => {
    const layout = computePrintLayout(contours, roll(24, 100), 4, new Map(Object.entries(names)))!;
    expect(layout.listed.map((n) => n.number)).toEqual([7, 12]);
    expect(computePrintLayout(contours, roll(24, 100))!.listed).toEqual([]);
  });

  it("counts characters, not UTF-16 units, for the label's width", () => {
    // 13 characters: 13 × 1.85 + 2.2 = 26.25 mm; the part is 2.5 in = 26.35 mm wide.
    const layout = computePrintLayout([rect("a", 0.5, 1, 3, 3)], roll(24, 100), 4, { a: { number: 1, name: "Капот 🚗 лев" } })!;
    expect(layout.scaleMmPerIn * 2.5).toBeGreaterThan(26.25);
    expect(layout.parts[0]!.label?.onPart).toBe("name");
  });
});

// The picture of a cut: thinned contours as path text, the film it covers,
// and how it is sent with the record.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ZeftError } from "../../foundation/errors";
import { resetServiceClientForTests, serviceClient } from "../../service/client";
import { MemoryLocks, MemoryStorage } from "../../service/testing/doubles";
import type { Contour } from "../bridge/types";
import { contourPath, cutPicture, recordCutPicture, simplifyPoints } from "./cutPicture";

const contour = (id: string, points: Array<[number, number]>, closed = true): Contour => ({ id, colour: "#000000", closed, points });

// A closed outline whose first corner is off the grid of thousandths, with a
// dent of 0.005 in (inside the tolerance) on its first edge, and an open line
// with a bump of 0.001 in.
const outline = contour("hood.0", [
  [1.23456, 1.0004],
  [1.5, 1.005],
  [2, 1],
  [2, 2.9999],
  [1, 3],
]);
const line = contour("mark.0", [
  [0, 0],
  [0.5, 0.001],
  [1, 0],
], false);
const blank = { widthIn: 10, heightIn: 5, atYIn: 0 };

describe("the picture of a cut", () => {
  it("thins each contour within 0.02 in and writes it with 3 decimals", () => {
    expect(cutPicture([outline, line], blank)).toEqual({
      parts: ["M1.235 1 L2 1 L2 3 L1 3 Z", "M0 0 L1 0"],
      view: { x: 0, y: 0, w: 2.4, h: 5 },
    });
  });

  it("keeps a point just outside the tolerance and drops one just inside", () => {
    const path = (dy: number) => simplifyPoints([[0, 0], [1, dy], [2, 0]], 0.02).length;
    expect(path(0.0201)).toBe(3);
    expect(path(0.0199)).toBe(2);
  });

  it.each([
    ["one point", [[1, 1]]],
    ["every point the same", [[1, 1], [1, 1], [1, 1]]],
    ["a point that is not a number", [[Number.NaN, 0], [1, 1]]],
    ["a closed contour back at its start", [[1, 1], [1.001, 1.001], [1, 1]]],
  ] as Array<[string, Array<[number, number]>]>)("drops a contour with fewer than 2 points left: %s", (_what, points) => {
    expect(contourPath(contour("x.0", points))).toBeNull();
    expect(cutPicture([contour("x.0", points)], blank)).toBeNull();
  });

  it("frames the view as the print layout does: from the parts along the roll, the blank across", () => {
    const part = contour("p.0", [[3, 1.5], [4, 1.5], [4, 6]]);
    expect(cutPicture([part], { widthIn: 10, heightIn: 4, atYIn: 1 })!.view).toEqual({ x: 2.6, y: 1, w: 1.8, h: 5 });
  });

  it("falls back to the blank's own extent when there is no layout", () => {
    expect(cutPicture([line], { widthIn: 0, heightIn: 5, atYIn: 2 })!.view).toEqual({ x: 0, y: 2, w: 0, h: 5 });
  });
});

describe("recording the picture", () => {
  let recordMap: ReturnType<typeof vi.fn>;
  let warnings: string[];

  beforeEach(() => {
    resetServiceClientForTests({ url: "http://service.invalid", driver: "gateway", sessionStorage: new MemoryStorage(), locks: new MemoryLocks() });
    recordMap = vi.fn(async () => {});
    Object.assign(serviceClient()!.jobs, { recordMap });
    warnings = [];
    vi.spyOn(console, "warn").mockImplementation((line: string) => void warnings.push(line));
  });

  afterEach(() => {
    resetServiceClientForTests(null);
    vi.restoreAllMocks();
  });

  it("sends the picture at 0.02 in without waiting for the answer", () => {
    recordMap.mockReturnValue(new Promise(() => {}));
    expect(recordCutPicture("job-1", [outline], blank)).toBeUndefined();
    expect(recordMap).toHaveBeenCalledWith("job-1", 0.02, cutPicture([outline], blank));
  });

  it("only logs a picture the service would not take", async () => {
    recordMap.mockRejectedValue(new ZeftError("ZEFT_NOT_FOUND", "There is no such cut record in this shop."));
    recordCutPicture("job-1", [outline], blank);
    await vi.waitFor(() => expect(warnings).toHaveLength(1));
    expect(warnings[0]).toBe(`cut picture not recorded ${JSON.stringify({ job: "job-1", error: "There is no such cut record in this shop." })}`);
  });

  it("sends nothing when no contour leaves a path, or without a service", () => {
    recordCutPicture("job-1", [contour("x.0", [[1, 1]])], blank);
    expect(recordMap).not.toHaveBeenCalled();
    resetServiceClientForTests({ url: "" });
    recordCutPicture("job-1", [outline], blank);
    expect(recordMap).not.toHaveBeenCalled();
  });
});

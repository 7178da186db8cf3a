// @vitest-environment node
import paper from "paper";
import { afterEach, describe, expect, it } from "vitest";
import { noticeStore } from "../../foundation/notices";
import { clearHooks } from "../../foundation/testing/fakeShell";
import { translate } from "../../foundation/translate";
import { partData } from "../document/partData";
import { applyStripChange, applyToolStrip } from "../strips/applyToolStrip";
import { openEngine, ourFile, recorder, square, strokeHex } from "../testing/fixtures";
import {
  borderIsLight,
  luminance,
  otsuThreshold,
  runLengths,
  traceMaskFrom,
  tracePreviewPixels,
  traceScale,
  tracedPath,
  readTracedContours,
  traceImage,
  nothingToTrace,
  placePhotoFirst,
  noTracingShell,
  photoLayerName,
} from "./index";

afterEach(() => {
  clearHooks();
  noticeStore.getState().clear();
});

/** RGBA rows of a w × h picture: `paint(x, y)` gives a grey level. */
function grey(w: number, h: number, paint: (x: number, y: number) => number): Uint8ClampedArray {
  const rgba = new Uint8ClampedArray(w * h * 4);
  for (let y = 0; y < h; y++)
    for (let x = 0; x < w; x++) {
      const o = (y * w + x) * 4;
      rgba[o] = rgba[o + 1] = rgba[o + 2] = paint(x, y);
      rgba[o + 3] = 255;
    }
  return rgba;
}

/** A dark rectangle (x 10..19, y 5..10) on a white 30 × 20 picture. */
const darkOnWhite = () => grey(30, 20, (x, y) => (x >= 10 && x < 20 && y >= 5 && y < 11 ? 30 : 240));

/** Lays the runs down again, alternately 0 and 1. */
function decode(runs: number[], pixels: number): number[] {
  const out: number[] = [];
  runs.forEach((run, i) => {
    for (let k = 0; k < run; k++) out.push(i % 2);
  });
  expect(out.length).toBe(pixels);
  return out;
}

describe("the image work on plain arrays", () => {
  it.each([
    [4000, 3000, 1200, 900],
    [3000, 4000, 900, 1200],
    [800, 600, 800, 600],
    [1200, 1200, 1200, 1200],
    [6000, 2, 1200, 1],
    [0, 0, 1, 1],
  ])("traces %i × %i at %i × %i", (w, h, tw, th) => {
    const s = traceScale(w, h);
    expect([s.width, s.height]).toEqual([tw, th]);
  });

  it("takes luminance from R, G and B only, rounded", () => {
    const rgba = [255, 255, 255, 0, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 10, 20, 30, 7];
    expect([...luminance(rgba)]).toEqual([255, 76, 150, 29, Math.round(0.299 * 10 + 0.587 * 20 + 0.114 * 30)]);
  });

  it("puts Otsu's threshold between the two peaks, and 128 where there is one level or none", () => {
    const twoPeaks = [...Array(300).fill(40), ...Array(200).fill(45), ...Array(500).fill(200), ...Array(100).fill(210)];
    const t = otsuThreshold(twoPeaks);
    expect(t).toBeGreaterThanOrEqual(45);
    expect(t).toBeLessThan(200);
    expect(otsuThreshold(Array(50).fill(77))).toBe(128);
    expect(otsuThreshold([])).toBe(128);
    // The lower class holds the level itself: pixels at 0 and 255 split at 0.
    expect(otsuThreshold([0, 0, 255, 255])).toBe(0);
  });

  it("takes the part below the threshold on a light border and above it on a dark one", () => {
    const w = 6;
    const h = 4;
    const inside = (x: number, y: number) => x >= 2 && x < 4 && y >= 1 && y < 3;
    const lightLum = luminance(grey(w, h, (x, y) => (inside(x, y) ? 20 : 230)));
    const darkLum = luminance(grey(w, h, (x, y) => (inside(x, y) ? 230 : 20)));
    const part = Array.from({ length: w * h }, (_, i) => (inside(i % w, Math.floor(i / w)) ? 1 : 0));
    expect([...traceMaskFrom(lightLum, w, h, 128, "auto")]).toEqual(part);
    expect([...traceMaskFrom(darkLum, w, h, 128, "auto")]).toEqual(part);
    // Forced the wrong way round, the table becomes the part.
    expect([...traceMaskFrom(lightLum, w, h, 128, "dark")]).toEqual(part.map((b) => 1 - b));
    expect([...traceMaskFrom(darkLum, w, h, 128, "light")]).toEqual(part.map((b) => 1 - b));
    // A pixel exactly at the threshold is part on a light background.
    expect([...traceMaskFrom([20, 230, 230, 230], 2, 2, 20, "light")]).toEqual([1, 0, 0, 0]);
    // The threshold is clamped and rounded: 300 takes every pixel, -5 only the black ones.
    expect([...traceMaskFrom([0, 255, 100, 3], 2, 2, 300, "light")]).toEqual([1, 1, 1, 1]);
    expect([...traceMaskFrom([0, 255, 100, 3], 2, 2, -5, "light")]).toEqual([1, 0, 0, 0]);
  });

  it("counts every border pixel once and calls a half-bright border light", () => {
    // 3 × 3: the border is the 8 pixels round the middle; 4 bright of 8 is light, 3 is not.
    const lum = (bright: number) => [...Array(8)].map((_, i) => (i < bright ? 200 : 10));
    const frame = (b: number[]) => [b[0]!, b[1]!, b[2]!, b[3]!, 255, b[4]!, b[5]!, b[6]!, b[7]!];
    expect(borderIsLight(frame(lum(4)), 3, 3, 100)).toBe(true);
    expect(borderIsLight(frame(lum(3)), 3, 3, 100)).toBe(false);
    expect(borderIsLight([200], 1, 1, 100)).toBe(true);
  });

  it("paints part pixels in the preview blue at alpha 120 and leaves the rest clear", () => {
    expect([...tracePreviewPixels([1, 0])]).toEqual([40, 110, 255, 120, 0, 0, 0, 0]);
  });

  it.each([
    ["starting with a part pixel", [1, 1, 0, 1], [0, 2, 1, 1]],
    ["starting with the table", [0, 0, 1, 0], [2, 1, 1]],
    ["all table", [0, 0, 0], [3]],
    ["all part", [1, 1, 1], [0, 3]],
  ])("codes a mask %s", (_, mask, runs) => {
    expect(runLengths(mask)).toEqual(runs);
    expect(decode(runs, mask.length)).toEqual(mask);
  });

  it("codes a real mask into runs that add up to width × height", () => {
    const lum = luminance(darkOnWhite());
    const mask = traceMaskFrom(lum, 30, 20, 128, "auto");
    const runs = runLengths(mask);
    expect(runs.reduce((a, b) => a + b, 0)).toBe(600);
    expect(runs.length).toBe(1 + 2 * 6);
    expect(decode(runs, 600)).toEqual([...mask]);
  });
});

describe("the tracer's reply", () => {
  it("gathers two one-path entries into one even-odd compound path over the shown photo", () => {
    new paper.PaperScope().setup(new paper.Size(100, 100));
    const contours = [
      { d: "M0 0 L10 0 L10 10 L0 10 Z", x: 20, y: 30 },
      { d: "M0 0 L4 0 L4 4 Z", x: 50, y: 5 },
    ];
    // A 100 px wide mask shown 200 units wide with its corner at (500, 300).
    const path = tracedPath(contours, 100, { x: 500, y: 300, width: 200 });
    expect(path).toBeInstanceOf(paper.CompoundPath);
    expect(path.fillRule).toBe("evenodd");
    expect(path.children).toHaveLength(2);
    const first = path.children[0]!.bounds;
    expect([first.left, first.top, first.right, first.bottom]).toEqual([540, 360, 560, 380]);
    const second = path.children[1]!.bounds;
    expect([second.left, second.top, second.width]).toEqual([600, 310, 8]);
  });

  it("keeps only well-formed entries, and refuses an answer that is no list", () => {
    expect(readTracedContours([{ d: "M0 0 L1 0 Z", x: 1, y: 2 }, { d: "", x: 0, y: 0 }, { d: "M0 0", x: "1", y: 0 }, null, { d: "M0 0 L1 1 Z", x: 0, y: Infinity }])).toEqual([
      { d: "M0 0 L1 0 Z", x: 1, y: 2 },
    ]);
    expect(() => readTracedContours({ d: "M0 0" })).toThrow("The tracer's answer was not a list of contours.");
  });
});

describe("traceImage", () => {
  it("outside the desktop program, without a hook, refuses without calling", async () => {
    await expect(traceImage([0, 9], 3, 3)).rejects.toThrow(noTracingShell);
  });

  it("calls the __trace hook with the keys of trace_image, and clearHooks takes it away", async () => {
    const calls: unknown[] = [];
    (globalThis as Record<string, unknown>).__trace = (args: unknown) => {
      calls.push(args);
      return [{ d: "M0 0 L5 0 L5 5 Z", x: 1, y: 1 }];
    };
    expect(await traceImage([0, 9], 3, 3)).toEqual([{ d: "M0 0 L5 0 L5 5 Z", x: 1, y: 1 }]);
    expect(calls).toEqual([{ runs: [0, 9], width: 3, height: 3 }]);
    clearHooks();
    expect((globalThis as Record<string, unknown>).__trace).toBeUndefined();
  });
});

describe("the photo on the engine", () => {
  const kit = ourFile(square("a", 0, 0, 96));

  it("places the pixels, answers the threshold and codes the same runs as the arrays do", async () => {
    const r = recorder();
    const engine = await openEngine(kit, r);
    const level = engine.placeTracePixels(darkOnWhite(), 30, 20);
    expect(level).toBeGreaterThanOrEqual(30);
    expect(level).toBeLessThan(240);
    expect(r.status.at(-1)).toBe(translate("Photo placed for tracing"));
    // The photo's layer lies above the ghosts and below the parts, locked.
    const layer = engine.scope.project.layers.find((l) => l.name === photoLayerName)!;
    expect(layer.locked).toBe(true);
    expect(layer.index).toBe(engine.layers.ghost.index + 1);
    expect(engine.layers.art.index).toBeGreaterThan(layer.index);
    // Centred in the view and fitted into 60 % of it (30 × 20 px in a 1000 × 800 view: width-bound).
    const shown = engine.tracePhoto!.shown;
    const view = engine.scope.view.bounds;
    expect(shown.center.x).toBeCloseTo(view.center.x, 9);
    expect(shown.center.y).toBeCloseTo(view.center.y, 9);
    expect(shown.width).toBeCloseTo(0.6 * view.width, 9);
    expect(shown.height).toBeCloseTo((0.6 * view.width * 20) / 30, 9);

    const mask = engine.traceMaskRuns(level, "auto")!;
    expect(mask.width).toBe(30);
    expect(mask.height).toBe(20);
    expect(mask.runs).toEqual(runLengths(traceMaskFrom(luminance(darkOnWhite()), 30, 20, level, "light")));
    expect(engine.history).toHaveLength(0);
    expect(engine.isDirty()).toBe(false);
  });

  it("adds the traced contours as one selected part over the photo, one undo step", async () => {
    const r = recorder();
    const engine = await openEngine(kit, r);
    engine.placeTracePixels(darkOnWhite(), 30, 20);
    const before = engine.items().length;
    // The rectangle's outline in mask pixels, as the tracer writes it: relative to its first point.
    const n = engine.commitTrace([{ d: "M0 0 L10 0 L10 6 L0 6 Z", x: 10, y: 5 }]);
    expect(n).toBe(1);
    expect(r.status.at(-1)).toBe(translate("Traced 1 contour"));
    expect(engine.items()).toHaveLength(before + 1);
    const traced = engine.items().at(-1)!;
    expect(engine.selection()).toEqual([traced]);
    expect(partData.shape.read(traced)).toBe("trace");
    expect(strokeHex(traced)).toBe(new paper.Color(engine.cutColour()).toCSS(true));
    expect(traced.strokeWidth).toBe(1);
    expect(traced.strokeScaling).toBe(false);
    expect((traced as paper.CompoundPath).fillRule).toBe("evenodd");
    const shown = engine.tracePhoto!.shown;
    const px = shown.width / 30;
    expect(traced.bounds.left).toBeCloseTo(shown.left + 10 * px, 6);
    expect(traced.bounds.top).toBeCloseTo(shown.top + 5 * px, 6);
    expect(traced.bounds.width).toBeCloseTo(10 * px, 6);
    expect(traced.bounds.height).toBeCloseTo(6 * px, 6);
    expect(engine.history).toHaveLength(1);
    // The photo stays for another try, and is no part of the document.
    expect(engine.hasTracePhoto()).toBe(true);
    expect(engine.exportSVG()).not.toContain("image");

    expect(engine.commitTrace([{ d: "M0 0 L1 0 L1 1 Z", x: 0, y: 0 }, { d: "M0 0 L1 0 L1 1 Z", x: 5, y: 5 }])).toBe(2);
    expect(r.status.at(-1)).toBe(translate("Traced {n} contours", { n: 2 }));
    engine.undo();
    engine.undo();
    expect(engine.items()).toHaveLength(before);
  });

  it.each([
    ["an empty reply", true, [] as Array<{ d: string; x: number; y: number }>],
    ["a reply without a photo", false, [{ d: "M0 0 L5 0 L5 5 Z", x: 0, y: 0 }]],
  ])("refuses %s with the threshold sentence and no undo step", async (_, withPhoto, reply) => {
    const r = recorder();
    const engine = await openEngine(kit, r);
    if (withPhoto) engine.placeTracePixels(darkOnWhite(), 30, 20);
    expect(engine.commitTrace(reply)).toBe(0);
    expect(r.notices.at(-1)).toEqual([translate(nothingToTrace), "warn"]);
    expect(engine.history).toHaveLength(0);
    expect(engine.items()).toHaveLength(1);
  });

  it("removes the photo's layer and forgets the photo", async () => {
    const engine = await openEngine(kit);
    engine.placeTracePixels(darkOnWhite(), 30, 20);
    // A second photo replaces the first.
    engine.placeTracePixels(grey(4, 4, () => 0), 4, 4);
    expect(engine.scope.project.layers.filter((l) => l.name === photoLayerName)).toHaveLength(1);
    expect(engine.tracePhoto!.width).toBe(4);
    expect(engine.clearTracePhoto()).toBe(true);
    expect(engine.scope.project.layers.some((l) => l.name === photoLayerName)).toBe(false);
    expect(engine.traceMaskRuns(128, "auto")).toBeNull();
    expect(engine.clearTracePhoto()).toBe(false);
  });
});

describe("the Trace Photo strip's Apply", () => {
  const kit = ourFile(square("a", 0, 0, 96));
  const hook = (answer: (args: { runs: number[]; width: number; height: number }) => unknown) => {
    const calls: Array<{ runs: number[]; width: number; height: number }> = [];
    (globalThis as Record<string, unknown>).__trace = (args: { runs: number[]; width: number; height: number }) => {
      calls.push(args);
      return answer(args);
    };
    return calls;
  };

  it("without a photo warns where to place one and calls nothing", async () => {
    const r = recorder();
    const engine = await openEngine(kit, r);
    const calls = hook(() => []);
    await applyToolStrip(engine, "trace", { bg: "auto", threshold: "128" });
    expect(r.notices.at(-1)).toEqual([translate(placePhotoFirst), "warn"]);
    expect(calls).toEqual([]);
  });

  it.each([
    ["a number and a background", { bg: "dark", threshold: " 90 " }, 90, "dark"],
    ["a threshold that is no number and an unknown background", { bg: "sideways", threshold: "blue" }, 128, "auto"],
    ["an empty threshold", { bg: "light", threshold: "" }, 128, "light"],
  ] as const)("sends the mask for %s", async (_, values, threshold, background) => {
    const engine = await openEngine(kit);
    engine.placeTracePixels(darkOnWhite(), 30, 20);
    const calls = hook(() => [{ d: "M0 0 L10 0 L10 6 L0 6 Z", x: 10, y: 5 }]);
    await applyToolStrip(engine, "trace", values);
    expect(calls).toHaveLength(1);
    expect(calls[0]).toEqual(engine.traceMaskRuns(threshold, background));
    expect(engine.items()).toHaveLength(2);
  });

  it("reports a rejection of the tracer for Trace Photo and leaves the document as it was", async () => {
    const engine = await openEngine(kit);
    engine.placeTracePixels(darkOnWhite(), 30, 20);
    hook(() => {
      throw "the runs cover 8 of 9 pixels";
    });
    await applyToolStrip(engine, "trace", { bg: "auto", threshold: "128" });
    const notice = noticeStore.getState().notices.at(-1)!;
    expect(notice.kind).toBe("error");
    expect(notice.text).toBe(`${translate("Trace Photo")} — the runs cover 8 of 9 pixels`);
    expect(engine.items()).toHaveLength(1);
    expect(engine.history).toHaveLength(0);
  });

  it("an empty answer is refused with the threshold sentence", async () => {
    const r = recorder();
    const engine = await openEngine(kit, r);
    engine.placeTracePixels(darkOnWhite(), 30, 20);
    hook(() => []);
    await applyToolStrip(engine, "trace", { bg: "auto", threshold: "250" });
    expect(r.notices.at(-1)).toEqual([translate(nothingToTrace), "warn"]);
    expect(engine.history).toHaveLength(0);
  });

  it("a field change without a photo changes nothing", async () => {
    const r = recorder();
    const engine = await openEngine(kit, r);
    await applyStripChange(engine, "trace", "threshold", { bg: "auto", threshold: "12" });
    expect(r.notices).toEqual([]);
  });
});

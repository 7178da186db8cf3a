// @vitest-environment node
import { describe, expect, it } from "vitest";
import { translate } from "../../foundation/translate";
import {
  CutPlayer,
  drawPreview,
  fallbackColours,
  previewCaption,
  previewPieces,
  previewScene,
  previewView,
  type Clock,
  type Context2D,
  type PreviewContour,
} from "./cutOrder";

const square = (id: string, x: number, y: number, part?: string): PreviewContour => ({
  id,
  ...(part !== undefined ? { part } : {}),
  closed: true,
  points: [
    [x, y],
    [x + 1, y],
    [x + 1, y + 1],
    [x, y + 1],
  ],
});
const three = [square("1", 0, 0, "1"), square("2.0", 3, 0, "2"), square("2.1", 3.25, 0.25, "2")];
const blank = { widthIn: 50, heightIn: 10, atYIn: 0 };

describe("pieces and view", () => {
  it("before a preview draws every contour of every copy, copy 1 on copy 0 with no stride yet, numbering parts per copy", () => {
    const pieces = previewPieces(three, null, 2, 0, [1, 2]);
    expect(pieces.map((p) => [p.id, p.copy, p.part])).toEqual([
      ["1", 0, 1],
      ["2.0", 0, 2],
      ["2.1", 0, 2],
      ["1", 1, 3],
      ["2.0", 1, 4],
      ["2.1", 1, 4],
    ]);
    expect(pieces[3]!.points).toEqual(pieces[0]!.points);
    expect(pieces[0]!.points[0]).toEqual([1, 2]);
  });

  it("follows the order, shifts copies by the stride, reverses where told and skips contours the job no longer has", () => {
    const order = [
      { id: "2.1", copy: 1, reversed: true },
      { id: "gone", copy: 0, reversed: false },
      { id: "1", copy: 0, reversed: false },
    ];
    const pieces = previewPieces(three, order, 2, 10, [0, 0]);
    expect(pieces.map((p) => [p.id, p.part])).toEqual([
      ["2.1", 1],
      ["1", 2],
    ]);
    expect(pieces[0]!.points[0]).toEqual([13.25, 1.25]);
  });

  it("shows the start of the roll at the left of the view when the job lies beyond it", () => {
    const view = previewView(previewPieces([square("a", 20, 2)], null, 1, 0, [0, 0]), blank);
    expect(view).toEqual({ left: 0, right: 21.5, top: 0, bottom: 10 });
    expect(previewView([], blank)).toEqual({ left: 0, right: 1, top: 0, bottom: 10 });
  });

  it.each([
    [2, 3, translate("Part {n} of {total}", { n: 2, total: 3 })],
    [null, 3, translate("{n} part(s) in this order", { n: 3 })],
    [null, 0, translate("Nothing to cut yet.")],
  ])("captions part %s of %s", (highlight, parts, text) => {
    expect(previewCaption(highlight, parts)).toBe(text);
  });
});

/** A 2D context that writes down what is drawn. */
function recordingContext(): Context2D & { calls: string[] } {
  const calls: string[] = [];
  const ctx = {
    calls,
    strokeStyle: "",
    fillStyle: "",
    lineWidth: 1,
    font: "",
    textAlign: "start",
    textBaseline: "alphabetic",
    set globalAlpha(a: number) {
      calls.push(`alpha ${a}`);
    },
    get globalAlpha() {
      return 1;
    },
  } as unknown as Context2D & { calls: string[] };
  for (const name of ["save", "restore", "clearRect", "beginPath", "moveTo", "lineTo", "stroke", "fill", "fillText", "setLineDash", "strokeRect", "setTransform"]) {
    (ctx as unknown as Record<string, unknown>)[name] = (...args: unknown[]) => calls.push(`${name} ${args.join(",")}`);
  }
  (ctx as unknown as Record<string, unknown>).arc = (_x: number, _y: number, r: number) => calls.push(`arc ${r}`);
  return ctx;
}

describe("drawing", () => {
  const scene = previewScene(three, null, blank, 1, 0, [0, 0]);

  it("at the end draws everything in full: no faint layer and no head dot", () => {
    const ctx = recordingContext();
    drawPreview(ctx, scene, 400, 100, 1, null, fallbackColours);
    expect(ctx.calls).not.toContain("alpha 0.28");
    expect(ctx.calls).not.toContain("arc 3.5");
    expect(ctx.calls.filter((c) => c === "setLineDash 3,3").length).toBe(3);
  });

  it("half-way draws the faint layer, the cuts so far and the head", () => {
    const ctx = recordingContext();
    drawPreview(ctx, scene, 400, 100, 0.5, 2, fallbackColours);
    expect(ctx.calls).toContain("alpha 0.28");
    expect(ctx.calls).toContain("arc 3.5");
    expect(ctx.calls).toContain("arc 9");
  });
});

describe("playing", () => {
  function fakeClock(): Clock & { at: number; tick(ms: number): void } {
    let waiting: Array<() => void> = [];
    const clock = {
      at: 0,
      now: () => clock.at,
      frame(cb: () => void) {
        waiting.push(cb);
        return () => (waiting = waiting.filter((w) => w !== cb));
      },
      tick(ms: number) {
        clock.at += ms;
        const run = waiting;
        waiting = [];
        run.forEach((cb) => cb());
      },
    };
    return clock;
  }

  it("plays the whole job in 8 s from the start and stops at the end", () => {
    const clock = fakeClock();
    let changes = 0;
    const player = new CutPlayer(clock, () => changes++);
    expect(player.progress).toBe(1);
    player.play();
    expect(player.progress).toBe(0);
    clock.tick(4000);
    expect(player.progress).toBe(0.5);
    expect(player.playing).toBe(true);
    clock.tick(5000);
    expect([player.progress, player.playing]).toEqual([1, false]);
    const seen = changes;
    clock.tick(1000);
    expect(changes).toBe(seen);
  });

  it("stops when the slider is moved, and plays on from there", () => {
    const clock = fakeClock();
    const player = new CutPlayer(clock, () => {});
    player.play();
    clock.tick(1000);
    player.seek(250);
    expect([player.progress, player.playing]).toEqual([0.25, false]);
    clock.tick(1000);
    expect(player.progress).toBe(0.25);
    player.play();
    clock.tick(2000);
    expect(player.progress).toBe(0.5);
  });
});

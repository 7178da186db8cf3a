// @vitest-environment node
import paper from "paper";
import { describe, expect, it, vi } from "vitest";
import { translate } from "../../foundation/translate";
import { canvasScenes } from "../engine/scenes";
import { foreignSquare, openEngine, ourFile, part, recorder, square } from "../testing/fixtures";
import { labelOffsetPx } from "./drawBlanks";
import type { MaterialBlank } from "./materialBlank";

// Opening a drawing and drawing the canvas take a while on a busy machine.
vi.setConfig({ testTimeout: 20_000 });

const upi = 96;
function blank(id: string, widthIn: number, heightIn: number, extra: Partial<MaterialBlank> = {}): MaterialBlank {
  return { id, atYIn: 0, widthIn, heightIn, origin: 4, material: "", materialRollId: null, thicknessIn: null, orientation: "landscape", ...extra };
}
const last = (r: { status: string[] }) => r.status[r.status.length - 1];
/** A roll's material as the window shows it (the stored label is "<width> roll"). */
const roll = (width: string) => translate("{width} roll", { width });
const labels = (engine: Awaited<ReturnType<typeof openEngine>>) =>
  engine.layers.sheet.children.filter((c): c is paper.PointText => c instanceof paper.PointText);

describe("placing the pattern on the blank", () => {
  // Two 1 in squares side by side: the content is 3 × 1 in.
  const twoSquares = ourFile(square("a", 0, 0, upi) + square("b", 2 * upi, 0, upi));

  it.each([
    [4, 10 * upi - 1.5 * upi, 25 * upi - 0.5 * upi],
    [8, 20 * upi - 3 * upi, 30 * upi - upi],
    [0, 0, 20 * upi],
  ])("origin %s puts the content's box at its anchor", async (origin, left, top) => {
    const r = recorder();
    const engine = await openEngine(twoSquares, r);
    engine.setBlanks([blank("s", 20, 10, { atYIn: 20, material: "60 in roll" })], "s");
    const steps = engine.history.length;
    engine.placeOnBlank(origin);
    const b = engine.content!.bounds;
    expect([b.left, b.top]).toEqual([left, top]);
    expect(engine.history.length).toBe(steps + 1);
    expect(last(r)).toBe(
      translate("Pattern placed on the blank — {content} on {blank}", { content: "3.0 × 1.0 in", blank: "20.0 × 10.0 in" }) + ` (${roll("60 in")})`,
    );
  });

  it("takes the blank's own origin by default and refuses without a blank or parts", async () => {
    const r = recorder();
    const engine = await openEngine(twoSquares, r);
    engine.placeOnBlank();
    expect(r.notices.at(-1)).toEqual([translate("No blank set — Layout → Material Blanks"), "warn"]);
    engine.setBlanks([blank("s", 20, 10, { origin: 8 })], "s");
    engine.placeOnBlank();
    expect([engine.content!.bounds.right, engine.content!.bounds.bottom]).toEqual([20 * upi, 10 * upi]);
    engine.selectAll();
    engine.remove();
    engine.placeOnBlank();
    expect(r.notices.at(-1)).toEqual([translate("Nothing to place"), "warn"]);
  });
});

describe("moving the cut onto the film", () => {
  it("moves parts 1 in past the far end 1 in back along the roll and 0 across, as one step", async () => {
    const r = recorder();
    const engine = await openEngine(ourFile(square("a", 17 * upi, 2 * upi, 4 * upi)), r);
    engine.setBlanks([blank("s", 20, 10)], "s");
    const steps = engine.history.length;
    expect(engine.placeCutOnBlank("blank")).toBe(true);
    expect(part(engine, "a").bounds.right).toBe(20 * upi);
    expect(part(engine, "a").bounds.top).toBe(2 * upi);
    expect(engine.history.length).toBe(steps + 1);
    expect(last(r)).toBe(translate("{n} part(s) moved onto the film — {x} along the roll, {y} across it", { n: 1, x: "1.00 in", y: "0.00 in" }));
  });

  it("moves a selection lying above the film down onto it", async () => {
    const engine = await openEngine(ourFile(square("a", 2 * upi, -3 * upi, upi)));
    engine.setBlanks([blank("s", 20, 10)], "s");
    engine.setSelection([part(engine, "a")]);
    expect(engine.placeCutOnBlank("selection")).toBe(true);
    expect([part(engine, "a").bounds.left, part(engine, "a").bounds.top]).toEqual([2 * upi, 0]);
  });

  it.each([
    ["parts larger than the blank", square("a", 0, 0, 11 * upi), "blank", "too big"],
    ["parts already on it (moves under 0.001 in)", square("a", 0.00005 * upi, 0, upi), "blank", "still"],
    ["no parts in the scope", square("a", 0, 0, upi), "selection", "nothing"],
  ] as const)("answers false for %s, with no step", async (_name, body, scope, kind) => {
    const r = recorder();
    const engine = await openEngine(ourFile(body), r);
    engine.setBlanks([blank("s", 10, 10, { atYIn: 0 })], "s");
    if (kind === "still") part(engine, "a").translate(new paper.Point(-0.0009 * upi, 0));
    const steps = engine.history.length;
    expect(engine.placeCutOnBlank(scope)).toBe(false);
    expect(engine.history.length).toBe(steps);
    const notice = r.notices.at(-1)?.[0];
    if (kind === "too big")
      expect(notice).toBe(
        translate("These parts measure {parts} and the blank is {blank} — they will not fit on this film however they are moved.", {
          parts: "11.0 × 11.0 in",
          blank: "10.0 × 10.0 in",
        }),
      );
    if (kind === "nothing") expect(notice).toBe(translate("Nothing to move onto the film"));
    if (kind === "still") expect(notice).toBeUndefined();
  });

  it("skips locked parts and refuses without a blank", async () => {
    const r = recorder();
    const engine = await openEngine(ourFile(square("a", 0, 0, upi)), r);
    expect(engine.placeCutOnBlank("blank")).toBe(false);
    expect(r.notices.at(-1)?.[0]).toBe(translate("No blank set — Layout → Material Blanks"));
    engine.setBlanks([blank("s", 10, 10)], "s");
    part(engine, "a").locked = true;
    expect(engine.placeCutOnBlank("blank")).toBe(false);
    expect(r.notices.at(-1)?.[0]).toBe(translate("Nothing to move onto the film"));
  });

  it("tells whether the pattern fits the active blank", async () => {
    const engine = await openEngine(ourFile(square("a", 500, 500, 10 * upi)));
    expect(engine.patternFitsBlank()).toBeNull();
    engine.setBlanks([blank("s", 10, 10)], "s");
    expect(engine.patternFitsBlank()).toBe(true);
    engine.setBlanks([blank("s", 10, 9.998)], "s");
    expect(engine.patternFitsBlank()).toBe(false);
  });
});

describe("the engine's blanks", () => {
  it("says the active blank and the count of sheets, and clears", async () => {
    const r = recorder();
    const engine = await openEngine(ourFile(square("a", 0, 0, upi)), r);
    engine.setBlanks([blank("a", 300, 58, { material: "60 in roll" }), blank("b", 100, 30, { atYIn: 64 })], "b");
    expect(engine.activeBlank()?.id).toBe("b");
    expect(last(r)).toBe(translate("Blank {size}", { size: "100.0 × 30.0 in" }) + translate(" ({n} sheets)", { n: 2 }));
    expect(last(r)).toMatch(/\(2 листа\)$/);
    engine.setBlanks([blank("a", 300, 58, { material: "60 in roll" })], "gone");
    expect(engine.activeBlank()?.id).toBe("a");
    expect(last(r)).toBe(translate("Blank {size}", { size: "300.0 × 58.0 in" }) + " — " + roll("60 in"));
    engine.setBlanks([], null);
    expect([engine.activeBlank(), last(r)]).toEqual([null, translate("Blank cleared")]);
  });

  it("cycles through the blanks, wrapping round, and refuses with fewer than two", async () => {
    const r = recorder();
    const active: string[] = [];
    r.callbacks.onActiveBlank = (id) => active.push(id);
    const engine = await openEngine(ourFile(square("a", 0, 0, upi)), r);
    engine.cycleBlank(1);
    expect(r.notices.at(-1)?.[0]).toBe(translate("No blank set — Layout → Material Blanks"));
    engine.setBlanks([blank("a", 10, 10)], "a");
    expect(engine.cycleBlank(1)).toBeNull();
    expect(r.notices.at(-1)?.[0]).toBe(translate("Only one blank — Layout → Material Blanks adds another"));
    engine.setBlanks([blank("a", 10, 10), blank("b", 10, 10, { atYIn: 16 }), blank("c", 10, 10, { atYIn: 32, material: "24 in roll" })], "a");
    expect([engine.cycleBlank(-1), engine.cycleBlank(1), engine.cycleBlank(1)]).toEqual(["c", "a", "b"]);
    expect(active).toEqual(["c", "a", "b"]);
    expect(engine.setActiveBlank("nope")).toBe(false);
    expect(engine.setActiveBlank("c")).toBe(true);
    expect(last(r)).toBe(translate("Active blank — {material} {size}", { material: roll("24 in"), size: "10.0 × 10.0 in" }));
  });

  it("finds the last blank in the list under a point, and the one under the pointer", async () => {
    const engine = await openEngine(ourFile(square("a", 0, 0, upi)));
    engine.setBlanks([blank("under", 10, 10), blank("over", 5, 5, { atYIn: 2 })], "under");
    const view = (x: number, y: number) => engine.scope.view.projectToView(new paper.Point(x * upi, y * upi));
    const at = (x: number, y: number) => engine.blankAt(view(x, y).x, view(x, y).y);
    expect([at(1, 3), at(1, 1), at(8, 8), at(11, 1)]).toEqual(["over", "under", "under", null]);
    expect(engine.blankUnderCursor()).toBeNull();
    engine.pointerMove({ point: new paper.Point(1 * upi, 3 * upi), button: 0 });
    expect(engine.blankUnderCursor()).toBe("over");
    expect(engine.onActiveMaterial(engine.items()).length).toBe(1);
    expect(engine.allBlanksBounds()?.height).toBe(10 * upi);
  });

  it("reveals a blank only when the view does not show all of it", async () => {
    const r = recorder();
    const engine = await openEngine(ourFile(square("a", 0, 0, upi)), r);
    engine.setBlanks([blank("s", 2, 2), blank("far", 10, 10, { atYIn: 500 })], "s");
    engine.fitTo(new paper.Rectangle(0, 0, 4 * upi, 4 * upi), null);
    const zoom = engine.scope.view.zoom;
    expect(engine.revealBlank("s")).toBe(true);
    expect(engine.scope.view.zoom).toBe(zoom);
    expect(engine.revealBlank("far")).toBe(true);
    expect(engine.scope.view.bounds.contains(engine.blankBounds("far")!)).toBe(true);
    expect(last(r)?.startsWith(translate("Fit to Blank"))).toBe(true);
    expect(engine.revealBlank("nope")).toBe(false);
  });
});

describe("drawing the blanks", () => {
  it("draws a blank past its roll's safe width with the warning in the film-warning colour", async () => {
    const engine = await openEngine(ourFile(square("a", 0, 0, upi)));
    engine.setBlanks([blank("wide", 300, 60, { material: "60 in roll" }), blank("ok", 300, 58, { atYIn: 66, material: "60 in roll" })], "ok");
    const [wide, ok] = labels(engine);
    const scene = canvasScenes.dark;
    expect(wide!.content).toBe("300.0 × 60.0 in — " + roll("60 in") + translate(" ⚠ past the {width} safe width", { width: "58.0 in" }));
    expect(wide!.fillColor!.toCSS(true)).toBe(scene.filmWarn);
    expect(ok!.content).toBe("▶ 300.0 × 58.0 in — " + roll("60 in"));
    expect(ok!.fillColor!.toCSS(true)).toBe(scene.blankOrigin);
    engine.setActiveBlank("wide");
    expect(labels(engine)[1]!.fillColor!.toCSS(true)).toBe(scene.blankLabel);
    const outlines = engine.layers.sheet.children.filter((c) => c.name?.startsWith("blank:"));
    expect(outlines.map((o) => [o.strokeColor!.toCSS(true), o.strokeWidth])).toEqual([
      [scene.blankOrigin, 2.5],
      [scene.blank, 1.5],
    ]);
    expect(engine.layers.sheet.children.filter((c) => c.name === "blank-anchor")).toHaveLength(2);
  });

  it("redraws on zoom, scene switch and unit change", async () => {
    const engine = await openEngine(ourFile(square("a", 0, 0, upi)));
    engine.setBlanks([blank("s", 20, 10)], "s");
    // The font keeps its size in screen pixels; the label is scaled into document units
    // (a font a fraction of a unit high, scaled up by the view, spreads its letters in WebKit).
    const inDocument = (t: paper.PointText) => (t.fontSize as number) * t.scaling.y;
    const size = inDocument(labels(engine)[0]!);
    const screenPx = labels(engine)[0]!.fontSize;
    engine.zoomBy(2);
    expect(inDocument(labels(engine)[0]!)).toBeCloseTo(size / 2, 9);
    expect(labels(engine)[0]!.fontSize).toBe(screenPx);
    engine.setTheme("light", "file");
    expect(labels(engine)[0]!.fillColor!.toCSS(true)).toBe(canvasScenes.light.blankOrigin);
    const { setUnits } = await import("../../foundation/units");
    setUnits("metric");
    try {
      engine.redrawUnits();
      expect(labels(engine)[0]!.content).toBe("▶ 508 × 254 mm");
    } finally {
      setUnits("imperial");
    }
  });

  it.each([
    ["no neighbour", [0, 10], [], 1, 18],
    ["a blank 20 in below at 8 px per inch", [0, 10], [30], 8 / 96, 18],
    ["a blank 12 px below", [0, 1], [1.125], 1, 12],
    ["a blank touching below keeps the text under the blank", [0, 1], [1], 1, 1 + 13 * 0.8],
    ["a blank above does not count", [50, 10], [0], 1, 18],
  ])("places the label's baseline: %s", (_name, [at, h], others, zoom, want) => {
    const me = blank("me", 10, h!, { atYIn: at! });
    const list = [me, ...others.map((y, i) => blank(`o${i}`, 10, 1, { atYIn: y }))];
    expect(labelOffsetPx(me, list, zoom, upi)).toBeCloseTo(want, 9);
  });
});

describe("opening with blanks", () => {
  it("opens a file of ours with a part on a blank where it was saved", async () => {
    const engine = await openEngine(ourFile(square("a", 5 * upi, 70 * upi, upi)));
    engine.setBlanks([blank("s", 20, 10, { atYIn: 66 })], "s");
    await engine.open(ourFile(square("a", 5 * upi, 70 * upi, upi)));
    expect([engine.content!.bounds.left, engine.content!.bounds.top]).toEqual([5 * upi, 70 * upi]);
    expect(labels(engine)).toHaveLength(1);
  });

  it("puts a foreign file 14 in above y = 0 with blanks set", async () => {
    const engine = await openEngine(ourFile(square("a", 0, 0, upi)));
    engine.setBlanks([blank("s", 20, 10)], "s");
    await engine.open(foreignSquare);
    expect([engine.content!.bounds.left, engine.content!.bounds.bottom]).toEqual([0, -14 * upi]);
  });
});

// @vitest-environment node
import paper from "paper";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { translate } from "../../foundation/translate";
import { formatLength, setUnits } from "../../foundation/units";
import { partData, type TextSpec } from "../document/partData";
import { EditorEngine } from "../engine/EditorEngine";
import { openEngine, ourFile, recorder, square, type Recorder } from "../testing/fixtures";
import { capHeightRatio, fallbackCapRatio, forgetFonts, loadFont } from "./fonts";
import { layoutText } from "./layout";
import type { TextRequest } from "./placeText";
import { standInFetch, type FetchStandIn } from "./testFonts";

let fetches: FetchStandIn;
beforeEach(() => {
  forgetFonts();
  fetches = standInFetch();
});
afterEach(() => {
  vi.unstubAllGlobals();
  setUnits("imperial");
});

const request = (over: Partial<TextRequest> = {}): TextRequest => ({
  text: "ZEFT",
  fontId: "roboto-regular",
  sizeIn: 2,
  trackingIn: 0,
  lineSpacing: 1.2,
  align: "left",
  ...over,
});

const spec = (over: Partial<TextSpec> = {}): TextSpec => ({
  text: "H",
  fontId: "roboto-regular",
  size: 192,
  tracking: 0,
  lineSpacing: 1.2,
  align: "left",
  ...over,
});

/** The bounds of each glyph outline of a layout, in order. */
function glyphBounds(outlines: string[]): paper.Rectangle[] {
  return outlines.map((d) => new paper.CompoundPath({ pathData: d, insert: false }).bounds);
}

async function blankEngine(r: Recorder = recorder()): Promise<EditorEngine> {
  return openEngine(ourFile(square("sq", 0, 0, 96)), r);
}

describe("loading fonts", () => {
  it("shares one load per font and reads the file once", async () => {
    const [a, b] = await Promise.all([loadFont("roboto-bold"), loadFont("roboto-bold")]);
    expect(a).toBe(b);
    expect(fetches.asked).toEqual(["/fonts/Roboto-Bold.ttf"]);
  });

  it("refuses an unknown id and drops a failed read so the next request loads", async () => {
    await expect(loadFont("comic")).rejects.toThrow(translate('Unknown font "{id}"', { id: "comic" }));
    fetches.failNext = 1;
    await expect(loadFont("ultra")).rejects.toThrow(translate('Could not read the font file for "{id}"', { id: "ultra" }));
    const font = await loadFont("ultra");
    expect(font.font.unitsPerEm).toBeGreaterThan(0);
  });

  it("answers a missing file as a failed read", async () => {
    vi.stubGlobal("fetch", async () => new Response("", { status: 404 }));
    await expect(loadFont("yellowtail")).rejects.toThrow(translate('Could not read the font file for "{id}"', { id: "yellowtail" }));
  });

  it.each([
    [1434 / 2048, 1434 / 2048],
    [0.2, fallbackCapRatio],
    [0.2001, 0.2001],
    [1.2, 1.2],
    [1.21, fallbackCapRatio],
    [Number.NaN, fallbackCapRatio],
  ])("takes a cap-height ratio of %f as %f", (ratio, used) => {
    const em = 1000;
    const font = { unitsPerEm: em, charToGlyph: () => ({ getPath: () => ({ getBoundingBox: () => ({ x1: 0, x2: 1, y1: -ratio * em, y2: 0 }) }) }) };
    expect(capHeightRatio(font as never)).toBeCloseTo(used, 12);
  });
});

describe("laying text out", () => {
  beforeAll(() => paper.setup(new paper.Size(100, 100)));

  it("makes capitals the asked height whatever the font's em", async () => {
    for (const id of ["roboto-regular", "permanent-marker"]) {
      const font = await loadFont(id);
      const laid = layoutText(font, spec({ size: 192 }), 0, 0)!;
      const [h] = glyphBounds(laid.outlines);
      expect(h!.height, id).toBeCloseTo(192, 1);
    }
    expect((await loadFont("permanent-marker")).font.unitsPerEm).not.toBe((await loadFont("roboto-regular")).font.unitsPerEm);
  });

  it("puts the second baseline line spacing × font size (not cap height) lower", async () => {
    const font = await loadFont("roboto-regular");
    const laid = layoutText(font, spec({ text: "H\nH", lineSpacing: 1.2 }), 10, 20)!;
    const [first, second] = glyphBounds(laid.outlines);
    expect(laid.fontSize).toBeCloseTo(192 / font.capRatio, 9);
    expect(second!.bottom - first!.bottom).toBeCloseTo(1.2 * laid.fontSize, 2);
    expect(first!.bottom).toBeCloseTo(20, 2);
  });

  it("ends right-aligned lines at the same x and centres lines on the widest", async () => {
    const font = await loadFont("roboto-regular");
    const right = glyphBounds(layoutText(font, spec({ text: "HHHH\nH", align: "right", tracking: 7 }), 0, 0)!.outlines);
    expect(right[4]!.right).toBeCloseTo(right[3]!.right, 2);
    const centre = glyphBounds(layoutText(font, spec({ text: "HHH\nH", align: "center", tracking: 7 }), 0, 0)!.outlines);
    expect(centre[3]!.center.x).toBeCloseTo(centre[1]!.center.x, 2);
  });

  it("adds tracking between letters only: none after a line's last letter", async () => {
    const font = await loadFont("roboto-regular");
    const plain = layoutText(font, spec({ text: "HH\n\nH" }), 0, 0)!;
    const tracked = layoutText(font, spec({ text: "HH\n\nH", tracking: 10 }), 0, 0)!;
    expect(tracked.lineWidths[0]! - plain.lineWidths[0]!).toBeCloseTo(10, 9);
    expect(tracked.lineWidths.slice(1)).toEqual(plain.lineWidths.slice(1));
    expect(tracked.lineWidths[1]).toBe(0);
    const [a, b] = glyphBounds(tracked.outlines);
    const [c, d] = glyphBounds(plain.outlines);
    expect(b!.left - a!.left - (d!.left - c!.left)).toBeCloseTo(10, 2);
  });

  it("draws letters upright: a T has its bar at the top", async () => {
    const font = await loadFont("roboto-regular");
    const [d] = layoutText(font, spec({ text: "T" }), 0, 0)!.outlines;
    const t = new paper.CompoundPath({ pathData: d!, insert: false });
    const b = t.bounds;
    const near = (fx: number, fy: number) => new paper.Point(b.left + fx * b.width, b.top + fy * b.height);
    expect(t.contains(near(0.05, 0.05))).toBe(true);
    expect(t.contains(near(0.05, 0.95))).toBe(false);
    expect(t.contains(near(0.5, 0.95))).toBe(true);
    expect(b.bottom).toBeCloseTo(0, 1);
  });

  it("writes outlines at 3 decimals, also where the anchor carries float noise", async () => {
    const font = await loadFont("roboto-bold");
    const laid = layoutText(font, spec({ text: "ZEFT" }), 1032.0000000000002, 510.0000000000001)!;
    expect(laid.outlines.join(" ")).not.toMatch(/NaN|\d\.\d{4}/);
    const bounds = glyphBounds(laid.outlines);
    expect(bounds.every((b) => Number.isFinite(b.height) && b.height > 0)).toBe(true);
    expect(bounds[0]!.bottom).toBeCloseTo(510, 2);
  });

  it("draws Cyrillic in Roboto with the font's own letters", async () => {
    const font = await loadFont("roboto-regular");
    expect(font.font.stringToGlyphs("ЗЕФТ").every((g) => g.index !== 0)).toBe(true);
    expect(layoutText(font, spec({ text: "ЗЕФТ" }), 0, 0)!.outlines).toHaveLength(4);
  });

  it("draws nothing for spaces and empty lines", async () => {
    const font = await loadFont("roboto-regular");
    expect(layoutText(font, spec({ text: "\n\n" }), 0, 0)).toBeNull();
    expect(layoutText(font, spec({ text: "  \n " }), 0, 0)).toBeNull();
  });
});

describe("placing text", () => {
  it("places ZEFT at the insertion point as one live, selected part with capitals 2 in tall", async () => {
    const r = recorder();
    const engine = await blankEngine(r);
    engine.textAnchor = new paper.Point(100, 300);
    const before = engine.items().length;
    expect(await engine.placeText(request())).toBe(true);
    const placed = engine.selection();
    expect(placed).toHaveLength(1);
    const part = placed[0]!;
    expect(engine.items()).toHaveLength(before + 1);
    expect(engine.items().at(-1)).toBe(part);
    expect(part.bounds.height / 96).toBeCloseTo(2, 3);
    expect(Math.abs(part.bounds.height / 96 - 2)).toBeLessThan(0.001);
    expect(part.bounds.bottom).toBeCloseTo(300, 2);
    expect(partData.text.read(part)).toEqual({ text: "ZEFT", fontId: "roboto-regular", size: 192, tracking: 0, lineSpacing: 1.2, align: "left" });
    expect((part as paper.CompoundPath).fillRule).toBe("nonzero");
    expect(part.strokeScaling).toBe(false);
    expect(part.fillColor).toBeNull();
    expect(engine.textAnchor).toBeNull();
    expect(r.status.at(-1)).toBe(
      translate("Text — {n} line(s) at {height}, {width} wide", { n: 1, height: formatLength(2), width: formatLength(part.bounds.width / 96) }),
    );
    engine.undo();
    expect(engine.items()).toHaveLength(before);
  });

  it("reports a width under 0.01 in as a hairline", async () => {
    const r = recorder();
    const engine = await blankEngine(r);
    await engine.placeText(request({ text: "l\nl", sizeIn: 0.02 }));
    expect(r.status.at(-1)).toBe(translate("Text — {n} line(s) at {height}, {width} wide", { n: 2, height: formatLength(0.02), width: translate("hairline") }));
  });

  it("re-renders a selected live text where it was, in its place in the order, as one undo step", async () => {
    const engine = await openEngine(ourFile(square("under", 0, 0, 96) + square("over", 500, 500, 96)));
    engine.textAnchor = new paper.Point(200, 200);
    await engine.placeText(request());
    const old = engine.selection()[0]!;
    // move it below "over"
    old.insertBelow(engine.items().find((i) => i.name === "over")!);
    const centre = old.bounds.center;
    const order = engine.items().indexOf(old);
    const steps = engine.history.length;
    expect(await engine.placeText(request({ text: "AB\nCDE", fontId: "roboto-bold", align: "center" }))).toBe(true);
    const fresh = engine.selection()[0]!;
    expect(fresh).not.toBe(old);
    expect(old.parent).toBeNull();
    expect(engine.items().indexOf(fresh)).toBe(order);
    expect(fresh.bounds.center.x).toBeCloseTo(centre.x, 6);
    expect(fresh.bounds.center.y).toBeCloseTo(centre.y, 6);
    expect(partData.text.read(fresh)!.fontId).toBe("roboto-bold");
    expect(engine.history.length).toBe(steps + 1);
    engine.undo();
    expect(engine.items().map((i) => partData.text.read(i)?.text ?? i.name)).toEqual(["under", "ZEFT", "over"]);
  });

  it("keeps the part's own data when its text changes: a priced lettering part keeps its price after a font change", async () => {
    const engine = await blankEngine();
    engine.textAnchor = new paper.Point(200, 200);
    await engine.placeText(request());
    const old = engine.selection()[0]!;
    old.name = "door-letters";
    partData.partName.write(old, "Door lettering");
    partData.price.write(old, 35);
    partData.package.write(old, "Sides");
    partData.inQuote.write(old, true);
    partData.piece.write(old, "p-7");
    partData.nestOrigin.write(old, "n-1");
    partData.ghost.write(old, [{ d: "M0 0h10v10z", by: "outline" }]);
    engine.textAnchor = null;
    expect(await engine.placeText(request({ fontId: "roboto-bold" }))).toBe(true);
    const fresh = engine.selection()[0]!;
    expect(fresh).not.toBe(old);
    expect(fresh.name).toBe("door-letters");
    expect([
      partData.partName.read(fresh),
      partData.price.read(fresh),
      partData.package.read(fresh),
      partData.inQuote.read(fresh),
      partData.piece.read(fresh),
      partData.nestOrigin.read(fresh),
      partData.ghost.read(fresh)?.length,
      partData.text.read(fresh)?.fontId,
    ]).toEqual(["Door lettering", 35, "Sides", true, "p-7", "n-1", 1, "roboto-bold"]);
    expect(engine.exportSVG()).toContain("zeft.price");
  });

  it.each([
    ["spaces and line feeds", request({ text: "  \n \n" }), "Type some text first", "status"],
    ["an unknown font", request({ fontId: "comic" }), translate("Font failed to load — {why}", { why: translate('Unknown font "{id}"', { id: "comic" }) }), "warn"],
  ])("changes nothing for %s", async (_name, req, text, kind) => {
    const r = recorder();
    const engine = await blankEngine(r);
    const before = engine.exportSVG();
    expect(await engine.placeText(req)).toBe(false);
    expect(engine.exportSVG()).toBe(before);
    expect(engine.history).toHaveLength(0);
    expect(r.status.at(-1)).toBe(translate(text));
    if (kind === "warn") expect(r.notices).toEqual([[translate(text), "warn"]]);
  });

  it("reports a font that failed to load and loads it on the next request", async () => {
    const r = recorder();
    const engine = await blankEngine(r);
    fetches.failNext = 1;
    expect(await engine.placeText(request())).toBe(false);
    const why = translate('Could not read the font file for "{id}"', { id: "roboto-regular" });
    expect(r.notices).toEqual([[translate("Font failed to load — {why}", { why }), "warn"]]);
    expect(engine.items()).toHaveLength(1);
    expect(await engine.placeText(request())).toBe(true);
    expect(engine.items()).toHaveLength(2);
    expect(r.busy.at(-1)).toBeNull();
  });

  it("refuses without a document", async () => {
    const r = recorder();
    const engine = new EditorEngine({ width: 400, height: 300 }, r.callbacks);
    expect(await engine.placeText(request())).toBe(false);
    expect(r.notices).toEqual([[translate("No document open"), "warn"]]);
  });

  it("gives the selected live text's spec and key, and nothing for other selections", async () => {
    const engine = await blankEngine();
    engine.setSelection(engine.items());
    expect(engine.selectedTextSpec()).toBeNull();
    expect(engine.selectedTextKey()).toBeNull();
    await engine.placeText(request({ trackingIn: 0.05, align: "right" }));
    const part = engine.selection()[0]!;
    expect(engine.selectedTextKey()).toBe(part.id);
    expect(engine.selectedTextSpec()).toMatchObject({ text: "ZEFT", size: 192, sizeIn: 2, align: "right" });
    expect(engine.selectedTextSpec()!.trackingIn).toBeCloseTo(0.05, 12);
    engine.setSelection(engine.items());
    expect(engine.selectedTextSpec()).toBeNull();
  });
});

describe("Text to Graphics", () => {
  it("makes every selected live text plain contours once, as one step", async () => {
    const r = recorder();
    const engine = await blankEngine(r);
    await engine.placeText(request());
    engine.selectNone();
    await engine.placeText(request({ text: "Z" }));
    engine.setSelection(engine.items());
    const steps = engine.history.length;
    expect(engine.textToGraphics()).toBe(2);
    expect(r.status.at(-1)).toBe(translate("Text to Graphics — {n} object(s) are now plain contours", { n: 2 }));
    expect(engine.items().every((i) => partData.text.read(i) === null)).toBe(true);
    expect(engine.history.length).toBe(steps + 1);
    expect(engine.textToGraphics()).toBe(0);
    expect(r.status.at(-1)).toBe(translate("Nothing in the selection is still editable text"));
    expect(engine.history.length).toBe(steps + 1);
  });
});

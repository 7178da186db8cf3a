// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setUnits } from "../../foundation/units";
import { partData } from "../document/partData";
import { applyToolStrip } from "../strips/applyToolStrip";
import { initialStripValues } from "../strips/stripValues";
import { toolStripDefs } from "../strips/toolStripDefs";
import { openEngine, ourFile, square } from "../testing/fixtures";
import { forgetFonts } from "./fonts";
import { standInFetch } from "./testFonts";

beforeEach(() => {
  forgetFonts();
  standInFetch();
});
afterEach(() => {
  vi.unstubAllGlobals();
  setUnits("imperial");
});

const values = (typed: Record<string, string>, units: "imperial" | "metric" = "imperial") => ({
  ...initialStripValues(toolStripDefs.text, units),
  ...typed,
});

describe("the Text strip's Apply", () => {
  it.each([
    [{}, "imperial", { text: "ZEFT", fontId: "roboto-regular", size: 192, tracking: 0, lineSpacing: 1.2, align: "left" }],
    [
      { text: "AB\nC", font: "roboto-condensed-bold", size: "25.4 mm", tracking: "0.1", spacing: "0.1", align: "right" },
      "imperial",
      { text: "AB\nC", fontId: "roboto-condensed-bold", size: 96, tracking: 9.6, lineSpacing: 0.25, align: "right" },
    ],
    [{ size: "50.8", spacing: "abc", align: "sideways" }, "metric", { size: 192, lineSpacing: 1.2, align: "left" }],
  ] as const)("with %j in %s places text as %j, with nothing selected", async (typed, units, expected) => {
    const engine = await openEngine(ourFile(square("sq", 0, 0, 96)));
    engine.selectNone();
    await applyToolStrip(engine, "text", values(typed, units), units);
    const placed = engine.selection();
    expect(placed).toHaveLength(1);
    const spec = partData.text.read(placed[0]!)!;
    const near = Object.fromEntries(Object.entries(expected).map(([k, v]) => [k, typeof v === "number" ? expect.closeTo(v, 9) : v]));
    expect(spec).toMatchObject(near);
  });
});

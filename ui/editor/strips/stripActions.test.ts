// @vitest-environment node
import { beforeAll, describe, expect, it, vi } from "vitest";
import { translate } from "../../foundation/translate";
import type { EditorEngine } from "../engine/EditorEngine";
import { loadGeometryEngine } from "../geometry/clipperEngine";
import { openEngine, ourFile, recorder, type Recorder } from "../testing/fixtures";
import { applyStripChange, applyStripExtra, applyToolStrip } from "./applyToolStrip";
import { initialStripValues } from "./stripValues";
import { toolStripDefs, type ToolStripId } from "./toolStripDefs";

vi.setConfig({ testTimeout: 20_000 });

beforeAll(async () => {
  await loadGeometryEngine();
});

const upi = 96;
const values = (id: ToolStripId, typed: Record<string, string> = {}) => ({ ...initialStripValues(toolStripDefs[id], "imperial"), ...typed });
const last = (r: Recorder) => r.status[r.status.length - 1] ?? "";

async function squareEngine(r: Recorder = recorder()): Promise<EditorEngine> {
  const engine = await openEngine(ourFile('<path id="sq" d="M20 20h960v960h-960z" stroke="#000000" fill="none"/>'), r, { width: 1200, height: 1200 });
  engine.setSelection(engine.items());
  return engine;
}
const widthIn = (engine: EditorEngine) => engine.items()[0]!.bounds.width / upi;

describe("the Edge Wrap strip", () => {
  it("applies the typed amount in its unit, inward when checked, and resets to the original", async () => {
    const r = recorder();
    const engine = await squareEngine(r);
    await applyToolStrip(engine, "overlap", values("overlap", { amount: "12.7 mm" }), "imperial");
    expect(widthIn(engine)).toBeCloseTo(11, 6);
    await applyToolStrip(engine, "overlap", values("overlap", { amount: "0.25", inward: "1" }), "imperial");
    expect(widthIn(engine)).toBeCloseTo(10.5, 6);
    await applyStripExtra(engine, "overlap", "clearAll", values("overlap"), "imperial");
    expect(widthIn(engine)).toBeCloseTo(10, 6);
    await applyStripExtra(engine, "overlap", "clearAll", values("overlap"), "imperial");
    expect(last(r)).toBe(translate("No Edge Wrap allowances to clear"));
  });

  it("runs Invert and Clear picks on the edge picks", async () => {
    const r = recorder();
    const engine = await squareEngine(r);
    await applyStripExtra(engine, "overlap", "invert", values("overlap"), "imperial");
    expect(last(r)).toBe(translate("Nothing picked — Invert turns the picked stretch into everything else"));
    await applyStripExtra(engine, "overlap", "wholeContour", values("overlap"), "imperial");
    expect(last(r)).toBe(translate("Edge Wrap — whole contour of {n} part(s)", { n: 1 }));
  });
});

describe("the Slice and Node Edit strips", () => {
  it("passes the Slice fields to the engine as they change", async () => {
    const engine = await squareEngine();
    engine.setTool("slice");
    await applyStripChange(engine, "slice", "curve", values("slice", { curve: "arc" }));
    await applyStripChange(engine, "slice", "path", values("slice", { path: "open" }));
    await applyStripChange(engine, "slice", "reach", values("slice", { reach: "drawn" }));
    expect([engine.currentSliceMode(), engine.currentSlicePath(), engine.currentSliceReach()]).toEqual(["arc", "open", "drawn"]);
  });

  it("reverses a contour and divides a stretch into the Nodes field's count", async () => {
    const engine = await squareEngine();
    engine.setTool("node");
    const path = () => engine.items()[0] as paper.Path;
    const clockwise = path().clockwise;
    await applyStripExtra(engine, "node", "reverse", values("node"));
    expect(path().clockwise).toBe(!clockwise);
    engine.setNodeSelection([0, 1]);
    await applyStripExtra(engine, "node", "segDivide", values("node", { divide: "5" }));
    expect(path().segments.length).toBe(4 + 5);
  });
});

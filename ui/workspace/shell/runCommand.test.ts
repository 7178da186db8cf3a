// @vitest-environment node
import { afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { gridStore } from "../../foundation/grid";
import { noticeStore } from "../../foundation/notices";
import { translate } from "../../foundation/translate";
import { formatLength, setUnits } from "../../foundation/units";
import { blanksStore } from "../../editor/blanks/blanksStore";
import { loadGeometryEngine } from "../../editor/geometry/clipperEngine";
import { nestSettingsStore } from "../../editor/nest/nestSettings";
import { openEngine, ourFile, part, square } from "../../editor/testing/fixtures";
import { docTabsStore, initialDocTabs } from "../../service/documents/docTabs";
import { dialogKinds } from "./dialogKinds";
import { noBlankText, pointAtBlankText, runCommand } from "./runCommand";
import { activate, engineDouble, type Call } from "./testing/engineDouble";
import { printLayout } from "./workspaceCommands";
import { resetWorkspace, workspaceStore } from "./workspaceStore";

function notices(): Array<{ text: string; kind: string }> {
  return noticeStore.getState().notices.map((n) => ({ text: n.text, kind: n.kind }));
}
const last = () => notices().at(-1);
const noDoc = (label: string) => translate(label) + translate(" — no document open.");

beforeAll(async () => {
  await loadGeometryEngine();
});
beforeEach(() => {
  resetWorkspace();
  noticeStore.setState({ notices: [] });
  docTabsStore.setState(initialDocTabs());
  blanksStore.getState().clear();
  setUnits("imperial");
});
afterEach(() => setUnits("imperial"));

describe("the engine table", () => {
  const nest = () => nestSettingsStore.getState();
  const table: Array<[string, Call[] | (() => Call[])]> = [
    ["edit.undo", [["undo"]]],
    ["edit.redo", [["redo"]]],
    ["edit.purgeUndo", [["purgeUndo"]]],
    ["edit.selectAll", [["selectAll"]]],
    ["edit.duplicate", [["duplicate"]]],
    ["edit.copy", [["copy"]]],
    ["edit.cut", [["cut"]]],
    ["edit.paste", [["paste"]]],
    ["edit.clear", [["remove"]]],
    ["edit.clearGhosts", [["clearGhosts"]]],
    ["arrange.group", [["group"]]],
    ["arrange.ungroup", [["ungroup"]]],
    ["arrange.makePath", [["makePath"]]],
    ["arrange.breakPath", [["breakPath"]]],
    ["arrange.closeGraphics", [["closeGraphics"]]],
    ["arrange.toCurves", [["convertToCurves"]]],
    ["arrange.toggleDirection", [["toggleDirection"]]],
    ["arrange.setStartPoint", [["setStartPoint"]]],
    ["arrange.insertNode", [["insertNode"]]],
    ["arrange.deleteNode", [["deleteNode"]]],
    ["arrange.breakAtNode", [["breakAtNode"]]],
    ["arrange.joinNodes", [["joinNodes"]]],
    ["arrange.nodeCorner", [["setNodeType", "corner"]]],
    ["arrange.nodeSmooth", [["setNodeType", "smooth"]]],
    ["arrange.insertNodeHere", []],
    ["arrange.removeDimensions", [["removeMeasurementsOnSelection"]]],
    ["arrange.lock", [["setLocked", true]]],
    ["arrange.unlock", [["setLocked", false]]],
    ["transform.mirror", [["mirror", "h"]]],
    ["transform.flip", [["mirror", "v"]]],
    ["transform.rotate90", [["rotate", 90]]],
    ["transform.rotateMinus90", [["rotate", -90]]],
    ["transform.cutInHalfH", [["cutInHalf", "h"]]],
    ["transform.cutInHalfV", [["cutInHalf", "v"]]],
    ["transform.textToGraphics", [["textToGraphics"]]],
    ["align.left", [["alignTo", "left"]]],
    ["align.right", [["alignTo", "right"]]],
    ["align.top", [["alignTo", "top"]]],
    ["align.bottom", [["alignTo", "bottom"]]],
    ["align.centerH", [["alignTo", "centerH"]]],
    ["align.centerV", [["alignTo", "centerV"]]],
    ["align.spaceH", [["distribute", "x"]]],
    ["align.spaceV", [["distribute", "y"]]],
    ["layout.guideV", [["addGuide", "v"]]],
    ["layout.guideH", [["addGuide", "h"]]],
    ["layout.clearGuides", [["clearGuides"]]],
    ["layout.deleteGuide", [["deleteGuide", "v", -1]]],
    ["view.guides", [["toggleGuides"]]],
    ["view.grid", () => [["setShowGrid", !gridStore.getState().on, true]]],
    ["view.clearDimensions", [["clearMeasurements"]]],
    ["view.deleteDimension", [["deleteMeasurement", -1]]],
    ["view.zoomIn", [["zoomStep", 1]]],
    ["view.zoomOut", [["zoomStep", -1]]],
    ["view.fitPage", [["fitPage"]]],
    ["view.fitSelection", [["fitSelection"]]],
    ["view.fitBlank", [["fitBlank"]]],
    ["layout.placeOnBlank", [["placeOnBlank"]]],
    ["layout.showOversize", [["selectOversize"]]],
    ["layout.nextBlank", [["cycleBlank", 1]]],
    ["arrange.blockNesting", [["groupNest"]]],
    ["layout.clearSelected", () => [["unnest", "selection", { clearanceIn: nest().clearanceIn, rotations: nest().rotations, timeLimitSecs: nest().seconds }]]],
    ["layout.clearAll", [["unnest", "blank"]]],
    ["layout.addToBlank", () => [["addToBlank", { clearanceIn: nest().clearanceIn, rotations: nest().rotations }]]],
    ["layout.addToBlankBlock", () => [["addToBlank", { clearanceIn: nest().clearanceIn, rotations: nest().rotations, asOneBlock: true }]]],
    ["tools.select", [["setTool", "select"]]],
    ["cut.totalArea", [["reportTotalArea"]]],
    ["cut.checkOverlaps", [["checkOverlaps"]]],
  ];

  it.each(table)("%s", async (command, expected) => {
    const want = typeof expected === "function" ? expected() : expected;
    const { engine, calls } = engineDouble({ currentTool: () => "edge" });
    activate(engine);
    await runCommand(command);
    expect(calls).toEqual(want);
    expect(notices()).toEqual([]);
  });

  it("reads the point, guide and measurement the context menu noted", async () => {
    const { engine, calls } = engineDouble();
    activate(engine);
    workspaceStore.getState().openContextMenu({
      x: 0,
      y: 0,
      viewX: 30,
      viewY: 40,
      tabId: null,
      measurement: { index: 2, label: "5 in" },
      guide: { axis: "h", index: 1, label: "3 in" },
      blank: null,
    });
    for (const c of ["arrange.insertNodeHere", "layout.deleteGuide", "view.deleteDimension"]) await runCommand(c);
    expect(calls).toEqual([
      ["insertNodeAt", 30, 40],
      ["deleteGuide", "h", 1],
      ["deleteMeasurement", 2],
    ]);
  });

  it("opens the Auto Nest panel and the strips of the no-document table", async () => {
    const { engine } = engineDouble();
    activate(engine);
    await runCommand("arrange.nesting");
    expect(workspaceStore.getState().dialogs.map((d) => d.kind)).toEqual([dialogKinds.autoNest]);
    await runCommand("transform.offset");
    expect(workspaceStore.getState().strip).toBe("outline");
    expect(workspaceStore.getState().armedButton).toBe("outline");
  });

  it("runs on the real engine: select all, rotate 90, undo, fit page", async () => {
    const engine = await openEngine(ourFile(square("a", 0, 0, 96) + square("b", 200, 0, 192)));
    activate(engine);
    const before = part(engine, "b").bounds.clone();
    await runCommand("edit.selectAll");
    expect(engine.sel.size).toBe(2);
    await runCommand("transform.rotate90");
    expect(engine.history.length).toBe(1);
    expect(part(engine, "b").bounds.equals(before)).toBe(false);
    await runCommand("edit.undo");
    expect(part(engine, "b").bounds.equals(before)).toBe(true);
    const fitted = engine.viewState().zoom;
    await runCommand("view.zoomIn");
    expect(engine.viewState().zoom).toBeGreaterThan(fitted);
    await runCommand("view.fitPage");
    expect(engine.viewState().zoom).toBeCloseTo(fitted, 9);
  });
});

describe("refusals and fall-throughs", () => {
  it("warns by the command's label without a document", async () => {
    await runCommand("cut.totalArea");
    await runCommand("layout.nextBlank");
    expect(notices()).toEqual([
      { text: noDoc("Object Total Area"), kind: "warn" },
      { text: noDoc("Next Blank"), kind: "warn" },
    ]);
    expect(translate("Object Total Area") + translate(" — no document open.")).toBe("Общая площадь объектов — нет открытого документа.");
  });

  it("lets an unknown suffix fall through to 'not built yet', and ignores a grid index without an entry", async () => {
    const { engine, calls } = engineDouble();
    activate(engine);
    const grid = gridStore.getState().sizeIn;
    await runCommand("view.gridSize.9");
    expect([notices(), calls, gridStore.getState().sizeIn]).toEqual([[], [], grid]);
    await runCommand("ui.theme.sepia");
    expect(last()).toEqual({ text: "ui.theme.sepia" + translate(" — not built yet."), kind: "warn" });
  });

  it("sets a grid size of the current unit's list and gives it to the engine", async () => {
    const { engine, calls } = engineDouble();
    activate(engine);
    setUnits("metric");
    await runCommand("view.gridSize.0");
    const size = gridStore.getState().sizeIn;
    expect(calls).toEqual([["setGridSize", size, true]]);
  });

  it("Use Blank Here off any blank: a pointing hint with blanks, the Material Blanks hint without", async () => {
    const withBlanks = engineDouble({ allBlanks: () => [{ id: "sheet-1" }] });
    activate(withBlanks.engine);
    await runCommand("layout.useBlankHere");
    expect(last()).toEqual({ text: translate(pointAtBlankText), kind: "warn" });
    const without = engineDouble({ allBlanks: () => [] });
    activate(without.engine);
    await runCommand("layout.useBlankHere");
    expect(last()).toEqual({ text: translate(noBlankText), kind: "warn" });
  });

  it("makes the noted blank active", async () => {
    const { engine, calls } = engineDouble({ setActiveBlank: () => true });
    activate(engine);
    workspaceStore.getState().openContextMenu({ x: 0, y: 0, viewX: 0, viewY: 0, tabId: null, measurement: null, guide: null, blank: { id: "sheet-2", label: "x", active: false } });
    await runCommand("layout.useBlankHere");
    expect(calls).toEqual([["setActiveBlank", "sheet-2"]]);
    expect(notices()).toEqual([]);
  });

  it("reports a failing command under its label", async () => {
    const { engine } = engineDouble({
      reportTotalArea: () => {
        throw new Error("Broken geometry");
      },
    });
    activate(engine);
    await runCommand("cut.totalArea");
    expect(last()?.text).toContain(translate("Object Total Area"));
    expect(last()?.kind).toBe("error");
  });

  it("Print Layout: no document, then no blank, then a blank with every part off it", async () => {
    await printLayout();
    expect(last()).toEqual({ text: translate("No document open."), kind: "warn" });
    const { engine } = engineDouble({ currentBlank: () => null });
    activate(engine);
    await runCommand("cut.printLayout");
    expect(last()).toEqual({ text: translate("No blank set — Layout → Material Blanks."), kind: "warn" });
    // An active blank, and the parts all lie beside it: nothing of them is cut from it.
    const blank = { widthIn: 48, heightIn: 24, atYIn: 0, material: "" };
    const { engine: beside } = engineDouble({ currentBlank: () => blank, cutGeometry: () => ({ contours: [] }), partRows: () => [] });
    activate(beside);
    await runCommand("cut.printLayout");
    expect(last()).toEqual({ text: translate("Nothing is on the film — nest the parts or use Layout → Place Pattern on Blank first."), kind: "warn" });
  });
});

describe("Widen Blank to Fit on a 60 in roll", () => {
  const w = (inches: number) => formatLength(inches, "coarse");
  const grip = "Blank widened {old} → {new} — that is inside the last {grip} of the roll, where the film is gripped and the edge is rarely straight. It will cut, and only cut true if the film is loaded square and held flat.";
  const safe = "Blank widened {old} → {new} — past the {safe} safe width for this roll. Only cut this if you can hold the film flat to the edge.";
  const cases: Array<[string, number | null, string, string, number]> = [
    ["in the gripped edge", 59.7, translate(grip, { old: w(56), new: w(59.7), grip: w(0.5) }), "warn", 59.7],
    ["past the safe width", 58.5, translate(safe, { old: w(56), new: w(58.5), safe: w(58) }), "warn", 58.5],
    ["within the safe width", 57, translate("Blank widened from {old} to {new} across the roll", { old: w(56), new: w(57) }), "success", 57],
    [
      "wider than the roll",
      61,
      translate("That part needs {needed} across — wider than the {roll} film on this roll. It needs wider film.", { needed: w(61), roll: w(60) }),
      "warn",
      56,
    ],
    ["nothing too wide", null, translate("Every part already fits across the {width} blank", { width: w(56) }), "success", 56],
    ["already wide enough", 55, translate("The blank is already wide enough"), "success", 56],
  ];

  it.each(cases)("%s", async (_name, needed, text, kind, after) => {
    const id = blanksStore.getState().add({ widthIn: 100, heightIn: 56, origin: 4, material: "60 in roll", materialRollId: null, thicknessIn: null });
    const { engine, calls } = engineDouble({ neededBlankWidthIn: () => needed });
    activate(engine);
    await runCommand("layout.widenBlank");
    expect(last()).toEqual({ text, kind });
    const blank = blanksStore.getState().blanks.find((b) => b.id === id)!;
    expect(blank.heightIn).toBe(after);
    if (after !== 56) expect(calls.at(-1)).toEqual(["setBlanks", blanksStore.getState().blanks, id]);
  });

  it("without a blank says so", async () => {
    const { engine } = engineDouble({ neededBlankWidthIn: () => 70 });
    activate(engine);
    await runCommand("layout.widenBlank");
    expect(last()).toEqual({ text: translate("No blank set — Layout → Material Blanks"), kind: "warn" });
  });
});

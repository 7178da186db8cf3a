import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { noticeStore } from "../../foundation/notices";
import { translate } from "../../foundation/translate";
import { docTabsStore, initialDocTabs } from "../../service/documents/docTabs";
import { shortcutStore } from "../commands/shortcutStore";
import { CanvasContextMenu, contextMenuEntries, contextMenuSeparator, menuEdgeGap, type ContextMenuItem, type MenuFacts } from "./contextMenu";
import { partColours } from "./partColours";
import { applyOpenStrip, closeToolStrip, engineToolChanged, openToolStrip, runStripExtra } from "./strips";
import { activate, engineDouble } from "./testing/engineDouble";
import { runToolButton } from "./toolButtons";
import { resetWorkspace, workspaceStore } from "./workspaceStore";

const lastNotice = () => noticeStore.getState().notices.at(-1);
const ws = () => workspaceStore.getState();

beforeEach(() => {
  localStorage.clear();
  resetWorkspace();
  shortcutStore.getState().clear();
  noticeStore.setState({ notices: [] });
  docTabsStore.setState(initialDocTabs());
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe("runToolButton", () => {
  it("zoom-in zooms a step on the workspace bar and arms the zoom tool on the palette", async () => {
    const { engine, calls } = engineDouble();
    activate(engine);
    await runToolButton("zoom-in", "workspace");
    expect(calls).toEqual([["zoomStep", 1]]);
    expect(ws().armedButton).toBe("select-tool");
    calls.length = 0;
    await runToolButton("zoom-in", "palette");
    expect(calls).toEqual([["setTool", "zoom-in"]]);
    expect(ws().armedButton).toBe("zoom-in");
  });

  it("basic-weld welds the selection as a union", async () => {
    const { engine, calls } = engineDouble();
    activate(engine);
    await runToolButton("basic-weld", "workspace");
    expect(calls).toEqual([["weldSelection", "union"]]);
  });

  it("without an engine: clear-nest says no document, the others name their button", async () => {
    await runToolButton("clear-nest", "workspace");
    expect(lastNotice()).toMatchObject({ kind: "warn", text: translate("No document open.") });
    await runToolButton("rotate-90", "workspace");
    expect(lastNotice()).toMatchObject({ kind: "warn", text: translate("Rotate 90°") + translate(" — no document open.") });
  });

  it("the shape button arms the shape chosen last", async () => {
    const { engine, calls } = engineDouble();
    activate(engine);
    await runToolButton("star", "palette");
    await runToolButton("select-tool", "palette");
    calls.length = 0;
    await runToolButton("shape-tool", "palette");
    expect([ws().armedButton, ws().paletteShape, calls]).toEqual(["star", "star", [["setTool", "star"]]]);
  });

  it("strip buttons open their strips without a document", async () => {
    await runToolButton("corner-rounding", "workspace");
    expect(ws().strip).toBe("roundCorner");
    await runToolButton("power-weed", "workspace");
    expect(ws().strip).toBe("weed");
  });
});

describe("the strips follow the engine's tool", () => {
  it("a slice tool reported by the engine arms slice-tool and opens the slice strip straight", () => {
    const { engine, calls } = engineDouble();
    activate(engine);
    engineToolChanged("slice");
    expect([ws().armedButton, ws().strip, ws().stripValues.curve]).toEqual(["slice-tool", "slice", "straight"]);
    expect(calls).toContainEqual(["setSliceMode", "straight"]);
  });

  it("text and node open theirs; another tool closes a strip of another engine tool, not a plain one", () => {
    const { engine } = engineDouble({ currentTool: () => "select", selectedTextSpec: () => null, selectedTextKey: () => null });
    activate(engine);
    engineToolChanged("node");
    expect(ws().strip).toBe("node");
    engineToolChanged("move");
    expect([ws().armedButton, ws().strip]).toEqual(["move", null]);
    openToolStrip("roundCorner");
    engineToolChanged("pan");
    expect(ws().strip).toBe("roundCorner");
  });

  it("Edge Wrap arms its button and the edge tool; closing goes back to Select", () => {
    let tool = "select";
    const { engine, calls } = engineDouble({ currentTool: () => tool, setTool: (t: string) => void (tool = t) });
    activate(engine);
    openToolStrip("overlap");
    expect([ws().armedButton, tool]).toEqual(["edge-wrap", "edge"]);
    closeToolStrip();
    expect([ws().strip, ws().armedButton, tool]).toEqual([null, "select-tool", "select"]);
    expect(calls.filter((c) => c[0] === "setTool")).toEqual([
      ["setTool", "edge"],
      ["setTool", "select"],
    ]);
  });

  it("the Text strip fills from the selected text", () => {
    const spec = { text: "ZEFT", fontId: "sans", size: 192, tracking: 0, lineSpacing: 1.2, align: "right", sizeIn: 2, trackingIn: 0.05 };
    const { engine } = engineDouble({ selectedTextSpec: () => spec, selectedTextKey: () => 7 });
    activate(engine);
    openToolStrip("text");
    expect(ws().stripValues).toMatchObject({ text: "ZEFT", font: "sans", size: "2.000", tracking: "0.050", spacing: "1.2", align: "right" });
  });
});

describe("strip Apply and extras", () => {
  /** An engine whose outline Apply takes an undo step only when `works`. */
  function outlineEngine(works: boolean) {
    const history: unknown[] = [];
    return engineDouble({
      history,
      currentTool: () => "contour",
      offsetSelection: async () => {
        if (works) history.push({});
      },
      setTool: () => undefined,
      roundPickedCorners: () => history.push({}),
    });
  }

  it("a successful Apply closes the strip; a refused one leaves it open", async () => {
    activate(outlineEngine(false).engine);
    openToolStrip("outline");
    await applyOpenStrip();
    expect(ws().strip).toBe("outline");
    activate(outlineEngine(true).engine);
    await applyOpenStrip();
    expect(ws().strip).toBe(null);
  });

  it("node extras leave the strip open even when they change the drawing", async () => {
    activate(outlineEngine(true).engine);
    openToolStrip("node");
    await runStripExtra("round");
    expect(ws().strip).toBe("node");
  });

  it("without a document Apply warns and the strip stays", async () => {
    openToolStrip("weed");
    await applyOpenStrip();
    expect(ws().strip).toBe("weed");
    expect(lastNotice()).toMatchObject({ kind: "warn", text: translate("No document open.") });
  });
});

describe("the canvas context menu", () => {
  const facts = (over: Partial<MenuFacts> = {}): MenuFacts => ({
    nodeTool: false,
    nodesPicked: 0,
    selected: 1,
    nestedSelected: false,
    nestedOnBlank: false,
    measurements: 0,
    ...over,
  });
  const none = { measurement: null, guide: null, blank: null };
  const entry = (entries: ReturnType<typeof contextMenuEntries>, command: string) =>
    entries.find((e): e is ContextMenuItem => e !== contextMenuSeparator && e.command === command)!;

  it("with the node tool and three nodes picked: Delete Nodes (3), Join Nodes disabled", () => {
    const entries = contextMenuEntries(facts({ nodeTool: true, nodesPicked: 3 }), none);
    expect(entry(entries, "arrange.deleteNode")).toMatchObject({ label: translate("Delete Nodes ({n})", { n: 3 }), disabled: false });
    expect(entry(entries, "arrange.joinNodes")).toMatchObject({ disabled: true, title: translate("Pick the two loose ends to join") });
    expect(entry(entries, "arrange.nodeCorner").disabled).toBe(false);
    const two = contextMenuEntries(facts({ nodeTool: true, nodesPicked: 2 }), none);
    expect(entry(two, "arrange.joinNodes").disabled).toBe(false);
    expect(contextMenuEntries(facts(), none).some((e) => e !== contextMenuSeparator && e.command === "arrange.insertNodeHere")).toBe(false);
  });

  it("the active blank's Use This Blank is disabled; another blank's is not", () => {
    const active = contextMenuEntries(facts(), { ...none, blank: { id: "b", label: "60 in roll", active: true } });
    expect(entry(active, "layout.useBlankHere")).toMatchObject({ label: translate("Use This Blank ({label})", { label: "60 in roll" }), disabled: true });
    const other = contextMenuEntries(facts(), { ...none, blank: { id: "c", label: "x", active: false } });
    expect(entry(other, "layout.useBlankHere").disabled).toBe(false);
  });

  it("shows the first bound chord: F8 on Copy", () => {
    shortcutStore.getState().bind("edit.copy", "F8");
    expect(entry(contextMenuEntries(facts(), none), "edit.copy").accel).toBe("F8");
  });

  it("needs a selection for the selection entries and nested parts for Clear", () => {
    const entries = contextMenuEntries(facts({ selected: 0 }), none);
    for (const c of ["layout.addToBlank", "arrange.nesting", "transform.cutInHalfH", "layout.clearSelected", "layout.clearAll", "view.clearDimensions"])
      expect(entry(entries, c).disabled).toBe(true);
    expect(entry(entries, "edit.selectAll").disabled).toBe(false);
  });

  it("stays 4 px inside the window and closes on Escape and on a press outside", () => {
    vi.spyOn(HTMLElement.prototype, "offsetWidth", "get").mockReturnValue(200);
    vi.spyOn(HTMLElement.prototype, "offsetHeight", "get").mockReturnValue(300);
    const onClose = vi.fn();
    const onPick = vi.fn();
    const entries = contextMenuEntries(facts(), none);
    render(<CanvasContextMenu x={window.innerWidth - 10} y={window.innerHeight - 10} entries={entries} onPick={onPick} onClose={onClose} />);
    const menu = screen.getByRole("menu");
    expect(menu.style.left).toBe(`${window.innerWidth - 200 - menuEdgeGap}px`);
    expect(menu.style.top).toBe(`${window.innerHeight - 300 - menuEdgeGap}px`);
    fireEvent.click(menu.querySelector('[data-command="edit.selectAll"]')!);
    expect(onPick).toHaveBeenCalledWith("edit.selectAll");
    fireEvent.pointerDown(menu);
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.pointerDown(document.body);
    expect(onClose).toHaveBeenCalledTimes(1);
    act(() => void fireEvent.keyDown(window, { key: "Escape" }));
    expect(onClose).toHaveBeenCalledTimes(2);
  });
});

describe("the part colours", () => {
  it("are 200: five greys, then rows from dark to light", () => {
    expect(partColours).toHaveLength(200);
    expect(new Set(partColours).size).toBe(200);
    expect(partColours.slice(0, 5)).toEqual(["#000000", "#404040", "#808080", "#c0c0c0", "#ffffff"]);
    // hue 0, 72 % saturation, 32 % lightness
    expect(partColours[5]).toBe("#8c1717");
    expect(partColours.every((c) => /^#[0-9a-f]{6}$/.test(c))).toBe(true);
  });
});

// The tool option strips: their table, the values model, the strip component
// (Apply, the Enter rules, advanced fields, extras) and what Apply calls.
import { act, cleanup, fireEvent, render, renderHook, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { noticeStore } from "../../foundation/notices";
import { advancedStore } from "../../foundation/switches";
import { translate } from "../../foundation/translate";
import { setUnits } from "../../foundation/units";
import type { EditorEngine } from "../engine/EditorEngine";
import { ToolStrip, useToolStripValues, type ToolStripProps } from "../components/ToolStrip";
import { applyToolStrip, noDocumentWarning } from "./applyToolStrip";
import { convertStripValues, initialStripValues, readStripLength, readStripNumber } from "./stripValues";
import { toolStripDefs, toolStripIds, type ToolStripId } from "./toolStripDefs";

beforeEach(() => {
  setUnits("imperial");
  advancedStore.getState().set(false);
});

afterEach(() => {
  cleanup();
  document.body.innerHTML = "";
});

describe("the strip table", () => {
  it("holds every strip as written", () => {
    expect(Object.keys(toolStripDefs)).toEqual([...toolStripIds]);
    expect(toolStripDefs).toMatchSnapshot();
  });
});

describe("strip values", () => {
  const wrap = toolStripDefs.overlap;

  it("open with the defaults and the default lengths written in the display unit", () => {
    expect(initialStripValues(wrap, "imperial")).toEqual({ amount: "0.100", angle: "0", radius: "0", inward: "0" });
    expect(initialStripValues(toolStripDefs.text, "metric")).toMatchObject({ size: "50.80", tracking: "0.00", spacing: "1.2", font: "roboto-regular" });
  });

  it.each([
    ["3 mm", 3 / 25.4],
    ["0,25", 0.25],
    ["1/4", 0.1],
    ["abc", 0.1],
    ["", 0.1],
  ])("Wrap Amount %j in inch mode reads %f in", (typed, inches) => {
    expect(readStripLength(wrap, { ...initialStripValues(wrap, "imperial"), amount: typed }, "amount", "imperial")).toBeCloseTo(inches, 12);
  });

  it("numbers fall back to the default when they are not finite", () => {
    const array = toolStripDefs.array;
    expect(readStripNumber(array, { cols: "2.6" }, "cols")).toBe(2.6);
    expect(readStripNumber(array, { cols: "x" }, "cols")).toBe(2);
    expect(readStripNumber(array, { cols: "Infinity" }, "cols")).toBe(2);
  });

  it("a change to metric rewrites typed lengths in millimetres at 2 decimals and leaves other fields alone", () => {
    const outline = toolStripDefs.outline;
    const typed = { dir: "in", amount: "0.125", keep: "1" };
    expect(convertStripValues(outline, typed, "imperial", "metric")).toEqual({ dir: "in", amount: (0.125 * 25.4).toFixed(2), keep: "1" });
    // A text that does not parse is kept as typed.
    expect(convertStripValues(outline, { amount: "lots" }, "imperial", "metric").amount).toBe("lots");
  });

  it("the values hook follows the display unit", () => {
    const { result } = renderHook(() => useToolStripValues("outline"));
    act(() => result.current[1]("amount", "0.125"));
    act(() => setUnits("metric"));
    expect(result.current[0].amount).toBe("3.17");
    act(() => setUnits("imperial"));
    expect(result.current[0].amount).toBe("0.125");
  });
});

function strip(id: ToolStripId, props: Partial<ToolStripProps> = {}) {
  const onApply = vi.fn();
  const onExtra = vi.fn();
  const onClose = vi.fn();
  const values = initialStripValues(toolStripDefs[id], "imperial");
  const view = render(
    <ToolStrip id={id} values={values} onChange={() => {}} onApply={onApply} onExtra={onExtra} onClose={onClose} selected={1} busy={false} {...props} />,
  );
  return { onApply, onExtra, onClose, ...view };
}

const applyButton = () => document.querySelector<HTMLButtonElement>("[data-action='apply']");

describe("the strip", () => {
  it.each(toolStripIds.map((id) => [id]))("%s with nothing selected", (id) => {
    strip(id, { selected: 0 });
    const def = toolStripDefs[id];
    const button = applyButton();
    if (def.noApply) {
      expect(button).toBeNull();
      return;
    }
    const free = ["overlap", "text", "trace"].includes(id);
    expect(button!.disabled).toBe(!free);
    expect(button!.title).toBe(free ? "" : translate("Select an object first"));
    expect(button!.textContent).toBe(translate("Apply"));
  });

  it("shows Working… while the engine is busy, disabled", () => {
    strip("outline", { busy: true });
    expect(applyButton()!.textContent).toBe(translate("Working…"));
    expect(applyButton()!.disabled).toBe(true);
  });

  it("applies on Enter, except from a button, a text area, a choice list, an input elsewhere or under a dialog", () => {
    const { onApply } = strip("text");
    const outside = document.body.appendChild(document.createElement("input"));
    const enter = (target: Element, init: KeyboardEventInit = {}) => {
      (target as HTMLElement).focus();
      fireEvent.keyDown(target, { key: "Enter", ...init });
    };
    const sizeInput = document.querySelector<HTMLInputElement>("[data-key='size']")!;
    enter(sizeInput);
    expect(onApply).toHaveBeenCalledTimes(1);
    enter(document.body);
    expect(onApply).toHaveBeenCalledTimes(2);
    for (const target of [applyButton()!, document.querySelector("[data-key='text']")!, document.querySelector("[data-key='font']")!, outside]) enter(target);
    expect(onApply).toHaveBeenCalledTimes(2);
    // Ctrl+Enter in the text area places the text; plain Enter there starts a line.
    enter(document.querySelector("[data-key='text']")!, { ctrlKey: true });
    expect(onApply).toHaveBeenCalledTimes(3);
    const modal = document.body.appendChild(document.createElement("div"));
    modal.className = "modal";
    enter(sizeInput);
    expect(onApply).toHaveBeenCalledTimes(3);
  });

  it("Enter does nothing while Apply is not possible", () => {
    const { onApply } = strip("outline", { selected: 0 });
    fireEvent.keyDown(document.body, { key: "Enter" });
    expect(onApply).not.toHaveBeenCalled();
  });

  it("shows advanced fields and extras only while the advanced switch is on", () => {
    strip("node");
    expect(document.querySelector("[data-key='divide']")).toBeNull();
    expect(document.querySelector("[data-extra='segArc']")).toBeNull();
    act(() => advancedStore.getState().set(true));
    expect(document.querySelector("[data-key='divide']")).not.toBeNull();
    expect(document.querySelector("[data-extra='segArc']")).not.toBeNull();
  });

  it("disables node extras until a node is picked, and names them by their label", () => {
    const { onExtra, rerender, onApply, onClose } = strip("node", { nodePicks: 0 });
    const extra = (key: string) => document.querySelector<HTMLButtonElement>(`[data-extra='${key}']`)!;
    expect(extra("delete").disabled).toBe(true);
    expect(extra("delete").title).toBe(translate("Pick a node first"));
    expect(extra("reverse").disabled).toBe(false);
    rerender(
      <ToolStrip
        id="node"
        values={initialStripValues(toolStripDefs.node, "imperial")}
        onChange={() => {}}
        onApply={onApply}
        onExtra={onExtra}
        onClose={onClose}
        selected={1}
        busy={false}
        nodePicks={2}
      />,
    );
    expect(extra("delete").disabled).toBe(false);
    expect(extra("delete").title).toBe(translate("Delete"));
    fireEvent.click(extra("round"));
    expect(onExtra).toHaveBeenCalledWith("round");
    fireEvent.click(screen.getByText(translate("Close")));
    expect(onClose).toHaveBeenCalled();
  });

  it("shows lengths in the display unit and choices of lengths with None for 0", () => {
    setUnits("metric");
    strip("overlap");
    expect(document.querySelector("[data-key='amount']")!.parentElement!.textContent).toContain("mm");
    const choices = [...document.querySelectorAll("[data-key='radius'] option")].map((o) => o.textContent);
    expect(choices).toEqual([translate("None"), "1.27 mm", "2.54 mm", "5.08 mm", "7.62 mm"]);
  });
});

describe("applyToolStrip", () => {
  function fakeEngine(): EditorEngine & Record<string, ReturnType<typeof vi.fn>> {
    return {
      content: {},
      refuse: vi.fn(),
      offsetSelection: vi.fn(async () => {}),
      roundCornersSelection: vi.fn(async () => {}),
      weedBorderSelection: vi.fn(async () => {}),
      powerWeedSelection: vi.fn(async () => {}),
      array: vi.fn(),
      convertSelection: vi.fn(async () => {}),
      reduceNodesSelection: vi.fn(async () => {}),
    } as unknown as EditorEngine & Record<string, ReturnType<typeof vi.fn>>;
  }
  const values = (id: ToolStripId, typed: Record<string, string>) => ({ ...initialStripValues(toolStripDefs[id], "imperial"), ...typed });

  it("Weed draws the border alone with both counts 0, and power weeds with cuts", async () => {
    const engine = fakeEngine();
    await applyToolStrip(engine, "weed", values("weed", { cols: "0", rows: "0" }), "imperial");
    expect(engine.weedBorderSelection).toHaveBeenCalledWith(0.1);
    expect(engine.powerWeedSelection).not.toHaveBeenCalled();
    await applyToolStrip(engine, "weed", values("weed", { cols: "2", rows: "-3", offset: "0.2" }), "imperial");
    expect(engine.powerWeedSelection).toHaveBeenCalledWith(0.2, 2, 0);
  });

  it("Array rounds its counts", async () => {
    const engine = fakeEngine();
    await applyToolStrip(engine, "array", values("array", { cols: "2.6", rows: "1.2", gap: "5 mm" }), "imperial");
    expect(engine.array).toHaveBeenCalledWith(3, 1, 5 / 25.4);
  });

  it.each([
    ["outline", { dir: "in", amount: "0.2", keep: "1" }, "offsetSelection", [-0.2, { keepOriginal: true }]],
    ["outline", {}, "offsetSelection", [0.125, { keepOriginal: false }]],
    ["roundCorner", { radius: "0.3", corners: "inner" }, "roundCornersSelection", [0.3, "inner"]],
    ["roundCorner", { corners: "sideways" }, "roundCornersSelection", [0.1, "all"]],
    ["convertPolyarc", { tolerance: "0.01" }, "convertSelection", ["polyarc", 0.01]],
    ["convertPolygon", {}, "convertSelection", ["polygon", 0.001]],
    ["reduceNodes", { tolerance: "abc" }, "reduceNodesSelection", [0.002]],
  ] as const)("%s with %j calls %s", async (id, typed, method, args) => {
    const engine = fakeEngine();
    await applyToolStrip(engine, id, values(id, typed), "imperial");
    expect(engine[method]).toHaveBeenCalledWith(...args);
  });

  it("without a document warns No document open.", async () => {
    const engine = fakeEngine();
    (engine as unknown as { content: null }).content = null;
    await applyToolStrip(engine, "outline", values("outline", {}), "imperial");
    expect(engine.refuse).toHaveBeenCalledWith(noDocumentWarning);
    expect(engine.offsetSelection).not.toHaveBeenCalled();
    await applyToolStrip(null, "outline", values("outline", {}), "imperial");
    expect(noticeStore.getState().notices.at(-1)).toMatchObject({ kind: "warn", text: translate("No document open.") });
  });
});

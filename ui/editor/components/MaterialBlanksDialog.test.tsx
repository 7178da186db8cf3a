import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import paper from "paper";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { noticeStore } from "../../foundation/notices";
import { translate } from "../../foundation/translate";
import { measureShown, sizeShown } from "../../foundation/shownUnits";
import { setUnits } from "../../foundation/units";
import { ZeftError } from "../../foundation/errors";
import { resetServiceClientForTests } from "../../service/client";
import { blanksStore } from "../blanks/blanksStore";
import { EditorEngine } from "../engine/EditorEngine";
import { MaterialBlanksDialog, rememberedName, type BlankFilesCalls, type SaveLayoutInput } from "./MaterialBlanksDialog";

// Opening a drawing and drawing the canvas take a while on a busy machine.
vi.setConfig({ testTimeout: 20_000 });

const field = (name: string) => screen.getByLabelText(translate(name)) as HTMLInputElement;
const button = (name: string) => screen.getByRole("button", { name: translate(name) });
const values = () => [field("Width").value, field("Height").value, field("Thickness").value];
const notices = () => noticeStore.getState().notices.map((n) => [n.kind, n.text]);

/** An engine with one part drawn in code: a rectangle w × h inches at (x, y) inches. */
function engineWithPart(w: number, h: number, x = 0, y = -20): EditorEngine {
  const engine = new EditorEngine({ width: 800, height: 600 });
  engine.activate();
  const content = new paper.Group();
  engine.layers.art.addChild(content);
  engine.content = content;
  const part = new paper.Path.Rectangle({ point: [x * 96, y * 96], size: [w * 96, h * 96] });
  part.name = "p";
  content.addChild(part);
  return engine;
}

function fakeFiles(over: Partial<BlankFilesCalls> = {}): BlankFilesCalls & { saved: SaveLayoutInput[] } {
  const saved: SaveLayoutInput[] = [];
  return {
    saved,
    listRolls: async () => [],
    listLayouts: async () => [],
    saveLayout: async (input) => {
      saved.push(input);
      return { id: "l1" };
    },
    deleteLayout: async () => undefined,
    ...over,
  };
}

beforeEach(() => {
  localStorage.clear();
  blanksStore.getState().reload();
  noticeStore.getState().clear();
  resetServiceClientForTests({ url: "http://127.0.0.1:9" });
});

afterEach(() => {
  cleanup();
  setUnits("imperial");
  resetServiceClientForTests(null);
});

describe("Material Blanks dialog", () => {
  it("starts from the first preset: 300 × 58 in, 0.008 in thick", () => {
    render(<MaterialBlanksDialog engine={null} files={null} onClose={() => {}} />);
    expect(values()).toEqual(["300", "58", "0.008"]);
    expect((screen.getByLabelText(translate("Material")) as HTMLSelectElement).selectedOptions[0]!.textContent).toBe(translate("{width} roll", { width: "60 in" }));
  });

  it("offers the shop's rolls in place of the presets, the first one chosen, with its stock", async () => {
    const files = fakeFiles({
      listRolls: async () => [
        { id: "r1", name: "Gloss", film_type: "PPF", width_in: 60, thickness_in: 0.006, length_remaining_yd: 25 },
        { id: "r2", name: "Matte", film_type: null, width_in: 48, thickness_in: null, length_remaining_yd: null },
      ],
    });
    render(<MaterialBlanksDialog engine={null} files={files} onClose={() => {}} />);
    await waitFor(() => expect(values()).toEqual(["300", "60", "0.006"]));
    const options = [...(screen.getByLabelText(translate("Material")) as HTMLSelectElement).options].map((o) => o.textContent);
    expect(options).toEqual(["Gloss — PPF — 60.0 in", "Matte — 48.0 in"]);
    expect(screen.getByText(measureShown("25.0 yd"))).toBeTruthy();
    fireEvent.change(screen.getByLabelText(translate("Material")), { target: { value: "r2" } });
    expect(values()).toEqual(["300", "48", "0"]);
  });

  it("swaps width and height with the orientation and converts typed values with the display unit", () => {
    render(<MaterialBlanksDialog engine={null} files={null} onClose={() => {}} />);
    fireEvent.click(button("Portrait"));
    expect(values()).toEqual(["58", "300", "0.008"]);
    fireEvent.click(button("Landscape"));
    fireEvent.change(field("Width"), { target: { value: "100" } });
    act(() => setUnits("metric"));
    expect(values()).toEqual(["2540", "1473.2", "0.2"]);
    act(() => setUnits("imperial"));
    expect(values()).toEqual(["100", "58", "0.008"]);
  });

  it("does nothing on Apply with a width of 0", () => {
    const onClose = vi.fn();
    render(<MaterialBlanksDialog engine={null} files={null} onClose={onClose} />);
    fireEvent.change(field("Width"), { target: { value: "0" } });
    fireEvent.click(button("Apply"));
    expect(blanksStore.getState().blanks).toEqual([]);
    expect(onClose).not.toHaveBeenCalled();
  });

  it("applies to the store and the engine, reveals the blank and warns when the pattern will not fit", () => {
    const engine = engineWithPart(320, 10);
    const onClose = vi.fn();
    render(<MaterialBlanksDialog engine={engine} files={null} onClose={onClose} />);
    fireEvent.click(screen.getByRole("checkbox", { name: translate("Move the pattern onto the blank") }));
    fireEvent.click(button("Apply"));
    const { blanks, activeId } = blanksStore.getState();
    expect(blanks).toHaveLength(1);
    expect(blanks[0]).toMatchObject({ widthIn: 300, heightIn: 58, thicknessIn: 0.008, material: "60 in roll", origin: 0, atYIn: 0 });
    expect(engine.activeBlank()?.id).toBe(activeId);
    expect(engine.scope.view.bounds.contains(engine.blankBounds()!)).toBe(true);
    expect(engine.content!.bounds.topLeft.equals(new paper.Point(0, 0))).toBe(true);
    expect(notices()).toContainEqual(["warn", translate("The pattern is larger than this blank — it will not fit on one sheet.")]);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("edits the chosen blank, makes a clicked one active and removes one", () => {
    blanksStore.getState().add({ widthIn: 100, heightIn: 20, origin: 0, material: "24 in roll", materialRollId: null, thicknessIn: null });
    const second = blanksStore.getState().add({ widthIn: 50, heightIn: 10, origin: 0, material: "", materialRollId: null, thicknessIn: 0.01 });
    const engine = engineWithPart(1, 1);
    render(<MaterialBlanksDialog engine={engine} files={null} onClose={() => {}} />);
    expect(values()).toEqual(["50", "10", "0.01"]);
    const rows = screen.getAllByRole("listitem");
    expect(rows.map((r) => r.textContent)).toEqual([
      `${translate("{width} roll", { width: "24 in" })}${sizeShown(100, 20, "coarse", "imperial")}✕`,
      `●${translate("Unnamed")}${sizeShown(50, 10, "coarse", "imperial")}✕`,
    ]);
    // A shop working in millimetres reads the list in millimetres.
    act(() => setUnits("metric"));
    expect(screen.getAllByRole("listitem").map((r) => r.querySelector(".blanks__size")?.textContent)).toEqual([
      measureShown("2540 × 508 mm"),
      measureShown("1270 × 254 mm"),
    ]);
    act(() => setUnits("imperial"));
    fireEvent.click(rows[0]!);
    expect(blanksStore.getState().activeId).not.toBe(second);
    expect(values()).toEqual(["100", "20", ""]);
    expect((screen.getByLabelText(translate("Material")) as HTMLSelectElement).value).toBe("roll-24");
    fireEvent.change(field("Height"), { target: { value: "22" } });
    fireEvent.click(button("Apply"));
    expect(blanksStore.getState().blanks.map((b) => b.heightIn)).toEqual([22, 10]);
    cleanup();
    render(<MaterialBlanksDialog engine={engine} files={null} onClose={() => {}} />);
    fireEvent.click(screen.getAllByRole("button", { name: translate("Remove this blank. Parts on it stay where they are.") })[0]!);
    expect(blanksStore.getState().blanks.map((b) => b.id)).toEqual([second]);
    expect(engine.allBlanks().map((b) => b.id)).toEqual([second]);
  });

  it("remembers the size under its name, with at most 2 decimals", async () => {
    const files = fakeFiles();
    render(<MaterialBlanksDialog engine={null} files={files} onClose={() => {}} />);
    fireEvent.change(field("Width"), { target: { value: "100.125" } });
    fireEvent.click(screen.getByRole("checkbox", { name: translate("Remember this size") }));
    fireEvent.click(button("Apply"));
    await waitFor(() => expect(files.saved).toHaveLength(1));
    expect(files.saved[0]).toEqual({
      blankWIn: 100.125,
      blankHIn: 58,
      thicknessIn: 0.008,
      materialRollId: null,
      name: "100.13 × 58 in",
      originAnchor: "top-left",
      orientation: "landscape",
    });
    await waitFor(() => expect(notices()).toContainEqual(["success", translate("Blank size remembered for this shop.")]));
  });

  it.each([
    [null, 300, 58, "metric", "7620 × 1473.2 mm"],
    [{ id: "r", nominalIn: null, stock: "Gloss — PPF", widthIn: 60, lengthIn: 300, thicknessIn: 0, rollId: "r", remainingYd: null }, 1 / 3, 2, "imperial", "Gloss — PPF — 0.33 × 2 in"],
  ] as const)("names a remembered size %#", (choice, w, h, units, want) => {
    expect(rememberedName(choice, w, h, units)).toBe(want);
  });

  it("has no Remember this size without a service client", () => {
    resetServiceClientForTests({ url: "" });
    render(<MaterialBlanksDialog engine={null} files={null} onClose={() => {}} />);
    expect(screen.queryByRole("checkbox", { name: translate("Remember this size") })).toBeNull();
    expect(screen.getByRole("checkbox", { name: translate("Move the pattern onto the blank") })).toBeTruthy();
  });

  it("reports a failing listRolls with its context and keeps the presets", async () => {
    const files = fakeFiles({
      listRolls: () => Promise.reject(new ZeftError("ZEFT_OFFLINE")),
      listLayouts: () => Promise.reject(new Error("the table is gone")),
    });
    render(<MaterialBlanksDialog engine={null} files={files} onClose={() => {}} />);
    await waitFor(() => expect(noticeStore.getState().notices).toHaveLength(2));
    const texts = noticeStore.getState().notices.map((n) => n.text);
    expect(texts.some((t) => t.includes(translate("Loading the shop's material rolls")))).toBe(true);
    expect(texts.some((t) => t.startsWith(translate("Loading saved blank sizes")))).toBe(true);
    expect(values()).toEqual(["300", "58", "0.008"]);
  });

  it("picks a saved size and forgets it", async () => {
    const deleted: string[] = [];
    const files = fakeFiles({
      listLayouts: async () => [{ id: "l7", blank_w_in: 40, blank_h_in: 120, thickness_in: 0.01, origin_anchor: "bottom-right", material_roll_id: null, name: "40 × 120 in" }],
      deleteLayout: async (id) => {
        deleted.push(id);
      },
    });
    render(<MaterialBlanksDialog engine={null} files={files} onClose={() => {}} />);
    const saved = await screen.findByLabelText(translate("Saved sizes"));
    fireEvent.change(saved, { target: { value: "l7" } });
    expect(values()).toEqual(["40", "120", "0.01"]);
    expect(button("Portrait").getAttribute("aria-pressed")).toBe("true");
    fireEvent.click(button("Forget"));
    await waitFor(() => expect(notices()).toContainEqual(["success", translate("Saved size forgotten.")]));
    expect(deleted).toEqual(["l7"]);
    expect(screen.queryByLabelText(translate("Saved sizes"))).toBeNull();
  });
});

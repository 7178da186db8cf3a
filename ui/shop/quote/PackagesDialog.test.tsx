// @vitest-environment jsdom
// The Packages dialog on the real engine with the three-part drawing: ticks,
// packages, pieces, names, and "Apply to job" through a Save that answers
// as File → Save would.
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { EditorEngine } from "../../editor/engine/EditorEngine";
import { translate as t } from "../../foundation/translate";
import { formatArea } from "../../foundation/units";
import { noJobWarning, PackagesDialog, refusedSaveWarning, type QuoteTab, type SaveAnswer } from "./PackagesDialog";
import { openThreeParts } from "./testing/threeParts";

vi.setConfig({ testTimeout: 20_000 });
afterEach(cleanup);

const kit: QuoteTab = { title: "Kia Rio", projectId: "job-1", serverPatternId: null, dirty: false };

function show(engine: EditorEngine | null, over: { tab?: QuoteTab; save?: () => Promise<SaveAnswer> } = {}) {
  const calls = { closed: 0, opened: [] as Array<string | null> };
  const save = vi.fn(over.save ?? (async () => "saved" as SaveAnswer));
  render(
    <PackagesDialog
      engine={engine}
      tab={over.tab ?? kit}
      save={save}
      onClose={() => calls.closed++}
      openQuote={(w) => calls.opened.push(w)}
    />,
  );
  return { calls, save };
}

const button = (name: string) => screen.getByRole("button", { name: t(name) }) as HTMLButtonElement;
const rowOf = (id: string) => document.querySelector<HTMLElement>(`[data-part-id="${id}"]`)!;

describe("ticks", () => {
  it("quotes all three until one is ticked, ticks by a click on the row, and clears the ticks", async () => {
    const { engine, ids } = await openThreeParts();
    show(engine);
    screen.getByText(t("Quoting all {n} part(s) — tick the ones you are selling", { n: 3 }));
    expect(button("Tick selected").disabled).toBe(true);
    fireEvent.click(rowOf(ids.roof));
    screen.getByText(t("{k} of {n} part(s) in the quote", { k: 1, n: 3 }));
    expect(engine.partRows().map((r) => r.inQuote)).toEqual([false, true, false]);
    fireEvent.click(button("Clear ticks"));
    screen.getByText(t("Quoting all {n} part(s) — tick the ones you are selling", { n: 3 }));
    expect(engine.quotePicks()).toBe(0);
  });

  it("ticks the parts selected on the drawing", async () => {
    const { engine, ids } = await openThreeParts();
    engine.selectParts([ids.hood, ids.door]);
    show(engine);
    fireEvent.click(button("Tick selected"));
    screen.getByText(t("{k} of {n} part(s) in the quote", { k: 2, n: 3 }));
  });

  it("says there is nothing to sort without a drawing", () => {
    show(null);
    screen.getByText(t("Nothing to sort - open a pattern first."));
    expect(button("Apply to job").disabled).toBe(true);
  });
});

describe("packages and pieces", () => {
  it("puts the selection in a package, groups it first with its count and area, and renames it on leaving", async () => {
    const { engine, ids } = await openThreeParts();
    engine.selectParts([ids.roof, ids.door]);
    show(engine);
    screen.getByText(t("{n} selected", { n: 2 }));
    expect(button("Add to package").disabled).toBe(true);
    const field = screen.getByLabelText(t("Package")) as HTMLInputElement;
    fireEvent.change(field, { target: { value: "  Roof kit " } });
    fireEvent.keyDown(field, { key: "Enter" });
    expect(field.value).toBe("");
    const groups = [...document.querySelectorAll<HTMLElement>(".pk__group")];
    expect(groups.map((g) => g.dataset.package)).toEqual(["Roof kit", ""]);
    // 2 × 3 in and 4 × 2 in: 14 sq in.
    expect(groups[0]!.textContent).toContain(t("{n} part(s), {a}", { n: 2, a: formatArea(14, "large") }));
    const name = groups[0]!.querySelector<HTMLInputElement>("input.pk__name")!;
    fireEvent.change(name, { target: { value: "   " } });
    fireEvent.blur(name);
    expect(engine.packages()).toEqual(["Roof kit"]);
    fireEvent.change(name, { target: { value: "Roof" } });
    fireEvent.blur(name);
    expect(engine.packages()).toEqual(["Roof"]);
    fireEvent.click(button("Take out"));
    expect(engine.packages()).toEqual([]);
  });

  it("sells two or more selected parts as one piece, never one", async () => {
    const { engine, ids } = await openThreeParts();
    engine.selectParts([ids.roof]);
    show(engine);
    fireEvent.change(screen.getByLabelText(t("Package")), { target: { value: "Roof set" } });
    expect(button("Sell as one piece").disabled).toBe(true);
    cleanup();
    engine.selectParts([ids.roof, ids.door]);
    show(engine);
    fireEvent.change(screen.getByLabelText(t("Package")), { target: { value: "Roof set" } });
    fireEvent.click(button("Sell as one piece"));
    expect(engine.quoteLines().map((l) => [l.kind, l.name, l.count])).toEqual([
      ["part", "hood", 1],
      ["piece", "Roof set", 2],
    ]);
  });

  it("stores a part's own name on leaving, an empty one included", async () => {
    const { engine, ids } = await openThreeParts();
    show(engine);
    const field = rowOf(ids.door).querySelector<HTMLInputElement>("input.pk__partName")!;
    expect(field.placeholder).toBe("door");
    fireEvent.change(field, { target: { value: "Left door" } });
    fireEvent.blur(field);
    expect(engine.partRows().find((r) => r.id === ids.door)!.customName).toBe("Left door");
    expect(rowOf(ids.door).querySelector<HTMLInputElement>("input.pk__partName")!.placeholder).toBe("door");
    fireEvent.change(field, { target: { value: "" } });
    fireEvent.blur(field);
    expect(engine.partRows().find((r) => r.id === ids.door)!.customName).toBeNull();
    // Clicking into the field does not toggle the tick.
    fireEvent.click(field);
    expect(engine.quotePicks()).toBe(0);
  });
});

describe("Apply to job", () => {
  it("on a catalogue kit opens Save As and not the Quote dialog", async () => {
    const { engine } = await openThreeParts();
    const saveAs: string[] = [];
    const { calls, save } = show(engine, {
      // File → Save on a tab without its own server copy: the Save As dialog opens.
      save: async () => {
        saveAs.push("Save As — new shop pattern");
        return "asked";
      },
    });
    fireEvent.click(button("Apply to job"));
    await vi.waitFor(() => expect(save).toHaveBeenCalledTimes(1));
    await Promise.resolve();
    expect(saveAs).toHaveLength(1);
    expect(calls).toEqual({ closed: 0, opened: [] });
  });

  it.each<[string, SaveAnswer, string | null, string | null]>([
    ["saved on a job", "saved", "job-1", null],
    ["refused", "refused", "job-1", refusedSaveWarning],
    ["saved without a job", "saved", null, noJobWarning],
  ])("%s: closes and opens the Quote dialog with its warning", async (_, answer, projectId, warning) => {
    const { engine } = await openThreeParts();
    const { calls } = show(engine, { tab: { ...kit, projectId }, save: async () => answer });
    fireEvent.click(button("Apply to job"));
    await vi.waitFor(() => expect(calls.opened).toEqual([warning]));
    expect(calls.closed).toBe(1);
  });
});

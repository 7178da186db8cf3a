// The Auto Nest panel over a real engine with parts drawn in code, and a
// scripted nest through the `__nest` hook.
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { clearHooks } from "../../foundation/testing/fakeShell";
import { translate } from "../../foundation/translate";
import { setUnits } from "../../foundation/units";
import type { MaterialBlank } from "../blanks/materialBlank";
import paper from "paper";
import { EditorEngine } from "../engine/EditorEngine";
import { loadGeometryEngine } from "../geometry/clipperEngine";
import type { NestRequest } from "../nest/nestCalls";
import { defaultNestSettings, nestSettingsStore } from "../nest/nestSettings";
import { AutoNestPanel } from "./AutoNestPanel";

vi.setConfig({ testTimeout: 20_000 });

const blank: MaterialBlank = { id: "b", atYIn: 0, widthIn: 60, heightIn: 24, origin: 4, material: "", materialRollId: null, thicknessIn: null, orientation: "landscape" };

/** An engine with two 1 in squares drawn in code, 10 in above the film. */
async function engineWithParts(withBlank = true): Promise<EditorEngine> {
  const engine = new EditorEngine({ width: 800, height: 600 });
  engine.activate();
  const content = new paper.Group();
  engine.layers.art.addChild(content);
  engine.content = content;
  for (const [name, x] of [["a", 0], ["b", 200]] as const) {
    const part = new paper.Path.Rectangle({ point: [x, -960], size: [96, 96] });
    part.name = name;
    part.strokeColor = new paper.Color("#000000");
    content.addChild(part);
  }
  if (withBlank) engine.setBlanks([blank], "b");
  return engine;
}

beforeAll(async () => {
  await loadGeometryEngine();
});

beforeEach(() => {
  localStorage.clear();
  setUnits("imperial");
  nestSettingsStore.getState().set({ ...defaultNestSettings });
  for (const level of ["info", "warn", "error"] as const) vi.spyOn(console, level).mockImplementation(() => {});
});

afterEach(() => {
  cleanup();
  clearHooks();
  vi.restoreAllMocks();
});

const byId = (id: string) => screen.getByTestId(id);

describe("the Auto Nest panel", () => {
  it("says what is selected and whether it goes onto the active blank", async () => {
    const engine = await engineWithParts();
    const { rerender } = render(<AutoNestPanel engine={engine} selected={0} onClose={() => {}} />);
    expect(byId("nestp-selected").textContent).toBe(translate("Nothing is selected.") + " · " + translate("onto the active blank"));
    rerender(<AutoNestPanel engine={engine} selected={2} onClose={() => {}} />);
    expect(byId("nestp-selected").textContent).toBe(translate("{n} part(s) selected", { n: 2 }) + " · " + translate("onto the active blank"));
    engine.setBlanks([], null);
    rerender(<AutoNestPanel engine={engine} selected={3} onClose={() => {}} />);
    expect(byId("nestp-selected").textContent).toBe(translate("{n} part(s) selected", { n: 3 }));
  });

  it("unchecks and disables Keep original for a re-lay", async () => {
    const engine = await engineWithParts();
    nestSettingsStore.getState().set({ keepOriginal: true });
    render(<AutoNestPanel engine={engine} selected={1} onClose={() => {}} />);
    const keep = byId("nestp-keep") as HTMLInputElement;
    expect(keep.checked).toBe(true);
    fireEvent.click(screen.getByLabelText(new RegExp(translate("Lay everything out again"))));
    expect(keep.checked).toBe(false);
    expect(keep.disabled).toBe(true);
    expect(screen.getByText(translate("Not for a re-lay: the parts it moves are the ones already there."))).toBeTruthy();
  });

  it.each([
    ["13", 0.125],
    ["abc", 0.125],
    ["-1", 0.125],
    ["0.25", 0.25],
    ["3 mm", 3 / 25.4],
  ])("a gap of %j leaves %f in stored when the field is left", async (typed, stored) => {
    const engine = await engineWithParts();
    render(<AutoNestPanel engine={engine} selected={1} onClose={() => {}} />);
    const gap = byId("nestp-gap") as HTMLInputElement;
    fireEvent.change(gap, { target: { value: typed } });
    fireEvent.blur(gap);
    expect(nestSettingsStore.getState().clearanceIn).toBeCloseTo(stored, 12);
    expect(gap.value).toBe(stored.toFixed(3));
  });

  it("a longest block under 1 in puts the stored one back, an empty field turns it off", async () => {
    const engine = await engineWithParts();
    nestSettingsStore.getState().set({ maxBlockIn: 40 });
    render(<AutoNestPanel engine={engine} selected={1} onClose={() => {}} />);
    const field = byId("nestp-block") as HTMLInputElement;
    expect(field.value).toBe("40.000");
    fireEvent.change(field, { target: { value: "0.5" } });
    fireEvent.blur(field);
    expect(nestSettingsStore.getState().maxBlockIn).toBe(40);
    expect(field.value).toBe("40.000");
    fireEvent.change(field, { target: { value: "" } });
    fireEvent.blur(field);
    expect(nestSettingsStore.getState().maxBlockIn).toBe(0);
    expect(field.placeholder).toBe(translate("none"));
  });

  it.each([
    ["no blank", false, 2, "No blank set — Layout → Material Blanks"],
    ["nothing selected", true, 0, "Select the parts to nest — Auto Nest never picks for you"],
  ])("with %s a warning replaces Nest", async (_, withBlank, selected, text) => {
    const engine = await engineWithParts(withBlank);
    render(<AutoNestPanel engine={engine} selected={selected} onClose={() => {}} />);
    expect(byId("nestp-warning").textContent).toBe(translate(text));
    expect(screen.queryByTestId("nestp-nest")).toBeNull();
  });

  it("without a document it says so", () => {
    render(<AutoNestPanel engine={null} selected={0} onClose={() => {}} />);
    expect(byId("nestp-warning").textContent).toBe(translate("No document open"));
  });

  it("shows Nesting… while the nest runs with the stored settings, and closes when it ends", async () => {
    const engine = await engineWithParts();
    engine.selectAll();
    nestSettingsStore.getState().set({ rotations: "quarter", seconds: 7 });
    let answer: (v: unknown) => void = () => {};
    const requests: NestRequest[] = [];
    (globalThis as Record<string, unknown>).__nest = (req: NestRequest) => {
      requests.push(req);
      return new Promise((done) => (answer = done));
    };
    const onClose = vi.fn();
    render(<AutoNestPanel engine={engine} selected={2} onClose={onClose} />);
    fireEvent.change(byId("nestp-gap"), { target: { value: "0.5" } });
    fireEvent.click(byId("nestp-nest"));
    await waitFor(() => expect(requests).toHaveLength(1));
    expect(byId("nestp-nest").textContent).toBe(translate("Nesting…"));
    expect((byId("nestp-nest") as HTMLButtonElement).disabled).toBe(true);
    expect(onClose).not.toHaveBeenCalled();
    // The typed gap was committed before asking: outlines grow by half of it.
    expect(nestSettingsStore.getState().clearanceIn).toBe(0.5);
    expect(requests[0]).toMatchObject({ rotations: "quarter", time_limit_secs: 7, roll_width_in: 24 });
    await act(async () => {
      answer({ placements: [], used_length_in: 0, density: 0, seconds: 0, placed: 0, retried: false, in_holes: 0 });
    });
    await waitFor(() => expect(onClose).toHaveBeenCalledTimes(1));
  });
});

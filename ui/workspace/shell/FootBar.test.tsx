import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { EditorEngine } from "../../editor/engine/EditorEngine";
import { defaultStats, type EditorStats } from "../../editor/engine/types";
import { ruDictionary } from "../../foundation/ruDictionary";
import { themeStore } from "../../foundation/theme";
import { translate, type TextVars } from "../../foundation/translate";
import { uiSizeStore } from "../../foundation/uiSize";
import { currentUnits, setUnits } from "../../foundation/units";
import { sessionStore } from "../../service/session";
import { FootBar } from "./FootBar";

// Rendering is slow on a busy machine: allow for it.
vi.setConfig({ testTimeout: 30_000 });

function ru(english: string, vars?: TextVars): string {
  expect(ruDictionary.has(english), `no Russian for "${english}"`).toBe(true);
  return translate(english, vars);
}

function fakeEngine() {
  return {
    checkOverlaps: vi.fn(async () => ({ pairs: 2, worstSqIn: 1, checked: 5, ok: false, message: "" })),
    selectOffSheet: vi.fn(),
    selectOversize: vi.fn(),
    selectQuotePicked: vi.fn(() => 1),
    resizeShapes: vi.fn(),
    setGuideCoordIn: vi.fn(),
  };
}

function show(over: Partial<EditorStats>, strip: string | null = null, engine: ReturnType<typeof fakeEngine> | null = fakeEngine()) {
  render(<FootBar stats={{ ...defaultStats(), ...over }} strip={strip} engine={engine as unknown as EditorEngine | null} />);
  return engine;
}

const item = (key: string) => document.querySelector<HTMLElement>(`[data-foot="${key}"]`);

beforeEach(() => {
  localStorage.clear();
  setUnits("imperial");
  uiSizeStore.getState().setUiSize("medium");
  themeStore.getState().setTheme("dark");
  themeStore.getState().setInk("black");
  sessionStore.setState({ clockSkew: 0, supportUntil: null });
});

afterEach(() => {
  cleanup();
  setUnits("imperial");
});

describe("the foot bar's left side", () => {
  it("shows nothing without a reason", () => {
    show({});
    expect(document.querySelector(".foot__left")!.children.length).toBe(0);
  });

  it("says the clock is off from 300 s, and shows the support window", () => {
    sessionStore.setState({ clockSkew: -300, supportUntil: new Date(Date.now() + 3_600_000).toISOString() });
    show({});
    expect(item("clock")!.textContent).toBe(ru("This computer's clock is {off} fast — set the time automatically", { off: ru("{m} min", { m: 5 }) }));
    expect(item("support")!.textContent).toContain(ru("ZEFT can see this screen — a support session is open until {time}", { time: "" }).trim());
  });

  it("checks the whole drawing from the overlaps note, which selects the pairs", () => {
    const engine = show({ overlaps: { pairs: 2, worstSqIn: 1 } })!;
    const note = item("overlaps")!;
    expect(note.textContent).toBe(ru("⚠ {n} overlap(s)", { n: 2 }));
    fireEvent.click(note);
    expect(engine.checkOverlaps).toHaveBeenCalledWith({ whole: true });
  });

  it.each([
    ["offSheet", { offSheet: { parts: 3, byIn: 1 } }, "⚠ {n} off the film", 3, "selectOffSheet"],
    ["quote", { quotePicked: 4 }, "{n} in the quote", 4, "selectQuotePicked"],
    ["oversize", { oversize: { parts: 1, widestIn: 60, neededIn: 61 } }, "⚠ {n} too wide", 1, "selectOversize"],
  ] as const)("selects the parts of the %s note", (key, over, text, n, method) => {
    const engine = show(over)!;
    expect(item(key)!.textContent).toBe(ru(text, { n }));
    fireEvent.click(item(key)!);
    expect(engine[method]).toHaveBeenCalledTimes(1);
  });

  it("shows placing, the rotation with its snap, and a dragged guide", () => {
    show({ placing: { count: 3, fromAnotherFile: false }, rotating: { degrees: 22.5, snapped: true }, guide: { axis: "v", at: 12.5 } });
    expect(item("placing")!.textContent).toBe(ru("⌐ placing {n} — click to place · Esc to cancel", { n: 3 }));
    expect(item("angle")!.textContent).toBe(`⟳ 22,5°${ru(" snap")}`);
    expect(item("angle")!.title).toBe(ru("Free rotation — hold Shift to snap to 15°"));
    expect(item("guide")!.textContent).toBe(`│${ru(" guide")} 12.50 in`);
    cleanup();
    show({ rotating: { degrees: 7.04, snapped: false } });
    expect(item("angle")!.textContent).toBe("⟳ 7,0°");
  });

  it("shows the open strip's note", () => {
    show({ nodeSel: { selected: 3, total: 10, shown: 2 } }, "node");
    expect(item("strip")!.textContent).toBe(ru("{selected} of {total} nodes picked — {shown} shown at this zoom", { selected: 3, total: 10, shown: 2 }));
  });

  it.each<[string, string | null, string | null, string | null]>([
    ["no strip", null, "Traced 2 contours", "status"],
    ["a strip without a note", "trace", "Traced 2 contours", "status"],
    ["a strip with a note", "node", "Traced 2 contours", "strip"],
    ["no status line", null, null, null],
  ])("in the note's place with %s, shows the engine's status line only while no strip note shows", (_what, strip, status, shown) => {
    const stats = { selected: 1, overlaps: { pairs: 1, worstSqIn: 1 } };
    render(<FootBar stats={{ ...defaultStats(), ...stats }} strip={strip} engine={fakeEngine() as unknown as EditorEngine} status={status} />);
    const notes = [...document.querySelectorAll(".foot__item--note")].map((e) => e.getAttribute("data-foot"));
    expect(notes).toEqual(shown === null ? [] : [shown]);
    if (shown === "status") {
      expect(item("status")!.textContent).toBe(status);
      // Where the strip note stands: after the size, before the film checks.
      const order = [...document.querySelector(".foot__left")!.children].map((e) => e.getAttribute("data-foot"));
      expect(order).toEqual(["size", "status", "overlaps"]);
    }
  });

  it("resizes from the size fields when the size is editable: Enter applies, Escape puts the number back", () => {
    const engine = show({ selected: 1, w: 10, h: 5, sizeEditable: true })!;
    const width = screen.getByRole("textbox", { name: ru("Width") }) as HTMLInputElement;
    expect(width.value).toBe("10.00");
    fireEvent.change(width, { target: { value: "12" } });
    fireEvent.keyDown(width, { key: "Escape" });
    expect(width.value).toBe("10.00");
    expect(engine.resizeShapes).not.toHaveBeenCalled();
    fireEvent.change(width, { target: { value: "254 mm" } });
    fireEvent.keyDown(width, { key: "Enter" });
    expect(engine.resizeShapes).toHaveBeenCalledWith(10, 5);
    const height = screen.getByRole("textbox", { name: ru("Height") });
    fireEvent.change(height, { target: { value: "6.5" } });
    fireEvent.blur(height);
    expect(engine.resizeShapes).toHaveBeenLastCalledWith(10, 6.5);
    fireEvent.change(height, { target: { value: "nonsense" } });
    fireEvent.keyDown(height, { key: "Enter" });
    expect(engine.resizeShapes).toHaveBeenCalledTimes(2);
  });

  it.each([
    ["Width", { selected: 1, w: 10, h: 5, sizeEditable: true }, "12", "10.00"],
    ["Height", { selected: 1, w: 10, h: 5, sizeEditable: true }, "7", "5.00"],
    ["Guide position", { guideSel: { axis: "v" as const, index: 0, coordIn: 4 } }, "9", "4.00"],
  ])("Escape in the focused %s field leaves it, puts the shown value back and applies nothing", (name, over, typed, before) => {
    const engine = show(over)!;
    const field = screen.getByRole("textbox", { name: ru(name) }) as HTMLInputElement;
    act(() => field.focus());
    expect(document.activeElement).toBe(field);
    fireEvent.change(field, { target: { value: typed } });
    act(() => {
      fireEvent.keyDown(field, { key: "Escape" });
    });
    expect(document.activeElement).not.toBe(field);
    expect(field.value).toBe(before);
    expect(engine.resizeShapes).not.toHaveBeenCalled();
    expect(engine.setGuideCoordIn).not.toHaveBeenCalled();
    // Typing again and leaving the field still applies.
    act(() => field.focus());
    fireEvent.change(field, { target: { value: typed } });
    act(() => field.blur());
    expect(engine.resizeShapes.mock.calls.length + engine.setGuideCoordIn.mock.calls.length).toBe(1);
  });

  it("shows the size as text with the reason when it is not editable, and nothing without a selection", () => {
    show({ selected: 2, w: 10, h: 5, sizeEditable: false });
    expect(screen.queryByRole("textbox")).toBeNull();
    expect(item("size")!.textContent).toBe("↔ 10.00 ↕ 5.00 in");
    expect(item("size")!.title).toContain(translate("A pattern's size changes only with the Resize tool armed, so a stray number cannot stretch a part that has to fit the car"));
    cleanup();
    show({ selected: 0, w: 10, h: 5 });
    expect(item("size")).toBeNull();
  });

  it("moves a selected guide from its position field", () => {
    const engine = show({ guideSel: { axis: "h", index: 1, coordIn: 4 } })!;
    const field = screen.getByRole("textbox", { name: ru("Guide position") });
    fireEvent.change(field, { target: { value: "0" } });
    fireEvent.keyDown(field, { key: "Enter" });
    expect(engine.setGuideCoordIn).toHaveBeenCalledWith("h", 1, 0);
  });

  it("keys the original shapes shown", () => {
    show({ ghosts: ["edge-wrap", "earlier"] });
    expect(item("ghosts")!.textContent).toBe(ru("Edge Wrap") + ru("Earlier shape"));
  });
});

describe("the foot bar's right side", () => {
  it("steps the interface size and disables + at Maximum and − at the smallest", () => {
    show({});
    const larger = screen.getByRole("button", { name: ru("Larger interface (Ctrl+Alt+=)") }) as HTMLButtonElement;
    const smaller = screen.getByRole("button", { name: ru("Smaller interface (Ctrl+Alt+−)") }) as HTMLButtonElement;
    for (let i = 0; i < 5; i++) fireEvent.click(larger);
    expect(uiSizeStore.getState().uiSize).toBe("huge");
    expect(screen.getByText(ru("Maximum"))).toBeTruthy();
    expect(larger.disabled).toBe(true);
    expect(smaller.disabled).toBe(false);
    act(() => uiSizeStore.getState().setUiSize("small"));
    expect(smaller.disabled).toBe(true);
  });

  it("steps the theme, offers the line ink on the light theme only, and switches the units", () => {
    show({});
    const theme = item("theme") as HTMLButtonElement;
    expect(theme.title).toBe(ru("Theme: {name}", { name: ru("Dark") }) + ru(" — click for the next one"));
    const ink = item("ink") as HTMLButtonElement;
    expect(ink.disabled).toBe(true);
    fireEvent.click(theme);
    expect(themeStore.getState().theme).toBe("light");
    expect(ink.disabled).toBe(false);
    expect(ink.textContent).toBe(`${ru("Lines:")} ${ru("black")}`);
    fireEvent.click(ink);
    expect(themeStore.getState().ink).toBe("file");
    fireEvent.click(theme);
    const now = themeStore.getState().resolved === "light" ? " (currently Light)" : " (currently Dark)";
    expect(theme.title).toBe(ru("Theme: {name}", { name: ru("Match System") }) + ru(now) + ru(" — click for the next one"));

    const units = item("units") as HTMLButtonElement;
    expect(units.textContent).toBe("in");
    expect(units.title).toBe(ru("Measuring in inches — click to switch. Nothing is rescaled; only the numbers change."));
    fireEvent.click(units);
    expect(currentUnits()).toBe("metric");
    expect(units.textContent).toBe("mm");
    expect(units.title).toBe(ru("Measuring in millimetres — click to switch. Nothing is rescaled; only the numbers change."));
  });
});

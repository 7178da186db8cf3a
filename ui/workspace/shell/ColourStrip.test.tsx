import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { EditorEngine } from "../../editor/engine/EditorEngine";
import { fillStore } from "../../foundation/switches";
import { ruDictionary } from "../../foundation/ruDictionary";
import { translate } from "../../foundation/translate";
import { ColourStrip } from "./ColourStrip";
import { hslHex, partColours } from "./partColours";

// Rendering is slow on a busy machine: allow for it.
vi.setConfig({ testTimeout: 30_000 });

const ru = (english: string) => {
  expect(ruDictionary.has(english), `no Russian for "${english}"`).toBe(true);
  return translate(english);
};

function fakeEngine() {
  return { setPartColour: vi.fn(), setPartFillColour: vi.fn() };
}

function show(selected: number, engine = fakeEngine()) {
  render(<ColourStrip colours={partColours} engine={engine as unknown as EditorEngine} selected={selected} />);
  return engine;
}

const swatch = (colour: string) => document.querySelector<HTMLButtonElement>(`[data-colour="${colour}"]`)!;

beforeEach(() => fillStore.getState().set(false));
afterEach(() => {
  cleanup();
  fillStore.getState().set(false);
});

describe("the part colours", () => {
  it("are 200: five greys, then five rows of 39 hues from dark to light", () => {
    expect(partColours).toHaveLength(200);
    expect(partColours.slice(0, 5)).toEqual(["#000000", "#404040", "#808080", "#c0c0c0", "#ffffff"]);
    expect(partColours[5]).toBe(hslHex(0, 72, 32));
    expect(partColours[5]).toBe("#8c1717");
    expect(partColours[199]).toBe(hslHex(351, 48, 76));
    expect(partColours[5 + 39]).toBe(hslHex(0, 66, 43));
    expect(new Set(partColours).size).toBe(200);
  });
});

describe("the colour strip", () => {
  it("shows ∅ and every colour, all disabled without a selection", () => {
    show(0);
    const none = screen.getByTitle(ru("Take the colour off")) as HTMLButtonElement;
    expect(none.textContent).toBe("∅");
    const buttons = screen.getAllByRole("button") as HTMLButtonElement[];
    expect(buttons).toHaveLength(201);
    expect(buttons.every((b) => b.disabled)).toBe(true);
  });

  it("paints the line on a left click while the fill is hidden, and the fill while it is shown", () => {
    const engine = show(2);
    fireEvent.click(swatch("#404040"));
    expect(engine.setPartColour).toHaveBeenCalledWith("#404040");
    fillStore.getState().set(true);
    fireEvent.click(swatch(partColours[5]!));
    expect(engine.setPartFillColour).toHaveBeenCalledWith(partColours[5]);
    fireEvent.click(screen.getByTitle(translate("Take the colour off")));
    expect(engine.setPartFillColour).toHaveBeenLastCalledWith(null);
  });

  it("paints the line on a right click even with the fill shown, and keeps the menu closed", () => {
    fillStore.getState().set(true);
    const engine = show(1);
    const event = new MouseEvent("contextmenu", { bubbles: true, cancelable: true, button: 2 });
    swatch("#ffffff").dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
    expect(engine.setPartColour).toHaveBeenCalledWith("#ffffff");
    expect(engine.setPartFillColour).not.toHaveBeenCalled();
  });
});

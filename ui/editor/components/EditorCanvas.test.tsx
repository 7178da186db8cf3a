// @vitest-environment jsdom
//
// The canvas component over a fake catalogue: its texts for each way a
// pattern can (not) open, the log lines, the view memory and recent files it
// writes, the right click it hands on, the rulers and the engine's end.
import { act, cleanup, configure, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { log } from "../../foundation/log";
import { rulersStore } from "../../foundation/switches";
import { translate } from "../../foundation/translate";
import { setUnits } from "../../foundation/units";
import { patternCatalogue, type CatalogueEntry } from "../../service/documents/catalogue";
import type { EditorEngine } from "../engine/EditorEngine";
import { readRecentFiles } from "../canvas/recentFiles";
import { rememberedView, viewMemoryStorageKey } from "../canvas/viewMemory";
import { ourFile, square, twoPartFixture } from "../testing/fixtures";
import { EditorCanvas, emptyFileDetail, emptyPatternDetail, noDocumentDetail, type EditorCanvasProps } from "./EditorCanvas";

/** A catalogue entry that loads with `load`. */
function fakeEntry(id: string, load: () => Promise<string>, extra: Partial<CatalogueEntry> = {}): CatalogueEntry {
  const entry = {
    id,
    library: "Test Library",
    make: "Tesla",
    model: "Model 3",
    yearStart: 2024,
    yearEnd: null,
    area: "Exterior",
    title: null,
    remote: true,
    imported: false,
    load,
    ...extra,
  } as CatalogueEntry;
  patternCatalogue.set(id, entry);
  return entry;
}

/** Renders the canvas and answers its engine. */
function show(props: EditorCanvasProps): { engine: () => EditorEngine; unmount: () => void; onEngine: ReturnType<typeof vi.fn> } {
  let current: EditorEngine | null = null;
  const onEngine = vi.fn((e: EditorEngine | null) => {
    if (e) current = e;
  });
  const { unmount } = render(<EditorCanvas {...props} onEngine={onEngine} />);
  return {
    engine: () => {
      if (!current) throw new Error("no engine");
      return current;
    },
    unmount,
    onEngine,
  };
}

// The first document a test file opens pays for loading the scene library.
configure({ asyncUtilTimeout: 8000 });

const message = () => screen.getByTestId("canvas-message");

let info: ReturnType<typeof vi.spyOn>;
let error: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  localStorage.clear();
  patternCatalogue.clear();
  rulersStore.getState().set(false);
  setUnits("imperial");
  // jsdom has no 2-D context; the engine draws nothing and says nothing about it.
  vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue(null);
  info = vi.spyOn(log, "info").mockImplementation(() => {});
  error = vi.spyOn(log, "error").mockImplementation(() => {});
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("the texts of a tab's pattern", () => {
  it("without a pattern: No document open with its line", () => {
    show({});
    expect(message().textContent).toBe(translate("No document open") + translate(noDocumentDetail));
  });

  it("an id the catalogue does not know", () => {
    show({ patternId: "no-such-id" });
    expect(message().textContent).toBe(translate('Unknown pattern "{id}"', { id: "no-such-id" }));
    expect(translate('Unknown pattern "{id}"', { id: "x" })).toContain("x");
  });

  it("a load that has not answered yet", async () => {
    fakeEntry("slow", () => new Promise<string>(() => {}));
    show({ patternId: "slow" });
    await waitFor(() => expect(message().textContent).toBe(translate("Loading pattern…")));
  });

  it.each([
    ["no drawable geometry at all", '<svg xmlns="http://www.w3.org/2000/svg"><g id="doc"></g></svg>'],
    ["only a group without paths", ourFile('<g id="doc"><g id="empty"></g></g>')],
  ])("an empty document (%s): the empty-file text with its explanation", async (_, svg) => {
    fakeEntry("empty", () => Promise.resolve(svg));
    show({ patternId: "empty" });
    await waitFor(() => expect(message().getAttribute("data-kind")).toBe("empty"));
    expect(message().textContent).toBe(translate("The file opened, but it is empty") + translate(emptyPatternDetail));
  });

  it.each([
    ["no drawable geometry at all", '<svg xmlns="http://www.w3.org/2000/svg"><g id="doc"></g></svg>'],
    ["only a shape the scene library cannot read", '<svg xmlns="http://www.w3.org/2000/svg"><path d="A5 5 0 0 1 10 10"/></svg>'],
  ])("an imported file that opens empty (%s): the text names the file, not the pattern server", async (_, svg) => {
    fakeEntry("imported-3", () => Promise.resolve(svg), { library: "Imported", make: "door skin", remote: false, imported: true });
    show({ patternId: "imported-3" });
    await waitFor(() => expect(message().getAttribute("data-kind")).toBe("empty"));
    expect(message().textContent).toBe(translate("The file opened, but it is empty") + translate(emptyFileDetail, { file: "door skin" }));
    expect(message().textContent).toContain("door skin");
    expect(message().textContent).not.toContain(translate(emptyPatternDetail));
  });

  it("a failing load: the failure with the error's message, and its log line", async () => {
    fakeEntry("broken", () => Promise.reject(new Error("storage object missing")));
    show({ patternId: "broken" });
    await waitFor(() => expect(message().getAttribute("data-kind")).toBe("failed"));
    expect(message().textContent).toBe(translate("Could not open the pattern") + "storage object missing");
    expect(error).toHaveBeenCalledWith("failed to open pattern broken: storage object missing");
    expect(info).not.toHaveBeenCalled();
    expect(readRecentFiles()).toEqual([]);
  });
});

describe("opening a pattern", () => {
  it("logs its units without decimals and its objects, and puts it first among the recent files", async () => {
    fakeEntry("roof", () => Promise.resolve(ourFile(square("a", 0, 0, 20) + square("b", 40, 0, 20) + square("c", 80, 0, 20), 25.4)), { title: "Roof kit" });
    const onCatalogueOpened = vi.fn();
    const onOpened = vi.fn();
    const { engine } = show({ patternId: "roof", onCatalogueOpened, onOpened });
    await waitFor(() => expect(screen.queryByTestId("canvas-message")).toBeNull());
    expect(info).toHaveBeenCalledWith("opened pattern roof (25 units/in, 3 objects)");
    // The shell hears of it (a pattern from the server is a download in the shop's log).
    expect(onCatalogueOpened.mock.calls).toEqual([["roof"]]);
    // The opened drawing's size: three 20-unit squares 20 apart, at 25.4 units an inch.
    expect(onOpened.mock.calls).toEqual([[{ kind: "open", sizeIn: { widthIn: expect.closeTo(100 / 25.4, 9), heightIn: expect.closeTo(20 / 25.4, 9) } }]]);
    expect(engine().items()).toHaveLength(3);
    expect(readRecentFiles()).toEqual([
      { patternId: "roof", title: "Roof kit", library: "Test Library", remote: true, openedAt: expect.stringMatching(/^\d{4}-\d\d-\d\dT/) },
    ]);
  });

  it("restores the remembered view, and writes a changed view 400 ms after the last change", async () => {
    localStorage.setItem(viewMemoryStorageKey, JSON.stringify({ hood: { zoom: 2, cx: 700, cy: 150, at: 1 } }));
    fakeEntry("hood", () => Promise.resolve(twoPartFixture));
    const { engine } = show({ patternId: "hood" });
    await waitFor(() => expect(info).toHaveBeenCalled());
    const e = engine();
    expect(e.viewState().zoom).toBe(2);
    expect(e.scope.view.center.x).toBeCloseTo(700, 6);
    expect(rememberedView("hood")?.at).toBe(1); // restoring is not a change to write back

    vi.useFakeTimers();
    act(() => {
      e.zoomStep(1);
    });
    act(() => {
      vi.advanceTimersByTime(300);
    });
    act(() => {
      e.zoomStep(1);
    });
    act(() => {
      vi.advanceTimersByTime(399);
    });
    expect(rememberedView("hood")?.zoom).toBe(2);
    act(() => {
      vi.advanceTimersByTime(1);
    });
    const saved = rememberedView("hood")!;
    expect(saved.zoom).toBeCloseTo(2 * 1.25 * 1.25, 9);
    expect(saved.cx).toBeCloseTo(e.scope.view.center.x, 6);
    expect(saved.cy).toBeCloseTo(e.scope.view.center.y, 6);
  });

  it("opens an imported file fitted to its drawing, whatever view an earlier run kept under its id", async () => {
    // An HP-GL drawing at 1016 units per inch, 20 in along and 10 in across.
    const hpgl = `<svg xmlns="http://www.w3.org/2000/svg" width="20in" height="10in" viewBox="0 0 20320 10160"><path d="M0 0L20320 0L20320 10160L0 10160Z" stroke="#009846" fill="none"/></svg>`;
    localStorage.setItem(viewMemoryStorageKey, JSON.stringify({ "imported-1": { zoom: 3, cx: 10, cy: 10, at: 1 } }));
    fakeEntry("imported-1", () => Promise.resolve(hpgl), { library: "Imported", remote: false, imported: true });
    const { engine } = show({ patternId: "imported-1" });
    await waitFor(() => expect(info).toHaveBeenCalled());
    const e = engine();
    const content = e.content!.bounds;
    const view = e.scope.view.bounds;
    expect(view.contains(content)).toBe(true);
    // Fitted: the drawing fills the view, not a corner of it.
    expect(Math.max(content.width / view.width, content.height / view.height)).toBeGreaterThan(0.9);
    vi.useFakeTimers();
    act(() => {
      e.zoomStep(1);
    });
    act(() => {
      vi.advanceTimersByTime(1000);
    });
    expect(rememberedView("imported-1")?.zoom).toBe(3);
  });

  it("writes no view for a pattern before it has opened", async () => {
    let finish: (svg: string) => void = () => {};
    fakeEntry("later", () => new Promise<string>((done) => (finish = done)));
    const { engine } = show({ patternId: "later" });
    vi.useFakeTimers();
    act(() => {
      engine().zoomStep(1);
    });
    act(() => {
      vi.advanceTimersByTime(1000);
    });
    vi.useRealTimers();
    expect(rememberedView("later")).toBeNull();
    finish(twoPartFixture);
    await waitFor(() => expect(info).toHaveBeenCalled());
  });
});

describe("the canvas and the shell", () => {
  it("hands a right click on as its page and view coordinates", async () => {
    fakeEntry("hood", () => Promise.resolve(twoPartFixture));
    const onContextMenu = vi.fn();
    show({ patternId: "hood", onContextMenu });
    await waitFor(() => expect(info).toHaveBeenCalled());
    const canvas = screen.getByTestId("editor-canvas-paper");
    vi.spyOn(canvas, "getBoundingClientRect").mockReturnValue({ left: 100, top: 40, width: 300, height: 150, right: 400, bottom: 190, x: 100, y: 40, toJSON: () => ({}) });
    const event = fireEvent.contextMenu(canvas, { clientX: 160, clientY: 95 });
    expect(event).toBe(false); // the browser's own menu is kept away
    expect(onContextMenu).toHaveBeenCalledWith({ clientX: 160, clientY: 95, viewX: 60, viewY: 55 });
  });

  it("forwards the engine's callbacks to the props of the moment, and reports the engine once", async () => {
    const first = vi.fn();
    const second = vi.fn();
    const onEngine = vi.fn();
    fakeEntry("hood", () => Promise.resolve(twoPartFixture));
    const { rerender } = render(<EditorCanvas patternId="hood" onStatus={first} onEngine={onEngine} />);
    await waitFor(() => expect(info).toHaveBeenCalled());
    rerender(<EditorCanvas patternId="hood" onStatus={second} onEngine={onEngine} />);
    const engine = onEngine.mock.calls[0]![0] as EditorEngine;
    act(() => engine.undo());
    expect(second).toHaveBeenCalledWith(translate("Nothing to undo"));
    expect(first).not.toHaveBeenCalledWith(translate("Nothing to undo"));
    expect(onEngine).toHaveBeenCalledTimes(1);
  });

  it("destroys the engine when it unmounts and tells the shell it is gone", async () => {
    fakeEntry("hood", () => Promise.resolve(twoPartFixture));
    const { engine, unmount, onEngine } = show({ patternId: "hood" });
    await waitFor(() => expect(info).toHaveBeenCalled());
    const e = engine();
    expect(e.destroyed).toBe(false);
    unmount();
    expect(e.destroyed).toBe(true);
    expect(onEngine).toHaveBeenLastCalledWith(null);
  });

  it("parks the engine of a tab that is not active", () => {
    const { engine } = show({ active: false });
    expect(engine().active).toBe(false);
  });
});

describe("the rulers", () => {
  it("show the unit in the corner, follow the cursor and drag a guide out onto the drawing", async () => {
    rulersStore.getState().set(true);
    fakeEntry("hood", () => Promise.resolve(twoPartFixture));
    const { engine } = show({ patternId: "hood" });
    await waitFor(() => expect(info).toHaveBeenCalled());
    const e = engine();
    expect(screen.getByTestId("ruler-corner").textContent).toBe("in");
    const labels = (axis: string) => [...screen.getByTestId(`ruler-${axis}`).querySelectorAll("text")].map((t) => t.textContent);
    expect(labels("top").length).toBeGreaterThan(0);
    expect(labels("top")).not.toContain("-0");

    act(() => setUnits("metric"));
    expect(screen.getByTestId("ruler-corner").textContent).toBe("mm");

    act(() => e.callbacks.onCursor?.(e.viewState().left / 96 + 1, e.viewState().top / 96 + 0.5));
    const mark = screen.getByTestId("ruler-cursor-x");
    expect(Number(mark.getAttribute("x1"))).toBeCloseTo(Math.round(96 * e.viewState().zoom) + 0.5, 6);

    const top = screen.getByTestId("ruler-top");
    const canvas = screen.getByTestId("editor-canvas-paper");
    vi.spyOn(canvas, "getBoundingClientRect").mockReturnValue({ left: 20, top: 20, width: 300, height: 150, right: 320, bottom: 170, x: 20, y: 20, toJSON: () => ({}) });
    fireEvent.pointerDown(top, { button: 0, clientX: 120, clientY: 10, pointerId: 1 });
    fireEvent.pointerMove(top, { clientX: 120, clientY: 80, pointerId: 1 });
    fireEvent.pointerUp(top, { clientX: 120, clientY: 90, pointerId: 1 });
    expect(e.guidesY).toHaveLength(1);
    expect(e.guidesX).toHaveLength(0);
    expect(e.guidesY[0]).toBeCloseTo(e.scope.view.viewToProject({ x: 100, y: 70 } as paper.Point).y, 6);
  });

  it("a guide dropped back on its ruler is removed", async () => {
    rulersStore.getState().set(true);
    fakeEntry("hood", () => Promise.resolve(twoPartFixture));
    const { engine } = show({ patternId: "hood" });
    await waitFor(() => expect(info).toHaveBeenCalled());
    const left = screen.getByTestId("ruler-left");
    fireEvent.pointerDown(left, { button: 0, clientX: 5, clientY: 60, pointerId: 1 });
    fireEvent.pointerUp(left, { clientX: -4, clientY: 60, pointerId: 1 });
    expect(engine().guidesX).toEqual([]);
  });
});

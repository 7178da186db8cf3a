// @vitest-environment jsdom
//
// The editor shell over the real tab, workspace and preference stores with a
// fixture catalogue: the window title, the route, pickers, the tab drag rule,
// the busy line, the keys, the palette's fly-out, the settings every engine
// gets, and the slots other modules fill.
import { act, cleanup, configure, fireEvent, render, screen, waitFor } from "@testing-library/react";
import paper from "paper";
import { MemoryRouter, useLocation, useNavigate, type NavigateFunction } from "react-router-dom";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { machinesStore } from "../../cutting/machines/machinesStore";
import { blanksStore } from "../../editor/blanks/blanksStore";
import type { EditorEngine } from "../../editor/engine/EditorEngine";
import { ourFile, square } from "../../editor/testing/fixtures";
import { gridStore } from "../../foundation/grid";
import { noticeStore } from "../../foundation/notices";
import { fillStore } from "../../foundation/switches";
import { themeStore } from "../../foundation/theme";
import { translate } from "../../foundation/translate";
import { uiSizeStore } from "../../foundation/uiSize";
import { setUnits } from "../../foundation/units";
import { resetServiceClientForTests } from "../../service/client";
import { patternCatalogue, type CatalogueEntry } from "../../service/documents/catalogue";
import { docTabsStore, homeTabId, initialDocTabs, type DocTab } from "../../service/documents/docTabs";
import { shortcutStore } from "../commands/shortcutStore";
import { toolbarLayout } from "../commands/toolbarLayout";
import { closingStore } from "../saving/closing";
import { reportBusy } from "./busyLine";
import { registerCommand } from "./commandRegistry";
import { EditorShell, routeForTab } from "./EditorShell";
import { giveEngineSettings } from "./engineSettings";
import { registerShellPart, resetShellSlotsForTests } from "./slots";
import { choosePattern } from "./TabStack";
import { TabStrip } from "./TabStrip";
import { flyoutTop } from "./Toolbars";
import { windowTitle } from "./windowTitle";
import { resetWorkspace, workspaceStore } from "./workspaceStore";

configure({ asyncUtilTimeout: 8000 });
// Each case mounts the whole shell, and a document tab its engine: allow for a busy machine.
vi.setConfig({ testTimeout: 30_000 });

const applied = vi.hoisted(() => ({ count: 0 }));
vi.mock("./strips", async (original) => ({
  ...(await original<typeof import("./strips")>()),
  applyOpenStrip: async () => {
    applied.count++;
  },
}));

function entry(id: string, extra: Partial<CatalogueEntry> = {}): CatalogueEntry {
  const made = {
    id,
    library: "Test Library",
    make: "Audi",
    model: "A4",
    yearStart: 2020,
    yearEnd: null,
    area: "Exterior",
    title: null,
    remote: false,
    imported: false,
    load: async () => ourFile(square("p", 0, 0, 2)),
    ...extra,
  } as CatalogueEntry;
  return made;
}

/** Puts a fixture entry into the catalogue. */
function known(id: string, extra: Partial<CatalogueEntry> = {}): CatalogueEntry {
  const made = entry(id, extra);
  patternCatalogue.set(id, made);
  return made;
}

let where = "";
let go: NavigateFunction = () => {};

function Probe() {
  const location = useLocation();
  go = useNavigate();
  where = `${location.pathname}${location.search}`;
  return null;
}

function showShell(at = "/home") {
  return render(
    <MemoryRouter initialEntries={[at]}>
      <EditorShell />
      <Probe />
    </MemoryRouter>,
  );
}

const tabs = () => docTabsStore.getState();
const title = (doc: string) => `ZEFT Software — ${doc}`;
const pane = (id: string) => document.querySelector<HTMLElement>(`.docstack__pane[data-tab-id='${id}']`)!;

// jsdom draws no canvas, so paper's views there have no element, and paper's
// own key listener (on the document) would trip over them when it looks for a
// visible view: here a view without an element is simply not visible.
const isVisible = paper.View.prototype.isVisible;
paper.View.prototype.isVisible = function (this: paper.View & { _element?: unknown }) {
  return this._element ? isVisible.call(this) : false;
};

beforeEach(() => {
  // No service: the picker's library lists only what the page already knows.
  resetServiceClientForTests({ url: "" });
  localStorage.clear();
  patternCatalogue.clear();
  docTabsStore.setState(initialDocTabs());
  resetWorkspace();
  noticeStore.getState().clear();
  shortcutStore.getState().clear();
  // The frame alone: the parts the shell's modules register at load come off.
  resetShellSlotsForTests();
});

afterEach(() => {
  cleanup();
  resetShellSlotsForTests();
  resetServiceClientForTests(null);
  setUnits("imperial");
  vi.restoreAllMocks();
});

describe("the window title", () => {
  const doc = (over: Partial<DocTab> = {}): DocTab => ({ ...initialDocTabs().docs[0]!, id: "doc-2", kind: "document", patternId: "p1", title: "Hood", ...over });

  it("names the active tab, the dirty mark and an open strip", () => {
    const cases: Array<[DocTab | null, Parameters<typeof windowTitle>[1], string]> = [
      [initialDocTabs().docs[0]!, null, title(translate("Home"))],
      [doc({ kind: "picker", patternId: null, title: "New tab" }), null, title(translate("new tab — choose a vehicle"))],
      [doc({ dirty: true }), null, title("Hood.svg *")],
      [doc(), null, title("Hood.svg")],
      [null, null, title(translate("no document"))],
      [doc(), { id: "outline", values: { dir: "in" } }, `ZEFT Software -[${translate("Inline")}] — Hood.svg`],
      [doc(), { id: "outline", values: { dir: "out" } }, `ZEFT Software -[${translate("Outline")}] — Hood.svg`],
      // A strip counts only on a document.
      [initialDocTabs().docs[0]!, { id: "outline", values: { dir: "in" } }, title(translate("Home"))],
    ];
    for (const [tab, strip, want] of cases) expect(windowTitle(tab, strip)).toBe(want);
  });

  it("is written to the page title and the title bar on every change", async () => {
    known("p1", { title: "Hood" });
    showShell();
    expect(document.title).toBe(title(translate("Home")));
    act(() => void tabs().openPicker());
    expect(document.title).toBe(title(translate("new tab — choose a vehicle")));
    const id = tabs().activeId!;
    act(() => void tabs().resolve(id, "p1"));
    expect(document.title).toBe(title("Hood.svg"));
    act(() => tabs().setDirty(id, true));
    expect(document.title).toBe(title("Hood.svg *"));
    act(() => workspaceStore.getState().setStrip("outline", { dir: "in" }));
    expect(document.title).toBe(`ZEFT Software -[${translate("Inline")}] — Hood.svg *`);
    expect(screen.getByTestId("window-title").textContent).toBe(document.title);
    // The document's canvas reports its engine, and the shell keeps it by tab.
    await waitFor(() => expect(workspaceStore.getState().engines[id]).toBeDefined());
  });

  it("leaves no document's name in the window's title once the workspace is gone (signed out)", () => {
    known("p1", { title: "Hood" });
    const { unmount } = showShell();
    act(() => {
      const id = tabs().openPicker();
      tabs().resolve(id, "p1");
      tabs().setDirty(id, true);
    });
    expect(document.title).toBe(title("Hood.svg *"));
    unmount();
    expect(document.title).toBe("ZEFT Software");
  });
});

describe("the route and the address", () => {
  it("follows the active tab, replacing the entry, and '/home' brings Home forward", async () => {
    expect([routeForTab(homeTabId), routeForTab("doc-2"), routeForTab(null)]).toEqual(["/home", "/editor", "/editor"]);
    known("p1");
    showShell("/home");
    expect(where).toBe("/home");
    act(() => void tabs().openPicker());
    await waitFor(() => expect(where).toBe("/editor"));
    act(() => tabs().goHome());
    await waitFor(() => expect(where).toBe("/home"));
    act(() => void tabs().open("p1"));
    await waitFor(() => expect(where).toBe("/editor"));
    act(() => {
      go("/home");
    });
    await waitFor(() => expect(tabs().activeId).toBe(homeTabId));
    expect(where).toBe("/home");
  });

  it("opens the pattern an address names and takes the parameter off", async () => {
    known("p1", { title: "Hood" });
    showShell("/editor?pattern=p1");
    await waitFor(() => expect(tabs().docs.map((t) => t.patternId)).toEqual([null, "p1"]));
    expect(tabs().docs.find((t) => t.id === tabs().activeId)?.patternId).toBe("p1");
    await waitFor(() => expect(where).toBe("/editor"));
  });

  it("skips a pattern the address names that cannot be found", async () => {
    showShell("/editor?pattern=gone");
    await waitFor(() => expect(where).toBe("/home"));
    expect(tabs().docs).toHaveLength(1);
  });
});

describe("the tab stack", () => {
  it("keeps every tab mounted and shows only the active one; Home stays empty until its page registers", () => {
    known("p1");
    showShell();
    expect(pane(homeTabId).hidden).toBe(false);
    expect(pane(homeTabId).childElementCount).toBe(0);
    expect(screen.getByText(translate("No file open"))).toBeTruthy();
    act(() => void tabs().openPicker());
    const picker = tabs().activeId!;
    expect(pane(homeTabId).hidden).toBe(true);
    expect(pane(picker).hidden).toBe(false);
    expect(screen.queryByText(translate("No file open"))).toBeNull();
  });

  it("turns a picker choosing an open pattern into a focus on that tab, and the picker goes", () => {
    known("p1");
    const doc = tabs().open("p1")!;
    const picker = tabs().openPicker();
    expect(choosePattern(picker, patternCatalogue.get("p1")!)).toBe(doc);
    expect(tabs().activeId).toBe(doc);
    expect(tabs().docs.map((t) => t.id)).toEqual([homeTabId, doc]);
  });

  it("keeps a picker whose vehicle cannot be opened, with the error notice", () => {
    const picker = tabs().openPicker();
    expect(choosePattern(picker, entry("nowhere"))).toBeNull();
    expect(tabs().docs.find((t) => t.id === picker)?.kind).toBe("picker");
    expect(noticeStore.getState().notices.map((n) => [n.kind, n.text])).toEqual([["error", translate("{vehicle} — could not be opened", { vehicle: "Audi A4" })]]);
    expect(translate("{vehicle} — could not be opened", { vehicle: "Audi A4" })).toContain("Audi A4");
  });
});

describe("the tab strip", () => {
  /** Lays the tabs out 100 px wide each, left to right in store order. */
  function layOut() {
    vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(function (this: HTMLElement) {
      const id = this.dataset.tabId;
      const at = tabs().docs.findIndex((t) => t.id === id);
      const left = at < 0 ? 0 : at * 100;
      return { left, right: left + 100, width: at < 0 ? 0 : 100, top: 0, bottom: 20, height: 20, x: left, y: 0, toJSON: () => ({}) } as DOMRect;
    });
  }

  function drag(id: string, fromX: number, toX: number) {
    const tab = document.querySelector<HTMLElement>(`[data-tab-id='${id}']`)!;
    fireEvent.pointerDown(tab, { button: 0, pointerId: 1, clientX: fromX });
    fireEvent.pointerMove(window, { pointerId: 1, clientX: toX });
    const dragged = tab.hasAttribute("data-drag");
    fireEvent.pointerUp(window, { pointerId: 1, clientX: toX });
    return dragged;
  }

  beforeEach(() => {
    known("a");
    known("b");
    known("c");
    tabs().open("a");
    tabs().open("b");
    tabs().open("c");
  });

  it("moves a tab only after 3 px, and never before Home", () => {
    layOut();
    render(<TabStrip />);
    const [, a, b, c] = tabs().docs.map((t) => t.id);
    expect(drag(c!, 350, 348)).toBe(false);
    expect(tabs().docs.map((t) => t.id)).toEqual([homeTabId, a, b, c]);
    expect(drag(c!, 350, 0)).toBe(true);
    expect(tabs().docs.map((t) => t.id)).toEqual([homeTabId, c, a, b]);
    expect(document.querySelector("[data-drag]")).toBeNull();
    // Past the middle of the last tab: to the end.
    drag(c!, 150, 390);
    expect(tabs().docs.map((t) => t.id)).toEqual([homeTabId, a, b, c]);
    // Home does not move, and a press on it only focuses it.
    drag(homeTabId, 50, 390);
    expect(tabs().docs[0]!.id).toBe(homeTabId);
    expect(tabs().activeId).toBe(homeTabId);
  });

  it("shows the dirty dot and tooltips, and × closes through closeTab", () => {
    render(<TabStrip />);
    const b = tabs().docs[2]!;
    act(() => tabs().setDirty(b.id, true));
    const tab = document.querySelector<HTMLElement>(`[data-tab-id='${b.id}']`)!;
    expect(tab.title).toBe(translate("{title} — unsaved changes", { title: b.title }));
    expect(tab.querySelector(".tab__dirty")!.getAttribute("title")).toBe(translate("Unsaved changes"));
    expect(document.querySelector<HTMLElement>(`[data-tab-id='${homeTabId}']`)!.title).toBe(translate("The account dashboard"));
    expect(document.querySelector(`[data-tab-id='${homeTabId}'] .tab__close`)).toBeNull();
    // A dirty tab's × asks first; a clean one closes at once.
    fireEvent.click(tab.querySelector(".tab__close")!);
    expect(tabs().docs.some((t) => t.id === b.id)).toBe(true);
    expect(closingStore.getState().asking).toBe(b.id);
    closingStore.setState({ asking: null, rest: [] });
    const a = tabs().docs[1]!;
    fireEvent.click(document.querySelector(`[data-tab-id='${a.id}'] .tab__close`)!);
    expect(tabs().docs.some((t) => t.id === a.id)).toBe(false);
  });
});

describe("the busy line", () => {
  it("keeps one persistent info notice for the active tab and ignores the others", () => {
    known("p1");
    const back = tabs().open("p1")!;
    const front = tabs().openPicker();
    const shown = () => noticeStore.getState().notices.map((n) => [n.kind, n.text, n.ttl]);
    reportBusy(front, "Checking 4 parts for overlaps…");
    expect(shown()).toEqual([["info", "Checking 4 parts for overlaps…", 0]]);
    reportBusy(front, "Nesting…");
    expect(shown()).toEqual([["info", "Nesting…", 0]]);
    reportBusy(back, "Loading the font…");
    expect(shown()).toEqual([["info", "Nesting…", 0]]);
    reportBusy(front, null);
    expect(shown()).toEqual([]);
  });
});

describe("the busy line of each tab", () => {
  it("follows the active tab, and a tab's done clears its own line in the background", () => {
    known("p1");
    known("p2");
    showShell();
    let a = "";
    let b = "";
    act(() => {
      a = tabs().open("p1")!;
      b = tabs().open("p2")!;
      workspaceStore.getState().setStrip("outline", { dir: "out", amount: "0.125", keep: "0" });
    });
    // In front, with a part selected there.
    const front = (id: string) => {
      act(() => tabs().focus(id));
      act(() => workspaceStore.getState().setStats({ ...workspaceStore.getState().stats, selected: 1 }));
    };
    front(a);
    const shown = () => noticeStore.getState().notices.map((n) => [n.kind, n.text, n.ttl]);
    const apply = () => document.querySelector<HTMLButtonElement>(".strip [data-action='apply']")!;
    const applies = () => [apply().disabled, apply().textContent];

    act(() => reportBusy(a, "Nesting…"));
    expect(shown()).toEqual([["info", "Nesting…", 0]]);
    expect(applies()).toEqual([true, translate("Working…")]);
    // Another tab in front: its own idle state, and Enter applies there.
    front(b);
    expect(shown()).toEqual([]);
    expect(applies()).toEqual([false, translate("Apply")]);
    applied.count = 0;
    fireEvent.keyDown(document.body, { key: "Enter", code: "Enter" });
    expect(applied.count).toBe(1);
    // Back on the busy tab, its line is there again.
    front(a);
    expect(shown()).toEqual([["info", "Nesting…", 0]]);
    // The work ends while the tab is in the background: nothing is left over.
    front(b);
    act(() => reportBusy(a, null));
    front(a);
    expect(shown()).toEqual([]);
    expect(applies()).toEqual([false, translate("Apply")]);
  });

  it("ends with the tab: a tab closed while busy leaves no line behind", () => {
    known("p1");
    showShell();
    let a = "";
    act(() => {
      a = tabs().open("p1")!;
    });
    act(() => reportBusy(a, "Tracing…"));
    act(() => tabs().close(a));
    act(() => void tabs().open("p1"));
    expect(noticeStore.getState().notices).toEqual([]);
  });
});

describe("keys", () => {
  it("runs a bound chord's command, but not while typing in a field", async () => {
    const run = vi.fn();
    const off = registerCommand("view.fill", run);
    shortcutStore.getState().bind("view.fill", "F8");
    showShell();
    fireEvent.keyDown(document.body, { code: "F8", key: "F8" });
    await waitFor(() => expect(run).toHaveBeenCalledTimes(1));
    const field = document.createElement("input");
    document.body.append(field);
    fireEvent.keyDown(field, { code: "F8", key: "F8" });
    await new Promise((r) => setTimeout(r, 0));
    expect(run).toHaveBeenCalledTimes(1);
    field.remove();
    off();
  });

  it("opens a picker on Ctrl+O, runs Print Layout and Save, and steps the interface size on Ctrl+Alt", async () => {
    const ran: string[] = [];
    const offs = ["cut.printLayout", "file.save", "file.saveAs"].map((id) => registerCommand(id, () => void ran.push(id)));
    uiSizeStore.getState().setUiSize("medium");
    showShell();
    fireEvent.keyDown(document.body, { code: "KeyO", key: "o", ctrlKey: true });
    expect(tabs().docs.map((t) => t.kind)).toEqual(["home", "picker"]);
    // In a field as well: the built-in keys act wherever the focus is.
    const field = document.createElement("input");
    document.body.append(field);
    fireEvent.keyDown(field, { code: "KeyP", key: "p", metaKey: true });
    fireEvent.keyDown(field, { code: "KeyS", key: "s", ctrlKey: true });
    // Save As needs a document tab: the picker is active.
    fireEvent.keyDown(field, { code: "KeyS", key: "S", ctrlKey: true, shiftKey: true });
    field.remove();
    await waitFor(() => expect(ran).toEqual(["cut.printLayout", "file.save"]));
    fireEvent.keyDown(document.body, { code: "Equal", key: "=", ctrlKey: true, altKey: true });
    expect(uiSizeStore.getState().uiSize).toBe("large");
    fireEvent.keyDown(document.body, { code: "Minus", key: "-", ctrlKey: true, altKey: true });
    fireEvent.keyDown(document.body, { code: "Minus", key: "-", ctrlKey: true, altKey: true });
    expect(uiSizeStore.getState().uiSize).toBe("small");
    offs.forEach((off) => off());
  });
});

describe("Enter and the open tool strip", () => {
  it("applies once per press, not on repeats or Alt+Enter, and only with what the strip needs", () => {
    known("p1");
    showShell();
    act(() => {
      tabs().open("p1");
      workspaceStore.getState().setStrip("outline", { dir: "out", amount: "0.125", keep: "0" });
    });
    applied.count = 0;
    fireEvent.keyDown(document.body, { key: "Enter", code: "Enter" });
    expect(applied.count).toBe(0); // nothing selected
    act(() => workspaceStore.getState().setStats({ ...workspaceStore.getState().stats, selected: 1 }));
    fireEvent.keyDown(document.body, { key: "Enter", code: "Enter" });
    fireEvent.keyDown(document.body, { key: "Enter", code: "Enter", repeat: true });
    fireEvent.keyDown(document.body, { key: "Enter", code: "Enter", altKey: true });
    expect(applied.count).toBe(1);
    fireEvent.keyDown(document.body, { key: "Enter", code: "Enter", ctrlKey: true });
    expect(applied.count).toBe(2);
    // A field of the strip applies; a button does not.
    const field = document.querySelector<HTMLElement>(".strip input")!;
    field.focus();
    fireEvent.keyDown(field, { key: "Enter", code: "Enter" });
    expect(applied.count).toBe(3);
    const close = document.querySelector<HTMLElement>(".strip [data-action='close']")!;
    close.focus();
    fireEvent.keyDown(close, { key: "Enter", code: "Enter" });
    expect(applied.count).toBe(3);
  });
});

describe("the palette's shape fly-out", () => {
  it("stands level with the button, but never lower than 208 px above the bottom nor above 4 px", () => {
    expect(flyoutTop(300, 900)).toBe(300);
    expect(flyoutTop(850, 900)).toBe(692);
    expect(flyoutTop(-10, 900)).toBe(4);
    expect(flyoutTop(100, 150)).toBe(4);
    // Taller than the 208 px room (a large interface): it ends 4 px above the bottom instead.
    expect(flyoutTop(850, 900, 335)).toBe(561);
    expect(flyoutTop(300, 900, 150)).toBe(300);
  });

  it("opens from the shape button near the bottom 208 px above it, and choosing a shape arms it and closes", async () => {
    known("p1");
    toolbarLayout.getState().reset("palette");
    showShell();
    act(() => void tabs().open("p1"));
    const button = document.querySelector<HTMLElement>(".palette [data-icon='shape-tool']")!;
    expect(button.title).toBe(translate("{shape} — click for the other shapes", { shape: translate("Square") }));
    vi.spyOn(button, "getBoundingClientRect").mockReturnValue({ top: window.innerHeight - 40, left: 0, right: 30, bottom: window.innerHeight - 10, width: 30, height: 30, x: 0, y: 0, toJSON: () => ({}) } as DOMRect);
    fireEvent.click(button);
    const flyout = screen.getByTestId("shape-flyout");
    expect(flyout.style.top).toBe(`${window.innerHeight - 208}px`);
    fireEvent.click(flyout.querySelector("[data-icon='star']")!);
    expect(screen.queryByTestId("shape-flyout")).toBeNull();
    expect(workspaceStore.getState().paletteShape).toBe("star");
    await waitFor(() => expect(workspaceStore.getState().armedButton).toBe("star"));
    fireEvent.click(button);
    fireEvent.keyDown(window, { key: "Escape", code: "Escape" });
    expect(screen.queryByTestId("shape-flyout")).toBeNull();
  });
});

describe("the settings every engine gets", () => {
  function fakeEngine() {
    const calls: string[] = [];
    const record = (name: string) => (...args: unknown[]) => void calls.push(`${name}(${args.map((a) => JSON.stringify(a)).join(",")})`);
    const engine = {
      setBlanks: record("setBlanks"),
      setTheme: record("setTheme"),
      setShowGhosts: record("setShowGhosts"),
      setAcrossDatum: record("setAcrossDatum"),
      setMachineCut: record("setMachineCut"),
      setGridSize: record("setGridSize"),
      setShowGrid: record("setShowGrid"),
      setShowFill: record("setShowFill"),
      setBlankMagnet: record("setBlankMagnet"),
      setSuperZoom: record("setSuperZoom"),
      redrawUnits: record("redrawUnits"),
      stats: () => workspaceStore.getState().stats,
      setActive: () => {},
    };
    return { engine: engine as unknown as EditorEngine, calls };
  }

  it("hands everything at attach, and each later change to every engine", () => {
    const { engine, calls } = fakeEngine();
    gridStore.getState().set(false);
    giveEngineSettings(engine);
    expect(calls.map((c) => c.slice(0, c.indexOf("(")))).toEqual([
      "setBlanks",
      "setTheme",
      "setShowGhosts",
      "setAcrossDatum",
      "setMachineCut",
      "setGridSize",
      "setShowGrid",
      "setShowFill",
      "setBlankMagnet",
      "setSuperZoom",
    ]);
    expect(calls).toContain("setShowGhosts(true)");
    expect(calls).toContain('setAcrossDatum("bottom")');
    const second = fakeEngine();
    showShell();
    act(() => {
      workspaceStore.getState().attachEngine("x", engine);
      workspaceStore.getState().attachEngine("y", second.engine);
    });
    calls.length = 0;
    act(() => {
      gridStore.getState().set(true);
      fillStore.getState().set(!fillStore.getState().on);
      workspaceStore.getState().setShowGhosts(false);
      themeStore.getState().setInk(themeStore.getState().ink === "black" ? "file" : "black");
      blanksStore.getState().clear();
      setUnits("metric");
    });
    const names = calls.map((c) => c.slice(0, c.indexOf("(")));
    expect(names).toEqual(expect.arrayContaining(["setShowGrid", "setShowFill", "setShowGhosts", "setTheme", "redrawUnits"]));
    expect(calls).toContain("setShowGhosts(false)");
    expect(second.calls).toContain("redrawUnits()");
  });

  it("reads the active machine's across datum and cutting width once mounted and hands them to the engines", async () => {
    vi.spyOn(console, "info").mockImplementation(() => {});
    const g = globalThis as Record<string, unknown>;
    g.__plot = { drivers: () => [{ id: "generic-hpgl", label: "Generic HP-GL cutter", across_datum: "top", limits: { max_across_in: 24 } }] };
    try {
      machinesStore.getState().add({ name: "", driverId: "generic-hpgl", destination: { kind: "tcp", host: "10.0.0.9", port: 9100 }, condition: null, overcutIn: 0, proven: null });
      const { engine, calls } = fakeEngine();
      showShell();
      act(() => workspaceStore.getState().attachEngine("x", engine));
      await waitFor(() => expect(calls).toContain('setAcrossDatum("top")'));
      expect(workspaceStore.getState().acrossDatum).toBe("top");
      // And how wide it cuts, for the nesting result lines.
      await waitFor(() => expect(calls).toContain('setMachineCut({"name":"Generic HP-GL cutter","widthIn":24})'));
    } finally {
      delete g.__plot;
      for (const m of machinesStore.getState().machines) machinesStore.getState().remove(m.id);
    }
  });
});

describe("slots", () => {
  it("renders what other modules register in each slot, and drops it again", () => {
    const off = [
      registerShellPart("titleBar", "shop", () => <span data-testid="shop-name">Alpha</span>),
      registerShellPart("footBar", "stats", () => <span data-testid="foot">foot</span>),
      registerShellPart("home", "home", () => <div data-testid="home-page">home</div>),
      registerShellPart("hiddenInputs", "import", () => <input type="file" data-testid="import-file" />),
      registerShellPart("dialogs", "about", () => <div data-testid="dialog-host" />),
    ];
    showShell();
    expect(screen.getByTestId("shop-name").closest(".ed__title")).toBeTruthy();
    expect(screen.getByTestId("foot").closest(".ed__foot")).toBeTruthy();
    expect(screen.getByTestId("home-page").closest(`.docstack__pane[data-tab-id='${homeTabId}']`)).toBeTruthy();
    expect(screen.getByTestId("import-file").closest("[hidden]")).toBeTruthy();
    expect(screen.getByTestId("dialog-host")).toBeTruthy();
    act(() => off.forEach((undo) => undo()));
    expect(screen.queryByTestId("shop-name")).toBeNull();
    expect(screen.queryByTestId("home-page")).toBeNull();
  });
});

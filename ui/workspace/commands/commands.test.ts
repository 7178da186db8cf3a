import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

type Menus = typeof import("./menus");
type Store = typeof import("./shortcutStore");
type Labels = typeof import("../../foundation/commandLabels");

async function load(): Promise<{ menus: Menus; store: Store; labels: Labels }> {
  vi.resetModules();
  const labels = await import("../../foundation/commandLabels");
  const menus = await import("./menus");
  const store = await import("./shortcutStore");
  return { menus, store, labels };
}

function storeKeys(value: unknown): void {
  localStorage.setItem("zeft.keys.v1", typeof value === "string" ? value : JSON.stringify(value));
}

function storedKeys(): unknown {
  const raw = localStorage.getItem("zeft.keys.v1");
  return raw === null ? null : JSON.parse(raw);
}

beforeEach(() => localStorage.clear());
afterEach(() => localStorage.clear());

describe("the menu model", () => {
  it("has the nine menus in order, 130 distinct ids and 140 bindable commands", async () => {
    const { menus } = await load();
    expect(menus.menuBarModel.map((m) => m.label)).toEqual([
      "File",
      "Edit",
      "Layout",
      "Arrange",
      "Transform",
      "Cut",
      "View",
      "Options",
      "Help",
    ]);
    const where = new Map<string, string[]>();
    const walk = (entries: readonly import("./menus").MenuEntry[], menu: string) => {
      for (const e of entries) {
        if (menus.isSeparator(e)) continue;
        if (e.command) where.set(e.command, [...(where.get(e.command) ?? []), menu]);
        if (e.submenu) walk(e.submenu, menu);
      }
    };
    for (const m of menus.menuBarModel) walk(m.items, m.label);
    expect(where.size).toBe(130);
    expect(where.get("file.colorSwatches")).toEqual(["Cut", "View"]);
    expect([...where].filter(([, at]) => at.length > 1).map(([id]) => id)).toEqual(["file.colorSwatches"]);

    expect(menus.bindableCommands).toHaveLength(140);
    expect(new Set(menus.bindableCommands.map((c) => c.command)).size).toBe(140);
    expect(menus.bindableCommands.slice(0, 2).map((c) => c.command)).toEqual(["file.open", "file.placePhoto"]);
    expect(menus.bindableCommands.slice(-1)[0]?.command).toBe("tools.select");
  });

  it("words each path as menu › submenu › label, or group › label for the extras", async () => {
    const { menus } = await load();
    const path = (id: string) => menus.bindableCommands.find((c) => c.command === id)?.pathParts.join(menus.pathSeparator);
    expect(path("file.open")).toBe("File › Open from Library…");
    expect(path("align.spaceV")).toBe("Arrange › Align › Equal Vertical Spacing");
    expect(path("file.colorSwatches")).toBe("Cut › Part Colour…");
    expect(path("arrange.removeDimensions")).toBe("Measure › Clear Measurements on Selected Part");
    expect(path("edit.invertSelection")).toBe("Edit › Invert Selection");
    expect(path("arrange.bringForward")).toBe("Arrange › Order › Bring Forward");
    expect(path("align.centresY")).toBe("Arrange › Align › Align Centres (horizontal)");
    expect(path("basic-weld")).toBe("Arrange › Weld › Basic Weld");
    expect(path("arrange.array")).toBe("Arrange › Array…");
  });

  it("has Russian for every menu, entry, submenu, tooltip and extra command's group and label", async () => {
    const { menus } = await load();
    const { ruDictionary } = await import("../../foundation/ruDictionary");
    const texts: string[] = [];
    const walk = (entries: readonly import("./menus").MenuEntry[]) => {
      for (const e of entries) {
        if (menus.isSeparator(e)) continue;
        // The grid sizes are written in the unit in use, not translated.
        if (!e.command?.startsWith("view.gridSize.")) texts.push(e.label);
        if (e.title !== undefined) texts.push(e.title);
        if (e.submenu) walk(e.submenu);
      }
    };
    for (const m of menus.menuBarModel) {
      texts.push(m.label);
      walk(m.items);
    }
    for (const x of menus.extraCommands) texts.push(x.group, x.label);
    expect(texts.filter((t) => !ruDictionary.has(t))).toEqual([]);
  });

  it("puts every tooltip on an existing menu entry", async () => {
    const { menus } = await load();
    const ids = new Set(menus.bindableCommands.map((c) => c.command));
    const orphans = Object.keys(menus.menuTooltips).filter((id) => !ids.has(id) || menus.extraCommands.some((x) => x.command === id));
    expect(orphans).toEqual([]);
  });

  it.each([
    ["file.open", "Open from Library"],
    ["file.colorSwatches", "Part Colour"],
    ["tools.select", "Select Tool"],
    ["help.whatsNew", "What is new"],
    ["arrange.toPolyarc", "Polyarc"],
    ["x.y", "x.y"],
  ])("labels %s as %s once the menus are loaded", async (id, label) => {
    const { labels } = await load();
    expect(labels.commandLabel(id)).toBe(label);
  });
});

describe("chords", () => {
  it.each([
    [{ code: "KeyA", ctrlKey: true }, "Ctrl+A"],
    [{ code: "KeyS", metaKey: true }, "Ctrl+S"],
    [{ code: "KeyS", ctrlKey: true, shiftKey: true }, "Ctrl+Shift+S"],
    [{ code: "KeyZ", shiftKey: true, altKey: true, ctrlKey: true }, "Ctrl+Alt+Shift+Z"],
    [{ code: "Numpad1" }, "Num1"],
    [{ code: "NumpadAdd" }, "NumAdd"],
    [{ code: "Escape" }, "Esc"],
    [{ code: "ArrowUp" }, "Up"],
    [{ code: "Digit7", altKey: true }, "Alt+7"],
    [{ code: "F12" }, "F12"],
    [{ code: "Equal", ctrlKey: true, altKey: true }, "Ctrl+Alt+="],
    [{ code: "Backslash" }, "\\"],
    [{ code: "Backquote" }, "`"],
    [{ code: "IntlRo" }, "IntlRo"],
    [{ code: "ShiftLeft", shiftKey: true }, null],
    [{ code: "MetaRight", metaKey: true }, null],
    [{ code: "" }, null],
  ])("%o reads %s", async (press, chord) => {
    const { chordOf } = await import("./chords");
    expect(chordOf({ ctrlKey: false, metaKey: false, altKey: false, shiftKey: false, ...press })).toBe(chord);
  });
});

describe("the shortcut store", () => {
  it.each(["Tab", "Shift+Tab", "Esc"])("answers reserved for %s and stores nothing", async (chord) => {
    const { store } = await load();
    expect(store.shortcutStore.getState().bind("cut.plot", chord)).toBe("reserved");
    expect(store.shortcutStore.getState().bindings).toEqual({});
    expect(storedKeys()).toBeNull();
  });

  it("moves a chord from the command that had it and names that command", async () => {
    const { store } = await load();
    const s = () => store.shortcutStore.getState();
    expect(s().bind("cut.plot", "Ctrl+K")).toBeNull();
    expect(s().bind("file.import", "Ctrl+K")).toBe("cut.plot");
    expect(s().bindings).toEqual({ "file.import": ["Ctrl+K"] });
    expect(s().commandFor("Ctrl+K")).toBe("file.import");
    expect(s().chordsFor("cut.plot")).toEqual([]);
    expect(storedKeys()).toEqual({ version: 1, bindings: { "file.import": ["Ctrl+K"] } });
  });

  it("moves a chord the command already has to the end of its list", async () => {
    const { store } = await load();
    const s = () => store.shortcutStore.getState();
    s().bind("cut.plot", "F2");
    s().bind("cut.plot", "F3");
    expect(s().bind("cut.plot", "F2")).toBeNull();
    expect(s().chordsFor("cut.plot")).toEqual(["F3", "F2"]);
  });

  it("ignores unknown commands and empty chords, and unbinds and clears what it holds", async () => {
    const { store } = await load();
    const s = () => store.shortcutStore.getState();
    expect(s().bind("no.such", "F2")).toBeNull();
    expect(s().bind("cut.plot", "")).toBeNull();
    expect(s().bindings).toEqual({});
    s().bind("cut.plot", "F2");
    s().bind("cut.plot", "F3");
    s().unbind("cut.plot", "F2");
    expect(s().chordsFor("cut.plot")).toEqual(["F3"]);
    s().unbind("cut.plot", "F3");
    expect(s().bindings).toEqual({});
    s().bind("file.save", "F4");
    s().clear();
    expect(s().commandFor("F4")).toBeNull();
    expect(storedKeys()).toEqual({ version: 1, bindings: {} });
  });

  it.each([
    ["unknown command and a non-list", { version: 1, bindings: { "no.such": ["F2"], "cut.plot": "F3", "file.save": ["F4"] } }, { "file.save": ["F4"] }],
    ["empty and non-text chords", { version: 1, bindings: { "cut.plot": ["", 5, "F5"], "file.open": [""] } }, { "cut.plot": ["F5"] }],
    ["version 2", { version: 2, bindings: { "cut.plot": ["F2"] } }, {}],
    ["no version", { bindings: { "cut.plot": ["F2"] } }, {}],
    ["bindings as a list", { version: 1, bindings: [["cut.plot", "F2"]] }, {}],
    ["unreadable text", "{not json", {}],
  ])("reads stored bindings with %s", async (_what, stored, expected) => {
    storeKeys(stored);
    const { store } = await load();
    expect(store.shortcutStore.getState().bindings).toEqual(expected);
  });
});

import { afterEach, describe, expect, it, vi } from "vitest";

/** A media query list whose answer the test switches. */
function fakeLightQuery(initial: boolean) {
  const listeners = new Set<(e: { matches: boolean }) => void>();
  const list = {
    matches: initial,
    media: "(prefers-color-scheme: light)",
    addEventListener: (_: string, l: (e: { matches: boolean }) => void) => listeners.add(l),
    removeEventListener: (_: string, l: (e: { matches: boolean }) => void) => listeners.delete(l),
  };
  const matchMedia = vi.fn((query: string) => {
    if (query !== "(prefers-color-scheme: light)") throw new Error(`unexpected query ${query}`);
    return list;
  });
  return {
    matchMedia,
    set(matches: boolean) {
      list.matches = matches;
      for (const l of listeners) l({ matches });
    },
  };
}

async function fresh<T>(path: string, stored: Record<string, string> = {}): Promise<T> {
  localStorage.clear();
  for (const [k, v] of Object.entries(stored)) localStorage.setItem(k, v);
  vi.resetModules();
  return (await import(/* @vite-ignore */ path)) as T;
}

type Theme = typeof import("./theme");
type UiSize = typeof import("./uiSize");
type Grid = typeof import("./grid");
type Switches = typeof import("./switches");
type Units = typeof import("./units");

afterEach(() => {
  vi.unstubAllGlobals();
  localStorage.clear();
  document.documentElement.removeAttribute("data-theme");
});

describe("first start without stored values", () => {
  it("gives the defaults of every store", async () => {
    const media = fakeLightQuery(false);
    vi.stubGlobal("matchMedia", media.matchMedia);
    const theme = await fresh<Theme>("./theme");
    const size = await import("./uiSize");
    const grid = await import("./grid");
    const sw = await import("./switches");
    expect(theme.themeStore.getState()).toMatchObject({ theme: "system", ink: "black", resolved: "dark" });
    expect(document.documentElement.getAttribute("data-theme")).toBe("dark");
    expect(size.uiSizeStore.getState()).toMatchObject({ uiSize: "medium", scale: 1 });
    expect(grid.gridStore.getState()).toMatchObject({ on: false, sizeIn: 1 });
    for (const store of [sw.fillStore, sw.blankMagnetStore, sw.superZoomStore, sw.advancedStore, sw.paletteStripStore, sw.rulersStore]) {
      expect(store.getState().on).toBe(false);
    }
  });
});

describe("themeStore", () => {
  it("follows the system while the theme is system, and ignores it otherwise", async () => {
    const media = fakeLightQuery(true);
    vi.stubGlobal("matchMedia", media.matchMedia);
    const { themeStore } = await fresh<Theme>("./theme");
    expect(themeStore.getState().resolved).toBe("light");
    expect(document.documentElement.getAttribute("data-theme")).toBe("light");
    media.set(false);
    expect(themeStore.getState().resolved).toBe("dark");
    expect(document.documentElement.getAttribute("data-theme")).toBe("dark");
    themeStore.getState().setTheme("light");
    expect(document.documentElement.getAttribute("data-theme")).toBe("light");
    media.set(true);
    media.set(false);
    expect(themeStore.getState()).toMatchObject({ theme: "light", resolved: "light" });
    expect(localStorage.getItem("zeft.theme.v1")).toBe('{"theme":"light","ink":"black"}');
  });

  it("resolves system as dark where media queries cannot be asked", async () => {
    vi.stubGlobal("matchMedia", undefined);
    const { themeStore } = await fresh<Theme>("./theme");
    expect(themeStore.getState().resolved).toBe("dark");
  });

  it("cycles dark, light, system and ignores an unknown theme", async () => {
    vi.stubGlobal("matchMedia", fakeLightQuery(true).matchMedia);
    const { themeStore } = await fresh<Theme>("./theme", { "zeft.theme.v1": '{"theme":"dark","ink":"file"}' });
    expect(themeStore.getState()).toMatchObject({ theme: "dark", ink: "file", resolved: "dark" });
    const seen: string[] = [];
    for (let i = 0; i < 3; i++) {
      themeStore.getState().cycleTheme();
      seen.push(themeStore.getState().theme);
    }
    expect(seen).toEqual(["light", "system", "dark"]);
    localStorage.clear();
    themeStore.getState().setTheme("blue");
    expect(themeStore.getState().theme).toBe("dark");
    expect(localStorage.getItem("zeft.theme.v1")).toBeNull();
  });

  it.each([
    ['{"theme":"blue","ink":"colour"}', "system", "black"],
    ['{"theme":"light","ink":"colour"}', "light", "black"],
    ['{"theme":3}', "system", "black"],
    ["not json", "system", "black"],
    ['["dark"]', "system", "black"],
  ])("stored %s reads as theme %s, ink %s", async (stored, theme, ink) => {
    vi.stubGlobal("matchMedia", fakeLightQuery(false).matchMedia);
    const { themeStore } = await fresh<Theme>("./theme", { "zeft.theme.v1": stored });
    expect(themeStore.getState()).toMatchObject({ theme, ink });
  });

  it("sets the ink, keeping the theme, and ignores anything else", async () => {
    vi.stubGlobal("matchMedia", fakeLightQuery(false).matchMedia);
    const { themeStore } = await fresh<Theme>("./theme", { "zeft.theme.v1": '{"theme":"light"}' });
    themeStore.getState().setInk("file");
    expect(localStorage.getItem("zeft.theme.v1")).toBe('{"theme":"light","ink":"file"}');
    themeStore.getState().setInk("colour");
    expect(themeStore.getState().ink).toBe("file");
  });
});

describe("uiSizeStore", () => {
  it("steps along the sizes and stops at both ends", async () => {
    const { uiSizeStore } = await fresh<UiSize>("./uiSize");
    uiSizeStore.getState().stepUiSize(1);
    expect(uiSizeStore.getState()).toMatchObject({ uiSize: "large", scale: 1.3 });
    expect(localStorage.getItem("zeft.prefs.v1")).toBe('{"uiSize":"large"}');
    uiSizeStore.getState().setUiSize("huge");
    uiSizeStore.getState().stepUiSize(1);
    expect(uiSizeStore.getState()).toMatchObject({ uiSize: "huge", scale: 2.1 });
    uiSizeStore.getState().setUiSize("small");
    uiSizeStore.getState().stepUiSize(-1);
    expect(uiSizeStore.getState()).toMatchObject({ uiSize: "small", scale: 0.85 });
    uiSizeStore.getState().setUiSize("gigantic");
    expect(uiSizeStore.getState().uiSize).toBe("small");
  });

  it.each([
    ['{"uiSize":"xlarge"}', "xlarge", 1.65],
    ['{"uiSize":"gigantic"}', "medium", 1],
    ['{"uiSize":2}', "medium", 1],
    ["{", "medium", 1],
  ])("stored %s reads as %s", async (stored, uiSize, scale) => {
    const { uiSizeStore } = await fresh<UiSize>("./uiSize", { "zeft.prefs.v1": stored });
    expect(uiSizeStore.getState()).toMatchObject({ uiSize, scale });
  });

  it("carries the factor as --k", async () => {
    const { uiScaleStyle } = await fresh<UiSize>("./uiSize");
    expect(uiScaleStyle(2.1)).toEqual({ "--k": "2.1" });
  });
});

describe("gridStore", () => {
  it.each([
    ['{"grid":"yes","sizeIn":2}', false, 2],
    ['{"grid":true,"sizeIn":"2"}', true, 1],
    ['{"grid":true,"sizeIn":0}', true, 1],
    ['{"grid":true,"sizeIn":1000}', true, 1000],
    ['{"grid":true,"sizeIn":1000.5}', true, 1],
    ["oops", false, 1],
  ])("stored %s reads as on %s at %s in", async (stored, on, sizeIn) => {
    const { gridStore } = await fresh<Grid>("./grid", { "zeft.grid.v1": stored });
    expect(gridStore.getState()).toMatchObject({ on, sizeIn });
  });

  it("ignores steps out of range and writes good ones with the current state", async () => {
    const { gridStore } = await fresh<Grid>("./grid");
    for (const bad of [0, -1, 1000.5, Number.NaN, "2", null]) gridStore.getState().setSizeIn(bad);
    expect(gridStore.getState().sizeIn).toBe(1);
    expect(localStorage.getItem("zeft.grid.v1")).toBeNull();
    gridStore.getState().toggle();
    gridStore.getState().setSizeIn(1000);
    expect(localStorage.getItem("zeft.grid.v1")).toBe('{"grid":true,"sizeIn":1000}');
    gridStore.getState().set(false);
    expect(localStorage.getItem("zeft.grid.v1")).toBe('{"grid":false,"sizeIn":1000}');
  });

  it("snaps to the nearest step of a unit system and back", async () => {
    const { gridStore } = await fresh<Grid>("./grid");
    gridStore.getState().snapToSystem("metric");
    expect(gridStore.getState().sizeIn).toBeCloseTo(20 / 25.4, 15);
    gridStore.getState().snapToSystem("imperial");
    expect(gridStore.getState().sizeIn).toBe(1);
    gridStore.getState().setSizeIn(0.3);
    gridStore.getState().snapToSystem("imperial");
    expect(gridStore.getState().sizeIn).toBe(0.25);
    gridStore.getState().setSizeIn(0.375);
    gridStore.getState().snapToSystem("imperial");
    expect(gridStore.getState().sizeIn).toBe(0.25); // a tie takes the smaller step
  });

  it("does not write when the grid already lies on a step", async () => {
    const { gridStore } = await fresh<Grid>("./grid", { "zeft.grid.v1": '{"grid":true,"sizeIn":2}' });
    const setItem = vi.spyOn(Storage.prototype, "setItem");
    gridStore.getState().snapToSystem("imperial");
    expect(setItem).not.toHaveBeenCalled();
    setItem.mockRestore();
  });

  it("offers and formats the steps of the current unit system", async () => {
    const grid = await fresh<Grid>("./grid");
    const units = (await import("./units")) as Units;
    expect(grid.gridSizesForUnits()).toEqual([0.25, 0.5, 1, 2, 5]);
    expect(grid.formatGridSize(1)).toBe("1 in");
    expect(grid.formatGridSize(0.25)).toBe("0.25 in");
    expect(grid.formatGridSize(0.5)).toBe("0.5 in");
    units.setUnits("metric");
    expect(grid.gridSizesForUnits().map((s) => Math.round(s * 25.4))).toEqual([10, 20, 50, 100, 200]);
    expect(grid.formatGridSize(0.5)).toBe("12.7 mm");
    expect(grid.formatGridSize(10 / 25.4)).toBe("10 mm");
  });
});

describe("view switches", () => {
  it.each([
    ["fillStore", "zeft.fill.v1", "fill"],
    ["blankMagnetStore", "zeft.blankMagnet.v1", "on"],
    ["superZoomStore", "zeft.superzoom.v1", "on"],
    ["advancedStore", "zeft.advanced.v1", "on"],
    ["paletteStripStore", "zeft.paletteStrip.v1", "on"],
    ["rulersStore", "zeft.rulers.v1", "rulers"],
  ] as const)("%s reads only a boolean %s.%s and writes it", async (name, key, field) => {
    let sw = await fresh<Switches>("./switches", { [key]: JSON.stringify({ [field]: true }) });
    expect(sw[name].getState().on).toBe(true);
    sw = await fresh<Switches>("./switches", { [key]: JSON.stringify({ [field]: "true" }) });
    expect(sw[name].getState().on).toBe(false);
    sw[name].getState().set(true);
    expect(sw[name].getState().on).toBe(true);
    expect(localStorage.getItem(key)).toBe(JSON.stringify({ [field]: true }));
  });

  it("reads and writes the palette strip's key", async () => {
    const sw = await fresh<Switches>("./switches");
    expect(sw.readPaletteStrip()).toBe(false);
    sw.writePaletteStrip(true);
    expect(sw.readPaletteStrip()).toBe(true);
  });

  it("a refused write still switches", async () => {
    const sw = await fresh<Switches>("./switches");
    const setItem = vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("quota");
    });
    sw.advancedStore.getState().set(true);
    expect(sw.advancedStore.getState().on).toBe(true);
    setItem.mockRestore();
  });

  it("names each switch's menu label and command", async () => {
    const sw = await fresh<Switches>("./switches");
    expect(sw.viewSwitches.map((s) => [s.command, s.label])).toEqual([
      ["view.fill", "Show Fill"],
      ["view.blankMagnet", "Magnet to Blank Edge"],
      ["view.superZoom", "Super Zoom (Bird's-Eye View)"],
      ["options.advanced", "Advanced Mode"],
      ["view.paletteStrip", "Palette Strip"],
    ]);
  });
});

describe("commandLabel", () => {
  it("answers the first label met without trailing dots, or the id", async () => {
    const c = await fresh<typeof import("./commandLabels")>("./commandLabels");
    c.registerCommandLabel("file.openLibrary", "Open from Library…");
    c.registerCommandLabel("file.openLibrary", "Library");
    c.registerCommandLabel("file.save", "Save...");
    expect(c.commandLabel("file.openLibrary")).toBe("Open from Library");
    expect(c.commandLabel("file.save")).toBe("Save");
    expect(c.commandLabel("cut.unknown")).toBe("cut.unknown");
  });
});

import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { translate } from "../../foundation/translate";
import {
  buttonState,
  iconClass,
  iconStems,
  iconStyle,
  toolCatalogue,
  toolModeByIcon,
  toolStripByIcon,
} from "./toolbar";

type Layout = typeof import("./toolbarLayout");

async function loadWith(stored: unknown): Promise<Layout> {
  localStorage.clear();
  if (stored !== undefined)
    localStorage.setItem("zeft.bars.v1", typeof stored === "string" ? stored : JSON.stringify(stored));
  vi.resetModules();
  return import("./toolbarLayout");
}

function written(): { version: number; workspace: string[]; palette: string[] } {
  return JSON.parse(localStorage.getItem("zeft.bars.v1") ?? "null");
}

beforeEach(() => localStorage.clear());
afterEach(() => localStorage.clear());

describe("the button catalogue", () => {
  it("holds the 50 buttons in order", () => {
    expect(toolCatalogue).toHaveLength(50);
    expect(new Set(toolCatalogue.map((t) => t.id)).size).toBe(50);
    expect(toolCatalogue.slice(0, 3).map((t) => t.id)).toEqual(["select-tool", "pan", "zoom-in"]);
    expect(toolCatalogue.slice(-3).map((t) => t.id)).toEqual(["copy", "paste", "duplicate"]);
    expect(toolCatalogue.find((t) => t.id === "move")?.kind).toEqual(["tool", "selection"]);
  });

  it.each([
    ["shape-tool", "rect"],
    ["square", "rect"],
    ["pen", "pencil"],
    ["node-editing", "node"],
    ["bezier-node-edit", "node"],
    ["edit-path", "node"],
    ["multiangle", "polygon"],
    ["circle", "ellipse"],
    ["measurement", "measure"],
  ])("arms the engine tool of %s as %s", (id, tool) => {
    expect(toolModeByIcon[id]).toBe(tool);
  });

  it("gives engine tools to pointer-tool buttons only; Power Weed opens its strip instead", () => {
    const tools = toolCatalogue.filter((t) => t.kind.includes("tool")).map((t) => t.id);
    expect(Object.keys(toolModeByIcon).filter((id) => !tools.includes(id))).toEqual([]);
    expect(tools.filter((id) => !(id in toolModeByIcon))).toEqual(["power-weed"]);
  });

  it("opens the four tool strips", () => {
    expect(toolStripByIcon).toEqual({
      "edge-wrap": "edge wrap",
      outline: "outline",
      "corner-rounding": "round corner",
      "power-weed": "weed",
    });
  });

  it.each([
    ["delete", false, true, translate("{title} — select an object first", { title: translate("Delete") })],
    ["delete", true, false, translate("Delete")],
    ["save", false, false, translate("Save")],
    ["nope", false, false, "nope"],
  ])("shows %s (selection %s) disabled=%s with %s", (id, sel, disabled, tooltip) => {
    expect(buttonState(id, sel)).toEqual({ disabled, tooltip });
  });
});

describe("icons", () => {
  const folder = join(__dirname, "..", "..", "public", "assets");

  it("has the four state pictures of each of the 72 stems in the public folder", () => {
    expect(iconStems).toHaveLength(72);
    const missing = iconStems.flatMap((stem) =>
      [1, 2, 3, 4].map((n) => `${stem}-${n}.svg`).filter((f) => !existsSync(join(folder, f))),
    );
    expect(missing).toEqual([]);
    expect(readFileSync(join(folder, "save-1.svg"), "utf8")).toMatch(/^<svg [^>]*viewBox="0 0 24 24"/);
  });

  it("draws every catalogue button, resize-tool with the resize pictures", () => {
    expect(toolCatalogue.filter((t) => iconClass(t.id) !== "icon").map((t) => t.id)).toEqual([]);
    expect(iconStyle("resize-tool")).toEqual({
      "--i1": 'url("/assets/resize-1.svg")',
      "--i2": 'url("/assets/resize-2.svg")',
      "--i3": 'url("/assets/resize-3.svg")',
      "--i4": 'url("/assets/resize-4.svg")',
    });
    expect(iconClass("nope")).toBe("icon icon--missing");
    expect(iconStyle("nope")).toBeUndefined();
  });
});

describe("reading the bar layout", () => {
  it("takes the defaults without a stored value and writes them back as version 9", async () => {
    const l = await loadWith(undefined);
    expect(l.toolbarLayout.getState().bars).toEqual(l.defaultBars);
    expect(written()).toEqual({ version: 9, ...l.defaultBars });
  });

  it("adds resize-tool and pen to a version 6 palette and writes it back as 9", async () => {
    const l = await loadWith({
      version: 6,
      workspace: ["save"],
      palette: ["select-tool", "measurement", "text-tool", "zoom-in"],
    });
    expect(l.toolbarLayout.getState().bars.palette).toEqual([
      "select-tool",
      "measurement",
      "resize-tool",
      "text-tool",
      "pen",
      "zoom-in",
    ]);
    expect(written().version).toBe(9);
    expect(written().palette).toEqual(l.toolbarLayout.getState().bars.palette);
  });

  it.each([
    ["doubled and outer separators", { version: 9, workspace: ["---", "---", "save", "---"] }, ["save"]],
    ["an unknown id", { version: 9, workspace: ["save", "retired-button", "open"] }, ["save", "open"]],
    ["a second copy of a button", { version: 9, workspace: ["save", "---", "save", "open"] }, ["save", "---", "open"]],
    ["guides and corners of version 7", { version: 7, workspace: ["use-guides", "outline", "corner-rounding"] }, ["show-grid", "outline", "corner-rounding"]],
    ["version 5 with both ids", { version: 5, workspace: ["outline", "corner-rounding", "save"] }, ["outline", "corner-rounding", "save"]],
    ["no version (read as 1)", { workspace: ["save"] }, null],
    ["version 2", { version: 2, workspace: ["save"], palette: ["pan"] }, null],
    ["a bar that is not a list", { version: 9, workspace: "save" }, null],
    ["unreadable text", "{nope", null],
  ])("cleans %s", async (_what, stored, workspace) => {
    const l = await loadWith(stored);
    const bars = l.toolbarLayout.getState().bars;
    expect(bars.workspace).toEqual(workspace ?? l.defaultBars.workspace);
    if (workspace === null && typeof stored !== "string" && (stored as { version?: number }).version !== 9)
      expect(bars.palette).toEqual(l.defaultBars.palette);
    expect(written().version).toBe(9);
  });
});

describe("changing a bar", () => {
  it("adds a button once and a separator as often as asked, after the index given", async () => {
    const l = await loadWith({ version: 9, workspace: ["save", "open"], palette: ["pan"] });
    const s = () => l.toolbarLayout.getState();
    s().add("workspace", "save", 0);
    expect(s().bars.workspace).toEqual(["save", "open"]);
    s().add("workspace", "---", 0);
    s().add("workspace", "---", 0);
    expect(s().bars.workspace).toEqual(["save", "---", "---", "open"]);
    s().add("workspace", "copy", -1);
    expect(s().bars.workspace[0]).toBe("copy");
    s().add("workspace", "no-such", 0);
    expect(s().bars.workspace).toHaveLength(5);
    expect(written()).toEqual({ version: 9, workspace: s().bars.workspace, palette: ["pan"] });
  });

  it("removes, moves inside the bar only, and resets one bar", async () => {
    const l = await loadWith({ version: 9, workspace: ["save", "open", "copy"], palette: ["pan"] });
    const s = () => l.toolbarLayout.getState();
    s().move("workspace", 0, -1);
    s().move("workspace", 2, 1);
    expect(s().bars.workspace).toEqual(["save", "open", "copy"]);
    s().move("workspace", 0, 1);
    expect(s().bars.workspace).toEqual(["open", "save", "copy"]);
    s().remove("workspace", 1);
    s().remove("workspace", 7);
    expect(s().bars.workspace).toEqual(["open", "copy"]);
    s().reset("workspace");
    expect(s().bars).toEqual({ workspace: l.defaultBars.workspace, palette: ["pan"] });
    expect(written()).toEqual({ version: 9, workspace: l.defaultBars.workspace, palette: ["pan"] });
  });
});

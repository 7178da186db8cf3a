// @vitest-environment node
//
// The arrangement, weld and selection entries of the Edit and Arrange menus,
// through the menu model and the dispatcher on a real engine: each entry is
// where the menus put it, under its own label, enabled only as it should be,
// and changes the drawing as its operation does. Then the tool strips' extra
// buttons, which never close their strip.
import { beforeAll, beforeEach, describe, expect, it } from "vitest";
import { noticeStore } from "../../foundation/notices";
import { translate } from "../../foundation/translate";
import { setUnits } from "../../foundation/units";
import type { EditorEngine } from "../../editor/engine/EditorEngine";
import { loadGeometryEngine } from "../../editor/geometry/clipperEngine";
import { itemArea } from "../../editor/geometry/rings";
import { openEngine, ourFile, part, recorder, square, type Recorder } from "../../editor/testing/fixtures";
import { docTabsStore, initialDocTabs } from "../../service/documents/docTabs";
import { isPickable } from "../commands/MenuBar";
import { printedShortcut } from "../commands/menuLabels";
import { isSeparator, menuBarModel, type MenuEntry, type MenuItem } from "../commands/menus";
import { shortcutStore } from "../commands/shortcutStore";
import { runCommand } from "./runCommand";
import { applyOpenStrip, openToolStrip, runStripExtra } from "./strips";
import { activate } from "./testing/engineDouble";
import { resetWorkspace, workspaceStore } from "./workspaceStore";

const upi = 96;

beforeAll(async () => {
  await loadGeometryEngine();
});
beforeEach(() => {
  resetWorkspace();
  noticeStore.setState({ notices: [] });
  docTabsStore.setState(initialDocTabs());
  shortcutStore.getState().clear();
  setUnits("imperial");
});

/** The entry at `path` (menu, submenus, then the entry's label) that runs `command`. */
function menuEntry(path: readonly string[], command: string): MenuItem {
  const [menuLabel, ...rest] = path;
  let entries: readonly MenuEntry[] = menuBarModel.find((m) => m.label === menuLabel)?.items ?? [];
  for (const submenu of rest) {
    const row = entries.find((e): e is MenuItem => !isSeparator(e) && e.label === submenu && e.submenu !== undefined);
    entries = row?.submenu ?? [];
  }
  const found = entries.find((e): e is MenuItem => !isSeparator(e) && e.command === command);
  if (!found) throw new Error(`no ${command} under ${path.join(" › ")}`);
  return found;
}

/** The part names in the order the saved file writes them. */
function savedOrder(engine: EditorEngine): string[] {
  return [...engine.exportSVG().matchAll(/<path[^>]* id="([^"]+)"/g)].map((m) => m[1]!);
}

const centre = (engine: EditorEngine, name: string) => part(engine, name).bounds.center;
const area = (engine: EditorEngine) => itemArea(engine.items(), upi);

/** Three 1 in squares in a row, a below b below c. */
const row = ourFile(square("a", 0, 0, upi) + square("b", 200, 0, upi) + square("c", 400, 0, upi));
/** A 1 in square and a 2 in square, neither centre on the other's lines. */
const apart = ourFile(square("a", 0, 0, upi) + square("b", 300, 150, 2 * upi));
/** Two 1 in squares overlapping by a quarter of each: b is the topmost. */
const overlapping = ourFile(square("a", 0, 0, upi) + square("b", upi / 2, upi / 2, upi));

interface Case {
  command: string;
  /** The menu, the submenus, then the label. */
  path: readonly string[];
  needsSelection: boolean;
  accel?: string;
  drawing: string;
  select: readonly string[];
  check(engine: EditorEngine, r: Recorder): void;
}

const weld = (command: string, label: string, squareInches: number): Case => ({
  command,
  path: ["Arrange", "Weld", label],
  needsSelection: true,
  drawing: overlapping,
  select: ["a", "b"],
  check(engine, r) {
    expect(engine.items()).toHaveLength(1);
    expect(engine.selection()).toEqual(engine.items());
    expect(area(engine)).toBeCloseTo(squareInches, 6);
    expect(r.status.at(-1)).toBe(translate("{label} — result is a polygon; run Convert to Curves to refit curves", { label: translate(label) }));
  },
});

const cases: Case[] = [
  {
    command: "edit.invertSelection",
    path: ["Edit", "Invert Selection"],
    needsSelection: false,
    accel: "Shift+Ctrl+I",
    drawing: row,
    select: ["a"],
    check: (engine) => expect(engine.selection().map((p) => p.name)).toEqual(["b", "c"]),
  },
  {
    command: "arrange.toFront",
    path: ["Arrange", "Order", "To Front"],
    needsSelection: true,
    drawing: row,
    select: ["a"],
    check: (engine) => expect(savedOrder(engine)).toEqual(["b", "c", "a"]),
  },
  {
    command: "arrange.bringForward",
    path: ["Arrange", "Order", "Bring Forward"],
    needsSelection: true,
    drawing: row,
    select: ["a"],
    check: (engine) => expect(savedOrder(engine)).toEqual(["b", "a", "c"]),
  },
  {
    command: "arrange.sendBackward",
    path: ["Arrange", "Order", "Send Backward"],
    needsSelection: true,
    drawing: row,
    select: ["c"],
    check: (engine) => expect(savedOrder(engine)).toEqual(["a", "c", "b"]),
  },
  {
    command: "arrange.toBack",
    path: ["Arrange", "Order", "To Back"],
    needsSelection: true,
    drawing: row,
    select: ["c"],
    check: (engine) => expect(savedOrder(engine)).toEqual(["c", "a", "b"]),
  },
  {
    command: "align.centresX",
    path: ["Arrange", "Align", "Align Centres (vertical)"],
    needsSelection: true,
    drawing: apart,
    select: ["a", "b"],
    check(engine) {
      // The selection runs from 0 to 492 across: both centres on x = 246, heights untouched.
      expect([centre(engine, "a").x, centre(engine, "b").x]).toEqual([246, 246]);
      expect([centre(engine, "a").y, centre(engine, "b").y]).toEqual([48, 246]);
    },
  },
  {
    command: "align.centresY",
    path: ["Arrange", "Align", "Align Centres (horizontal)"],
    needsSelection: true,
    drawing: apart,
    select: ["a", "b"],
    check(engine) {
      // From 0 to 342 down: both centres on y = 171, across untouched.
      expect([centre(engine, "a").y, centre(engine, "b").y]).toEqual([171, 171]);
      expect([centre(engine, "a").x, centre(engine, "b").x]).toEqual([48, 396]);
    },
  },
  // Union 1 + 1 − ¼; the shared quarter; the two L-shapes; the topmost cut out of the other.
  weld("basic-weld", "Basic Weld", 1.75),
  weld("arrange.weldAnd", "AND Weld", 0.25),
  weld("arrange.weldXor", "XOR Weld", 1.5),
  weld("arrange.weldSubtract", "Subtract", 0.75),
];

// A real engine's first document takes a while on a loaded machine.
const realEngine = { timeout: 30_000 };

describe("the new menu entries on a real engine", realEngine, () => {
  it.each(cases.map((c) => [c.command, c] as const))("%s", async (command, c) => {
    const entry = menuEntry(c.path.slice(0, -1), command);
    expect(entry.label).toBe(c.path.at(-1));
    expect([isPickable(entry, false), isPickable(entry, true)]).toEqual([!c.needsSelection, true]);
    expect(printedShortcut(command, entry.accel)).toBe(c.accel);

    const r = recorder();
    const engine = await openEngine(c.drawing, r);
    activate(engine);
    engine.setSelection(c.select.map((name) => part(engine, name)));
    await runCommand(command);
    c.check(engine, r);
    expect(engine.history).toHaveLength(command === "edit.invertSelection" ? 0 : 1);
    expect(noticeStore.getState().notices).toEqual([]);
  });

  it("prints the chord the user bound in place of the entry's own", () => {
    shortcutStore.getState().bind("arrange.toFront", "Ctrl+Shift+F");
    shortcutStore.getState().bind("edit.invertSelection", "F4");
    expect(printedShortcut("arrange.toFront", menuEntry(["Arrange", "Order"], "arrange.toFront").accel)).toBe("Ctrl+Shift+F");
    expect(printedShortcut("edit.invertSelection", menuEntry(["Edit"], "edit.invertSelection").accel)).toBe("F4");
  });

  it.each([
    ["basic-weld", "Basic Weld"],
    ["arrange.weldAnd", "AND Weld"],
    ["arrange.weldXor", "XOR Weld"],
    ["arrange.weldSubtract", "Subtract"],
  ])("%s refuses one object and leaves it as it was", async (command, label) => {
    const r = recorder();
    const engine = await openEngine(overlapping, r);
    activate(engine);
    engine.setSelection([part(engine, "a")]);
    await runCommand(command);
    expect(r.notices).toEqual([[translate("{label} needs at least two objects", { label: translate(label) }), "warn"]]);
    expect(engine.items().map((p) => p.name)).toEqual(["a", "b"]);
  });

  it("Array… opens the Array strip at 2 × 2 and 0.25 in; its Apply lays out 2 × 3 and closes it", async () => {
    const entry = menuEntry(["Arrange"], "arrange.array");
    expect([entry.label, isPickable(entry, false), isPickable(entry, true)]).toEqual(["Array…", false, true]);
    const r = recorder();
    const engine = await openEngine(ourFile(square("a", 0, 0, upi)), r);
    activate(engine);
    engine.setSelection([part(engine, "a")]);
    await runCommand("arrange.array");
    expect([workspaceStore.getState().strip, workspaceStore.getState().stripValues]).toEqual(["array", { cols: "2", rows: "2", gap: "0.250" }]);
    workspaceStore.getState().setStripValue("rows", "3");
    await applyOpenStrip();
    expect(r.status.at(-1)).toBe(translate("Array {c} × {r} — {n} object(s)", { c: 2, r: 3, n: 6 }));
    // Copies a box width plus a quarter inch apart each way, the original at the top left.
    const corners = engine.items().map((p) => [p.bounds.left, p.bounds.top]);
    const step = upi + upi / 4;
    expect(corners).toEqual([0, 1, 2].flatMap((j) => [0, 1].map((i) => [i * step, j * step])));
    expect(engine.selection()).toHaveLength(6);
    expect(workspaceStore.getState().strip).toBe(null);
  });
});

describe("a strip's extra buttons", realEngine, () => {
  it("Edge Wrap's Reset to original takes the allowance off and leaves the strip open", async () => {
    const engine = await openEngine(ourFile(square("a", 0, 0, upi)));
    activate(engine);
    engine.setSelection([part(engine, "a")]);
    openToolStrip("overlap");
    await applyOpenStrip();
    expect(area(engine)).toBeGreaterThan(1.1);
    expect(workspaceStore.getState().strip).toBe(null);

    openToolStrip("overlap");
    const steps = engine.history.length;
    await runStripExtra("clearAll");
    expect(engine.history.length).toBe(steps + 1);
    expect(area(engine)).toBeCloseTo(1, 9);
    expect(workspaceStore.getState().strip).toBe("overlap");
    expect(workspaceStore.getState().armedButton).toBe("edge-wrap");
  });
});

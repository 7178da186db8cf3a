// The canvas context menu: what the right-click noted under the pointer, the
// entries with their enablement and shortcuts, and the menu itself.
import { useEffect, useLayoutEffect, useRef, useState, type ReactElement } from "react";
import { translate } from "../../foundation/translate";
import { formatLength } from "../../foundation/units";
import { useLanguage } from "../../foundation/useLanguage";
import type { EditorEngine } from "../../editor/engine/EditorEngine";
import { blanksStore } from "../../editor/blanks/blanksStore";
import { menuBarModel, isSeparator, type MenuEntry } from "../commands/menus";
import { keyCaptureActive } from "../commands/keyCapture";
import { printedShortcut, workspaceMenuLabel } from "../commands/menuLabels";
import { shortcutStore } from "../commands/shortcutStore";
import { runCommand } from "./runCommand";
import { workspaceStore, type ContextMenuState } from "./workspaceStore";

export interface ContextMenuItem {
  label: string;
  command: string;
  /** The shortcut shown beside the entry. */
  accel?: string;
  title?: string;
  disabled: boolean;
}

export const contextMenuSeparator = "---";
export type ContextMenuEntry = ContextMenuItem | typeof contextMenuSeparator;

/** The menus' own printed shortcuts, by command. */
const menuAccels: ReadonlyMap<string, string> = (() => {
  const map = new Map<string, string>();
  const walk = (entries: readonly MenuEntry[]) => {
    for (const e of entries) {
      if (isSeparator(e)) continue;
      if (e.command && e.accel && !map.has(e.command)) map.set(e.command, e.accel);
      if (e.submenu) walk(e.submenu);
    }
  };
  for (const menu of menuBarModel) walk(menu.items);
  return map;
})();

/** What the context menu's entries depend on, read from the engine at the moment it opens. */
export interface MenuFacts {
  nodeTool: boolean;
  nodesPicked: number;
  selected: number;
  nestedSelected: boolean;
  nestedOnBlank: boolean;
  measurements: number;
}

export function menuFacts(engine: EditorEngine): MenuFacts {
  return {
    nodeTool: engine.currentTool() === "node",
    nodesPicked: engine.nodeSelectionCount(),
    selected: engine.sel.size,
    nestedSelected: engine.hasNestedSelection(),
    nestedOnBlank: engine.hasNestedOnBlank(),
    measurements: engine.measurementCount(),
  };
}

/** The entries of the canvas context menu, in order. */
export function contextMenuEntries(facts: MenuFacts, under: Pick<ContextMenuState, "measurement" | "guide" | "blank">): ContextMenuEntry[] {
  const out: ContextMenuEntry[] = [];
  const item = (label: string, command: string, disabled = false, title?: string): void => {
    const accel = printedShortcut(command, menuAccels.get(command));
    out.push({
      label,
      command,
      disabled,
      ...(accel !== undefined ? { accel } : {}),
      ...(title !== undefined ? { title } : {}),
    });
  };
  const sep = () => out.push(contextMenuSeparator);
  const hasSel = facts.selected > 0;
  if (facts.nodeTool) {
    const picked = facts.nodesPicked;
    const pickFirst = picked === 0 ? translate("Pick a node first") : undefined;
    item(translate("Insert Node Here"), "arrange.insertNodeHere", false, translate("Add a node to the line at this point — the same as double-clicking it"));
    item(picked > 1 ? translate("Delete Nodes ({n})", { n: picked }) : translate("Delete Node"), "arrange.deleteNode", picked === 0, pickFirst);
    item(translate("Make Corner"), "arrange.nodeCorner", picked === 0, pickFirst);
    item(translate("Make Smooth"), "arrange.nodeSmooth", picked === 0, pickFirst);
    item(translate("Break at Node"), "arrange.breakAtNode", picked === 0, pickFirst);
    item(translate("Set Start Point"), "arrange.setStartPoint", picked === 0, pickFirst);
    item(translate("Join Nodes"), "arrange.joinNodes", picked !== 2, picked === 2 ? undefined : translate("Pick the two loose ends to join"));
    item(translate("Reverse Cut Direction"), "arrange.toggleDirection", !hasSel, translate(hasSel ? "Cut this contour the other way round" : "Select the part first"));
    sep();
  }
  item(translate("Add to Blank"), "layout.addToBlank", !hasSel);
  item(translate("Auto Nest…"), "arrange.nesting", !hasSel);
  item(translate("Clear Selected"), "layout.clearSelected", !facts.nestedSelected);
  item(translate("Clear All"), "layout.clearAll", !facts.nestedOnBlank);
  sep();
  if (under.measurement) {
    item(translate("Delete Measurement ({label})", { label: under.measurement.label }), "view.deleteDimension");
    sep();
  }
  if (under.guide) {
    item(translate("Delete Guide ({label})", { label: under.guide.label }), "layout.deleteGuide");
    sep();
  }
  if (under.blank) {
    item(translate("Use This Blank ({label})", { label: under.blank.label }), "layout.useBlankHere", under.blank.active);
    sep();
  }
  item(translate("Packages…"), "cut.packages");
  item(translate("Quote…"), "cut.quote");
  item(translate("Check Overlaps"), "cut.checkOverlaps");
  item(translate("Clear All Measurements"), "view.clearDimensions", facts.measurements === 0);
  item(translate("Clear Measurements on Selected Part"), "arrange.removeDimensions", !hasSel || facts.measurements === 0);
  sep();
  item(translate("Cut in Half Horizontally"), "transform.cutInHalfH", !hasSel);
  item(translate("Cut in Half Vertically"), "transform.cutInHalfV", !hasSel);
  sep();
  item(translate("Edge Wrap…"), "transform.overlap");
  item(translate("Group"), "arrange.group");
  item(translate("Ungroup"), "arrange.ungroup");
  sep();
  item(workspaceMenuLabel("edit.cut", "Cut"), "edit.cut");
  item(translate("Copy"), "edit.copy");
  item(translate("Paste"), "edit.paste");
  item(translate("Duplicate"), "edit.duplicate");
  item(translate("Delete"), "edit.clear");
  sep();
  item(translate("Select All"), "edit.selectAll");
  return out;
}

/** The label of a blank in the menu: its material, else its size. */
function blankLabel(blank: { material: string; widthIn: number; heightIn: number }): string {
  const material = blank.material.trim();
  return material !== "" ? material : `${formatLength(blank.widthIn, "coarse")} × ${formatLength(blank.heightIn, "coarse")}`;
}

/** Where the canvas was right-clicked: window and view pixels. */
export interface CanvasMenuPoint {
  clientX: number;
  clientY: number;
  viewX: number;
  viewY: number;
}

/**
 * A right-click on a document canvas: an engine gesture swallows it; otherwise
 * the engine picks for the menu, and what lies under the pointer is noted.
 */
export function openCanvasContextMenu(tabId: string, at: CanvasMenuPoint): void {
  const engine = workspaceStore.getState().engines[tabId];
  if (!engine?.content) return;
  if (engine.swallowContextMenu()) return;
  engine.pickForMenu(at.viewX, at.viewY);
  const m = engine.measurementAt(at.viewX, at.viewY);
  const guide = engine.guideAt(at.viewX, at.viewY);
  const blankId = engine.blankAt(at.viewX, at.viewY);
  const blank = blankId === null ? undefined : engine.allBlanks().find((b) => b.id === blankId);
  const activeId = engine.activeBlank()?.id ?? blanksStore.getState().activeId;
  workspaceStore.getState().openContextMenu({
    x: at.clientX,
    y: at.clientY,
    viewX: at.viewX,
    viewY: at.viewY,
    tabId,
    measurement: m >= 0 ? { index: m, label: engine.measurementLabel(m) } : null,
    guide: guide ? { ...guide, label: engine.guideLabel(guide.axis, guide.index) } : null,
    blank: blank ? { id: blank.id, label: blankLabel(blank), active: blank.id === activeId } : null,
  });
}

/** Distance the menu keeps from the window's edges, pixels. */
export const menuEdgeGap = 4;

export interface CanvasContextMenuProps {
  x: number;
  y: number;
  entries: readonly ContextMenuEntry[];
  onPick(command: string): void;
  onClose(): void;
}

/** A menu at the pointer, kept inside the window; Escape or a press outside closes it. */
export function CanvasContextMenu({ x, y, entries, onPick, onClose }: CanvasContextMenuProps): ReactElement {
  const box = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState({ left: x, top: y });

  useLayoutEffect(() => {
    const el = box.current;
    const w = el?.offsetWidth ?? 0;
    const h = el?.offsetHeight ?? 0;
    const left = Math.max(menuEdgeGap, Math.min(x, window.innerWidth - w - menuEdgeGap));
    const top = Math.max(menuEdgeGap, Math.min(y, window.innerHeight - h - menuEdgeGap));
    setPlace({ left, top });
  }, [x, y, entries]);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape" || keyCaptureActive()) return;
      e.preventDefault();
      e.stopPropagation();
      onClose();
    };
    const onPress = (e: PointerEvent | MouseEvent) => {
      if (box.current && e.target instanceof Node && box.current.contains(e.target)) return;
      onClose();
    };
    window.addEventListener("keydown", onKey, true);
    window.addEventListener("pointerdown", onPress, true);
    return () => {
      window.removeEventListener("keydown", onKey, true);
      window.removeEventListener("pointerdown", onPress, true);
    };
  }, [onClose]);

  return (
    <div ref={box} className="menu ctxmenu" role="menu" style={{ position: "fixed", left: place.left, top: place.top }} onContextMenu={(e) => e.preventDefault()}>
      {entries.map((entry, i) =>
        entry === contextMenuSeparator ? (
          <div key={`sep${i}`} className="menu__sep" role="separator" />
        ) : (
          <button
            key={entry.command + i}
            type="button"
            role="menuitem"
            className="menu__item"
            disabled={entry.disabled}
            title={entry.title}
            data-command={entry.command}
            onClick={() => onPick(entry.command)}
          >
            <span className="menu__label">{entry.label}</span>
            {entry.accel !== undefined && <span className="menu__accel">{entry.accel}</span>}
          </button>
        ),
      )}
    </div>
  );
}

/** The open canvas context menu from the workspace store (the editor shell mounts it once). */
export function WorkspaceContextMenu(): ReactElement | null {
  useLanguage();
  const menu = workspaceStore((s) => s.contextMenu);
  const engine = workspaceStore((s) => (menu?.tabId ? s.engines[menu.tabId] : undefined));
  shortcutStore((s) => s.bindings);
  if (!menu || !engine) return null;
  const close = () => workspaceStore.getState().closeContextMenu();
  return (
    <CanvasContextMenu
      x={menu.x}
      y={menu.y}
      entries={contextMenuEntries(menuFacts(engine), menu)}
      onClose={close}
      onPick={(command) => {
        // The command reads what the menu noted before its first wait; the menu goes at once.
        void runCommand(command);
        close();
      }}
    />
  );
}

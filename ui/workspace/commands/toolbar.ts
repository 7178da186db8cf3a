// The one catalogue of toolbar buttons both bars are drawn from, named by icon id.
import type { CSSProperties } from "react";
import { currentLanguage, translate } from "../../foundation/translate";
import { iconShapes } from "./iconShapes.mjs";

export type ToolKind = "tool" | "selection" | "toggle";

export interface ToolButton {
  id: string;
  title: string;
  /** "tool" stays armed; "selection" needs a selection; "toggle" shows on/off. */
  kind: readonly ToolKind[];
  notBuilt: boolean;
}

function b(id: string, title: string, ...kind: ToolKind[]): ToolButton {
  return { id, title, kind, notBuilt: false };
}

export const toolCatalogue: readonly ToolButton[] = [
  b("select-tool", "Select", "tool"),
  b("pan", "Pan", "tool"),
  b("zoom-in", "Zoom In", "tool"),
  b("zoom-out", "Zoom Out", "tool"),
  b("zoom-to-selected-object", "Zoom to Selected Object", "selection"),
  b("move", "Move", "tool", "selection"),
  b("measurement", "Measure", "tool"),
  b("resize-tool", "Resize", "tool"),
  b("text-tool", "Text", "tool"),
  b("pen", "Freehand", "tool"),
  b("show-grid", "Show Grid", "toggle"),
  b("node-editing", "Node Edit", "tool"),
  b("bezier-node-edit", "Bezier Node Edit", "tool"),
  b("edit-path", "Edit Path", "tool"),
  b("slice-tool", "Slice", "tool"),
  b("power-weed", "Power Weed", "tool"),
  b("basic-weld", "Basic Weld", "selection"),
  b("outline", "Outline / Inline", "selection"),
  b("corner-rounding", "Round Corner", "selection"),
  b("shape-tool", "Shape", "tool"),
  b("square", "Square", "tool"),
  b("circle", "Circle", "tool"),
  b("triangle", "Triangle", "tool"),
  b("star", "Star", "tool"),
  b("multiangle", "Multiangle", "tool"),
  b("back", "Undo"),
  b("forward", "Redo"),
  b("alignment", "Align", "selection"),
  b("alignment-board", "Alignment Board", "selection"),
  b("zoom-to-fit", "Zoom to All"),
  b("delete", "Delete", "selection"),
  b("combine-paths", "Combine Paths", "selection"),
  b("break-apart", "Break Apart", "selection"),
  b("group", "Group", "selection"),
  b("ungroup", "Ungroup", "selection"),
  b("horizontal-mirror", "Horizontal Mirror", "selection"),
  b("vertical-mirror", "Vertical Mirror", "selection"),
  b("rotate-minus-90", "Rotate −90°", "selection"),
  b("rotate-90", "Rotate 90°", "selection"),
  b("edge-wrap", "Edge Wrap"),
  b("auto-nest", "Auto Nest"),
  b("group-nest", "Group Nest"),
  b("clear-nest", "Clear Nest"),
  b("open", "Open from library"),
  b("save", "Save"),
  b("save-as", "Save As"),
  b("cut", "Cut", "selection"),
  b("copy", "Copy", "selection"),
  b("paste", "Paste"),
  b("duplicate", "Duplicate", "selection"),
];

const byId: ReadonlyMap<string, ToolButton> = new Map(toolCatalogue.map((t) => [t.id, t]));

export function catalogueEntry(id: string): ToolButton | undefined {
  return byId.get(id);
}

export function isCatalogued(id: unknown): id is string {
  return typeof id === "string" && byId.has(id);
}

/** The editor's pointer tool behind each tool button. */
export const toolModeByIcon: Readonly<Record<string, string>> = {
  "select-tool": "select",
  move: "move",
  pan: "pan",
  "zoom-in": "zoom-in",
  "zoom-out": "zoom-out",
  "node-editing": "node",
  "bezier-node-edit": "node",
  "edit-path": "node",
  measurement: "measure",
  "resize-tool": "resize",
  "text-tool": "text",
  pen: "pencil",
  "slice-tool": "slice",
  "shape-tool": "rect",
  square: "rect",
  circle: "ellipse",
  triangle: "triangle",
  star: "star",
  multiangle: "polygon",
};

/** The tool strip a button opens. */
export const toolStripByIcon: Readonly<Record<string, string>> = {
  "edge-wrap": "edge wrap",
  outline: "outline",
  "corner-rounding": "round corner",
  "power-weed": "weed",
};

export interface ButtonState {
  disabled: boolean;
  tooltip: string;
}

/** Disabled when not built, or needing a selection without one; the tooltip says which. */
/** The translated title of a button; the clipboard Cut is spelled out in Russian, where "Cut" is the plotter's menu. */
export function buttonTitle(entry: ToolButton): string {
  if (entry.id === "cut" && currentLanguage() === "ru") return translate("Cut — the clipboard verb, not the plotter");
  return translate(entry.title);
}

export function buttonState(id: string, hasSelection: boolean): ButtonState {
  const entry = byId.get(id);
  if (!entry) return { disabled: false, tooltip: id };
  const title = buttonTitle(entry);
  if (entry.notBuilt) return { disabled: true, tooltip: translate("{title} — not built yet", { title }) };
  if (entry.kind.includes("selection") && !hasSelection)
    return { disabled: true, tooltip: translate("{title} — select an object first", { title }) };
  return { disabled: false, tooltip: title };
}

/** Every icon stem with its four pictures under /assets/. */
export const iconStems: readonly string[] = Object.keys(iconShapes).sort();

const stemSet: ReadonlySet<string> = new Set(iconStems);

/** The picture stem of a button id: `resize-tool` draws `resize`; null when it has none. */
export function iconStem(id: string): string | null {
  const stem = id === "resize-tool" ? "resize" : id;
  return stemSet.has(stem) ? stem : null;
}

/** The four state pictures as the style variables `--i1` to `--i4` of the icon element. */
export function iconStyle(id: string): CSSProperties | undefined {
  const stem = iconStem(id);
  if (stem === null) return undefined;
  const vars: Record<string, string> = {};
  for (let n = 1; n <= 4; n++) vars[`--i${n}`] = `url("/assets/${stem}-${n}.svg")`;
  return vars as CSSProperties;
}

/** The class of the icon element: "icon", plus "icon--missing" where there are no pictures. */
export function iconClass(id: string): string {
  return iconStem(id) === null ? "icon icon--missing" : "icon";
}

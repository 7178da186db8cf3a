// The menu bar's model: every workspace command id with its label, printed
// shortcut and tooltip, plus the commands no menu carries. Loading this module
// fills the foundation's command label map.
import { registerCommandLabel } from "../../foundation/commandLabels";

export interface MenuItem {
  /** English source text, translated when shown. */
  label: string;
  /** The shortcut printed beside the entry. */
  accel?: string;
  command?: string;
  /** Tooltip, English source text. */
  title?: string;
  /** Disabled while nothing is selected. */
  needsSelection?: boolean;
  /** Shows "✓" while the workspace reports the command as checked. */
  checkable?: boolean;
  submenu?: MenuEntry[];
  /** False disables the entry. */
  enabled?: boolean;
  /** Entries that exist but do nothing yet. */
  notBuilt?: boolean;
  /** A path to navigate to instead of running a command. */
  route?: string;
}

export const menuSeparator = "---";
export type MenuEntry = MenuItem | typeof menuSeparator;

export interface Menu {
  label: string;
  items: MenuEntry[];
}

export function isSeparator(entry: MenuEntry): entry is typeof menuSeparator {
  return entry === menuSeparator;
}

const sep = menuSeparator;

function item(label: string, command: string, extra: Omit<MenuItem, "label" | "command"> = {}): MenuItem {
  return { label, command, ...extra };
}
const sel = { needsSelection: true } as const;
const chk = { checkable: true } as const;

export const menuTooltips: Readonly<Record<string, string>> = {
  "file.import":
    "Read SVG, PDF, EPS, plotter or SignLab files (.svg, .pdf, .eps, .ai, .plt, .cwe, .cdl), each into a new tab.",
  "cut.packages": "Group the parts the way you sell them, and name them your own way.",
  "cut.quote": "What this job costs the shop, and what it is sold for.",
  "file.closeAll": "Closes every open file, asking about each one that has unsaved work.",
  "edit.cut": "Holds the selected parts inside this application for Paste. Nothing is put on the system clipboard.",
  "layout.useBlankHere":
    "Makes the sheet the pointer is over the one every command acts on — the same as double-clicking it.",
  "layout.widenBlank":
    "Sets the active blank as wide across the roll as the widest part needs, up to half an inch from the roll's edge.",
  "layout.showOversize": "Selects the parts that will not lie across the active blank, and frames them.",
  "arrange.nesting": "Lays the selected parts out on the active blank.",
  "arrange.blockNesting": "Makes everything on the active blank one object, so the layout moves as one.",
  "layout.addToBlank":
    "Finds these parts a place without moving what is already on the material. Clearance and rotation come from the Auto Nest window.",
  "layout.addToBlankBlock":
    "The selected parts go to the blank together, as they are arranged — one turn and one shift for all of them. The film between them goes with them.",
  "layout.clearSelected": "Takes the selected parts off the material and puts them back where they came from.",
  "layout.clearAll": "Takes everything on the active blank off the material and puts it back.",
  "arrange.reduceNodes":
    "Removes only the nodes that can go without moving the cut line further than the tolerance. Nodes carrying real shape stay.",
  "transform.cutInHalfH": "Divide the selection along a horizontal line through its middle — a top half and a bottom half",
  "transform.cutInHalfV": "Divide the selection along a vertical line through its middle — a left half and a right half",
  "cut.totalArea": "True enclosed area of the selection, or of the whole drawing.",
  "cut.devices":
    "The plotters this computer is set up for. A print queue is chosen here, and a test figure is what proves it cuts.",
  "cut.printLayout":
    "A map of the parts as they lie on the blank, on A4 — so a weeded piece can be told from its neighbour.",
  "options.autosave": "Save open files with unsaved changes every few minutes. Off by default.",
};

const menus: Menu[] = [
  {
    label: "File",
    items: [
      item("Open from Library…", "file.open", { accel: "Ctrl+O" }),
      item("Place Photo for Tracing…", "file.placePhoto"),
      item("Photo from Phone…", "file.photoFromPhone"),
      item("Remove Tracing Photo", "file.removePhoto"),
      item("Import a File…", "file.import"),
      sep,
      item("Save", "file.save", { accel: "Ctrl+S" }),
      item("Save As…", "file.saveAs", { accel: "Shift+Ctrl+S" }),
      sep,
      item("Packages…", "cut.packages"),
      item("Quote…", "cut.quote"),
      sep,
      item("Close", "file.close"),
      item("Close All", "file.closeAll"),
    ],
  },
  {
    label: "Edit",
    items: [
      item("Undo", "edit.undo", { accel: "Ctrl+Z" }),
      item("Redo", "edit.redo", { accel: "Ctrl+Y, Shift+Ctrl+Z" }),
      item("Clear Undo History", "edit.purgeUndo"),
      item("Clear Original Shadow", "edit.clearGhosts", sel),
      sep,
      item("Cut", "edit.cut", { accel: "Ctrl+X", ...sel }),
      item("Copy", "edit.copy", { accel: "Ctrl+C", ...sel }),
      item("Paste", "edit.paste", { accel: "Ctrl+V" }),
      item("Duplicate", "edit.duplicate", { accel: "Ctrl+D", ...sel }),
      item("Delete", "edit.clear", { accel: "Delete, Backspace", ...sel }),
      sep,
      item("Select All", "edit.selectAll", { accel: "Ctrl+A" }),
      item("Invert Selection", "edit.invertSelection", { accel: "Shift+Ctrl+I" }),
    ],
  },
  {
    label: "Layout",
    items: [
      item("Material Blanks…", "layout.blankSize"),
      item("Next Blank", "layout.nextBlank"),
      item("Use Blank Under Pointer", "layout.useBlankHere"),
      item("Place Pattern on Blank", "layout.placeOnBlank"),
      item("Widen Blank to Fit", "layout.widenBlank"),
      item("Show Parts Too Wide", "layout.showOversize"),
      sep,
      item("Auto Nest…", "arrange.nesting"),
      item("Group Nest", "arrange.blockNesting"),
      item("Add to Blank", "layout.addToBlank", sel),
      item("Add to Blank as One Block", "layout.addToBlankBlock", sel),
      item("Clear Selected", "layout.clearSelected", sel),
      item("Clear All", "layout.clearAll"),
      sep,
      item("Insert Vertical Guide", "layout.guideV", { accel: "V" }),
      item("Insert Horizontal Guide", "layout.guideH", { accel: "H" }),
      item("Show Guides", "view.guides", chk),
      item("Clear Guides", "layout.clearGuides"),
    ],
  },
  {
    label: "Arrange",
    items: [
      item("Group", "arrange.group", { accel: "Ctrl+G", ...sel }),
      item("Ungroup", "arrange.ungroup", { accel: "Shift+Ctrl+G", ...sel }),
      {
        label: "Order",
        submenu: [
          item("To Front", "arrange.toFront", sel),
          item("Bring Forward", "arrange.bringForward", sel),
          item("Send Backward", "arrange.sendBackward", sel),
          item("To Back", "arrange.toBack", sel),
        ],
      },
      sep,
      {
        label: "Align",
        submenu: [
          item("Align Left", "align.left", sel),
          item("Center Horizontally", "align.centerH", sel),
          item("Align Right", "align.right", sel),
          sep,
          item("Align Top", "align.top", sel),
          item("Center Vertically", "align.centerV", sel),
          item("Align Bottom", "align.bottom", sel),
          sep,
          item("Align Centres (vertical)", "align.centresX", sel),
          item("Align Centres (horizontal)", "align.centresY", sel),
          sep,
          item("Equal Horizontal Spacing", "align.spaceH", sel),
          item("Equal Vertical Spacing", "align.spaceV", sel),
        ],
      },
      item("Array…", "arrange.array", sel),
      sep,
      item("Combine Paths", "arrange.makePath", sel),
      item("Break Apart", "arrange.breakPath", sel),
      {
        label: "Weld",
        submenu: [
          item("Basic Weld", "basic-weld", sel),
          item("AND Weld", "arrange.weldAnd", sel),
          item("XOR Weld", "arrange.weldXor", sel),
          item("Subtract", "arrange.weldSubtract", sel),
        ],
      },
      item("Close Open Contours", "arrange.closeGraphics", sel),
      {
        label: "Convert to",
        submenu: [
          item("Polyarc…", "arrange.toPolyarc", sel),
          item("Polygon…", "arrange.toPolygon", sel),
          item("Bezier Curves", "arrange.toCurves", sel),
        ],
      },
      item("Reduce Nodes…", "arrange.reduceNodes", sel),
      sep,
      item("Lock Object", "arrange.lock", sel),
      item("Unlock Object", "arrange.unlock", sel),
    ],
  },
  {
    label: "Transform",
    items: [
      item("Outline / Inline…", "transform.offset", sel),
      item("Edge Wrap…", "transform.overlap"),
      item("Round Corner…", "transform.roundCorner", sel),
      item("Weed…", "cut.weedBorder", sel),
      sep,
      item("Horizontal Mirror", "transform.mirror", sel),
      item("Vertical Mirror", "transform.flip", sel),
      item("Rotate 90°", "transform.rotate90", sel),
      item("Rotate −90°", "transform.rotateMinus90", sel),
      sep,
      item("Cut in Half Horizontally", "transform.cutInHalfH", sel),
      item("Cut in Half Vertically", "transform.cutInHalfV", sel),
      sep,
      item("Text…", "tool.text"),
      item("Text to Graphics", "transform.textToGraphics", sel),
    ],
  },
  {
    label: "Cut",
    items: [
      item("Part Colour…", "file.colorSwatches", sel),
      item("Check Overlaps", "cut.checkOverlaps"),
      item("Object Total Area", "cut.totalArea"),
      item("Cutting Devices…", "cut.devices"),
      item("Plot…", "cut.plot"),
      item("Segmented Cutting (Advanced)", "cut.segmented", chk),
      {
        label: "Print Orientation",
        submenu: [
          item("Automatic", "print.orientation.auto", chk),
          item("Portrait", "print.orientation.portrait", chk),
          item("Landscape", "print.orientation.landscape", chk),
        ],
      },
      item("Print Layout…", "cut.printLayout", { accel: "Ctrl+P" }),
    ],
  },
  {
    label: "View",
    items: [
      item("Zoom In", "view.zoomIn", { accel: "Shift+F6" }),
      item("Zoom Out", "view.zoomOut", { accel: "F6" }),
      sep,
      item("Zoom to All", "view.fitPage", { accel: "F8" }),
      item("Zoom to Selection", "view.fitSelection", { accel: "F7", ...sel }),
      item("Zoom to Blank", "view.fitBlank", { accel: "F9" }),
      sep,
      item("Show Grid", "view.grid", chk),
      {
        label: "Grid Size",
        submenu: [
          item("0.25 in", "view.gridSize.0", chk),
          item("0.5 in", "view.gridSize.1", chk),
          item("1 in", "view.gridSize.2", chk),
          item("2 in", "view.gridSize.3", chk),
          item("5 in", "view.gridSize.4", chk),
        ],
      },
      item("Show Rulers", "view.rulers", chk),
      item("Show Fill", "view.fill", chk),
      item("Magnet to Blank Edge", "view.blankMagnet", chk),
      item("Super Zoom (Bird's-Eye View)", "view.superZoom", chk),
      item("Palette Strip", "view.paletteStrip", chk),
      item("Part Colour…", "file.colorSwatches", sel),
      item("Show Original", "view.ghosts", chk),
      sep,
      item("Clear All Measurements", "view.clearDimensions"),
      sep,
      {
        label: "Interface Size",
        submenu: [
          item("Small", "ui.size.small", chk),
          item("Medium", "ui.size.medium", chk),
          item("Large", "ui.size.large", chk),
          item("Extra Large", "ui.size.xlarge", chk),
          item("Maximum", "ui.size.huge", chk),
          sep,
          item("Larger", "ui.size.up", { accel: "Ctrl+Alt+=" }),
          item("Smaller", "ui.size.down", { accel: "Ctrl+Alt+-" }),
        ],
      },
      {
        label: "Units",
        submenu: [item("Inches", "ui.units.imperial", chk), item("Millimetres", "ui.units.metric", chk)],
      },
      {
        label: "Theme",
        submenu: [
          item("Dark", "ui.theme.dark", chk),
          item("Light", "ui.theme.light", chk),
          item("Match System", "ui.theme.system", chk),
        ],
      },
      sep,
      item("Home / Dashboard", "view.projects"),
    ],
  },
  {
    label: "Options",
    items: [
      item("Customize Toolbar & Palette…", "options.customizeToolbar"),
      item("Keyboard Shortcuts…", "options.shortcuts"),
      item("Autosave…", "options.autosave"),
      item("Advanced Mode", "options.advanced", chk),
    ],
  },
  {
    label: "Help",
    items: [
      item("Check For Updates", "help.checkUpdates"),
      sep,
      item("Support…", "help.support"),
      item("Diagnostics…", "help.diagnostics"),
      item("What is new…", "help.whatsNew"),
      item("About ZEFT Software…", "help.about"),
    ],
  },
];

function attachTooltips(entries: MenuEntry[]): void {
  for (const entry of entries) {
    if (isSeparator(entry)) continue;
    if (entry.command !== undefined && menuTooltips[entry.command] !== undefined)
      entry.title = menuTooltips[entry.command];
    if (entry.submenu) attachTooltips(entry.submenu);
  }
}
for (const menu of menus) attachTooltips(menu.items);

export const menuBarModel: readonly Menu[] = menus;

export interface ExtraCommand {
  command: string;
  group: string;
  label: string;
}

export const extraCommands: readonly ExtraCommand[] = [
  { command: "arrange.insertNode", group: "Node Edit", label: "Insert Node" },
  { command: "arrange.deleteNode", group: "Node Edit", label: "Delete Node" },
  { command: "arrange.nodeCorner", group: "Node Edit", label: "Make Corner" },
  { command: "arrange.nodeSmooth", group: "Node Edit", label: "Make Smooth" },
  { command: "arrange.breakAtNode", group: "Node Edit", label: "Break at Node" },
  { command: "arrange.joinNodes", group: "Node Edit", label: "Join Nodes" },
  { command: "arrange.setStartPoint", group: "Node Edit", label: "Set Start Point" },
  { command: "arrange.toggleDirection", group: "Node Edit", label: "Reverse Cut Direction" },
  { command: "arrange.removeDimensions", group: "Measure", label: "Clear Measurements on Selected Part" },
  { command: "tools.select", group: "Tools", label: "Select Tool" },
];

/** A command the user can bind keys to, with the path shown for it: its English parts, joined by " › " on display. */
export interface BindableCommand {
  command: string;
  /** English parts of the path: menu, submenu (if any), label. */
  pathParts: readonly string[];
  /** The menu's printed shortcut, when it has one. */
  accel?: string;
  notBuilt: boolean;
}

export const pathSeparator = " › ";

function collectBindable(): BindableCommand[] {
  const out: BindableCommand[] = [];
  const seen = new Set<string>();
  const walk = (entries: readonly MenuEntry[], parents: readonly string[]) => {
    for (const entry of entries) {
      if (isSeparator(entry)) continue;
      if (entry.submenu) {
        walk(entry.submenu, [...parents, entry.label]);
        continue;
      }
      const id = entry.command;
      if (id === undefined || seen.has(id)) continue;
      seen.add(id);
      out.push({
        command: id,
        pathParts: [...parents, entry.label],
        ...(entry.accel !== undefined ? { accel: entry.accel } : {}),
        notBuilt: entry.notBuilt === true,
      });
    }
  };
  for (const menu of menus) walk(menu.items, [menu.label]);
  for (const extra of extraCommands) {
    if (seen.has(extra.command)) continue;
    seen.add(extra.command);
    out.push({ command: extra.command, pathParts: [extra.group, extra.label], notBuilt: false });
  }
  return out;
}

/** Every command keys can be bound to: the menus' ids in menu order (first occurrence), then the extras. */
export const bindableCommands: readonly BindableCommand[] = collectBindable();

const bindableIds: ReadonlySet<string> = new Set(bindableCommands.map((c) => c.command));

export function isBindable(command: unknown): command is string {
  return typeof command === "string" && bindableIds.has(command);
}

/** Fills the foundation's label map: the menus in order (submenus included), then the extra commands. */
function registerLabels(): void {
  const walk = (entries: readonly MenuEntry[]) => {
    for (const entry of entries) {
      if (isSeparator(entry)) continue;
      if (entry.command !== undefined) registerCommandLabel(entry.command, entry.label);
      if (entry.submenu) walk(entry.submenu);
    }
  };
  for (const menu of menus) walk(menu.items);
  for (const extra of extraCommands) registerCommandLabel(extra.command, extra.label);
}
registerLabels();

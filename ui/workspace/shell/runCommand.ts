// The workspace's one command dispatcher: a command id becomes a dialog, a
// preference, a tool strip or a call on the active tab's engine. The order:
// registered rows of other features, the commands that need no document, the
// prefixed ids, the refusal without a document, the engine's commands, and
// "not built yet" for the rest.
import { commandLabel } from "../../foundation/commandLabels";
import { gridSizesForUnits, gridStore } from "../../foundation/grid";
import { notify, reportFailure } from "../../foundation/notices";
import { advancedStore, blankMagnetStore, fillStore, paletteStripStore, rulersStore, superZoomStore, type SwitchStore } from "../../foundation/switches";
import { themeChoices, themeStore } from "../../foundation/theme";
import { translate } from "../../foundation/translate";
import { uiSizes, uiSizeStore } from "../../foundation/uiSize";
import { setUnits } from "../../foundation/units";
import type { EditorEngine } from "../../editor/engine/EditorEngine";
import { nestSettingsStore } from "../../editor/nest/nestSettings";
import type { ToolStripId } from "../../editor/strips/toolStripDefs";
import { segmentedCuttingStore } from "../../cutting/job/dialogSettings";
import { printOrientationStore } from "../../cutting/print/orientation";
import { docTabsStore } from "../../service/documents/docTabs";
import "../commands/menus";
import { registeredCommand } from "./commandRegistry";
import { dialogKinds } from "./dialogKinds";
import { armPointerTool } from "./pointerTool";
import { closeToolStrip, openToolStrip } from "./strips";
import { placePhotoForTracing, removeTracePhoto } from "./tracePhoto";
import { checkForUpdates, printLayout, widenBlankToFit } from "./workspaceCommands";
import { currentEngine, openDialog, workspaceStore } from "./workspaceStore";

/** "<label> — no document open.", the label translated. */
export function noDocumentText(label: string): string {
  return translate(label) + translate(" — no document open.");
}

/** "<label> — not built yet.", the label translated. */
export function notBuiltText(label: string): string {
  return translate(label) + translate(" — not built yet.");
}

export const pointAtBlankText = "Point at a blank first — this makes the sheet under the pointer the active one.";
export const noBlankText = "No blank set — Layout → Material Blanks.";

type Run = () => unknown;
type EngineRun = (engine: EditorEngine) => unknown;

/** The strips the no-document commands open. */
const stripCommands: Readonly<Record<string, ToolStripId>> = {
  "transform.overlap": "overlap",
  "transform.offset": "outline",
  "transform.roundCorner": "roundCorner",
  "cut.weedBorder": "weed",
  "arrange.reduceNodes": "reduceNodes",
  "arrange.toPolyarc": "convertPolyarc",
  "arrange.toPolygon": "convertPolygon",
  "arrange.array": "array",
};

const noDocumentCommands: Readonly<Record<string, Run>> = {
  "options.customizeToolbar": () => openDialog(dialogKinds.customizeToolbar),
  "options.shortcuts": () => openDialog(dialogKinds.shortcuts),
  "ui.size.up": () => uiSizeStore.getState().stepUiSize(1),
  "ui.size.down": () => uiSizeStore.getState().stepUiSize(-1),
  "file.open": () => docTabsStore.getState().openPicker(),
  "file.placePhoto": () => placePhotoForTracing(),
  "file.removePhoto": () => removeTracePhoto(),
  "help.checkUpdates": () => checkForUpdates(),
  "view.projects": () => docTabsStore.getState().goHome(),
  "layout.blankSize": () => openDialog(dialogKinds.materialBlanks),
  "cut.plot": () => openDialog(dialogKinds.plot),
  "cut.printLayout": () => printLayout(),
  "cut.devices": () => openDialog(dialogKinds.devices),
  "file.colorSwatches": () => openDialog(dialogKinds.partColour),
  "tool.text": () => armPointerTool("text-tool"),
  "help.support": () => openDialog(dialogKinds.support),
  "help.diagnostics": () => openDialog(dialogKinds.diagnostics),
  ...Object.fromEntries(Object.entries(stripCommands).map(([id, strip]) => [id, () => openToolStrip(strip)])),
};

/** The Auto Nest settings the Clear and Add commands take. */
function nestOptions() {
  const s = nestSettingsStore.getState();
  return { clearanceIn: s.clearanceIn, rotations: s.rotations };
}

function flip(store: SwitchStore): void {
  store.getState().set(!store.getState().on);
}

function useBlankHere(engine: EditorEngine): void {
  const blank = workspaceStore.getState().contextMenu?.blank ?? null;
  if (blank !== null && engine.setActiveBlank(blank.id)) return;
  notify(translate(engine.allBlanks().length > 0 ? pointAtBlankText : noBlankText), "warn");
}

const engineCommands: Readonly<Record<string, EngineRun>> = {
  "edit.undo": (e) => e.undo(),
  "edit.redo": (e) => e.redo(),
  "edit.purgeUndo": (e) => e.purgeUndo(),
  "edit.selectAll": (e) => e.selectAll(),
  "edit.invertSelection": (e) => e.invertSelection(),
  "edit.duplicate": (e) => e.duplicate(),
  "edit.copy": (e) => e.copy(),
  "edit.cut": (e) => e.cut(),
  "edit.paste": (e) => e.paste(),
  "edit.clear": (e) => e.remove(),
  "edit.clearGhosts": (e) => e.clearGhosts(),
  "arrange.group": (e) => e.group(),
  "arrange.ungroup": (e) => e.ungroup(),
  "arrange.toFront": (e) => e.order("front"),
  "arrange.bringForward": (e) => e.order("forward"),
  "arrange.sendBackward": (e) => e.order("backward"),
  "arrange.toBack": (e) => e.order("back"),
  "arrange.makePath": (e) => e.makePath(),
  "arrange.breakPath": (e) => e.breakPath(),
  "basic-weld": (e) => e.weldSelection("union"),
  "arrange.weldAnd": (e) => e.weldSelection("intersect"),
  "arrange.weldXor": (e) => e.weldSelection("xor"),
  "arrange.weldSubtract": (e) => e.weldSelection("subtract"),
  "arrange.closeGraphics": (e) => e.closeGraphics(),
  "arrange.toCurves": (e) => e.convertToCurves(),
  "arrange.toggleDirection": (e) => e.toggleDirection(),
  "arrange.setStartPoint": (e) => e.setStartPoint(),
  "arrange.insertNode": (e) => e.insertNode(),
  "arrange.deleteNode": (e) => e.deleteNode(),
  "arrange.breakAtNode": (e) => e.breakAtNode(),
  "arrange.joinNodes": (e) => e.joinNodes(),
  "arrange.nodeCorner": (e) => e.setNodeType("corner"),
  "arrange.nodeSmooth": (e) => e.setNodeType("smooth"),
  "arrange.insertNodeHere": (e) => {
    const menu = workspaceStore.getState().contextMenu;
    if (menu) e.insertNodeAt(menu.viewX, menu.viewY);
  },
  "arrange.removeDimensions": (e) => e.removeMeasurementsOnSelection(),
  "arrange.lock": (e) => e.setLocked(true),
  "arrange.unlock": (e) => e.setLocked(false),
  "transform.mirror": (e) => e.mirror("h"),
  "transform.flip": (e) => e.mirror("v"),
  "transform.rotate90": (e) => e.rotate(90),
  "transform.rotateMinus90": (e) => e.rotate(-90),
  "transform.cutInHalfH": (e) => e.cutInHalf("h"),
  "transform.cutInHalfV": (e) => e.cutInHalf("v"),
  "transform.textToGraphics": (e) => e.textToGraphics(),
  "align.left": (e) => e.alignTo("left"),
  "align.right": (e) => e.alignTo("right"),
  "align.top": (e) => e.alignTo("top"),
  "align.bottom": (e) => e.alignTo("bottom"),
  "align.centerH": (e) => e.alignTo("centerH"),
  "align.centerV": (e) => e.alignTo("centerV"),
  "align.centresX": (e) => e.align("x"),
  "align.centresY": (e) => e.align("y"),
  "align.spaceH": (e) => e.distribute("x"),
  "align.spaceV": (e) => e.distribute("y"),
  "layout.guideV": (e) => e.addGuide("v"),
  "layout.guideH": (e) => e.addGuide("h"),
  "layout.clearGuides": (e) => e.clearGuides(),
  "layout.deleteGuide": (e) => {
    const guide = workspaceStore.getState().contextMenu?.guide ?? null;
    e.deleteGuide(guide?.axis ?? "v", guide?.index ?? -1);
  },
  "view.guides": (e) => e.toggleGuides(),
  "view.grid": (e) => {
    gridStore.getState().toggle();
    e.setShowGrid(gridStore.getState().on, true);
  },
  "view.fill": () => flip(fillStore),
  "view.blankMagnet": () => flip(blankMagnetStore),
  "view.superZoom": () => flip(superZoomStore),
  "options.advanced": () => flip(advancedStore),
  "view.paletteStrip": () => flip(paletteStripStore),
  "view.rulers": () => flip(rulersStore),
  "cut.segmented": () => segmentedCuttingStore.getState().setOn(!segmentedCuttingStore.getState().on),
  "view.ghosts": () => {
    const show = !workspaceStore.getState().showGhosts;
    workspaceStore.getState().setShowGhosts(show);
    for (const engine of Object.values(workspaceStore.getState().engines)) engine.setShowGhosts(show);
  },
  "view.clearDimensions": (e) => e.clearMeasurements(),
  "view.deleteDimension": (e) => e.deleteMeasurement(workspaceStore.getState().contextMenu?.measurement?.index ?? -1),
  "view.zoomIn": (e) => e.zoomStep(1),
  "view.zoomOut": (e) => e.zoomStep(-1),
  "view.fitPage": (e) => e.fitPage(),
  "view.fitSelection": (e) => e.fitSelection(),
  "view.fitBlank": (e) => e.fitBlank(),
  "layout.placeOnBlank": (e) => e.placeOnBlank(),
  "layout.showOversize": (e) => e.selectOversize(),
  "layout.widenBlank": (e) => widenBlankToFit(e),
  "layout.nextBlank": (e) => e.cycleBlank(1),
  "layout.useBlankHere": useBlankHere,
  "arrange.nesting": () => openDialog(dialogKinds.autoNest),
  "arrange.blockNesting": (e) => e.groupNest(),
  "layout.clearSelected": (e) => {
    const s = nestSettingsStore.getState();
    return e.unnest("selection", { clearanceIn: s.clearanceIn, rotations: s.rotations, timeLimitSecs: s.seconds });
  },
  "layout.clearAll": (e) => e.unnest("blank"),
  "layout.addToBlank": (e) => e.addToBlank(nestOptions()),
  "layout.addToBlankBlock": (e) => e.addToBlank({ ...nestOptions(), asOneBlock: true }),
  "tools.select": (e) => {
    workspaceStore.getState().setArmed("select-tool");
    closeToolStrip();
    e.setTool("select");
  },
  "cut.totalArea": (e) => e.reportTotalArea(),
  "cut.checkOverlaps": (e) => e.checkOverlaps(),
};

/** The prefixed ids; answers whether the id was one of them with a known suffix. */
function runPrefixed(id: string): boolean {
  const suffix = (prefix: string) => (id.startsWith(prefix) ? id.slice(prefix.length) : null);
  const grid = suffix("view.gridSize.");
  if (grid !== null) {
    if (!/^\d+$/.test(grid)) return false;
    const sizeIn = gridSizesForUnits()[Number(grid)];
    if (sizeIn !== undefined) {
      gridStore.getState().setSizeIn(sizeIn);
      currentEngine()?.setGridSize(sizeIn, true);
    }
    return true;
  }
  const size = suffix("ui.size.");
  if (size !== null && uiSizes.some((s) => s.id === size)) {
    uiSizeStore.getState().setUiSize(size as (typeof uiSizes)[number]["id"]);
    return true;
  }
  const orientation = suffix("print.orientation.");
  if (orientation === "auto" || orientation === "portrait" || orientation === "landscape") {
    printOrientationStore.getState().set(orientation);
    return true;
  }
  const units = suffix("ui.units.");
  if (units === "imperial" || units === "metric") {
    setUnits(units);
    return true;
  }
  const theme = suffix("ui.theme.");
  const choice = themeChoices.find((c) => c.id === theme);
  if (choice) {
    themeStore.getState().setTheme(choice.id);
    return true;
  }
  return false;
}

async function runGuarded(id: string, run: Run): Promise<void> {
  try {
    await run();
  } catch (thrown) {
    reportFailure(thrown, commandLabel(id));
  }
}

/** Runs command `id`; refusals are warnings, failures are reported under the command's label. */
export async function runCommand(id: string): Promise<void> {
  const row = registeredCommand(id);
  if (row && !row.needsDocument) return runGuarded(id, row.run);
  const free = noDocumentCommands[id];
  if (free) return runGuarded(id, free);
  if (runPrefixed(id)) return;
  const engine = currentEngine();
  if (!engine) {
    notify(noDocumentText(commandLabel(id)), "warn");
    return;
  }
  if (row) return runGuarded(id, row.run);
  const onEngine = engineCommands[id];
  if (onEngine) return runGuarded(id, () => onEngine(engine));
  notify(notBuiltText(commandLabel(id)), "warn");
}

/** Whether the dispatcher has a row of its own for `id` (tests and the menus' "not built" marks). */
export function dispatcherKnows(id: string): boolean {
  return id in noDocumentCommands || id in engineCommands;
}

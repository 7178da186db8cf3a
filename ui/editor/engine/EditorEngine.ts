// The editing core behind one open document tab: its own scene on one canvas,
// the document's content, selection, history, view, screen colours and the
// bindings of the canvas. Concerns live in their own modules; this class holds
// the state and is the one public face the shell and the tools call.
import paper from "paper";
import { translate, type TextVars } from "../../foundation/translate";
import { partData } from "../document/partData";
import { readPatternSvg, type PatternSvg } from "../document/readPatternSvg";
import { plainDrawingItems, readPlainDrawing } from "../document/plainDrawing";
import { withPathDataReader } from "../document/pathData";
import { theme } from "../document/fileColours";
import { writePatternSvg } from "../document/writePatternSvg";
import { cutColour, type Ink, type SceneName } from "./scenes";
import {
  defaultStats,
  type AcrossDatum,
  type CutScope,
  type MachineCut,
  type EditorCallbacks,
  type EditorStats,
  type EnginePointer,
  type PressHooks,
  type ToolLogic,
  type ViewState,
} from "./types";
import * as clipboard from "./clipboard";
import { drawGhosts, clearGhosts, setShowGhosts } from "./ghosts";
import * as history from "./history";
import { keyDown, keyUp, type EngineKey, type KeyHooks } from "./keyboard";
import { paintParts, setPartColour, setPartFillColour, setTheme } from "./partColours";
import { moveParts } from "./partTransform";
import * as selecting from "./selection";
import * as view from "./view";
import { errorText } from "../../foundation/log";
import { loadGeometryEngine, type BooleanOp } from "../geometry/clipperEngine";
import * as contourTool from "../geometry/contourTool";
import { offsetSelection, type OffsetSettings } from "../geometry/offset";
import { weldSelection } from "../geometry/welds";
import { roundCornersSelection, type CornerKind } from "../geometry/roundCorners";
import { powerWeedSelection, weedBorderSelection } from "../geometry/weeds";
import { reduceNodesSelection } from "../geometry/reduceNodes";
import { convertSelection, convertToCurves, type ConvertKind } from "../geometry/convert";
import { breakPath, closeGraphics, makePath, toggleDirection } from "../geometry/pathCleanups";
import * as quote from "../quote/partRecords";
import type { CostingKey, JobMode, JobRecord, OtherWork } from "../quote/jobRecord";
import { blankRect, fitPage, viewState, type PanState } from "./view";
import * as blanks from "../blanks/blanksEngine";
import { drawBlanks } from "../blanks/drawBlanks";
import type { MaterialBlank } from "../blanks/materialBlank";
import { addToBlank, autoNest, type AddToBlankOptions, type AutoNestOptions } from "../nest/autoNest";
import { drawNestMarks, groupNest, hasNestedOnBlank, hasNestedSelection, unnest, type RepackOptions, type UnnestScope } from "../nest/unnest";
import * as cut from "../cut/cutGeometry";
import * as film from "../cut/filmChecks";
import { makeTools } from "../tools";
import type { Tool } from "../tools/ToolState";
import { isToolId } from "../tools/toolIds";
import { pageFrameClock, type FrameClock } from "../tools/autoPan";
import { cursorAt } from "../tools/cursors";
import { doubleClick, pickForMenu, type MenuPick } from "../tools/contextMenu";
import * as guides from "../tools/guides";
import * as arrange from "../tools/arrange/arrange";
import * as grid from "../tools/grid/grid";
import * as measuring from "../tools/measure/measurements";
import { drawCaret } from "../tools/text/TextTool";
import * as lettering from "../text/placeText";
import * as tracing from "../trace/tracePhoto";
import { traceImage } from "../trace/traceImage";
import type { TracedContour } from "../trace/tracedPath";
import type { TraceBackground, TraceMask } from "../trace/traceMask";
import { NodeEditing } from "../tools/node/NodeEditing";
import type { SegmentTool } from "../tools/node/nodeOps";
import type { NodeRef } from "../tools/node/nodePicks";
import { SliceState } from "../tools/slice/SliceTool";
import { EdgeState, type EdgeSummary } from "../tools/edge/edgePicks";
import * as edgeWrap from "../tools/edge/edgeWrap";
import { commitSlice, type SliceMode, type SlicePath, type SliceReach } from "../tools/slice/sliceCut";
import { FramePainter, type NudgeMovers } from "./framePainter";
// Paths move their nodes in one tight loop (the same numbers as the library's own).
import "./nodeTransform";

export const noDrawableGeometry = "SVG contained no drawable geometry";
/** How far above the film (y = 0) a foreign drawing is put when it opens, in inches. */
export const foreignDrawingLiftIn = 14;

export interface DocumentMetrics {
  bboxMm: [number, number, number, number] | null;
  nodeCount: number;
  unitsPerInch: number;
  widthIn: number;
  heightIn: number;
  objects: number;
}

export interface EngineLayers {
  sheet: paper.Layer;
  grid: paper.Layer;
  ghost: paper.Layer;
  art: paper.Layer;
  chrome: paper.Layer;
}

/**
 * A part as it was written out once (its JSON) and the layout of its items:
 * every record of the part taken while only its points and matrices changed
 * shares it.
 */
export interface PartForm {
  readonly json: string;
  /** The kinds of its items, their child and node counts, closed flags; null when its geometry is not kept as numbers. */
  readonly layout: string | null;
}

/**
 * One part as an undo step keeps it: its form, the exact numbers of its
 * geometry (each item's matrix and each path's nodes, in walk order), the
 * file colours of every item in walk order, and the data of every item.
 */
export interface PartRecord {
  readonly form: PartForm;
  /** Null when the form's JSON holds the part whole (a part with text, shapes or pictures). */
  readonly geometry: Float64Array | null;
  readonly themed: ReadonlyArray<{ stroke: string | null; fill: string | null; width: number } | null>;
  /** The data of each item, parent before children, as JSON. */
  readonly dataList: readonly string[];
  /** `dataList` joined: compared whole to see whether any data changed. */
  readonly data: string;
}

/** The content at one undo step: its parts in order with their records, and the group's own name, data and matrix. */
export interface Snapshot {
  readonly parts: readonly paper.Item[];
  readonly records: readonly PartRecord[];
  readonly name: string | null;
  readonly data: string;
  readonly matrix: readonly number[];
}

const unboundedNote = "Left out {n} part(s) of the file whose size could not be worked out.";

let docCounter = 0;

function round3(value: number): number {
  return Math.round(value * 1000) / 1000;
}

/** Segments of every path inside an item. */
export function segmentCount(item: paper.Item): number {
  if (item instanceof paper.Path) return item.segments.length;
  if (!item.children) return 0;
  return item.children.reduce((sum, child) => sum + segmentCount(child), 0);
}

function hasDrawablePath(item: paper.Item): boolean {
  if (item instanceof paper.Path) return item.segments.length > 0;
  return (item.children ?? []).some(hasDrawablePath);
}

function hasFiniteBounds(item: paper.Item): boolean {
  const b = item.bounds;
  return [b.x, b.y, b.width, b.height].every(Number.isFinite);
}

function removeClipping(group: paper.Item): void {
  for (const child of [...(group.children ?? [])]) if (child.clipMask) child.remove();
  if (group instanceof paper.Group) group.clipped = false;
}

/** Writes every transform below `item` into the coordinates of its paths. */
function bakeTransforms(item: paper.Item): void {
  if (!item.applyMatrix) item.applyMatrix = true;
  for (const child of item.children ?? []) bakeTransforms(child);
}

/**
 * Makes every item below `item` something the cut follows: a symbol placed by
 * `use` becomes a copy of its drawing where it was placed, a shape item becomes
 * a path, and clip masks at any depth are removed (what they clipped stays whole).
 */
function expandForCut(item: paper.Item): void {
  removeClipping(item);
  for (const child of [...(item.children ?? [])]) {
    if (child instanceof paper.SymbolItem) {
      const copy = child.definition.item.clone({ insert: false });
      copy.transform(child.matrix);
      bakeTransforms(copy);
      if (child.name) copy.name = child.name;
      child.replaceWith(copy);
      expandForCut(copy);
    } else if (child instanceof paper.Shape) {
      const path = child.toPath(false);
      child.replaceWith(path);
    } else {
      expandForCut(child);
    }
  }
}

/**
 * The size of what a markup draws, in inches, as a document opened from it
 * would hold it (clipping removed, symbols placed, live text already left out
 * by the import): the outlines' own box, not the page the file declares. Null
 * when it draws nothing whose size can be worked out.
 */
export function drawnSizeIn(markup: string): { widthIn: number; heightIn: number } | null {
  const previous = paper.project;
  const scope = new paper.PaperScope();
  scope.setup(new paper.Size(1, 1));
  try {
    const read = readPatternSvg(markup);
    const imported = withPathDataReader(() => scope.project.importSVG(read.document as unknown as SVGElement, { expandShapes: true, insert: false }) as paper.Item | null);
    if (!imported) return null;
    expandForCut(imported);
    const leaves: paper.Item[] = [];
    const walk = (item: paper.Item): void => {
      if (item instanceof paper.Path || item instanceof paper.CompoundPath) {
        if (hasFiniteBounds(item) && (item instanceof paper.CompoundPath || item.segments.length > 0)) leaves.push(item);
        return;
      }
      for (const child of item.children ?? []) walk(child);
    };
    walk(imported);
    if (leaves.length === 0) return null;
    let box = leaves[0]!.bounds;
    for (const leaf of leaves.slice(1)) box = box.unite(leaf.bounds);
    return { widthIn: box.width / read.unitsPerInch, heightIn: box.height / read.unitsPerInch };
  } catch {
    return null;
  } finally {
    scope.project.remove();
    previous?.activate();
  }
}

export class EditorEngine {
  readonly scope: paper.PaperScope;
  readonly docId: number;
  readonly layers: EngineLayers;
  /** Paints the frames; during a drag from bitmaps of what moves and what stays. */
  readonly painter: FramePainter;
  readonly callbacks: EditorCallbacks;
  readonly canvas: HTMLCanvasElement | null;
  readonly tool: paper.Tool;

  unitsPerInch = 96;
  pageWidthIn: number | null = null;
  pageHeightIn: number | null = null;
  /** The open document's root carried our units marker. */
  writtenByUs = false;
  content: paper.Group | null = null;
  toolId = "select";
  sel = new Set<paper.Item>();
  history: Snapshot[] = [];
  future: Snapshot[] = [];
  dirty = false;
  /** Moves with every change, undo and redo, and with every opened document; a save compares it. */
  revision = 0;
  guidesX: number[] = [];
  guidesY: number[] = [];
  guidesVisible = true;
  showGrid = false;
  gridSizeIn = 1;
  showFill = false;
  blankMagnet = false;
  superZoom = false;
  sceneName: SceneName = "dark";
  ink: Ink = "file";
  /** This engine's copy of the shop's blanks (the shell hands it over with `setBlanks`). */
  blanks: MaterialBlank[] = [];
  activeBlankId: string | null = null;
  acrossDatum: AcrossDatum = "bottom";
  /** The active machine's name and how wide it cuts across the roll, inches; null without one. */
  machineCut: MachineCut | null = null;
  nestClearanceIn = 0.125;
  /** The film checks' scan and the findings it shows. */
  filmChecks: film.FilmChecks = film.newFilmChecks();
  showGhosts = true;
  measurements: measuring.Measurement[] = [];
  /** The measurement under the pointer, or -1. */
  hoveredMeasurement = -1;
  textAnchor: paper.Point | null = null;
  active = true;
  destroyed = false;
  /** A paste waiting for its click. */
  pendingPaste: clipboard.PendingPaste | null = null;
  /** When the last waiting paste was cancelled (ms), for the context menu that follows the click. */
  pasteCancelledAt: number | null = null;
  spaceHeld = false;
  /** The pointer's last position on the canvas, document units. */
  lastPointer: paper.Point | null = null;
  /** A pan in progress (pan tool, Space or the middle button). */
  pan: PanState | null = null;
  /** Kinds of the ghosts drawn last. */
  ghostKinds: string[] = [];
  /** The photo placed for tracing, if any (not part of the document). */
  tracePhoto: tracing.TracePhoto | null = null;
  /** Key rows whose work the tools do. */
  readonly keyHooks: KeyHooks = {};
  /** Contours picked with the contour tool: contour indexes per part. */
  contourPicks = new Map<paper.Item, Set<number>>();
  /** The node tool's picks and operations. */
  readonly nodes: NodeEditing;
  /** The slice tool's settings and draft. */
  readonly slice: SliceState;
  /** The edge tool's picks. */
  readonly edge: EdgeState;

  /** Pointer logic per tool id; the tools whose presses are their own register it here. */
  readonly toolLogic = new Map<string, ToolLogic>();
  /** Hooks of the press rules that other tools fill in (measurements, node editing). */
  readonly pressHooks: PressHooks = {};
  /** One tool per tool id; the current one gets the canvas's pointer events. */
  readonly tools: Map<string, Tool>;
  /** Animation frames and the time (auto-pan); tests give their own. */
  frameClock: FrameClock = pageFrameClock;
  /** The cursor shown over the canvas. */
  cursor = "default";
  /** A rotation under way: its angle and whether Shift snaps it. */
  rotating: { degrees: number; snapped: boolean } | null = null;
  /** The guide picked with a selecting tool. */
  selectedGuide: guides.GuideRef | null = null;
  /** Work to undo when the engine is destroyed (listeners, timers). */
  protected readonly disposers: Array<() => void> = [];

  constructor(target: HTMLCanvasElement | { width: number; height: number }, callbacks: EditorCallbacks = {}) {
    this.callbacks = callbacks;
    this.docId = ++docCounter;
    this.scope = new paper.PaperScope();
    const isCanvas = typeof (target as HTMLCanvasElement).getContext === "function";
    this.canvas = isCanvas ? (target as HTMLCanvasElement) : null;
    this.scope.setup(isCanvas ? (target as HTMLCanvasElement) : new paper.Size(target.width, target.height));
    this.scope.settings.handleSize = 6;
    this.scope.settings.hitTolerance = 0;
    // The default layer holds the document; the others are drawn from engine state.
    const art = this.scope.project.activeLayer;
    art.name = "art";
    const layer = (name: string) => {
      const l = new paper.Layer();
      l.name = name;
      return l;
    };
    const sheet = layer("sheet");
    const grid = layer("grid");
    const ghost = layer("ghost");
    const chrome = layer("chrome");
    sheet.insertBelow(art);
    grid.insertAbove(sheet);
    ghost.insertAbove(grid);
    chrome.insertAbove(art);
    art.activate();
    this.layers = { sheet, grid, ghost, art, chrome };
    this.painter = new FramePainter(this.scope, this.layers, () => this.content);
    this.painter.nudgeSource = { movers: () => this.nudgeMovers(), busy: () => this.filmChecks.timer !== null };
    this.disposers.push(() => this.painter.stop());

    this.tool = new paper.Tool();
    this.tool.onMouseDown = (e: paper.ToolEvent) => this.pointerDown(this.toolPointer(e));
    this.tool.onMouseDrag = (e: paper.ToolEvent) => this.pointerDrag(this.toolPointer(e));
    this.tool.onMouseUp = (e: paper.ToolEvent) => this.pointerUp(this.toolPointer(e));
    this.tool.onMouseMove = (e: paper.ToolEvent) => this.pointerMove(this.toolPointer(e));
    this.tools = makeTools(this);
    this.doubleClick = (point) => doubleClick(this, point);
    this.bindCanvas();
    this.toolLogic.set("contour", contourTool.contourToolLogic(this));
    this.disposers.push(() => film.stopScan(this));
    this.nodes = new NodeEditing(this);
    this.slice = new SliceState(this);
    this.edge = new EdgeState(this);
    this.toolLogic.set("edge", { enter: () => this.edge.drawMarks() });
    this.keyHooks.cancelSliceDraft = () => this.slice.cancel();
    this.nodes.attach();
    this.toolLogic.set("node", { leave: () => this.nodes.leave() });
    this.keyHooks.dropContourPicks = () => contourTool.clearContourPick(this);
    loadGeometryEngine().catch((why: unknown) => {
      if (this.destroyed) return;
      this.refuse("Geometry engine failed to load — welds and offsets are unavailable ({why})", {
        why: errorText(why).trim() || "no reason given",
      });
    });
  }

  /** Makes this engine's scene the one new items go into; every public call starts with it. */
  activate(): void {
    this.scope.activate();
  }

  // ---- lifecycle --------------------------------------------------------

  destroy(): void {
    if (this.destroyed) return;
    this.destroyed = true;
    for (const dispose of this.disposers.splice(0)) {
      try {
        dispose();
      } catch {
        // a listener that is already gone
      }
    }
    this.activate();
    this.tool.remove();
    this.scope.project.remove();
    this.scope.remove();
  }

  resize(width: number, height: number): void {
    if (!(width > 0 && height > 0)) return;
    this.activate();
    this.scope.view.viewSize = new paper.Size(width, height);
    this.viewChanged();
  }

  setActive(active: boolean): void {
    if (this.active === active) return;
    this.active = active;
    if (!active) this.onDeactivate();
    else this.nextFrame(() => this.measureCanvas());
  }

  /** Drops what a parked engine must not keep going (paste, drags, shapes being drawn). */
  protected onDeactivate(): void {
    this.painter.dropAhead();
    this.cancelGesture();
    this.cancelPaste();
    this.endPan();
    this.spaceHeld = false;
  }

  protected measureCanvas(): void {
    if (this.destroyed || !this.canvas) return;
    const rect = this.canvas.getBoundingClientRect();
    this.resize(Math.round(rect.width), Math.round(rect.height));
  }

  protected nextFrame(run: () => void): void {
    const raf = (globalThis as { requestAnimationFrame?: (cb: () => void) => number }).requestAnimationFrame;
    if (typeof raf === "function") raf(run);
    else setTimeout(run, 0);
  }

  /** Binds the wheel and the keys to the canvas and the window; the handlers live with their concerns. */
  protected bindCanvas(): void {
    const canvas = this.canvas;
    const win = (globalThis as { window?: Window }).window;
    if (!canvas || !win) return;
    const listen = <K extends string>(target: EventTarget, type: K, handler: (e: Event) => void, options?: AddEventListenerOptions) => {
      target.addEventListener(type, handler, options);
      this.disposers.push(() => target.removeEventListener(type, handler, options));
    };
    listen(
      canvas,
      "wheel",
      (e) => {
        const w = e as WheelEvent;
        w.preventDefault();
        this.handleWheel({ deltaY: w.deltaY, viewX: w.offsetX, viewY: w.offsetY });
      },
      { passive: false },
    );
    listen(canvas, "dblclick", (e) => {
      const m = e as MouseEvent;
      this.activate();
      const point = this.scope.view.viewToProject(new paper.Point(m.offsetX, m.offsetY));
      this.doubleClick?.(point);
    });
    listen(win, "keydown", (e) => {
      this.handleKeyDown(e as KeyboardEvent);
    });
    listen(win, "keyup", (e) => this.handleKeyUp(e as KeyboardEvent));
    listen(win, "blur", () => {
      if (this.pointerHeld) {
        this.pointerHeld = false;
        if (this.content) this.restartOverlapScan();
      }
      this.cancelGesture();
      this.endPan();
      this.setSpaceHeld(false);
    });
  }

  /** A button is down on the canvas: a drag may be under way, and the film checks' scan waits for its end. */
  pointerHeld = false;

  /** A double-click at a document point; the pointer tools fill this in. */
  doubleClick: ((point: paper.Point) => void) | null = null;

  // ---- pointer seams ----------------------------------------------------

  protected toolPointer(e: paper.ToolEvent): EnginePointer {
    const native = (e as unknown as { event?: MouseEvent }).event;
    const viewPoint = this.scope.view.projectToView(e.point);
    return {
      point: e.point,
      button: native?.button ?? 0,
      ...(native?.buttons !== undefined ? { buttons: native.buttons } : {}),
      shiftKey: native?.shiftKey ?? false,
      ctrlKey: native?.ctrlKey ?? false,
      metaKey: native?.metaKey ?? false,
      altKey: native?.altKey ?? false,
      viewX: viewPoint.x,
      viewY: viewPoint.y,
    };
  }

  /** Whether presses pan instead of reaching the tool. */
  panArmed(): boolean {
    return this.toolId === "pan" || this.spaceHeld;
  }

  pointerDown(event: EnginePointer): void {
    this.activate();
    this.pointerHeld = true;
    this.lastPointer = event.point;
    if (event.button === 1) {
      this.startPan(event, "grabbing");
      return;
    }
    if (!this.content) return;
    const left = event.button === 0;
    if (this.pendingPaste) {
      if (left && !this.panArmed()) clipboard.dropPaste(this, event.point);
      else if (!left) clipboard.cancelPaste(this);
      else this.startPan(event, "grabbing");
      return;
    }
    if (!left) {
      this.keyHooks.cancelSliceDraft?.();
      return;
    }
    if (this.panArmed()) {
      this.startPan(event, "grabbing");
      return;
    }
    this.currentToolObject()?.onPointerDown(event);
  }

  pointerDrag(event: EnginePointer): void {
    this.activate();
    this.lastPointer = event.point;
    if (this.content) this.restartOverlapScan();
    if (this.pan) {
      this.movePan(event);
      return;
    }
    this.currentToolObject()?.onPointerMove(event);
  }

  pointerUp(event: EnginePointer): void {
    this.activate();
    this.pointerHeld = false;
    if (this.content) this.restartOverlapScan();
    if (this.pan) {
      this.endPan();
      return;
    }
    this.currentToolObject()?.onPointerUp(event);
  }

  pointerMove(event: EnginePointer): void {
    this.activate();
    this.lastPointer = event.point;
    this.callbacks.onCursor?.(event.point.x / this.unitsPerInch, event.point.y / this.unitsPerInch);
    if (this.pan) {
      this.movePan(event);
      return;
    }
    if (this.pendingPaste) {
      clipboard.movePasteGhost(this, event.point);
      this.setCursor(cursorAt(this, event.point));
      return;
    }
    this.currentToolObject()?.onPointerMove(event);
  }

  /** The tool of the present tool id. */
  currentToolObject(): Tool | undefined {
    return this.tools.get(this.toolId);
  }

  /** Abandons a drag, rotation, resize or marquee under way. */
  cancelGesture(): void {
    const tool = this.currentToolObject();
    if (tool?.busy()) tool.onCancel();
  }

  protected startPan(event: EnginePointer, cursor: string): void {
    const at = this.scope.view.projectToView(event.point);
    this.pan = { lastX: event.viewX ?? at.x, lastY: event.viewY ?? at.y };
    this.setCursor(cursor);
  }

  protected movePan(event: EnginePointer): void {
    const pan = this.pan;
    if (!pan) return;
    const at = this.scope.view.projectToView(event.point);
    const x = event.viewX ?? at.x;
    const y = event.viewY ?? at.y;
    view.panBy(this, x - pan.lastX, y - pan.lastY);
    pan.lastX = x;
    pan.lastY = y;
  }

  /** Ends a pan (release, or the window losing focus). */
  endPan(): void {
    if (!this.pan) return;
    this.pan = null;
    this.setCursor(this.panArmed() ? "grab" : "");
  }

  setSpaceHeld(held: boolean): void {
    if (this.spaceHeld === held) return;
    this.spaceHeld = held;
    if (!this.pan) this.setCursor(held ? "grab" : "");
  }

  setCursor(cursor: string): void {
    this.cursor = cursor === "" ? "default" : cursor;
    if (this.canvas) this.canvas.style.cursor = cursor;
  }

  // ---- keys and wheel -----------------------------------------------------

  handleKeyDown(event: EngineKey): boolean {
    this.activate();
    return keyDown(this, event);
  }

  handleKeyUp(event: EngineKey): void {
    keyUp(this, event);
  }

  handleWheel(event: { deltaY: number; viewX: number; viewY: number }): void {
    this.activate();
    view.wheel(this, event.deltaY, event.viewX, event.viewY);
  }

  /** Takes a tool; `announce` tells the shell when the engine switched by itself. */
  setTool(toolId: string, announce = false): void {
    this.activate();
    if (toolId === this.toolId || !isToolId(toolId)) return;
    this.cancelGesture();
    this.currentToolObject()?.onLeave();
    this.toolLogic.get(this.toolId)?.leave?.();
    this.toolId = toolId;
    this.slice.reset();
    if (announce) this.callbacks.onToolChange?.(toolId);
    this.toolLogic.get(toolId)?.enter?.();
    this.setCursor(cursorAt(this, this.lastPointer));
    selecting.drawSelectionMarks(this);
    this.emit();
  }

  /** The tool id in use. */
  currentTool(): string {
    return this.toolId;
  }

  /** The canvas context menu's pick at a view point. */
  pickForMenu(viewX: number, viewY: number): MenuPick {
    this.activate();
    return pickForMenu(this, viewX, viewY);
  }

  // ---- guides -----------------------------------------------------------

  /** The guide within 6 px of a view point, or null. */
  guideAt(viewX: number, viewY: number): guides.GuideRef | null {
    this.activate();
    return guides.guideAtPoint(this, this.scope.view.viewToProject(new paper.Point(viewX, viewY)));
  }

  selectGuide(guide: guides.GuideRef | null): void {
    this.activate();
    guides.selectGuide(this, guide);
  }

  moveGuideTo(guide: guides.GuideRef, value: number): void {
    this.activate();
    guides.moveGuideTo(this, guide, value);
  }

  dropGuide(guide: guides.GuideRef, value: number | null): void {
    this.activate();
    guides.dropGuide(this, guide, value);
  }

  // ---- document ---------------------------------------------------------

  /** Replaces the document with the one in `text`; throws the reader's error or "SVG contained no drawable geometry". */
  async open(text: string): Promise<void> {
    this.activate();
    // A drawing of plain paths (what the file importers write) is made into items directly.
    const plain = readPlainDrawing(text);
    const read = plain ?? readPatternSvg(text);
    let imported: paper.Item | null;
    try {
      imported = withPathDataReader(() =>
        plain !== null
          ? plainDrawingItems(plain)
          : (this.scope.project.importSVG((read as PatternSvg).document as unknown as SVGElement, { expandShapes: true, insert: false }) as paper.Item | null),
      );
    } catch {
      imported = null;
    }
    if (!imported) throw new Error(noDrawableGeometry);
    if (imported instanceof paper.Shape) imported = imported.toPath(false);
    let root: paper.Item = imported;
    expandForCut(root);
    while (root.children?.length === 1 && root.firstChild instanceof paper.Group) {
      root = root.firstChild;
      removeClipping(root);
    }
    if (!hasDrawablePath(root)) throw new Error(noDrawableGeometry);
    // A part whose size cannot be worked out (a length of "inherit", a named font size) would
    // spoil the document's size: it is left out, and the user is told.
    const unbounded = (root instanceof paper.Group ? [...root.children] : [root]).filter((item) => !hasFiniteBounds(item));
    if (unbounded.includes(root)) throw new Error(noDrawableGeometry);
    for (const item of unbounded) item.remove();
    if (!hasDrawablePath(root)) throw new Error(noDrawableGeometry);

    this.clearDocument();
    this.unitsPerInch = read.unitsPerInch;
    this.pageWidthIn = read.pageWidthIn;
    this.pageHeightIn = read.pageHeightIn;
    this.writtenByUs = read.writtenByUs;

    let content: paper.Group;
    if (root instanceof paper.Layer || !(root instanceof paper.Group)) {
      content = new paper.Group({ insert: false });
      content.name = root.name;
      content.data = root.data;
      content.addChildren(root instanceof paper.Group ? root.removeChildren() : [root]);
    } else {
      content = root;
    }
    // The root element's own marker arrives as item data; it is not document data.
    if (content.data && typeof content.data === "object") delete (content.data as Record<string, unknown>).zeftUnitsPerInch;
    // The parts get their screen colours before they join the scene, where every change of theirs would be logged.
    for (const part of content.children) theme(part, this.sceneName, this.ink);
    for (const part of content.children) {
      const wrap = partData.wrap.read(part);
      if (wrap && !wrap.evenOdd && !(part instanceof paper.CompoundPath && part.fillRule === "nonzero")) {
        partData.wrap.write(part, { ...wrap, evenOdd: true });
      }
    }
    this.layers.art.addChild(content);
    if (imported !== content) imported.remove();
    this.content = content;
    if (read.originX !== 0 || read.originY !== 0) content.translate(new paper.Point(read.originX, read.originY));

    this.afterOpen();
    this.normalisePosition();
    this.redrawMarks();
    fitPage(this, null);
    this.emit();
    if (unbounded.length > 0) this.refuse(unboundedNote, { n: unbounded.length });
  }

  /** Clears the scene and every piece of state that belongs to the open document. */
  protected clearDocument(): void {
    this.sel.clear();
    for (const layer of Object.values(this.layers)) layer.removeChildren();
    this.content = null;
    this.guidesX = [];
    this.guidesY = [];
    this.measurements = [];
    this.hoveredMeasurement = -1;
    this.textAnchor = null;
    this.history = [];
    this.future = [];
    this.pendingPaste = null;
    this.cancelGesture();
    this.selectedGuide = null;
    this.rotating = null;
    this.pan = null;
    this.contourPicks.clear();
    this.edge.drop();
    this.revision += 1;
    this.setDirty(false);
  }

  /** Drawing that comes with an opened document (blanks); later work adds to it. */
  protected afterOpen(): void {
    drawBlanks(this);
    film.hideFilmMarks(this);
    this.restartOverlapScan();
  }

  /** Redraws everything drawn from the parts' data (ghosts, quote and nest marks). */
  redrawMarks(): void {
    this.activate();
    this.ghostKinds = drawGhosts(this);
    quote.drawQuoteMarks(this);
    drawNestMarks(this);
  }

  /**
   * Moves a foreign drawing off the film: its left edge to x = 0, its bottom
   * 14 in above y = 0. A document of ours stays where it was saved unless
   * there are blanks and none of its parts lies on one.
   */
  normalisePosition(): void {
    this.activate();
    const content = this.content;
    if (!content || content.children.length === 0) return;
    if (this.writtenByUs) {
      const rects = this.blanks.map((b) => blankRect(b, this.unitsPerInch)).filter((r): r is paper.Rectangle => r !== null);
      if (rects.length === 0) return;
      if (content.children.some((part) => rects.some((r) => r.intersects(part.bounds)))) return;
    }
    const b = content.bounds;
    content.translate(new paper.Point(-b.left, -foreignDrawingLiftIn * this.unitsPerInch - b.bottom));
  }

  /** Gives parts their screen colours for the present scene. */
  theme(item: paper.Item): void {
    this.activate();
    theme(item, this.sceneName, this.ink);
  }

  /** The cut colour in use on this screen. */
  cutColour(): string {
    return cutColour(this.sceneName, this.ink);
  }

  exportSVG(): string {
    this.activate();
    // Writing swaps the file colours in and back: the drawing is as it was,
    // so the undo records of its parts still hold.
    history.noteChanges(this.scope.project);
    const text = writePatternSvg(this.content, this.unitsPerInch);
    this.scope.project.takeChanges();
    return text;
  }

  metrics(): DocumentMetrics {
    this.activate();
    const parts = this.items();
    if (!this.content || parts.length === 0) {
      return { bboxMm: null, nodeCount: 0, unitsPerInch: this.unitsPerInch, widthIn: 0, heightIn: 0, objects: 0 };
    }
    const b = this.content.bounds;
    const mm = (v: number) => round3((v / this.unitsPerInch) * 25.4);
    return {
      bboxMm: [mm(b.left), mm(b.top), mm(b.right), mm(b.bottom)],
      nodeCount: parts.reduce((sum, part) => sum + segmentCount(part), 0),
      unitsPerInch: this.unitsPerInch,
      widthIn: b.width / this.unitsPerInch,
      heightIn: b.height / this.unitsPerInch,
      objects: parts.length,
    };
  }

  /**
   * Clears the dirty flag after a save. With the revision the save exported,
   * a drawing changed since then stays dirty; answers whether it is now clean.
   */
  markSaved(revision?: number): boolean {
    if (revision !== undefined && revision !== this.revision) return false;
    this.setDirty(false);
    return true;
  }

  isDirty(): boolean {
    return this.dirty;
  }

  /** Sets the unsaved-changes flag and reports it only when it changes. */
  setDirty(dirty: boolean): void {
    if (dirty) this.revision += 1;
    if (this.dirty === dirty) return;
    this.dirty = dirty;
    this.callbacks.onDirty?.(dirty);
  }

  /** The parts, in document order. */
  items(): paper.Item[] {
    return this.content ? [...this.content.children] : [];
  }

  /** The box of the visible parts' outlines, in inches; null when nothing visible has a size. */
  drawingSizeIn(): { widthIn: number; heightIn: number } | null {
    let box: paper.Rectangle | null = null;
    for (const part of this.items()) {
      if (!part.visible) continue;
      const bounds = part.bounds;
      if (![bounds.x, bounds.y, bounds.width, bounds.height].every(Number.isFinite)) continue;
      box = box === null ? bounds : box.unite(bounds);
    }
    if (box === null) return null;
    return { widthIn: box.width / this.unitsPerInch, heightIn: box.height / this.unitsPerInch };
  }

  // ---- reporting --------------------------------------------------------

  stats(): EditorStats {
    const stats = defaultStats();
    if (!this.content) return stats;
    const parts = this.items();
    const selected = parts.filter((p) => this.sel.has(p));
    stats.objects = parts.length;
    stats.selected = selected.length;
    stats.nodes = (selected.length > 0 ? selected : parts).reduce((sum, p) => sum + segmentCount(p), 0);
    if (selected.length > 0) {
      const b = selected.map((p) => p.bounds).reduce((a, c) => a.unite(c));
      const upi = this.unitsPerInch;
      Object.assign(stats, { x: b.x / upi, y: b.y / upi, w: b.width / upi, h: b.height / upi });
      stats.shapesOnly = selected.every((p) => partData.shape.read(p) !== null);
      stats.sizeEditable = this.toolId === "resize" || stats.shapesOnly;
    }
    stats.zoom = this.scope.view.zoom;
    stats.screenScale = (this.scope.view.zoom * this.unitsPerInch) / 96;
    stats.showGrid = this.showGrid;
    stats.guidesVisible = this.guidesVisible;
    const quoted = parts.filter((p) => partData.inQuote.read(p) !== null && !p.locked).length;
    stats.quotePicked = quoted > 0 ? quoted : null;
    this.extendStats(stats);
    return stats;
  }

  /** Members that other concerns report (placing, ghosts, contour picks). */
  protected extendStats(stats: EditorStats): void {
    stats.ghosts = this.ghostKinds.length > 0 ? [...this.ghostKinds] : null;
    stats.rotating = this.rotating ? { ...this.rotating } : null;
    const guide = this.selectedGuide;
    const coord = guide ? guides.guideList(this, guide.axis)[guide.index] : undefined;
    stats.guideSel = guide && coord !== undefined ? { axis: guide.axis, index: guide.index, coordIn: coord / this.unitsPerInch } : null;
    const pending = this.pendingPaste;
    if (pending) stats.placing = { count: pending.count, fromAnotherFile: pending.clip.from !== this.docId };
    stats.contour = contourTool.contourSummary(this);
    film.filmCheckStats(this, stats);
    stats.nodeSel = this.nodes.stats();
    stats.slice = this.toolId === "slice" ? this.slice.stats() : null;
    stats.edge = this.edge.summary();
  }

  /** Repaints part colours, reports the stats and, with a text, the status line. */
  emit(status?: string | null, values?: TextVars): void {
    this.activate();
    // The change log is read at every step; in between it is kept short.
    history.noteChanges(this.scope.project);
    this.paintParts();
    this.callbacks.onStats?.(this.stats());
    if (status !== undefined && status !== null && status !== "") this.callbacks.onStatus?.(translate(status, values));
  }

  /** A refusal: a warning notice and the same text on the status line. */
  refuse(text: string, values?: TextVars): void {
    const shown = translate(text, values);
    this.callbacks.onNotice?.(shown, "warn");
    this.emit(shown);
  }

  /** Information: an info notice and the same text on the status line. */
  say(text: string, values?: TextVars): void {
    const shown = translate(text, values);
    this.callbacks.onNotice?.(shown, "info");
    this.emit(shown);
  }

  /** Part colours and the fill view. */
  paintParts(): void {
    this.activate();
    paintParts(this);
  }

  setShowFill(on: boolean): void {
    this.activate();
    this.showFill = on;
    this.emit();
  }

  setPartColour(colour: string | null): void {
    this.activate();
    setPartColour(this, colour);
  }

  setPartFillColour(colour: string | null): void {
    this.activate();
    setPartFillColour(this, colour);
  }

  setTheme(scene: SceneName, ink: Ink): void {
    this.activate();
    setTheme(this, scene, ink);
    drawBlanks(this);
    grid.drawGrid(this, true);
    measuring.drawMeasurements(this);
    if (this.textAnchor) drawCaret(this);
  }

  /** Redraws what is written in the display unit (the blanks' labels) after the unit system changed. */
  redrawUnits(): void {
    this.activate();
    drawBlanks(this);
    this.emit();
  }

  setShowGhosts(show: boolean): void {
    this.activate();
    setShowGhosts(this, show);
  }

  toggleGhosts(): void {
    this.setShowGhosts(!this.showGhosts);
  }

  clearGhosts(): void {
    this.activate();
    clearGhosts(this);
  }

  // ---- settings from the shell (their drawing comes with their own work) --

  setAcrossDatum(datum: AcrossDatum): void {
    this.acrossDatum = datum;
  }

  setMachineCut(cut: MachineCut | null): void {
    this.machineCut = cut;
  }

  setShowGrid(on: boolean, announce = false): void {
    this.activate();
    grid.setShowGrid(this, on, announce);
  }

  setGridSize(sizeIn: number, announce = false): void {
    this.activate();
    grid.setGridSize(this, sizeIn, announce);
  }

  setBlankMagnet(on: boolean): void {
    this.activate();
    this.blankMagnet = on;
    selecting.drawSelectionMarks(this);
  }

  setSuperZoom(on: boolean): void {
    this.superZoom = on;
  }

  // ---- history ------------------------------------------------------------

  begin(touch = true): void {
    this.activate();
    history.begin(this, touch);
  }

  /** After a step opens: the overlap scan starts its wait again (film checks fill this in). */
  afterBegin(): void {
    this.restartOverlapScan();
  }

  /** The overlap scan waits again before it runs. */
  restartOverlapScan(): void {
    if (!this.destroyed) film.scheduleScan(this);
  }

  /** After a snapshot is restored: marks and picks drawn from the content are redone. */
  afterRestore(): void {
    this.contourPicks.clear();
    this.nodes.picks.clear();
    this.edge.drop();
    this.redrawChrome();
    this.redrawMarks();
    film.hideFilmMarks(this);
    this.restartOverlapScan();
  }

  /** Redraws the selection and pick marks (after a change of scheme or of the content). */
  redrawChrome(): void {
    this.activate();
    contourTool.drawContourMarks(this);
    selecting.drawSelectionMarks(this);
    this.edge.drawMarks();
    guides.drawGuides(this);
  }

  undo(): void {
    this.activate();
    history.undo(this);
  }

  redo(): void {
    this.activate();
    history.redo(this);
  }

  purgeUndo(): void {
    this.activate();
    history.purgeUndo(this);
  }

  canUndo(): boolean {
    return this.content !== null && this.history.length > 0;
  }

  canRedo(): boolean {
    return this.content !== null && this.future.length > 0;
  }

  // ---- selection ------------------------------------------------------------

  selection(): paper.Item[] {
    return selecting.selection(this);
  }

  selectionBounds(): paper.Rectangle | null {
    this.activate();
    return selecting.selectionBounds(this);
  }

  setSelection(parts: Iterable<paper.Item>): void {
    this.activate();
    selecting.setSelection(this, parts);
  }

  selectAll(): void {
    this.activate();
    selecting.selectAll(this);
  }

  selectNone(): void {
    this.activate();
    selecting.selectNone(this);
  }

  invertSelection(): void {
    this.activate();
    selecting.invertSelection(this);
  }

  withSelection(label: string, operation: selecting.SelectionOperation, moved: paper.Point | null = null): void {
    this.activate();
    selecting.withSelection(this, label, operation, moved);
  }

  withGeometry(label: string, operation: selecting.SelectionOperation, busy: string | null = null): Promise<void> {
    this.activate();
    return selecting.withGeometry(this, label, operation, busy);
  }

  /** Waits until the geometry engine can be used; false when it cannot load. */
  geometryWait(): Promise<boolean> {
    return loadGeometryEngine().then(
      () => true,
      () => false,
    );
  }

  // ---- shape operations -------------------------------------------------------

  weldSelection(op: BooleanOp): Promise<void> {
    this.activate();
    return weldSelection(this, op);
  }

  offsetSelection(amountIn: number, settings: OffsetSettings = {}): Promise<void> {
    this.activate();
    return offsetSelection(this, amountIn, settings);
  }

  roundCornersSelection(radiusIn: number, corners: CornerKind = "all"): Promise<void> {
    this.activate();
    return roundCornersSelection(this, radiusIn, corners);
  }

  weedBorderSelection(offsetIn = 0.1): Promise<void> {
    this.activate();
    return weedBorderSelection(this, offsetIn);
  }

  powerWeedSelection(offsetIn: number, verticalCuts: number, horizontalCuts: number): Promise<void> {
    this.activate();
    return powerWeedSelection(this, offsetIn, verticalCuts, horizontalCuts);
  }

  reduceNodesSelection(toleranceIn = 0.002): Promise<void> {
    this.activate();
    return reduceNodesSelection(this, toleranceIn);
  }

  convertSelection(kind: ConvertKind, toleranceIn?: number): Promise<void> {
    this.activate();
    return convertSelection(this, kind, toleranceIn);
  }

  convertToCurves(): Promise<void> {
    this.activate();
    return convertToCurves(this);
  }

  makePath(): void {
    this.activate();
    makePath(this);
  }

  breakPath(): void {
    this.activate();
    breakPath(this);
  }

  closeGraphics(): void {
    this.activate();
    closeGraphics(this);
  }

  toggleDirection(): void {
    this.activate();
    toggleDirection(this);
  }

  // ---- node editing ----------------------------------------------------------

  /** Picks nodes: indexes into the editable nodes in walk order, or the nodes themselves. */
  setNodeSelection(nodes: ReadonlyArray<number | NodeRef>): void {
    this.activate();
    this.nodes.setNodeSelection(nodes);
  }

  nodeSelectionCount(): number {
    return this.nodes.picks.count();
  }

  /** A double-click at a view point in the node tool; false when no selected line is within reach. */
  insertNodeAt(viewX: number, viewY: number): boolean {
    this.activate();
    const point = this.scope.view.viewToProject(new paper.Point(viewX, viewY));
    return this.nodes.ops.insertNodeAt(point, 6 / this.scope.view.zoom);
  }

  insertNode(): void {
    this.activate();
    this.nodes.ops.insertNode();
  }

  deleteNode(): void {
    this.activate();
    this.nodes.ops.deleteNode();
  }

  setNodeType(kind: "corner" | "smooth"): void {
    this.activate();
    this.nodes.ops.setNodeType(kind);
  }

  roundPickedCorners(radiusIn: number): void {
    this.activate();
    this.nodes.ops.roundPickedCorners(radiusIn);
  }

  straightenSegments(): void {
    this.activate();
    this.nodes.ops.straightenSegments();
  }

  segmentTool(tool: SegmentTool, nodes = 3): void {
    this.activate();
    this.nodes.ops.segmentTool(tool, nodes);
  }

  setArcEdit(on: boolean): void {
    this.activate();
    this.nodes.setArcEdit(on);
  }

  arcEditOn(): boolean {
    return this.nodes.arcEdit;
  }

  joinNodes(): void {
    this.activate();
    this.nodes.ops.joinNodes();
  }

  breakAtNode(): void {
    this.activate();
    this.nodes.ops.breakAtNode();
  }

  setStartPoint(): void {
    this.activate();
    this.nodes.ops.setStartPoint();
  }

  /** Moves the picked nodes by (dx, dy) document units; `repeat` for a held key's repeats (one undo step). */
  nudgeNodes(dx: number, dy: number, repeat = false): void {
    this.activate();
    this.nodes.nudge(new paper.Point(dx, dy), repeat);
  }

  // ---- Edge Wrap ---------------------------------------------------------------

  /** Wraps the picked stretches, or every contour of the selected parts (amount in inches). */
  applyEdgeWrap(amountIn: number, inward = false, options: edgeWrap.WrapOptions = {}): Promise<void> {
    this.activate();
    return edgeWrap.applyEdgeWrap(this, amountIn, inward, options);
  }

  /** Reset to original: every allowance taken off, the original contours back. */
  clearEdgeWrap(): void {
    this.activate();
    edgeWrap.clearEdgeWrap(this);
  }

  /** A press of the edge tool at a document point. */
  pickEdge(point: paper.Point, shift = false): void {
    this.activate();
    this.edge.pick(point, shift);
  }

  invertEdgeSelection(): void {
    this.activate();
    this.edge.invert();
  }

  /** Clear picks: Apply then covers every contour of the selected part. */
  clearEdgeSelection(): void {
    this.activate();
    this.edge.clear();
  }

  describeEdgeSel(): string {
    return this.edge.describe();
  }

  edgeSummary(): EdgeSummary | null {
    return this.edge.summary();
  }

  // ---- slice and Cut in Half ---------------------------------------------------

  setSliceMode(mode: SliceMode): void {
    this.activate();
    this.slice.setMode(mode);
  }

  setSlicePath(path: SlicePath): void {
    this.activate();
    this.slice.setPath(path);
  }

  setSliceReach(reach: SliceReach): void {
    this.activate();
    this.slice.setReach(reach);
  }

  currentSliceMode(): SliceMode {
    return this.slice.mode;
  }

  currentSlicePath(): SlicePath {
    return this.slice.path;
  }

  currentSliceReach(): SliceReach {
    return this.slice.reach;
  }

  /** Cancels a slice draft ("Slice cancelled"); answers whether there was one. */
  cancelSliceDraft(): boolean {
    this.activate();
    return this.slice.cancel();
  }

  hasSliceDraft(): boolean {
    return this.slice.draft !== null;
  }

  /** Cuts along a line of document points (one undo step); answers whether anything was divided. */
  commitSlice(points: readonly paper.Point[], label = "Slice", halving = false): Promise<boolean> {
    this.activate();
    return commitSlice(this, points, label, halving, { path: this.slice.path, reach: this.slice.reach });
  }

  cutInHalf(axis: "h" | "v"): Promise<boolean> {
    this.activate();
    return this.slice.cutInHalf(axis);
  }

  pickContour(event: EnginePointer): void {
    this.activate();
    contourTool.pickContour(this, event);
  }

  seedOuterContours(): void {
    this.activate();
    contourTool.seedOuterContours(this);
  }

  clearContourPick(report = true): boolean {
    this.activate();
    return contourTool.clearContourPick(this, report);
  }

  contourSummary(): ReturnType<typeof contourTool.contourSummary> {
    return contourTool.contourSummary(this);
  }

  // ---- cut geometry and film checks ------------------------------------------------

  /** Unlocked visible parts in each cut scope. */
  cutScopeCounts(): { selection: number; blank: number } {
    this.activate();
    return cut.cutScopeCounts(this);
  }

  cutSummary(scope: CutScope): cut.CutSummary {
    return cut.cutSummary(this, scope);
  }

  contentBoundsIn(scope: CutScope): cut.BoundsIn | null {
    return cut.contentBoundsIn(this, scope);
  }

  /** The contours a cut of the scope sends, in the file's colours and in inches. */
  cutGeometry(scope: CutScope): cut.CutGeometry {
    return cut.cutGeometry(this, scope);
  }

  checkOverlaps(options: film.CheckOptions = {}): Promise<film.OverlapCheck> {
    return film.checkOverlaps(this, options);
  }

  selectOffSheet(): void {
    film.selectOffSheet(this);
  }

  selectOversize(): void {
    film.selectOversize(this);
  }

  neededBlankWidthIn(): number | null {
    return film.neededBlankWidthIn(this);
  }

  // ---- nesting ------------------------------------------------------------------

  /** Packs the selected parts onto the active blank through the nesting service. */
  autoNest(options: AutoNestOptions = {}): Promise<boolean> {
    this.activate();
    return autoNest(this, options);
  }

  /** Finds room on the active blank for the selected parts among those already there. */
  addToBlank(options: AddToBlankOptions = {}): Promise<boolean> {
    this.activate();
    return addToBlank(this, options);
  }

  unnest(scope: UnnestScope, repack: RepackOptions | null = null): Promise<boolean> {
    this.activate();
    return unnest(this, scope, repack);
  }

  groupNest(): boolean {
    this.activate();
    return groupNest(this);
  }

  hasNestedSelection(): boolean {
    return hasNestedSelection(this);
  }

  hasNestedOnBlank(): boolean {
    this.activate();
    return hasNestedOnBlank(this);
  }

  // ---- part records for quoting ------------------------------------------------

  partRows(): quote.PartRow[] {
    this.activate();
    return quote.partRows(this);
  }

  quoteLines(): quote.QuoteLine[] {
    this.activate();
    return quote.quoteLines(this);
  }

  jobRecord(): JobRecord {
    return quote.jobRecord(this);
  }

  packages(): string[] {
    return quote.packages(this);
  }

  quotePicks(): number {
    return quote.quotePicks(this);
  }

  selectedIds(): string[] {
    return quote.selectedIds(this);
  }

  setPartName(id: string, name: string): void {
    this.activate();
    quote.setPartName(this, id, name);
  }

  setPartPrice(id: string, price: number | null): void {
    this.activate();
    quote.setPartPrice(this, id, price);
  }

  setPartInQuote(ids: readonly string[], on: boolean): number {
    this.activate();
    return quote.setPartInQuote(this, ids, on);
  }

  clearQuotePicks(): number {
    this.activate();
    return quote.clearQuotePicks(this);
  }

  setPackage(ids: readonly string[], name: string): number {
    this.activate();
    return quote.setPackage(this, ids, name);
  }

  renamePackage(from: string, to: string): number {
    this.activate();
    return quote.renamePackage(this, from, to);
  }

  setPartCosting(ids: readonly string[], key: CostingKey, value: unknown): number {
    this.activate();
    return quote.setPartCosting(this, ids, key, value);
  }

  makePiece(ids: readonly string[], name: string): string | null {
    this.activate();
    return quote.makePiece(this, ids, name);
  }

  unmakePiece(pieceId: string): void {
    this.activate();
    quote.unmakePiece(this, pieceId);
  }

  renamePiece(pieceId: string, name: string): void {
    this.activate();
    quote.renamePiece(this, pieceId, name);
  }

  setPieceCosting(pieceId: string, key: CostingKey | "price", value: unknown): void {
    this.activate();
    quote.setPieceCosting(this, pieceId, key, value);
  }

  writeJob(record: unknown): void {
    this.activate();
    quote.writeJob(this, record);
  }

  setQuoteTerms(terms: Record<string, unknown>): void {
    this.activate();
    quote.setQuoteTerms(this, terms);
  }

  setQuoteComment(text: string | null): void {
    this.activate();
    quote.setQuoteComment(this, text);
  }

  setJobMode(mode: JobMode): void {
    this.activate();
    quote.setJobMode(this, mode);
  }

  addOtherWork(): string {
    this.activate();
    return quote.addOtherWork(this);
  }

  setOtherWork(id: string, changes: Partial<Pick<OtherWork, "name" | "price">>): void {
    this.activate();
    quote.setOtherWork(this, id, changes);
  }

  removeOtherWork(id: string): void {
    this.activate();
    quote.removeOtherWork(this, id);
  }

  selectParts(ids: readonly string[]): number {
    this.activate();
    return quote.selectParts(this, ids);
  }

  selectPackage(name: string): number {
    this.activate();
    return quote.selectPackage(this, name);
  }

  selectQuotePicked(): number {
    this.activate();
    return quote.selectQuotePicked(this);
  }

  /** Moves the selection by (dx, dy) document units as one step "Move". */
  nudge(dx: number, dy: number): void {
    const step = new paper.Point(dx, dy);
    let moved = false;
    this.painter.nudging();
    this.withSelection(
      "Move",
      (parts) => {
        moveParts(parts, dx, dy);
        this.redrawMarks();
        moved = true;
      },
      step,
    );
    if (moved) this.painter.nudged(step);
  }

  /**
   * What a nudge would move as things stand: the selected parts and their
   * outlines and handles; with what it draws anew (the dashed box, the
   * magnet's edges, the ghosts, the quote and nest marks). Null where the
   * arrow keys do not move the selection so (the node and edge tools), or
   * when the engine is parked, closed or held.
   */
  protected nudgeMovers(): NudgeMovers | null {
    if (!this.active || this.destroyed || this.pointerHeld || this.toolId === "node" || this.toolId === "edge") return null;
    const movers = this.selection();
    if (movers.length === 0) return null;
    const fresh: paper.Item[] = this.layers.ghost.hasChildren() ? [this.layers.ghost] : [];
    for (const mark of this.layers.chrome.children) {
      const data = mark.data as { selectionMark?: boolean; kind?: string; quoteMark?: boolean; nestMark?: boolean } | undefined;
      if (data?.selectionMark === true && (data.kind === "outline" || data.kind === "handle")) movers.push(mark);
      else if (data?.selectionMark === true || data?.quoteMark === true || data?.nestMark === true) fresh.push(mark);
    }
    return { movers, fresh };
  }

  // ---- clipboard ------------------------------------------------------------

  copy(): void {
    this.activate();
    clipboard.copy(this);
  }

  cut(): void {
    this.activate();
    clipboard.cut(this);
  }

  paste(): void {
    this.activate();
    clipboard.paste(this);
  }

  /** Cancels a waiting paste; answers whether one was waiting. */
  cancelPaste(): boolean {
    this.activate();
    return clipboard.cancelPaste(this);
  }

  swallowContextMenu(): boolean {
    return clipboard.swallowContextMenu(this);
  }

  duplicate(): void {
    this.activate();
    clipboard.duplicate(this);
  }

  remove(): void {
    this.activate();
    clipboard.remove(this);
  }

  // ---- view -------------------------------------------------------------

  viewState(): ViewState {
    this.activate();
    return viewState(this);
  }

  /** Redraws what depends on the zoom and tells the shell the view changed. */
  viewChanged(): void {
    drawBlanks(this);
    selecting.drawSelectionMarks(this);
    grid.drawGrid(this);
    measuring.drawMeasurements(this);
    if (this.textAnchor) drawCaret(this);
    this.callbacks.onView?.(viewState(this));
  }

  zoomBy(factor: number, point: paper.Point | null = null, label: string | null = null): void {
    this.activate();
    view.zoomBy(this, factor, point, label);
  }

  zoomStep(direction: 1 | -1): void {
    this.activate();
    view.zoomStep(this, direction);
  }

  fitTo(rect: paper.Rectangle, label: string | null): void {
    this.activate();
    view.fitTo(this, rect, label);
  }

  fitPage(): void {
    this.activate();
    fitPage(this);
  }

  fitSelection(): void {
    this.activate();
    const bounds = selecting.selectionBounds(this);
    if (!bounds) {
      this.refuse("Nothing selected");
      return;
    }
    view.fitTo(this, bounds, "Zoom to Selected Object");
  }

  fitBlank(): void {
    this.activate();
    view.fitBlank(this);
  }

  restoreView(saved: { zoom: unknown; cx: unknown; cy: unknown }): boolean {
    this.activate();
    return view.restoreView(this, saved);
  }

  // ---- material blanks ----------------------------------------------------

  setBlanks(list: readonly MaterialBlank[], activeId: string | null): void {
    this.activate();
    blanks.setBlanks(this, list, activeId);
  }

  activeBlank(): MaterialBlank | null {
    return blanks.activeBlank(this);
  }

  currentBlank(): MaterialBlank | null {
    return blanks.activeBlank(this);
  }

  allBlanks(): MaterialBlank[] {
    return [...this.blanks];
  }

  blankBounds(id?: string | null): paper.Rectangle | null {
    this.activate();
    return blanks.blankBounds(this, id);
  }

  rectOf(blank: MaterialBlank): paper.Rectangle | null {
    this.activate();
    return blanks.rectOf(this, blank);
  }

  onActiveMaterial(parts: readonly paper.Item[]): paper.Item[] {
    this.activate();
    return blanks.onActiveMaterial(this, parts);
  }

  onMaterial(parts: readonly paper.Item[]): paper.Item[] {
    this.activate();
    return blanks.onMaterial(this, parts);
  }

  allBlanksBounds(): paper.Rectangle | null {
    this.activate();
    return blanks.allBlanksBounds(this);
  }

  revealBlank(id: string): boolean {
    this.activate();
    return blanks.revealBlank(this, id);
  }

  setActiveBlank(id: string): boolean {
    this.activate();
    return blanks.setActiveBlank(this, id);
  }

  blankAt(viewX: number, viewY: number): string | null {
    this.activate();
    return blanks.blankAt(this, viewX, viewY);
  }

  blankUnderCursor(): string | null {
    this.activate();
    return blanks.blankUnderCursor(this);
  }

  cycleBlank(step: 1 | -1): string | null {
    this.activate();
    return blanks.cycleBlank(this, step);
  }

  placeOnBlank(origin?: number): void {
    this.activate();
    blanks.placeOnBlank(this, origin);
  }

  placeCutOnBlank(scope: CutScope): boolean {
    this.activate();
    return blanks.placeCutOnBlank(this, scope);
  }

  patternFitsBlank(): boolean | null {
    this.activate();
    return blanks.patternFitsBlank(this);
  }

  // ---- guides, measurements and arrangement -------------------------------

  addGuide(axis: guides.GuideAxis): void {
    this.activate();
    guides.addGuide(this, axis);
  }

  clearGuides(): void {
    this.activate();
    guides.clearGuides(this);
  }

  toggleGuides(): void {
    this.activate();
    guides.toggleGuides(this);
  }

  guideLabel(axis: guides.GuideAxis, index: number): string {
    return guides.guideLabel(this, axis, index);
  }

  setGuideCoordIn(axis: guides.GuideAxis, index: number, inches: number): void {
    this.activate();
    guides.setGuideCoordIn(this, axis, index, inches);
  }

  deleteGuide(axis: guides.GuideAxis, index: number): void {
    this.activate();
    guides.deleteGuide(this, axis, index);
  }

  startRulerGuide(axis: guides.GuideAxis, viewX: number, viewY: number): void {
    this.activate();
    guides.startRulerGuide(this, axis, viewX, viewY);
  }

  dragRulerGuide(viewX: number, viewY: number): void {
    this.activate();
    guides.dragRulerGuide(this, viewX, viewY);
  }

  endRulerGuide(viewX: number, viewY: number): void {
    this.activate();
    guides.endRulerGuide(this, viewX, viewY);
  }

  measurementAt(viewX: number, viewY: number, reach = 8): number {
    this.activate();
    return measuring.measurementAtPoint(this, this.scope.view.viewToProject(new paper.Point(viewX, viewY)), reach);
  }

  measurementLabel(index: number): string {
    const m = this.measurements[index];
    return m ? measuring.lengthText(this, m) : "";
  }

  deleteMeasurement(index: number): void {
    this.activate();
    measuring.deleteMeasurement(this, index);
  }

  removeMeasurementsOnSelection(): void {
    this.activate();
    measuring.removeMeasurementsOnSelection(this);
  }

  clearMeasurements(): void {
    this.activate();
    measuring.clearMeasurements(this);
  }

  measurementCount(): number {
    return this.measurements.length;
  }

  rotate(degrees: number): void {
    this.activate();
    arrange.rotate(this, degrees);
  }

  mirror(axis: arrange.MirrorAxis): void {
    this.activate();
    arrange.mirror(this, axis);
  }

  group(): void {
    this.activate();
    arrange.group(this);
  }

  ungroup(): void {
    this.activate();
    arrange.ungroup(this);
  }

  order(step: arrange.OrderStep): void {
    this.activate();
    arrange.order(this, step);
  }

  align(axis: "x" | "y"): void {
    this.activate();
    arrange.align(this, axis);
  }

  alignTo(edge: arrange.AlignEdge): void {
    this.activate();
    arrange.alignTo(this, edge);
  }

  distribute(axis: "x" | "y"): void {
    this.activate();
    arrange.distribute(this, axis);
  }

  array(columns: number, rows: number, gapIn: number): void {
    this.activate();
    arrange.array(this, columns, rows, gapIn);
  }

  setLocked(locked: boolean): void {
    this.activate();
    arrange.setLocked(this, locked);
  }

  reportTotalArea(): void {
    this.activate();
    arrange.reportTotalArea(this);
  }

  resizeShapes(widthIn: number, heightIn: number): void {
    this.activate();
    arrange.resizeShapes(this, widthIn, heightIn);
  }

  // ---- text -------------------------------------------------------------------

  /** Places text as outlines (or re-renders the selected live text); true when it did. */
  placeText(request: lettering.TextRequest): Promise<boolean> {
    this.activate();
    return lettering.placeText(this, request);
  }

  selectedTextSpec(): lettering.SelectedTextSpec | null {
    return lettering.selectedTextSpec(this);
  }

  selectedTextKey(): number | null {
    return lettering.selectedTextKey(this);
  }

  textToGraphics(): number {
    this.activate();
    return lettering.textToGraphics(this);
  }

  // ---- photo tracing ------------------------------------------------------------

  /** Places a picture under the drawing for tracing; answers the automatic threshold. */
  placeTracePhoto(image: tracing.TraceImageSource): number {
    this.activate();
    return tracing.placeTracePhoto(this, image);
  }

  /** Places a picture already at its traced size (RGBA rows); `picture` draws it where the page can. */
  placeTracePixels(rgba: ArrayLike<number>, width: number, height: number, picture: HTMLCanvasElement | null = null): number {
    this.activate();
    return tracing.placeTracePixels(this, rgba, width, height, picture);
  }

  hasTracePhoto(): boolean {
    return this.tracePhoto !== null;
  }

  previewTraceMask(threshold: number, background: TraceBackground): void {
    tracing.previewTraceMask(this, threshold, background);
  }

  traceMaskRuns(threshold: number, background: TraceBackground): TraceMask | null {
    return tracing.traceMaskRuns(this, threshold, background);
  }

  traceImage(runs: number[], width: number, height: number): Promise<TracedContour[]> {
    return traceImage(runs, width, height);
  }

  /** Adds the traced contours as one new part; answers how many. */
  commitTrace(contours: readonly TracedContour[]): number {
    this.activate();
    return tracing.commitTrace(this, contours);
  }

  clearTracePhoto(): boolean {
    return tracing.clearTracePhoto(this);
  }
}

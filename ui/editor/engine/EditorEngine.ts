// The editing core behind one open document tab: its own scene on one canvas,
// the document's content, selection, history, view, screen colours and the
// bindings of the canvas. Concerns live in their own modules; this class holds
// the state and is the one public face the shell and the tools call.
import paper from "paper";
import { translate, type TextVars } from "../../foundation/translate";
import { partData } from "../document/partData";
import { readPatternSvg } from "../document/readPatternSvg";
import { theme } from "../document/fileColours";
import { writePatternSvg } from "../document/writePatternSvg";
import { cutColour, type Ink, type SceneName } from "./scenes";
import {
  defaultStats,
  type AcrossDatum,
  type BlankArea,
  type EditorCallbacks,
  type EditorStats,
  type EnginePointer,
  type ToolLogic,
  type ViewState,
} from "./types";
import { blankRect, fitPage, viewState } from "./view";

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

/** A snapshot of the content for undo: its JSON and the file colours of every item in walk order. */
export interface Snapshot {
  json: string;
  themed: ReadonlyArray<{ stroke: string | null; fill: string | null; width: number } | null>;
}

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

function removeClipping(group: paper.Item): void {
  for (const child of [...(group.children ?? [])]) if (child.clipMask) child.remove();
  if (group instanceof paper.Group) group.clipped = false;
}

export class EditorEngine {
  readonly scope: paper.PaperScope;
  readonly docId: number;
  readonly layers: EngineLayers;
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
  blanks: BlankArea[] = [];
  activeBlankId: string | null = null;
  acrossDatum: AcrossDatum = "bottom";
  nestClearanceIn = 0.125;
  showGhosts = true;
  measurements: unknown[] = [];
  textAnchor: paper.Point | null = null;
  active = true;
  destroyed = false;

  /** Pointer logic per tool id; the tools register themselves here. */
  readonly toolLogic = new Map<string, ToolLogic>();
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

    this.tool = new paper.Tool();
    this.tool.onMouseDown = (e: paper.ToolEvent) => this.pointerDown(this.toolPointer(e));
    this.tool.onMouseDrag = (e: paper.ToolEvent) => this.pointerDrag(this.toolPointer(e));
    this.tool.onMouseUp = (e: paper.ToolEvent) => this.pointerUp(this.toolPointer(e));
    this.tool.onMouseMove = (e: paper.ToolEvent) => this.pointerMove(this.toolPointer(e));
    this.bindCanvas();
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
  protected onDeactivate(): void {}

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

  /** Binds the canvas and the window; the handlers themselves live with their concerns. */
  protected bindCanvas(): void {}

  // ---- pointer seams ----------------------------------------------------

  protected toolPointer(e: paper.ToolEvent): EnginePointer {
    const native = (e as unknown as { event?: MouseEvent }).event;
    const viewPoint = this.scope.view.projectToView(e.point);
    return {
      point: e.point,
      button: native?.button ?? 0,
      shiftKey: native?.shiftKey ?? false,
      ctrlKey: native?.ctrlKey ?? false,
      metaKey: native?.metaKey ?? false,
      altKey: native?.altKey ?? false,
      viewX: viewPoint.x,
      viewY: viewPoint.y,
    };
  }

  pointerDown(event: EnginePointer): void {
    this.activate();
    this.toolLogic.get(this.toolId)?.down?.(event);
  }

  pointerDrag(event: EnginePointer): void {
    this.activate();
    this.toolLogic.get(this.toolId)?.drag?.(event);
  }

  pointerUp(event: EnginePointer): void {
    this.activate();
    this.toolLogic.get(this.toolId)?.up?.(event);
  }

  pointerMove(event: EnginePointer): void {
    this.activate();
    this.callbacks.onCursor?.(event.point.x / this.unitsPerInch, event.point.y / this.unitsPerInch);
    this.toolLogic.get(this.toolId)?.move?.(event);
  }

  /** Takes a tool; `announce` tells the shell when the engine switched by itself. */
  setTool(toolId: string, announce = false): void {
    this.activate();
    if (toolId === this.toolId) return;
    this.toolLogic.get(this.toolId)?.leave?.();
    this.toolId = toolId;
    if (announce) this.callbacks.onToolChange?.(toolId);
    this.toolLogic.get(toolId)?.enter?.();
    this.emit();
  }

  // ---- document ---------------------------------------------------------

  /** Replaces the document with the one in `text`; throws the reader's error or "SVG contained no drawable geometry". */
  async open(text: string): Promise<void> {
    this.activate();
    const read = readPatternSvg(text);
    let imported: paper.Item | null;
    try {
      imported = this.scope.project.importSVG(read.markup, { expandShapes: true, insert: false }) as paper.Item | null;
    } catch {
      imported = null;
    }
    if (!imported) throw new Error(noDrawableGeometry);
    let root: paper.Item = imported;
    removeClipping(root);
    while (root.children?.length === 1 && root.firstChild instanceof paper.Group) {
      root = root.firstChild;
      removeClipping(root);
    }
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
    this.layers.art.addChild(content);
    if (imported !== content) imported.remove();
    this.content = content;
    if (read.originX !== 0 || read.originY !== 0) content.translate(new paper.Point(read.originX, read.originY));

    for (const part of content.children) theme(part, this.sceneName, this.ink);
    for (const part of content.children) {
      const wrap = partData.wrap.read(part);
      if (wrap && !wrap.evenOdd && !(part instanceof paper.CompoundPath && part.fillRule === "nonzero")) {
        partData.wrap.write(part, { ...wrap, evenOdd: true });
      }
    }

    this.afterOpen();
    this.normalisePosition();
    this.redrawMarks();
    fitPage(this, null);
    this.emit();
  }

  /** Clears the scene and every piece of state that belongs to the open document. */
  protected clearDocument(): void {
    this.sel.clear();
    for (const layer of Object.values(this.layers)) layer.removeChildren();
    this.content = null;
    this.guidesX = [];
    this.guidesY = [];
    this.measurements = [];
    this.textAnchor = null;
    this.history = [];
    this.future = [];
    this.setDirty(false);
  }

  /** Drawing that comes with an opened document (blanks); later work adds to it. */
  protected afterOpen(): void {}

  /** Redraws everything drawn from the parts' data (ghosts, quote and nest marks). */
  redrawMarks(): void {}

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
    return writePatternSvg(this.content, this.unitsPerInch);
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

  markSaved(): void {
    this.setDirty(false);
  }

  isDirty(): boolean {
    return this.dirty;
  }

  /** Sets the unsaved-changes flag and reports it only when it changes. */
  setDirty(dirty: boolean): void {
    if (this.dirty === dirty) return;
    this.dirty = dirty;
    this.callbacks.onDirty?.(dirty);
  }

  /** The parts, in document order. */
  items(): paper.Item[] {
    return this.content ? [...this.content.children] : [];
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
  protected extendStats(_stats: EditorStats): void {}

  /** Repaints part colours, reports the stats and, with a text, the status line. */
  emit(status?: string | null, values?: TextVars): void {
    this.activate();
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
  paintParts(): void {}

  // ---- view -------------------------------------------------------------

  viewState(): ViewState {
    this.activate();
    return viewState(this);
  }

  /** Redraws what depends on the zoom and tells the shell the view changed. */
  viewChanged(): void {
    this.callbacks.onView?.(viewState(this));
  }
}

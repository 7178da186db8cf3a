// Painting the canvas's frames. At rest a frame is what paper.js paints,
// less the items that lie outside the view when the drawing reaches beyond
// it. During a drag the scene is cut, in paint order, into bands of things
// that move with the selection and bands of things that stay; each band is
// painted once into a bitmap and the frame is put together from the bitmaps,
// the moving ones shifted by the drag's offset rounded to whole device
// pixels. A band whose items change (or are added or removed) is painted
// anew; when the drag ends the frame is painted in full again, so the
// picture at rest is exactly what paper.js paints. While the editor is idle
// with a selection, the bands an arrow-key nudge would need are painted
// ahead, a few units at a time between other work; a nudge then only puts
// the bitmaps together, and the frame is painted in full once the nudges
// pause. Paths are painted by
// pathPaint, which hands the canvas what paper.js would, from outlines kept
// while they do not change; into a moving bitmap, the outlines the movers
// had before the drag's first step, shifted by the drag.
import paper from "paper";
import { bandUnchanged, keptOutlines, looseBounds, markBand, paintFast, unmarkBand, type KeptOutline, type ShiftedOutline } from "./pathPaint";

/**
 * What an arrow-key nudge would move as the editor stands (the selected
 * parts and the marks that move with them), and what it would draw anew
 * (the dashed box and other marks), which is painted live.
 */
export interface NudgeMovers {
  movers: paper.Item[];
  fresh: paper.Item[];
}

/** What the editor tells the painter so that it can paint ahead of a nudge. */
export interface NudgeSource {
  /** What a nudge would move now; null when a nudge would not move the selection by translation alone. */
  movers(): NudgeMovers | null;
  /** Whether work of the editor's own is due soon (the film checks' scan), which comes first. */
  busy(): boolean;
}

/** The parts of paper.js's view and items that painting by bands reaches into. */
interface ViewInternals {
  _needsUpdate: boolean;
  _matrix: paper.Matrix;
  _pixelRatio: number;
  _viewSize: paper.Size;
  _context?: CanvasRenderingContext2D;
  update(force?: boolean): boolean;
}
interface ItemInternals {
  draw(ctx: CanvasRenderingContext2D, param: unknown): void;
  _hasEffects?(): boolean;
  responds?(type: string): boolean;
}
interface ProjectInternals {
  _updateVersion: number;
  _selectionCount: number;
}

/**
 * What a band holds: things that move with the drag, things that stay as they
 * are in a bitmap, or things that change under the drag (snap lines, the
 * dashed box) and are painted live.
 */
type BandKind = "moving" | "still" | "live";

/** A band in paint order: things of one kind. */
interface Band {
  kind: BandKind;
  units: paper.Item[];
}

interface CachedBand extends Band {
  canvas: HTMLCanvasElement;
  /** The bitmap's place in the view, CSS pixels, whole device pixels at its corner. */
  x: number;
  y: number;
  /** The drag's offset (document units) when the bitmap was painted. */
  at: paper.Point;
  /** Where the units painted in the view then, CSS pixels (may reach beyond the bitmap). */
  reach: paper.Rectangle;
}

/** The bands a nudge would need, painted ahead while the editor is idle. */
interface Ahead {
  /** The view they were painted for. */
  key: string;
  movers: paper.Item[];
  moverSet: Set<paper.Item>;
  /** In paint order; live bands have no bitmap. */
  bands: Array<Band | CachedBand>;
  /** How far the nudges since moved the movers, document units. */
  offset: paper.Point;
  /** While being painted: the band and the unit in it to paint next. */
  next: { band: number; unit: number } | null;
  /** How long rasterising takes for each millisecond of painting in this band, as seen so far. */
  rasterShare: number;
}

/**
 * The frame painted in full once the nudges pause, as paper.js paints it but
 * a few units at a time into a bitmap of the view's, put on the canvas when
 * done if nothing was painted or changed meanwhile.
 */
interface ExactRepaint {
  /** The project's count of frames as it began (its own counted): any frame painted since changes it. */
  version: number;
  /** The view it is painted for. */
  key: string;
  content: paper.Group;
  /** What a frame at rest paints, in paint order, the drawing's parts one by one. */
  units: paper.Item[];
  /** The next of them to paint. */
  next: number;
  /** Made in a slice of its own. */
  canvas: HTMLCanvasElement | null;
  /** How long rasterising takes for each millisecond of painting, as seen so far. */
  rasterShare: number;
}

/** Moving bands are painted this far beyond the view (a share of its larger side), so that the drag brings no blank edge in. */
const movingMargin = 0.5;
/** Room around a unit's stroke bounds for antialiasing, CSS pixels. */
const reachPad = 3;
/** A drawing that comes this close to the edges of the view (CSS pixels) is painted whole. */
const cullMargin = 32;
/** Beyond this many bands a drag is painted in full, as at rest. */
const maxBands = 8;
/** Bands for a nudge are painted ahead once nothing was painted for this long, ms. */
const aheadDelay = 150;
/** Painting ahead yields to other work after about this long, ms. */
const aheadSlice = 6;
/** A band moved by nudges is painted this far beyond the view, CSS pixels; nudges past it paint the frame in full. */
const aheadMargin = 64;
/** Bands are not painted ahead when their bitmaps could hold more device pixels than this (four bytes each). */
const aheadPixels = 64 * 1024 * 1024;
/** A run of nudges ends, and the frame is painted in full, when no nudge came for this long, ms. */
export const nudgePause = 250;

/** How far, CSS pixels, the strokes of `item` and its children may reach beyond its bounds (mitred corners at most). */
function strokeReach(item: paper.Item, zoom: number): number {
  let reach = 0;
  if (item.hasStroke()) {
    const width = item.strokeScaling ? item.strokeWidth * zoom : item.strokeWidth;
    reach = (width / 2) * Math.max(1, item.strokeJoin === "miter" ? item.miterLimit : 1);
  }
  for (const child of item.children ?? []) reach = Math.max(reach, strokeReach(child, zoom));
  return reach;
}

function sameUnits(a: readonly paper.Item[], b: readonly paper.Item[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

/** Whether a group paints as its children one after the other, nothing around them. */
function plainLook(item: paper.Item): boolean {
  const inner = item as unknown as ItemInternals;
  return (
    item.visible &&
    item.opacity === 1 &&
    item.blendMode === "normal" &&
    !(item instanceof paper.Group && item.clipped) &&
    !inner._hasEffects?.() &&
    !inner.responds?.("draw")
  );
}

export class FramePainter {
  private readonly view: ViewInternals;
  private readonly plainUpdate: (force?: boolean) => boolean;
  /** The drag under way: what moves and by how much so far, in document units. */
  private drag: { movers: Set<paper.Item>; offset: paper.Point } | null = null;
  private bands: CachedBand[] = [];
  /** The view the bitmaps were painted for. */
  private viewKey = "";
  /** Whether the drawing lay within the view when last measured, and for which drawing and view. */
  private reach: { content: paper.Group; key: string; within: boolean } | null = null;
  /** Bitmaps no longer in use, kept for the drag's next bands. */
  private spare: HTMLCanvasElement[] = [];
  /** The outlines the movers had before the drag moved them, the drag's offset then, and the view they were kept for. */
  private before: { outlines: Map<paper.Item, KeptOutline>; offset: paper.Point; key: string } | null = null;
  /** Set by the editor: what a nudge would move; without it nothing is painted ahead. */
  nudgeSource: NudgeSource | null = null;
  /** The bands painted ahead of a nudge, or being painted (`next`). */
  private ahead: Ahead | null = null;
  /** The bitmaps of the bands painted ahead that were dropped last, for the next ones: a new bitmap of a view's size takes some milliseconds. */
  private aheadSpare: HTMLCanvasElement[] = [];
  /** A nudge came since the last frame, and the bands painted ahead followed it. */
  private tapped = false;
  /** Starts painting ahead once the editor is quiet. */
  private aheadTimer: ReturnType<typeof setTimeout> | null = null;
  /** Paints the frame in full once the nudges pause. */
  private pauseTimer: ReturnType<typeof setTimeout> | null = null;
  /** The next frame at rest is painted in full, as paper.js paints it (after a drag, once the nudges pause). */
  private exactNext = false;
  /** The parts a nudge would have moved when the last frame at rest was painted, null when none. */
  private restParts: paper.Item[] | null = null;
  /** Bands painted ahead that the drag about to begin may take as its own, and the drag's offset at which they show its movers. */
  private adoptable: { ahead: Ahead; at: paper.Point } | null = null;
  /** The frame being painted in full a few units at a time, once the nudges paused. */
  private exact: ExactRepaint | null = null;
  /** The bitmap of the last frame painted that way, for the next. */
  private exactSpare: HTMLCanvasElement | null = null;
  /** Whether there is a canvas to paint on (not in tests without a page). */
  private readonly onCanvas: boolean = false;

  constructor(
    private readonly scope: paper.PaperScope,
    private readonly layers: { art: paper.Layer; chrome: paper.Layer },
    private readonly content: () => paper.Group | null,
  ) {
    this.view = scope.view as unknown as ViewInternals;
    const ctx = this.view._context;
    this.plainUpdate = this.view.update.bind(this.view);
    // Without a canvas to paint on (tests without a page) there is nothing to speed up.
    if (!ctx || typeof document === "undefined") return;
    paintFast(ctx);
    this.view.update = (force?: boolean) => this.update(force === true);
    this.onCanvas = true;
  }

  /**
   * The selection is about to be dragged from `offset`: the outlines kept for
   * `movers` are painted, shifted, into the drag's moving bitmaps rather than
   * built again for the moved paths. Only translations may move them from
   * here on, as in `dragging`.
   */
  draggingFrom(movers: Iterable<paper.Item>, offset: paper.Point): void {
    const outlines = new Map<paper.Item, KeptOutline>();
    const list = [...movers];
    for (const m of list) keptOutlines(m, outlines);
    this.before = { outlines, offset, key: this.keyOfView() };
    // Bands painted ahead of a nudge of the same things, unchanged since, show them as the drag begins.
    const ahead = this.ahead;
    const fits =
      ahead !== null &&
      ahead.next === null &&
      ahead.key === this.before.key &&
      list.length === ahead.movers.length &&
      list.every((m) => ahead.moverSet.has(m) && this.isUnchanged(m));
    this.adoptable = fits ? { ahead, at: offset.subtract(ahead.offset) } : null;
  }

  /**
   * The selection is being dragged: `movers` (parts and their marks) have
   * moved by `offset` since the drag began, by translation only.
   */
  dragging(movers: Iterable<paper.Item>, offset: paper.Point): void {
    if (!this.drag) this.drag = { movers: new Set(), offset };
    for (const m of movers) this.drag.movers.add(m);
    this.drag.offset = offset;
  }

  /** The drag is over: the next frame is painted in full. */
  dragEnded(): void {
    this.before = null;
    this.adoptable = null;
    if (!this.drag) return;
    this.drag = null;
    this.exactNext = true;
    this.dropBands();
    // The bitmaps' memory goes back at once, not when they are collected.
    for (const canvas of this.spare.splice(0)) canvas.width = canvas.height = 0;
    this.view._needsUpdate = true;
    this.scope.view.requestUpdate();
  }

  private dropBands(): void {
    for (const band of this.bands) {
      if (band.kind === "still") for (const unit of band.units) this.unmark(unit);
      this.spare.push(band.canvas);
    }
    this.bands = [];
    this.spare.length = Math.min(this.spare.length, maxBands);
  }

  private mark(unit: paper.Item): void {
    markBand(unit);
  }

  private unmark(unit: paper.Item): void {
    unmarkBand(unit);
  }

  private isUnchanged(unit: paper.Item): boolean {
    return bandUnchanged(unit);
  }

  private update(force: boolean): boolean {
    const view = this.view;
    // A frame painted by other means comes first; a frame painted in full a few units at a time would show the scene as it was.
    if (this.exact && (view._needsUpdate || force)) this.dropExact();
    if (!this.drag) {
      const tapped = this.tapped;
      this.tapped = false;
      if (tapped && !force && view._needsUpdate && this.paintAhead()) return true;
      // A frame that follows a change of the selected parts is painted as the bands a nudge needs.
      // Other frames with the same selection (a scroll, a zoom, an edit) are painted as usual: each
      // of them would drop the bands of the frame before, so their making would be paid for nothing.
      let now: NudgeMovers | null = null;
      let newSelection = false;
      if ((view._needsUpdate || force) && this.nudgeSource && this.onCanvas) {
        now = this.nudgeSource.movers();
        newSelection = this.noteSelection(now);
      }
      if (newSelection && !this.exactNext && !force && view._needsUpdate && this.paintAsBands(now)) return true;
      const painted = this.culledUpdate(force);
      if (painted) {
        this.exactNext = false;
        this.atRest();
      }
      return painted;
    }
    if (this.ahead) this.adoptAhead();
    if (!view._needsUpdate && !force) return false;
    const key = this.keyOfView();
    if (key !== this.viewKey || force) {
      this.dropBands();
      this.viewKey = key;
    }
    const plan = this.plan(this.drag.movers, this.bands.length === 0);
    if (!plan) {
      this.dropBands();
      return this.plainUpdate(force);
    }
    this.paintBands(plan);
    view._needsUpdate = false;
    return true;
  }

  /**
   * A frame at rest: as paper.js paints it, but when the drawing reaches
   * beyond the view, without the parts (and their marks) that lie outside it.
   */
  private culledUpdate(force: boolean): boolean {
    const view = this.view;
    if (!view._needsUpdate && !force) return false;
    const content = this.content();
    const units = this.restUnits(content);
    if (!content || !units) return this.plainUpdate(force);
    const { ctx, shown } = this.beginFrame();
    this.paintUnits(ctx, units, new paper.Point(0, 0), false, shown);
    this.measureReach(content, this.keyOfView());
    view._needsUpdate = false;
    return true;
  }

  /**
   * What a frame at rest paints, in paint order, when it does not leave the
   * frame to paper.js: the layers, or the children of those that paint as
   * their children; null when paper.js paints it. With `whole`, also when the
   * drawing lies within the view, where a frame at rest leaves it to paper.js
   * but a frame painted a few units at a time paints it by units all the same.
   */
  private restUnits(content: paper.Group | null, whole = false): paper.Item[] | null {
    const project = this.scope.project as unknown as ProjectInternals;
    if (!content || project._selectionCount > 0 || !plainLook(content)) return null;
    if (!whole) {
      // Within a margin of the view, the drawing is painted whole; the parts' own reach decides otherwise.
      // Where the drawing reaches is found again when the view changes, or after a frame that
      // looked at the parts anyway: measuring a drawing whose parts all changed is not cheap.
      const key = this.keyOfView();
      const reach = this.reach?.content === content && this.reach.key === key ? this.reach : this.measureReach(content, key);
      if (reach.within) return null;
    }
    return this.scope.project.layers.flatMap((layer) => (plainLook(layer) ? layer.children : [layer]));
  }

  /** The view's rectangle on its canvas, CSS pixels. */
  private shownRect(): paper.Rectangle {
    const size = this.view._viewSize;
    return new paper.Rectangle(0, 0, size.width, size.height);
  }

  /** `within` grown to whole device pixels (at least one each way), so that a bitmap of it lies on the canvas's own. */
  private onDevicePixels(within: paper.Rectangle): paper.Rectangle {
    const ratio = this.view._pixelRatio;
    const left = Math.floor(within.left * ratio);
    const top = Math.floor(within.top * ratio);
    const right = Math.max(left + 1, Math.ceil(within.right * ratio));
    const bottom = Math.max(top + 1, Math.ceil(within.bottom * ratio));
    return new paper.Rectangle(left / ratio, top / ratio, (right - left) / ratio, (bottom - top) / ratio);
  }

  /** Finds again whether the drawing lies within a margin of the view (`key`), and keeps the answer. */
  private measureReach(content: paper.Group, key: string): NonNullable<FramePainter["reach"]> {
    this.reach = { content, key, within: this.shownRect().contains(this.reachOf([content], cullMargin, true)) };
    return this.reach;
  }

  /** Begins a frame on the view's canvas as paper.js's own update does (counted, the canvas cleared); answers its context and the view, CSS pixels. */
  private beginFrame(): { ctx: CanvasRenderingContext2D; shown: paper.Rectangle } {
    const view = this.view;
    const ctx = view._context!;
    const size = view._viewSize;
    (this.scope.project as unknown as ProjectInternals)._updateVersion++;
    ctx.clearRect(0, 0, size.width + 1, size.height + 1);
    return { ctx, shown: this.shownRect() };
  }

  /** Puts a band's bitmap on the frame, shifted by `shift` (device pixels), its corner on a whole device pixel. */
  private putBand(ctx: CanvasRenderingContext2D, band: CachedBand, shift: paper.Point): void {
    const ratio = this.view._pixelRatio;
    ctx.save();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.drawImage(band.canvas, Math.round(band.x * ratio + shift.x), Math.round(band.y * ratio + shift.y));
    ctx.restore();
  }

  private keyOfView(): string {
    const view = this.view;
    const m = view._matrix;
    return `${m.a},${m.b},${m.c},${m.d},${m.tx},${m.ty},${view._viewSize.width},${view._viewSize.height},${view._pixelRatio}`;
  }

  /**
   * The scene in paint order, cut into bands; null when it cannot be painted
   * by bands. On a drag's first frame all that does not move stays; later,
   * what changed since it was put in a bitmap is painted live, as is `live`.
   */
  private plan(movers: ReadonlySet<paper.Item>, first: boolean, live?: ReadonlySet<paper.Item>): Band[] | null {
    const project = this.scope.project as unknown as ProjectInternals;
    if (project._selectionCount > 0) return null;
    const content = this.content();
    const bands: Band[] = [];
    const add = (unit: paper.Item) => {
      const kind: BandKind = movers.has(unit) ? "moving" : live?.has(unit) ? "live" : first || this.isUnchanged(unit) ? "still" : "live";
      const last = bands[bands.length - 1];
      if (last && last.kind === kind) last.units.push(unit);
      else bands.push({ kind, units: [unit] });
    };
    for (const layer of this.scope.project.layers) {
      if (!layer.visible) continue;
      const split = layer === this.layers.art || layer === this.layers.chrome;
      if (!split) {
        add(layer);
        continue;
      }
      if (!plainLook(layer)) return null;
      for (const child of layer.children) {
        if (child === content && content.children.some((c) => movers.has(c))) {
          if (!plainLook(content)) return null;
          for (const part of content.children) add(part);
        } else {
          add(child);
        }
      }
    }
    if (bands.length > maxBands) return null;
    return bands;
  }

  private paintBands(plan: Band[]): void {
    const ratio = this.view._pixelRatio;
    const offset = this.drag!.offset;
    const kept: CachedBand[] = [];
    const { ctx, shown } = this.beginFrame();
    for (const band of plan) {
      if (band.kind === "live") {
        this.paintUnits(ctx, band.units, new paper.Point(0, 0), false, shown);
        continue;
      }
      let cached = this.bands.find((b) => b.kind === band.kind && sameUnits(b.units, band.units)) ?? null;
      if (cached && band.kind === "moving" && !this.covers(cached, offset)) cached = null;
      cached ??= this.paintBand(band, offset);
      kept.push(cached);
      this.putBand(ctx, cached, cached.kind === "moving" ? this.inView(offset.subtract(cached.at)).multiply(ratio) : new paper.Point(0, 0));
    }
    const still = new Set(kept.flatMap((b) => (b.kind === "still" ? b.units : [])));
    for (const band of this.bands) {
      if (kept.includes(band)) continue;
      if (band.kind === "still") for (const unit of band.units) if (!still.has(unit)) this.unmark(unit);
      this.spare.push(band.canvas);
    }
    this.bands = kept;
  }

  /**
   * The drag begins: bands painted ahead of a nudge of what it moves become
   * its own when they were ready as it began and the view is the same, and
   * it has painted none yet; otherwise they are dropped.
   */
  private adoptAhead(): void {
    const ahead = this.ahead!;
    const adopt = this.adoptable?.ahead === ahead && this.bands.length === 0 && this.keyOfView() === ahead.key ? this.adoptable : null;
    this.adoptable = null;
    if (!adopt) {
      this.dropAhead();
      return;
    }
    this.ahead = null;
    this.freeAheadSpare();
    // Units of the bands that stay keep their marks: the drag's plan tells from them what changed since.
    for (const m of ahead.movers) this.unmark(m);
    for (const band of ahead.bands) {
      if (!("canvas" in band)) continue;
      this.bands.push({ ...band, at: band.kind === "moving" ? adopt.at : new paper.Point(0, 0) });
    }
    this.viewKey = ahead.key;
  }

  /** A shift in the document as a shift in the view, CSS pixels. */
  private inView(delta: paper.Point): paper.Point {
    const m = this.view._matrix;
    return new paper.Point(m.a * delta.x + m.c * delta.y, m.b * delta.x + m.d * delta.y);
  }

  /** Whether a moving band's bitmap still holds all of its units that the view shows at `offset`. */
  private covers(band: CachedBand, offset: paper.Point): boolean {
    const size = this.view._viewSize;
    const shift = this.inView(offset.subtract(band.at));
    // What the view shows of the units, in the view as it was when the bitmap was painted.
    const shown = new paper.Rectangle(-shift.x, -shift.y, size.width, size.height).intersect(band.reach);
    if (shown.width <= 0 || shown.height <= 0) return true;
    const ratio = this.view._pixelRatio;
    return new paper.Rectangle(band.x, band.y, band.canvas.width / ratio, band.canvas.height / ratio).contains(shown);
  }

  /**
   * Where `units` paint in the view, CSS pixels, with room for their strokes
   * (or `strokePad`) and antialiasing; `loose`, perhaps somewhat more (the box
   * of their nodes and handles), but found quicker when they have just moved.
   */
  private reachOf(units: readonly paper.Item[], strokePad?: number, loose = false): paper.Rectangle {
    const view = this.scope.view;
    let reach: paper.Rectangle | null = null;
    let stroke = 0;
    for (const unit of units) {
      const b = (loose ? looseBounds(unit) : null) ?? unit.bounds;
      if (!(Number.isFinite(b.x) && Number.isFinite(b.y) && Number.isFinite(b.width) && Number.isFinite(b.height))) continue;
      const parent = unit.parent;
      const from = parent ? parent.localToGlobal(b.topLeft) : b.topLeft;
      const to = parent ? parent.localToGlobal(b.bottomRight) : b.bottomRight;
      const r = new paper.Rectangle(view.projectToView(from), view.projectToView(to));
      reach = reach ? reach.unite(r) : r;
      if (strokePad === undefined) stroke = Math.max(stroke, strokeReach(unit, view.zoom));
      else stroke = strokePad;
    }
    return (reach ?? new paper.Rectangle(0, 0, 0, 0)).expand(2 * (stroke + reachPad));
  }

  /**
   * Paints a band into a bitmap: for a moving band as much of its units as
   * lie within the view and a margin around it; for a band that stays, as
   * much of the view as its units reach, or the whole view when some unit's
   * reach is not known closely (text, images).
   */
  private paintBand(band: Band, offset: paper.Point): CachedBand {
    const ratio = this.view._pixelRatio;
    let area = this.shownRect();
    let reach = area;
    if (band.kind === "moving") {
      const margin = Math.ceil(Math.max(area.width, area.height) * movingMargin);
      // The box of the units' nodes and handles: their exact bounds are slow to find right after they moved.
      reach = this.reachOf(band.units, undefined, true);
      area = this.onDevicePixels(area.expand(2 * margin).intersect(reach));
    } else if (band.units.every((unit) => looseBounds(unit) !== null)) {
      area = this.onDevicePixels(area.intersect(this.reachOf(band.units, undefined, true)));
    }
    const width = Math.round(area.width * ratio);
    const height = Math.round(area.height * ratio);
    const canvas = this.spare.pop() ?? document.createElement("canvas");
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    const ctx = canvas.getContext("2d")!;
    paintFast(ctx);
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.clearRect(0, 0, width, height);
    ctx.scale(ratio, ratio);
    const corner = area.topLeft;
    this.paintUnits(ctx, band.units, corner, band.kind === "still", area, band.kind === "moving" ? this.shiftedOutlines(offset) : undefined);
    return { ...band, units: [...band.units], canvas, x: corner.x, y: corner.y, at: offset, reach };
  }

  /** The movers' outlines from before the drag, shifted to where the drag's `offset` puts them; none once the view has changed. */
  private shiftedOutlines(offset: paper.Point): Map<paper.Item, ShiftedOutline> | undefined {
    const before = this.before;
    if (!before || before.key !== this.keyOfView()) return undefined;
    const shift = this.inView(offset.subtract(before.offset));
    const shifted = new Map<paper.Item, ShiftedOutline>();
    for (const [item, outline] of before.outlines) shifted.set(item, { outline, dx: shift.x, dy: shift.y });
    return shifted;
  }

  /**
   * Paints `units` as paper.js would in a frame, onto `ctx` whose top left is
   * at `corner` of the view; with `area` (view, CSS pixels), without the
   * parts and marks that paint nothing inside it; with `shifted`, those paths
   * from outlines kept before they moved.
   */
  private paintUnits(
    ctx: CanvasRenderingContext2D,
    units: readonly paper.Item[],
    corner: paper.Point,
    markThem: boolean,
    area?: paper.Rectangle,
    shifted?: ReadonlyMap<paper.Item, ShiftedOutline>,
  ): void {
    const view = this.view;
    const matrix = view._matrix;
    const content = this.content();
    const Base = (paper as unknown as { Base: new (props: object) => unknown }).Base;
    const draw = (unit: paper.Item) => {
      const parent = unit.parent;
      const param = new Base({
        offset: corner,
        pixelRatio: view._pixelRatio,
        view,
        viewMatrix: matrix.isIdentity() ? null : matrix,
        matrices: [parent ? parent.globalMatrix : new paper.Matrix()],
        updateMatrix: true,
        shifted,
      });
      (unit as unknown as ItemInternals).draw(ctx, param);
    };
    ctx.save();
    ctx.translate(-corner.x, -corner.y);
    matrix.applyToContext(ctx);
    for (const unit of units) {
      if (markThem) this.mark(unit);
      if (!area || unit instanceof paper.Layer) draw(unit);
      else if (unit === content && plainLook(content)) {
        for (const part of content.children) if (this.reachOf([part], undefined, true).intersects(area)) draw(part);
      } else if (this.reachOf([unit], undefined, true).intersects(area)) draw(unit);
    }
    ctx.restore();
  }

  // ---- painting ahead of a nudge ----------------------------------------------

  /** An arrow-key nudge is about to move the selection: bands painted ahead stay only if what it moves did not change since. */
  nudging(): void {
    const ahead = this.ahead;
    if (ahead && (ahead.next || !ahead.movers.every((m) => this.isUnchanged(m)))) this.dropAhead(true);
  }

  /** The nudge moved the selection and the marks that go with it by `step`, document units, by translation alone. */
  nudged(step: paper.Point): void {
    const ahead = this.ahead;
    if (!ahead) return;
    const now = this.nudgeSource?.movers();
    if (!now || !sameUnits(now.movers, ahead.movers)) {
      this.dropAhead(true);
      return;
    }
    // From here a change to them other than by the next nudge shows.
    for (const m of ahead.movers) this.mark(m);
    ahead.offset = ahead.offset.add(step);
    this.tapped = true;
  }

  /** Whether bands are painted ahead and ready for a nudge. */
  get readyForNudge(): boolean {
    return this.ahead !== null && this.ahead.next === null;
  }

  /**
   * The editor closes, for good: nothing more is painted ahead, and the view
   * paints as paper.js does again. A frame it had asked for may still come
   * after the scene is gone; painting it here would throw inside paper.js's
   * one frame loop and stop every other canvas of the page.
   */
  stop(): void {
    if (this.onCanvas) this.view.update = this.plainUpdate;
    this.nudgeSource = null;
    if (this.aheadTimer) clearTimeout(this.aheadTimer);
    if (this.pauseTimer) clearTimeout(this.pauseTimer);
    this.aheadTimer = this.pauseTimer = null;
    this.dropExact();
    this.dropAhead();
  }

  /** Drops the bands painted ahead (or being painted) and gives their memory back, or with `spare`, keeps their bitmaps for the next bands (those kept before go). */
  dropAhead(spare = false): void {
    const ahead = this.ahead;
    if (!spare) {
      this.freeAheadSpare();
      this.freeExact();
    }
    if (!ahead) return;
    this.ahead = null;
    if (spare) this.freeAheadSpare();
    for (const band of ahead.bands) {
      if (band.kind !== "live") for (const unit of band.units) this.unmark(unit);
      if (!("canvas" in band)) continue;
      if (spare) this.aheadSpare.push(band.canvas);
      else band.canvas.width = band.canvas.height = 0;
    }
    for (const m of ahead.movers) this.unmark(m);
  }

  /** Gives the memory of the frame painted in full a few units at a time back; one under way is left to the next frame, painted in full in one go. */
  private freeExact(): void {
    if (this.exact) {
      this.dropExact();
      this.exactNext = true;
      this.view._needsUpdate = true;
      this.scope.view.requestUpdate();
    }
    if (this.exactSpare) this.exactSpare.width = this.exactSpare.height = 0;
    this.exactSpare = null;
  }

  private freeAheadSpare(): void {
    for (const canvas of this.aheadSpare.splice(0)) canvas.width = canvas.height = 0;
  }

  /** After a frame painted in full: bands painted ahead that no longer fit are dropped, and painting ahead waits for quiet. */
  private atRest(): void {
    if (this.pauseTimer) clearTimeout(this.pauseTimer);
    this.pauseTimer = null;
    const ahead = this.ahead;
    if (ahead && (ahead.next || !this.aheadFits(ahead, this.nudgeSource?.movers() ?? null))) this.dropAhead(true);
    if (this.ahead || !this.nudgeSource) return;
    if (this.aheadTimer) clearTimeout(this.aheadTimer);
    this.aheadTimer = setTimeout(() => this.startAhead(), aheadDelay);
  }

  /** Whether `ahead` still shows the scene as it stands, but for the nudges' offset; the plan of bands is answered. */
  private aheadFits(ahead: Ahead, now: NudgeMovers | null): Band[] | null {
    if (!now || this.keyOfView() !== ahead.key || !sameUnits(now.movers, ahead.movers)) return null;
    if (!ahead.movers.every((m) => this.isUnchanged(m))) return null;
    const plan = this.plan(ahead.moverSet, false, new Set(now.fresh));
    if (!plan || plan.length !== ahead.bands.length) return null;
    for (let i = 0; i < plan.length; i++) {
      const was = ahead.bands[i]!;
      if (plan[i]!.kind !== was.kind || (was.kind !== "live" && !sameUnits(plan[i]!.units, was.units))) return null;
    }
    return plan;
  }

  private startAhead(): void {
    this.aheadTimer = null;
    if (this.drag || this.ahead || this.view._needsUpdate || !this.onCanvas) return;
    const source = this.nudgeSource;
    if (!source) return;
    if (source.busy()) {
      this.aheadTimer = setTimeout(() => this.startAhead(), aheadDelay);
      return;
    }
    const now = source.movers();
    if (!now || now.movers.length === 0) return;
    const moverSet = new Set(now.movers);
    const plan = this.plan(moverSet, true, new Set(now.fresh));
    if (!plan || !plan.some((b) => b.kind === "moving")) return;
    if (this.aheadSize(plan) > aheadPixels) return;
    for (const m of now.movers) this.mark(m);
    const bands: Band[] = plan.map((band) => ({ kind: band.kind, units: [...band.units] }));
    this.ahead = { key: this.keyOfView(), movers: now.movers, moverSet, bands, offset: new paper.Point(0, 0), next: { band: 0, unit: 0 }, rasterShare: 2 };
    later(() => this.paintAheadSlice());
  }

  /** At most how many device pixels the bitmaps of `plan` painted ahead hold: the view for each band that stays, the view and its margins for each that moves. */
  private aheadSize(plan: readonly Band[]): number {
    const ratio = this.view._pixelRatio;
    const size = this.view._viewSize;
    return plan.reduce((sum, band) => {
      const margin = band.kind === "moving" ? 2 * aheadMargin : 0;
      return sum + (band.kind === "live" ? 0 : (size.width + margin) * (size.height + margin) * ratio * ratio);
    }, 0);
  }

  /**
   * A frame at rest with a selection a nudge would move and no bands ready
   * for it: painted as those bands, and put together from them, so that they
   * are ready at once. Within the bitmaps' rounding of what paper.js paints;
   * the frame is painted in full once the editor is quiet for a while, the
   * bands kept. False, having painted nothing, when the bands would not do.
   */
  private paintAsBands(now: NudgeMovers | null): boolean {
    if (!this.nudgeSource || !this.onCanvas) return false;
    const ready = this.ahead && !this.ahead.next ? this.ahead : null;
    if (!now || now.movers.length === 0) return false;
    if (ready && this.aheadFits(ready, now)) return false;
    const moverSet = new Set(now.movers);
    const plan = this.plan(moverSet, true, new Set(now.fresh));
    if (!plan || !plan.some((b) => b.kind === "moving") || this.aheadSize(plan) > aheadPixels) return false;
    this.dropAhead(true);
    if (this.aheadTimer) clearTimeout(this.aheadTimer);
    this.aheadTimer = null;
    for (const m of now.movers) this.mark(m);
    const ratio = this.view._pixelRatio;
    const { ctx, shown } = this.beginFrame();
    const bands: Array<Band | CachedBand> = plan.map((band) => {
      if (band.kind === "live") {
        this.paintUnits(ctx, band.units, new paper.Point(0, 0), false, shown);
        return { kind: band.kind, units: [...band.units] };
      }
      const cached = this.aheadBitmap(band, this.aheadPlace(band));
      const area = new paper.Rectangle(cached.x, cached.y, cached.canvas.width / ratio, cached.canvas.height / ratio);
      this.paintUnits(cached.canvas.getContext("2d")!, cached.units, area.topLeft, band.kind === "still", area);
      this.putBand(ctx, cached, new paper.Point(0, 0));
      return cached;
    });
    this.ahead = { key: this.keyOfView(), movers: now.movers, moverSet, bands, offset: new paper.Point(0, 0), next: null, rasterShare: 2 };
    this.freeAheadSpare();
    this.view._needsUpdate = false;
    this.paintExactLater();
    return true;
  }

  /** Keeps the parts a nudge would move now (`now`) for the next frame; answers whether they differ from the last frame's and are some. */
  private noteSelection(now: NudgeMovers | null): boolean {
    const content = this.content();
    const parts = now ? now.movers.filter((m) => m.parent === content) : [];
    const changed = parts.length > 0 && !(this.restParts && sameUnits(this.restParts, parts));
    this.restParts = parts.length > 0 ? parts : null;
    return changed;
  }

  /** Has the frame painted in full, as paper.js paints it, once nothing was painted for a while. */
  private paintExactLater(): void {
    if (this.pauseTimer) clearTimeout(this.pauseTimer);
    this.pauseTimer = setTimeout(() => {
      this.pauseTimer = null;
      // A drag paints the frame in full when it ends.
      if (this.drag || this.startExact()) return;
      this.exactNext = true;
      this.view._needsUpdate = true;
      this.scope.view.requestUpdate();
    }, nudgePause);
  }

  /**
   * Begins painting the frame in full, as a frame at rest would, a few units
   * at a time; false when it is left to a frame (one is due, or paper.js
   * paints it).
   */
  private startExact(): boolean {
    this.dropExact();
    const content = this.content();
    const units = this.onCanvas && !this.view._needsUpdate ? this.restUnits(content, true) : null;
    if (!content || !units) return false;
    const project = this.scope.project as unknown as ProjectInternals;
    project._updateVersion++;
    this.exact = {
      version: project._updateVersion,
      key: this.keyOfView(),
      content,
      units: units.flatMap((unit) => (unit === content ? [...content.children] : [unit])),
      next: 0,
      canvas: null,
      rasterShare: 2,
    };
    this.exactSlice();
    return true;
  }

  /** How far the frame being painted in full a few units at a time has come: units painted, of how many; null when none is. */
  get exactProgress(): { painted: number; of: number } | null {
    return this.exact && { painted: this.exact.next, of: this.exact.units.length };
  }

  /**
   * Work still to come without further input: the frame painted in full
   * (once the nudges pause, under way a few units at a time, or due with the
   * next frame), and the bands painted ahead of a nudge (waiting for quiet,
   * or under way). Probes wait on it rather than for a pause of their own.
   */
  get pending(): { fullFrame: boolean; ahead: boolean } {
    return {
      fullFrame: this.pauseTimer !== null || this.exact !== null || this.exactNext,
      ahead: this.aheadTimer !== null || (this.ahead !== null && this.ahead.next !== null),
    };
  }

  /** Whether the scene and the view are as `job` began: nothing changed, no frame was painted. */
  private exactHolds(job: ExactRepaint): boolean {
    const view = this.view;
    const shown = view._context!.canvas;
    return (
      !this.drag &&
      !view._needsUpdate &&
      (this.scope.project as unknown as ProjectInternals)._updateVersion === job.version &&
      this.keyOfView() === job.key &&
      this.content() === job.content &&
      (!job.canvas || (job.canvas.width === shown.width && job.canvas.height === shown.height))
    );
  }

  /**
   * Paints the next units of the frame painted in full for a few
   * milliseconds, rasterised there and then, and leaves the rest for later;
   * once all are painted, puts the bitmap on the canvas. Dropped when
   * anything changed since it began; begun again once the editor is quiet.
   */
  private exactSlice(): void {
    const job = this.exact;
    if (!job) return;
    if (!this.exactHolds(job)) {
      this.dropExact();
      // A frame that is due paints as usual; otherwise the frame is painted in full once the editor is quiet again.
      if (!this.drag && !this.view._needsUpdate) this.paintExactLater();
      return;
    }
    if (!job.canvas) {
      job.canvas = this.exactBitmap();
      later(() => this.exactSlice());
      return;
    }
    const ctx = job.canvas.getContext("2d")!;
    const shown = this.shownRect();
    const corner = new paper.Point(0, 0);
    if (job.next < job.units.length) {
      job.rasterShare = this.paintRasterised(ctx, job.rasterShare, () => {
        this.paintUnits(ctx, [job.units[job.next]!], corner, false, shown);
        return ++job.next < job.units.length;
      });
    }
    if (job.next < job.units.length) later(() => this.exactSlice());
    else this.landExact(job);
  }

  /** A cleared bitmap of the view's canvas size, painted on as the view's canvas is. */
  private exactBitmap(): HTMLCanvasElement {
    const shown = this.view._context!.canvas;
    const canvas = this.exactSpare ?? document.createElement("canvas");
    this.exactSpare = null;
    if (canvas.width !== shown.width || canvas.height !== shown.height) {
      canvas.width = shown.width;
      canvas.height = shown.height;
    }
    const ctx = canvas.getContext("2d")!;
    paintFast(ctx);
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.clearRect(0, 0, canvas.width, canvas.height);
    ctx.scale(this.view._pixelRatio, this.view._pixelRatio);
    return canvas;
  }

  /** The frame painted in full a few units at a time is done: it replaces what the canvas shows, pixel for pixel, as a frame at rest would. */
  private landExact(job: ExactRepaint): void {
    const view = this.view;
    const ctx = view._context!;
    const canvas = ctx.canvas;
    ctx.save();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.clearRect(0, 0, canvas.width, canvas.height);
    ctx.drawImage(job.canvas!, 0, 0);
    ctx.restore();
    this.dropExact();
    this.measureReach(job.content, job.key);
    this.exactNext = false;
    this.atRest();
  }

  /** Stops painting the frame in full a few units at a time; its bitmap is kept for the next time. */
  private dropExact(): void {
    const job = this.exact;
    if (!job) return;
    this.exact = null;
    if (!job.canvas) return;
    if (this.exactSpare) this.exactSpare.width = this.exactSpare.height = 0;
    this.exactSpare = job.canvas;
  }

  /** Where a band painted ahead lies: the view, or for a moving band its units within a margin of it, on whole device pixels. */
  private aheadPlace(band: Band): { area: paper.Rectangle; reach: paper.Rectangle } {
    let area = this.shownRect();
    let reach = area;
    if (band.kind === "moving") {
      // The box of the units' nodes and handles: somewhat more than they paint, but quick to find for parts that just moved.
      reach = this.reachOf(band.units, undefined, true);
      area = this.onDevicePixels(area.expand(2 * aheadMargin).intersect(reach));
    }
    return { area, reach };
  }

  /** A cleared bitmap for a band painted ahead, at `area` of the view. */
  private aheadBitmap(band: Band, { area, reach }: { area: paper.Rectangle; reach: paper.Rectangle }): CachedBand {
    const ratio = this.view._pixelRatio;
    const width = Math.round(area.width * ratio);
    const height = Math.round(area.height * ratio);
    const spare = this.aheadSpare.findIndex((c) => c.width === width && c.height === height);
    const canvas = spare >= 0 ? this.aheadSpare.splice(spare, 1)[0]! : document.createElement("canvas");
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    const ctx = canvas.getContext("2d", { willReadFrequently: true })!;
    paintFast(ctx);
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.clearRect(0, 0, width, height);
    ctx.scale(ratio, ratio);
    return { ...band, units: [...band.units], canvas, x: area.x, y: area.y, at: new paper.Point(0, 0), reach };
  }

  /**
   * Paints the next units of the bands ahead for a few milliseconds, each
   * batch rasterised there and then so that a nudge does not pay for it,
   * and leaves the rest for later; drops them when the scene changed.
   */
  private paintAheadSlice(): void {
    const ahead = this.ahead;
    if (!ahead?.next) return;
    if (this.drag || this.view._needsUpdate || this.keyOfView() !== ahead.key) {
      this.dropAhead(true);
      return;
    }
    let band = ahead.bands[ahead.next.band]!;
    while (band.kind === "live" || ("canvas" in band && ahead.next.unit >= band.units.length)) {
      if (ahead.next.band + 1 >= ahead.bands.length) {
        ahead.next = null;
        this.freeAheadSpare();
        return;
      }
      ahead.next = { band: ahead.next.band + 1, unit: 0 };
      ahead.rasterShare = 2;
      band = ahead.bands[ahead.next.band]!;
    }
    if (!("canvas" in band)) {
      // Finding where a band lies and making its bitmap is a slice of its own.
      ahead.bands[ahead.next.band] = this.aheadBitmap(band, this.aheadPlace(band));
      later(() => this.paintAheadSlice());
      return;
    }
    const ctx = band.canvas.getContext("2d")!;
    const ratio = this.view._pixelRatio;
    const area = new paper.Rectangle(band.x, band.y, band.canvas.width / ratio, band.canvas.height / ratio);
    const next = ahead.next;
    ahead.rasterShare = this.paintRasterised(ctx, ahead.rasterShare, () => {
      this.paintUnits(ctx, [band.units[next.unit]!], area.topLeft, band.kind === "still", area);
      return ++next.unit < band.units.length;
    });
    if (ahead.next) later(() => this.paintAheadSlice());
  }

  /**
   * One slice of painting done a few units at a time: `paintNext` paints a
   * unit and answers whether any is left; it is called at least once and
   * for the share of the slice that rasterising is expected to leave over,
   * then the canvas rasterises what was painted. Answers the share
   * rasterising takes, as seen so far (`rasterShare` before).
   */
  private paintRasterised(ctx: CanvasRenderingContext2D, rasterShare: number, paintNext: () => boolean): number {
    const start = performance.now();
    const budget = aheadSlice / (1 + rasterShare);
    while (paintNext() && performance.now() - start < budget);
    const painted = performance.now();
    // Reading a pixel has the canvas rasterise what was painted.
    ctx.getImageData(0, 0, 1, 1);
    return (rasterShare + (performance.now() - painted) / Math.max(painted - start, 0.1)) / 2;
  }

  /** A nudge's frame from the bands painted ahead; false, having painted nothing, when they do not fit the scene. */
  private paintAhead(): boolean {
    const ahead = this.ahead;
    const plan = ahead && !ahead.next ? this.aheadFits(ahead, this.nudgeSource?.movers() ?? null) : null;
    if (!ahead || !plan || ahead.bands.some((b) => b.kind === "moving" && !this.covers(b as CachedBand, ahead.offset))) {
      this.dropAhead(true);
      return false;
    }
    const ratio = this.view._pixelRatio;
    const { ctx, shown } = this.beginFrame();
    ahead.bands.forEach((band, i) => {
      if (!("canvas" in band)) {
        this.paintUnits(ctx, plan[i]!.units, new paper.Point(0, 0), false, shown);
        return;
      }
      this.putBand(ctx, band, band.kind === "moving" ? this.inView(ahead.offset).multiply(ratio) : new paper.Point(0, 0));
    });
    this.view._needsUpdate = false;
    this.paintExactLater();
    return true;
  }
}

/** Runs `work` soon, after input and frames that are due. */
function later(work: () => void): void {
  const scheduler = (globalThis as { scheduler?: { postTask(task: () => void, options: { priority: string }): Promise<void> } }).scheduler;
  if (scheduler) void scheduler.postTask(work, { priority: "background" });
  else setTimeout(work, 0);
}

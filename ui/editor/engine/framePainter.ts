// Painting the canvas's frames. At rest a frame is what paper.js paints,
// less the items that lie outside the view when the drawing reaches beyond
// it. During a drag the scene is cut, in paint order, into bands of things
// that move with the selection and bands of things that stay; each band is
// painted once into a bitmap and the frame is put together from the bitmaps,
// the moving ones shifted by the drag's offset rounded to whole device
// pixels. A band whose items change (or are added or removed) is painted
// anew; when the drag ends the frame is painted in full again, so the
// picture at rest is exactly what paper.js paints. Paths are painted by
// pathPaint, which hands the canvas what paper.js would, from outlines kept
// while they do not change; into a moving bitmap, the outlines the movers
// had before the drag's first step, shifted by the drag.
import paper from "paper";
import { bandUnchanged, keptOutlines, looseBounds, markBand, paintFast, unmarkBand, type KeptOutline, type ShiftedOutline } from "./pathPaint";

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

/** Moving bands are painted this far beyond the view (a share of its larger side), so that the drag brings no blank edge in. */
const movingMargin = 0.5;
/** Room around a unit's stroke bounds for antialiasing, CSS pixels. */
const reachPad = 3;
/** A drawing that comes this close to the edges of the view (CSS pixels) is painted whole. */
const cullMargin = 32;
/** Beyond this many bands a drag is painted in full, as at rest. */
const maxBands = 8;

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
  }

  /**
   * The selection is about to be dragged from `offset`: the outlines kept for
   * `movers` are painted, shifted, into the drag's moving bitmaps rather than
   * built again for the moved paths. Only translations may move them from
   * here on, as in `dragging`.
   */
  draggingFrom(movers: Iterable<paper.Item>, offset: paper.Point): void {
    const outlines = new Map<paper.Item, KeptOutline>();
    for (const m of movers) keptOutlines(m, outlines);
    this.before = { outlines, offset, key: this.keyOfView() };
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
    if (!this.drag) return;
    this.drag = null;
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
    if (!this.drag) return this.culledUpdate(force);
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
    const project = this.scope.project as unknown as ProjectInternals;
    const size = view._viewSize;
    const shown = new paper.Rectangle(0, 0, size.width, size.height);
    if (!content || project._selectionCount > 0 || !plainLook(content)) return this.plainUpdate(force);
    // Within a margin of the view, the drawing is painted whole; the parts' own reach decides otherwise.
    // Where the drawing reaches is found again when the view changes, or after a frame that
    // looked at the parts anyway: measuring a drawing whose parts all changed is not cheap.
    const key = this.keyOfView();
    if (this.reach?.content !== content || this.reach.key !== key) this.reach = { content, key, within: shown.contains(this.reachOf([content], cullMargin, true)) };
    if (this.reach.within) return this.plainUpdate(force);
    const ctx = view._context!;
    project._updateVersion++;
    ctx.clearRect(0, 0, size.width + 1, size.height + 1);
    const units = this.scope.project.layers.flatMap((layer) => (plainLook(layer) ? layer.children : [layer]));
    this.paintUnits(ctx, units, new paper.Point(0, 0), false, shown);
    this.reach = { content, key, within: shown.contains(this.reachOf([content], cullMargin, true)) };
    view._needsUpdate = false;
    return true;
  }

  private keyOfView(): string {
    const view = this.view;
    const m = view._matrix;
    return `${m.a},${m.b},${m.c},${m.d},${m.tx},${m.ty},${view._viewSize.width},${view._viewSize.height},${view._pixelRatio}`;
  }

  /**
   * The scene in paint order, cut into bands; null when it cannot be painted
   * by bands. On a drag's first frame all that does not move stays; later,
   * what changed since it was put in a bitmap is painted live.
   */
  private plan(movers: ReadonlySet<paper.Item>, first: boolean): Band[] | null {
    const project = this.scope.project as unknown as ProjectInternals;
    if (project._selectionCount > 0) return null;
    const content = this.content();
    const bands: Band[] = [];
    const add = (unit: paper.Item) => {
      const kind: BandKind = movers.has(unit) ? "moving" : first || this.isUnchanged(unit) ? "still" : "live";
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
    const view = this.view;
    const ctx = view._context!;
    const ratio = view._pixelRatio;
    const size = view._viewSize;
    const offset = this.drag!.offset;
    const kept: CachedBand[] = [];
    const project = this.scope.project as unknown as ProjectInternals;
    project._updateVersion++;
    ctx.clearRect(0, 0, size.width + 1, size.height + 1);
    for (const band of plan) {
      if (band.kind === "live") {
        this.paintUnits(ctx, band.units, new paper.Point(0, 0), false, new paper.Rectangle(0, 0, size.width, size.height));
        continue;
      }
      let cached = this.bands.find((b) => b.kind === band.kind && sameUnits(b.units, band.units)) ?? null;
      if (cached && band.kind === "moving" && !this.covers(cached, offset)) cached = null;
      cached ??= this.paintBand(band, offset);
      kept.push(cached);
      const shift = cached.kind === "moving" ? this.inView(offset.subtract(cached.at)).multiply(ratio) : new paper.Point(0, 0);
      ctx.save();
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.drawImage(cached.canvas, Math.round(cached.x * ratio + shift.x), Math.round(cached.y * ratio + shift.y));
      ctx.restore();
    }
    const still = new Set(kept.flatMap((b) => (b.kind === "still" ? b.units : [])));
    for (const band of this.bands) {
      if (kept.includes(band)) continue;
      if (band.kind === "still") for (const unit of band.units) if (!still.has(unit)) this.unmark(unit);
      this.spare.push(band.canvas);
    }
    this.bands = kept;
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
    const view = this.view;
    const ratio = view._pixelRatio;
    const size = view._viewSize;
    let area = new paper.Rectangle(0, 0, size.width, size.height);
    let reach = area;
    // On whole device pixels, so that the bitmap lies on the canvas's own.
    const snapped = (within: paper.Rectangle) => {
      const left = Math.floor(within.left * ratio);
      const top = Math.floor(within.top * ratio);
      const right = Math.max(left + 1, Math.ceil(within.right * ratio));
      const bottom = Math.max(top + 1, Math.ceil(within.bottom * ratio));
      return new paper.Rectangle(left / ratio, top / ratio, (right - left) / ratio, (bottom - top) / ratio);
    };
    if (band.kind === "moving") {
      const margin = Math.ceil(Math.max(size.width, size.height) * movingMargin);
      // The box of the units' nodes and handles: their exact bounds are slow to find right after they moved.
      reach = this.reachOf(band.units, undefined, true);
      area = snapped(area.expand(2 * margin).intersect(reach));
    } else if (band.units.every((unit) => looseBounds(unit) !== null)) {
      area = snapped(area.intersect(this.reachOf(band.units, undefined, true)));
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
}

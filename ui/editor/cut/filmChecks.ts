// The checks that watch the layout on the film: parts that overlap, parts
// that run off the edge of a blank, and parts too wide for the active blank.
// A quiet scan runs 400 ms after every change, never while a button is held
// on the canvas (it runs 400 ms after the release), and paints its marks;
// Check Overlaps runs the overlap check on demand.
import paper from "paper";
import { translate } from "../../foundation/translate";
import { formatArea, formatLength, roundUpLength } from "../../foundation/units";
import { activeBlank, noBlankSet, onMaterial, rectOf } from "../blanks/blanksEngine";
import type { EditorEngine } from "../engine/EditorEngine";
import { canvasScenes } from "../engine/scenes";
import { selection } from "../engine/selection";
import type { EditorStats } from "../engine/types";
import { blankRect, fitTo } from "../engine/view";
import { clipBoolean, geometryReady, intPerInch, ringArea, type Ring } from "../geometry/clipperEngine";
import { flatOutline, type FlatOutline } from "./flatOutline";

/** Findings smaller than this are none, square inches. */
export const minFindingSqIn = 0.001;
const minFindingInt = minFindingSqIn * intPerInch * intPerInch;
/** How long the scan waits after the last change, ms. */
export const scanDelayMs = 400;

export interface OverlapPair {
  a: paper.Item;
  b: paper.Item;
  areaSqIn: number;
  shared: Ring[];
  aRings: Ring[];
  bRings: Ring[];
}

export interface OffFilmFinding {
  item: paper.Item;
  rings: Ring[];
  outside: Ring[];
  offSqIn: number;
  byIn: number;
}

export interface Oversize {
  items: paper.Item[];
  widestIn: number;
  neededIn: number;
}

export interface OverlapCheck {
  pairs: number;
  worstSqIn: number;
  checked: number;
  ok: boolean;
  message: string;
}

/** What one engine's checks hold between runs. */
export interface FilmChecks {
  timer: ReturnType<typeof setTimeout> | null;
  /** The sequence number of the newest scan run. */
  seq: number;
  /** Counts the changes that asked for a scan, so a run knows whether the drawing moved while it waited. */
  changes: number;
  overlaps: OverlapPair[];
  offFilm: OffFilmFinding[];
  oversize: Oversize | null;
  /** Each part's flattened outline from the scans before, while its outline stays the same. */
  shapes: ShapeStore;
}

export function newFilmChecks(): FilmChecks {
  return { timer: null, seq: 0, changes: 0, overlaps: [], offFilm: [], oversize: null, shapes: new WeakMap() };
}

/** A part's flattened outline and, once asked for, its rings and their union, under the key of the outline they came from. */
interface ShapeEntry {
  key: string;
  outline: FlatOutline;
  rings?: Ring[];
  united?: Ring[];
}
export type ShapeStore = WeakMap<paper.Item, ShapeEntry>;

const hashView = new Float64Array(1);
const hashWords = new Uint32Array(hashView.buffer);

/** Two 32-bit running hashes over the exact bits of the numbers fed in. */
class OutlineHash {
  private h1 = 0x811c9dc5;
  private h2 = 0x01000193;

  add(value: number): void {
    hashView[0] = value;
    const low = hashWords[0]!;
    const high = hashWords[1]!;
    this.h1 = Math.imul(Math.imul(this.h1 ^ low, 0x01000193) ^ high, 0x01000193);
    const h2 = Math.imul(this.h2 ^ low, 0x5bd1e995) ^ (this.h2 >>> 15);
    this.h2 = Math.imul(h2 ^ high, 0x5bd1e995) ^ (h2 >>> 15);
  }

  text(): string {
    return `${(this.h1 >>> 0).toString(36)}.${(this.h2 >>> 0).toString(36)}`;
  }
}

/**
 * What the flattened outline of a part depends on: its items, each path's
 * points and handles and whether it is closed, each compound path's fill
 * rule, and the units per inch. Hashing the numbers costs far less than
 * flattening and uniting them again.
 */
function outlineKey(part: paper.Item, upi: number): string {
  let key = String(upi);
  const hash = new OutlineHash();
  const visit = (item: paper.Item) => {
    if (item instanceof paper.Path) {
      key += `|p${item.id}.${item.segments.length}.${item.closed ? 1 : 0}`;
      for (const s of item.segments) {
        const { point, handleIn, handleOut } = s;
        hash.add(point.x);
        hash.add(point.y);
        hash.add(handleIn.x);
        hash.add(handleIn.y);
        hash.add(handleOut.x);
        hash.add(handleOut.y);
      }
      return;
    }
    key += item instanceof paper.CompoundPath ? `|c${item.id}.${item.fillRule}` : `|g${item.id}`;
    for (const child of item.children ?? []) visit(child);
  };
  visit(part);
  return `${key}#${hash.text()}`;
}

const sqIn = (intArea: number) => intArea / (intPerInch * intPerInch);
const ringsArea = (rings: readonly Ring[]) => Math.abs(rings.reduce((sum, r) => sum + ringArea(r), 0));

/**
 * The parts' outlines as one run of the checks sees them: each part is
 * flattened, and united, at most once however many checks ask for it.
 */
export class PartShapes {
  /** Each part's entry as this run found or made it, its outline key taken once. */
  private readonly entries = new Map<paper.Item, ShapeEntry>();

  /** With a store, parts whose outline is as the store has it are not flattened again. */
  constructor(
    readonly upi: number,
    private readonly store: ShapeStore | null = null,
  ) {}

  private entry(part: paper.Item): ShapeEntry {
    let entry = this.entries.get(part);
    if (entry) return entry;
    if (this.store) {
      const key = outlineKey(part, this.upi);
      entry = this.store.get(part);
      if (!entry || entry.key !== key) {
        entry = { key, outline: flatOutline(part, this.upi) };
        this.store.set(part, entry);
      }
    } else {
      entry = { key: "", outline: flatOutline(part, this.upi) };
    }
    this.entries.set(part, entry);
    return entry;
  }

  /** The part's outline flattened, as numbers. */
  outline(part: paper.Item): FlatOutline {
    return this.entry(part).outline;
  }

  /** The part's outline flattened to rings. */
  rings(part: paper.Item): Ring[] {
    const entry = this.entry(part);
    entry.rings ??= entry.outline.rings();
    return entry.rings;
  }

  /** The part's area as one shape: its rings unioned by the non-zero rule. */
  unitedRings(part: paper.Item): Ring[] {
    const entry = this.entry(part);
    if (entry.united === undefined) {
      const rings = this.rings(part).filter((r) => r.length >= 3);
      entry.united = rings.length === 0 ? [] : clipBoolean("union", rings);
    }
    return entry.united;
  }
}

// ---- findings ------------------------------------------------------------------

/**
 * The pairs of parts whose bounds overlap (paper's Rectangle.intersects), as
 * [earlier, later] indices in the order of `parts`, pairs in that order:
 * a sweep along x over the boxes instead of every pair.
 */
function boxPairs(boxes: readonly paper.Rectangle[]): Array<[number, number]> {
  const byLeft = boxes.map((_, i) => i).sort((i, j) => boxes[i]!.x - boxes[j]!.x);
  const pairs: Array<[number, number]> = [];
  for (let k = 0; k < byLeft.length; k++) {
    const i = byLeft[k]!;
    const a = boxes[i]!;
    const right = a.x + a.width;
    // Sorted by left edge: a box that starts at or past this one's right edge, and every box after it, misses it.
    for (let m = k + 1; m < byLeft.length; m++) {
      const j = byLeft[m]!;
      const b = boxes[j]!;
      if (!(b.x < right)) break;
      if (a.intersects(b)) pairs.push(i < j ? [i, j] : [j, i]);
    }
  }
  return pairs.sort((p, q) => p[0] - q[0] || p[1] - q[1]);
}

/** Pairs of parts that share at least 0.001 sq in, largest first. */
export function overlapPairs(engine: EditorEngine, parts: readonly paper.Item[], known = new PartShapes(engine.unitsPerInch)): OverlapPair[] {
  // Only parts whose boxes meet are flattened and united here.
  const pairs: OverlapPair[] = [];
  for (const [i, j] of boxPairs(parts.map((part) => part.bounds))) {
    const a = parts[i]!;
    const b = parts[j]!;
    const aRings = known.unitedRings(a);
    if (aRings.length === 0) continue;
    const bRings = known.unitedRings(b);
    if (bRings.length === 0) continue;
    const shared = clipBoolean("intersect", aRings, bRings);
    const area = ringsArea(shared);
    if (area < minFindingInt) continue;
    pairs.push({ a, b, areaSqIn: sqIn(area), shared, aRings, bRings });
  }
  return pairs.sort((x, y) => y.areaSqIn - x.areaSqIn);
}

function rectRing(r: paper.Rectangle, upi: number): Ring {
  const s = intPerInch / upi;
  const [l, t, rt, b] = [r.left, r.top, r.right, r.bottom].map((v) => Math.round(v * s)) as [number, number, number, number];
  return [
    { x: l, y: t },
    { x: rt, y: t },
    { x: rt, y: b },
    { x: l, y: b },
  ];
}

/** Parts that reach past the blank they lie on most, measured against that blank; largest first. */
export function offFilmFindings(engine: EditorEngine, parts: readonly paper.Item[], known = new PartShapes(engine.unitsPerInch)): OffFilmFinding[] {
  const upi = engine.unitsPerInch;
  const rects = engine.blanks.map((b) => rectOf(engine, b)).filter((r): r is paper.Rectangle => r !== null);
  const findings: OffFilmFinding[] = [];
  for (const item of parts) {
    const box = item.bounds;
    if (rects.some((r) => r.contains(box))) continue;
    const touched = rects.filter((r) => r.intersects(box));
    if (touched.length === 0) continue;
    const rings = known.unitedRings(item);
    const area = ringsArea(rings);
    if (area < minFindingInt) continue;
    let best: { rect: paper.Rectangle; outside: Ring[]; outsideArea: number } | null = null;
    for (const rect of touched) {
      const outside = clipBoolean("subtract", rings, [rectRing(rect, upi)]);
      const outsideArea = ringsArea(outside);
      if (area - outsideArea < minFindingInt) continue;
      if (!best || outsideArea < best.outsideArea) best = { rect, outside, outsideArea };
    }
    if (!best || best.outsideArea < minFindingInt) continue;
    const r = best.rect;
    const byIn = Math.max(0, r.top - box.top, box.bottom - r.bottom, r.left - box.left, box.right - r.right) / upi;
    findings.push({ item, rings, outside: best.outside, offSqIn: sqIn(best.outsideArea), byIn });
  }
  return findings.sort((x, y) => y.offSqIn - x.offSqIn);
}

/** Sines and cosines of the whole degrees from 0 to 179, as the nest outline's extent takes them. */
const turns = (() => {
  const sin = new Float64Array(180);
  const cos = new Float64Array(180);
  for (let degrees = 0; degrees < 180; degrees++) {
    const t = (degrees * Math.PI) / 180;
    sin[degrees] = Math.sin(t);
    cos[degrees] = Math.cos(t);
  }
  return { sin, cos };
})();

/** Working room of the extent sums, grown as needed and kept between parts. */
const room = {
  keys: new Float64Array(0),
  xs: new Float64Array(0),
  ys: new Float64Array(0),
  chain: new Uint32Array(0),
  hx: new Float64Array(0),
  hy: new Float64Array(0),
};

function makeRoom(n: number): void {
  if (room.xs.length >= n) return;
  const size = Math.max(n, 2 * room.xs.length);
  room.keys = new Float64Array(size);
  room.xs = new Float64Array(size);
  room.ys = new Float64Array(size);
  room.chain = new Uint32Array(2 * size);
  // Each half of the hull holds under n points.
  room.hx = new Float64Array(2 * size);
  room.hy = new Float64Array(2 * size);
}

/** Puts the points (whole numbers, x and y in turn) in inches, sorted by x then y, into room.xs and room.ys. */
function sortPoints(xy: Float64Array, n: number): void {
  let minX = Infinity;
  let maxX = -Infinity;
  let minY = Infinity;
  let maxY = -Infinity;
  let whole = true;
  for (let i = 0; i < n; i++) {
    const x = xy[2 * i]!;
    const y = xy[2 * i + 1]!;
    if (Math.floor(x) !== x || Math.floor(y) !== y) whole = false;
    if (x < minX) minX = x;
    if (x > maxX) maxX = x;
    if (y < minY) minY = y;
    if (y > maxY) maxY = y;
  }
  const { xs, ys } = room;
  const spanY = maxY - minY + 1;
  if (whole && (maxX - minX + 1) * spanY <= Number.MAX_SAFE_INTEGER) {
    // Whole numbers in a span that one exact double holds: x and y as one key, sorted natively.
    const keys = room.keys.subarray(0, n);
    for (let i = 0; i < n; i++) keys[i] = (xy[2 * i]! - minX) * spanY + (xy[2 * i + 1]! - minY);
    keys.sort();
    const inverse = 1 / spanY;
    for (let i = 0; i < n; i++) {
      const key = keys[i]!;
      // The quotient by a multiplication, put right where rounding took it one off.
      let col = Math.floor(key * inverse);
      let row = key - col * spanY;
      while (row < 0) {
        col -= 1;
        row += spanY;
      }
      while (row >= spanY) {
        col += 1;
        row -= spanY;
      }
      xs[i] = (col + minX) / intPerInch;
      ys[i] = (row + minY) / intPerInch;
    }
  } else {
    const order = Array.from({ length: n }, (_, i) => i).sort((a, b) => xy[2 * a]! - xy[2 * b]! || xy[2 * a + 1]! - xy[2 * b + 1]!);
    order.forEach((at, i) => {
      xs[i] = xy[2 * at]! / intPerInch;
      ys[i] = xy[2 * at + 1]! / intPerInch;
    });
  }
}

/** One half of the monotone chain over the sorted points, from `from` by `step`, onto room.chain at `start`; answers the new end. */
function halfChain(n: number, from: number, step: number, start: number): number {
  const { xs, ys, chain } = room;
  let size = start;
  for (let i = 0, p = from; i < n; i++, p += step) {
    while (size - start >= 2) {
      const o = chain[size - 2]!;
      const a = chain[size - 1]!;
      const cross = (xs[a]! - xs[o]!) * (ys[p]! - ys[o]!) - (ys[a]! - ys[o]!) * (xs[p]! - xs[o]!);
      if (!(cross <= 0)) break;
      size--;
    }
    chain[size++] = p;
  }
  return size - 1;
}

/**
 * acrossExtent(convexHull(points), "free") of the points in inches (given in
 * whole units, x and y in turn), to the last bit, on typed arrays instead of
 * point pairs; null without points.
 */
export function freeAcrossExtent(xy: Float64Array): number | null {
  const n = xy.length >> 1;
  if (n === 0) return null;
  makeRoom(n);
  sortPoints(xy, n);
  const { xs, ys, chain } = room;
  // The hull by the monotone chain, with the same cross products: lower half, then upper.
  let h: number;
  if (n < 3) {
    for (let i = 0; i < n; i++) chain[i] = i;
    h = n;
  } else {
    h = halfChain(n, n - 1, -1, halfChain(n, 0, 1, 0));
  }
  const { hx, hy } = room;
  for (let i = 0; i < h; i++) {
    hx[i] = xs[chain[i]!]!;
    hy[i] = ys[chain[i]!]!;
  }
  let best = Infinity;
  for (let degrees = 0; degrees < 180; degrees++) {
    const s = turns.sin[degrees]!;
    const c = turns.cos[degrees]!;
    let min = Infinity;
    let max = -Infinity;
    for (let i = 0; i < h; i++) {
      const v = hx[i]! * s + hy[i]! * c;
      if (v < min) min = v;
      if (v > max) max = v;
    }
    best = Math.min(best, h === 0 ? 0 : max - min);
  }
  return best;
}

/** Unlocked parts whose narrowest extent plus the nest clearance is more than the active blank takes. */
export function oversizeParts(engine: EditorEngine, known = new PartShapes(engine.unitsPerInch)): Oversize | null {
  const blank = activeBlank(engine);
  if (!blank || !engine.content) return null;
  const limit = blank.heightIn - 0.001;
  const items: paper.Item[] = [];
  let widestIn = 0;
  for (const part of engine.items()) {
    if (part.locked) continue;
    const across = freeAcrossExtent(known.outline(part).coordinates());
    if (across === null) continue;
    const figure = across + engine.nestClearanceIn;
    if (figure > limit) {
      items.push(part);
      widestIn = Math.max(widestIn, figure);
    }
  }
  return items.length === 0 ? null : { items, widestIn, neededIn: roundUpLength(widestIn + 0.005, "coarse") };
}

/** The unlocked parts that lie on any blank. */
function partsOnFilm(engine: EditorEngine, parts: readonly paper.Item[] = engine.items()): paper.Item[] {
  return onMaterial(engine, parts).filter((p) => !p.locked);
}

// ---- marks ------------------------------------------------------------------------

type MarkKind = "overlap" | "offFilm";

function clearMarks(engine: EditorEngine, kind: MarkKind): void {
  for (const mark of engine.layers.chrome.children.filter((c) => c.data?.filmMark === kind)) mark.remove();
}

function paintRings(engine: EditorEngine, kind: MarkKind, rings: readonly Ring[], colour: string, alpha: number): void {
  const upi = engine.unitsPerInch;
  const paths = rings.map((r) => new paper.Path({ segments: r.map((p) => [(p.x * upi) / intPerInch, (p.y * upi) / intPerInch]), closed: true, insert: false }));
  if (paths.length === 0) return;
  const mark = new paper.CompoundPath({ insert: false });
  mark.addChildren(paths);
  mark.fillRule = "nonzero";
  const fill = new paper.Color(colour);
  fill.alpha = alpha;
  mark.fillColor = fill;
  mark.strokeColor = new paper.Color(colour);
  mark.strokeWidth = 1.5;
  mark.strokeScaling = false;
  mark.locked = true;
  mark.data = { filmMark: kind };
  engine.layers.chrome.addChild(mark);
}

function showOverlaps(engine: EditorEngine, pairs: OverlapPair[]): void {
  engine.filmChecks.overlaps = pairs;
  clearMarks(engine, "overlap");
  const colour = canvasScenes[engine.sceneName].overlap;
  const painted = new Set<paper.Item>();
  for (const pair of pairs) {
    for (const [item, rings] of [[pair.a, pair.aRings], [pair.b, pair.bRings]] as const) {
      if (painted.has(item)) continue;
      painted.add(item);
      paintRings(engine, "overlap", rings, colour, 0.22);
    }
  }
  for (const pair of pairs) paintRings(engine, "overlap", pair.shared, colour, 0.55);
}

function showOffFilm(engine: EditorEngine, findings: OffFilmFinding[]): void {
  engine.filmChecks.offFilm = findings;
  clearMarks(engine, "offFilm");
  const colour = canvasScenes[engine.sceneName].filmWarn;
  for (const f of findings) {
    paintRings(engine, "offFilm", f.rings, colour, 0.18);
    paintRings(engine, "offFilm", f.outside, colour, 0.5);
  }
}

/** Hides the overlap and off-film marks and forgets their findings (after an undo, or a new document). */
export function hideFilmMarks(engine: EditorEngine): void {
  showOverlaps(engine, []);
  showOffFilm(engine, []);
}

/** The members of the engine's stats that the checks report. */
export function filmCheckStats(engine: EditorEngine, stats: EditorStats): void {
  const { overlaps, offFilm, oversize } = engine.filmChecks;
  stats.overlaps = overlaps.length === 0 ? null : { pairs: overlaps.length, worstSqIn: overlaps[0]!.areaSqIn };
  stats.offSheet = offFilm.length === 0 ? null : { parts: offFilm.length, byIn: Math.max(...offFilm.map((f) => f.byIn)) };
  stats.oversize = oversize === null ? null : { parts: oversize.items.length, widestIn: oversize.widestIn, neededIn: oversize.neededIn };
}

// ---- the scan --------------------------------------------------------------------

/** Starts the 400 ms wait again; the scan runs when no change came for that long. */
export function scheduleScan(engine: EditorEngine): void {
  const checks = engine.filmChecks;
  checks.changes += 1;
  if (checks.timer !== null) clearTimeout(checks.timer);
  checks.timer = setTimeout(() => {
    checks.timer = null;
    // A drag under way: its release starts the wait again.
    if (engine.pointerHeld) return;
    void runScan(engine);
  }, scanDelayMs);
}

export function stopScan(engine: EditorEngine): void {
  const checks = engine.filmChecks;
  if (checks.timer !== null) clearTimeout(checks.timer);
  checks.timer = null;
  checks.seq += 1;
}

/** One quiet run; answers whether it painted (a newer run, a failure or a closed engine paint nothing). */
export async function runScan(engine: EditorEngine): Promise<boolean> {
  const checks = engine.filmChecks;
  const seq = ++checks.seq;
  const current = () => seq === checks.seq && !engine.destroyed;
  try {
    engine.activate();
    // Each part is flattened once for the whole run, and only when its
    // outline changed since the run before; a change while the run waits for
    // the polygon engine has the changed ones flattened afresh.
    let known = new PartShapes(engine.unitsPerInch, checks.shapes);
    const changes = checks.changes;
    checks.oversize = oversizeParts(engine, known);
    if (partsOnFilm(engine).length === 0) {
      hideFilmMarks(engine);
      engine.emit();
      return true;
    }
    if (!(await engine.geometryWait()) || !current()) return false;
    // A drag began while the polygon engine loaded: the release scans again.
    if (engine.pointerHeld) return false;
    if (checks.changes !== changes) known = new PartShapes(engine.unitsPerInch, checks.shapes);
    engine.activate();
    const parts = partsOnFilm(engine);
    showOffFilm(engine, offFilmFindings(engine, parts, known));
    showOverlaps(engine, parts.length < 2 ? [] : overlapPairs(engine, parts, known));
    engine.emit();
    return true;
  } catch {
    // A check that cannot run shows nothing; the next change tries again.
    return false;
  }
}

// ---- on demand -----------------------------------------------------------------

function frame(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

export interface CheckOptions {
  /** Every part, not only the selection. */
  whole?: boolean;
  /** Say nothing: only the answer and the marks. */
  quiet?: boolean;
  /** Select the parts of the pairs found (default true). */
  select?: boolean;
}

export async function checkOverlaps(engine: EditorEngine, options: CheckOptions = {}): Promise<OverlapCheck> {
  engine.activate();
  const quiet = options.quiet === true;
  const refused = (message: string, checked: number): OverlapCheck => {
    showOverlaps(engine, []);
    engine.emit();
    if (!quiet) engine.refuse(message);
    return { pairs: 0, worstSqIn: 0, checked, ok: false, message };
  };
  const picked = selection(engine);
  const pool = options.whole === true || picked.length === 0 ? engine.items() : picked;
  if (engine.blanks.length === 0) return refused(translate(noBlankSet), 0);
  const parts = partsOnFilm(engine, pool);
  if (parts.length < 2) return refused(translate("Nothing can overlap — fewer than two parts are on the material"), parts.length);
  try {
    if (!quiet) {
      engine.callbacks.onBusy?.(translate("Checking {n} parts for overlaps…", { n: parts.length }));
      await frame();
    }
    if (!(await engine.geometryWait())) return refused(translate("Geometry engine unavailable"), parts.length);
    engine.activate();
    const pairs = overlapPairs(engine, parts);
    showOverlaps(engine, pairs);
    if (pairs.length === 0) {
      const message = translate("No overlaps — {n} parts on the material checked, by true shape", { n: parts.length });
      if (quiet) engine.emit();
      else engine.say(message);
      return { pairs: 0, worstSqIn: 0, checked: parts.length, ok: true, message };
    }
    const worst = pairs[0]!.areaSqIn;
    const message = translate("{n} overlapping pair(s) — worst shares {area}. Cutting these will slice through both parts.", {
      n: pairs.length,
      area: formatArea(worst, "small"),
    });
    if (options.select !== false) engine.setSelection(new Set(pairs.flatMap((p) => [p.a, p.b])));
    if (quiet) engine.emit();
    else engine.refuse(message);
    return { pairs: pairs.length, worstSqIn: worst, checked: parts.length, ok: false, message };
  } finally {
    if (!quiet) engine.callbacks.onBusy?.(null);
  }
}

export function selectOffSheet(engine: EditorEngine): void {
  engine.activate();
  if (engine.blanks.length === 0) {
    engine.refuse(noBlankSet);
    return;
  }
  // The findings of the last scan, or fresh ones when the polygon engine is there to make them.
  if (geometryReady()) engine.filmChecks.offFilm = offFilmFindings(engine, partsOnFilm(engine));
  const kept = new Set(engine.items());
  const findings = engine.filmChecks.offFilm.filter((f) => kept.has(f.item));
  if (findings.length === 0) {
    engine.refuse("Every part is on the film");
    return;
  }
  const items = findings.map((f) => f.item);
  engine.setSelection(items);
  fitTo(engine, items.map((i) => i.bounds).reduce((a, b) => a.unite(b)), null);
  engine.say(
    "{n} part(s) run off the edge of the film — the furthest by {by}. A plotter cuts from the material, so a job reaching past the blank is refused; move them onto it.",
    { n: items.length, by: formatLength(Math.max(...findings.map((f) => f.byIn)), "normal") },
  );
}

export function selectOversize(engine: EditorEngine): void {
  engine.activate();
  const blank = activeBlank(engine);
  if (!blank || !blankRect(blank, engine.unitsPerInch)) {
    engine.refuse(noBlankSet);
    return;
  }
  const found = oversizeParts(engine);
  engine.filmChecks.oversize = found;
  if (!found) {
    engine.refuse("Every part fits across the blank");
    return;
  }
  engine.setSelection(found.items);
  fitTo(engine, found.items.map((i) => i.bounds).reduce((a, b) => a.unite(b)), null);
  engine.say("{n} part(s) too wide for the blank — the widest needs {across} across; Layout → Widen Blank to Fit sets it", {
    n: found.items.length,
    across: formatLength(found.widestIn, "normal"),
  });
}

/** The blank width that would take the widest part, inches; null when every part fits. */
export function neededBlankWidthIn(engine: EditorEngine): number | null {
  engine.activate();
  return oversizeParts(engine)?.neededIn ?? null;
}

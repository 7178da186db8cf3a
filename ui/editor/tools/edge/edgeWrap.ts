// Edge Wrap: allowances kept beside a part's original contour (its wrap
// record) and the part's line rebuilt from that contour plus every allowance;
// Reset to original puts the original contour back.
import paper from "paper";
import { log } from "../../../foundation/log";
import { translate } from "../../../foundation/translate";
import { formatLength } from "../../../foundation/units";
import { addGhost, partData, type EdgeWrapRecord, type WrapAllowance } from "../../document/partData";
import type { EditorEngine } from "../../engine/EditorEngine";
import { busyCurves, curveCount } from "../../geometry/busy";
import { cleanRings, clipBoolean, intPerInch, offsetClipperPaths, type Ring } from "../../geometry/clipperEngine";
import { shapePathData, styleLike } from "../../geometry/replaceShape";
import { itemToClipperPaths, removeSpikes, ringsToItem } from "../../geometry/rings";
import { px } from "../toolIds";
import {
  alongDistance,
  flattenItem,
  isWhole,
  lenAt,
  nearestOn,
  partContours,
  pathDataItem,
  polylineBetween,
  readAllowances,
  stretchLens,
  stretchPolyline,
  type FlatContour,
  type Stretch,
} from "./flatContours";

export interface WrapOptions {
  angleDeg?: number;
  radiusIn?: number;
}

/** A build this slow (ms) is logged. */
const slowBuildMs = 250;
const mergePx = 6;

type Xy = { x: number; y: number };

// ---- building ---------------------------------------------------------------------

function toInt(points: readonly Xy[], upi: number): Ring {
  const k = intPerInch / upi;
  return points.map((p) => ({ x: Math.round(p.x * k), y: Math.round(p.y * k) }));
}

function unit(x: number, y: number): Xy {
  const l = Math.hypot(x, y);
  return l > 0 ? { x: x / l, y: y / l } : { x: 1, y: 0 };
}

interface Joint {
  point: Xy;
  radiusIn: number;
  amountIn: number;
}

/** The band of one allowance on a stretch, trimmed by its end cutters; with its two joints. */
function stretchBand(line: Xy[], a: WrapAllowance, base: paper.PathItem, upi: number): { band: Ring[]; joints: Xy[] } {
  const amount = a.amountIn * upi;
  const band = offsetClipperPaths([toInt(line, upi)], amount, upi, { join: "miter", cap: "butt", miterLimit: 4 });
  const p = Math.abs(Math.tan((a.angleDeg * Math.PI) / 180));
  const s = (5 * a.amountIn * (1 + p) + 0.001) * upi;
  const guardFrom = (a.amountIn * (1 + p) + 0.001) * upi;
  const theta = (a.angleDeg * Math.PI) / 180;
  // Arc lengths along the polyline, for the guard that keeps a cutter off the rest of a curved stretch.
  const lens: number[] = [0];
  for (let i = 1; i < line.length; i++) lens.push(lens[i - 1]! + Math.hypot(line[i]!.x - line[i - 1]!.x, line[i]!.y - line[i - 1]!.y));
  const total = lens[lens.length - 1]!;
  const along = (from: number, to: number): Xy[] => {
    const at = (l: number): Xy => {
      let k = 0;
      while (k + 2 < lens.length && lens[k + 1]! < l) k++;
      const f = lens[k + 1]! > lens[k]! ? (l - lens[k]!) / (lens[k + 1]! - lens[k]!) : 0;
      return { x: line[k]!.x + f * (line[k + 1]!.x - line[k]!.x), y: line[k]!.y + f * (line[k + 1]!.y - line[k]!.y) };
    };
    const out = [at(from)];
    lens.forEach((l, i) => {
      if (l > from && l < to) out.push(line[i]!);
    });
    out.push(at(to));
    return out;
  };
  let shape = band;
  const ends: Array<{ end: Xy; towards: Xy[]; rest: [number, number] }> = [
    { end: line[0]!, towards: line.slice(1), rest: [guardFrom, total] },
    { end: line[line.length - 1]!, towards: line.slice(0, -1).reverse(), rest: [0, total - guardFrom] },
  ];
  for (const { end, towards, rest } of ends) {
    const far = towards.find((q) => Math.hypot(q.x - end.x, q.y - end.y) > 0.004 * upi) ?? towards[towards.length - 1] ?? end;
    const d = unit(far.x - end.x, far.y - end.y);
    const n1 = { x: -d.y, y: d.x };
    const probe = new paper.Point(end.x + n1.x * 0.002 * upi, end.y + n1.y * 0.002 * upi);
    const inside = base.contains(probe) ? n1 : { x: -n1.x, y: -n1.y };
    // The end runs out over the side the band works on: outward bands outside the part, inward ones inside it.
    const towardsBand = a.inward ? { x: -inside.x, y: -inside.y } : inside;
    const axis = { x: d.x * Math.cos(theta) + towardsBand.x * Math.sin(theta), y: d.y * Math.cos(theta) + towardsBand.y * Math.sin(theta) };
    const u = { x: -axis.y, y: axis.x };
    const corner = (across: number, back: number): Xy => ({ x: end.x + u.x * across - axis.x * back, y: end.y + u.y * across - axis.y * back });
    let cutter: Ring[] = [toInt([corner(s, 0), corner(-s, 0), corner(-s, s), corner(s, s)], upi)];
    if (rest[1] - rest[0] > 1e-9) {
      const guard = offsetClipperPaths([toInt(along(rest[0], rest[1]), upi)], amount, upi, { join: "round", cap: "round" });
      cutter = clipBoolean("subtract", cutter, guard);
    }
    shape = clipBoolean("subtract", shape, cutter);
  }
  return { band: shape, joints: [line[0]!, line[line.length - 1]!] };
}

function wholeBand(c: FlatContour, amountIn: number, upi: number): Ring[] {
  const points = c.closed ? c.points.slice(0, -1) : c.points;
  if (points.length < 3) return [];
  const rings = clipBoolean("union", [toInt(points, upi)]);
  const out = offsetClipperPaths(rings, amountIn * upi, upi, { join: "miter", miterLimit: 4 });
  const inn = offsetClipperPaths(rings, -amountIn * upi, upi, { join: "miter", miterLimit: 4 });
  return clipBoolean("subtract", out, inn);
}

function circle(centre: Xy, radius: number, upi: number): Ring {
  const points: Xy[] = [];
  for (let i = 0; i < 72; i++) {
    const t = (i / 72) * Math.PI * 2;
    points.push({ x: centre.x + radius * Math.cos(t), y: centre.y + radius * Math.sin(t) });
  }
  return toInt(points, upi);
}

function turnDegrees(prev: Ring[number], p: Ring[number], next: Ring[number]): number {
  const a = Math.atan2(p.y - prev.y, p.x - prev.x);
  const b = Math.atan2(next.y - p.y, next.x - p.x);
  let d = Math.abs(b - a) * (180 / Math.PI);
  if (d > 180) d = 360 - d;
  return d;
}

/** Removes points turning more than `limit` degrees, unless `keep` says otherwise. */
function dropSharpTurns(rings: Ring[], limit: number, keep: (p: Ring[number]) => boolean = () => false): Ring[] {
  return rings
    .map((ring) => {
      const points = [...ring];
      let changed = true;
      while (changed && points.length > 3) {
        changed = false;
        for (let i = 0; i < points.length && points.length > 3; i++) {
          const prev = points[(i - 1 + points.length) % points.length]!;
          const next = points[(i + 1) % points.length]!;
          if (turnDegrees(prev, points[i]!, next) > limit && !keep(points[i]!)) {
            points.splice(i, 1);
            changed = true;
            break;
          }
        }
      }
      return points;
    })
    .filter((r) => r.length >= 3);
}

/** The rings of a base with its allowances; empty when nothing is left. */
export function buildWrapped(record: EdgeWrapRecord, allowances: readonly WrapAllowance[], upi: number): Ring[] {
  const base = pathDataItem(record.base, record.evenOdd);
  const contours = flattenItem(base, upi);
  let shape = clipBoolean("union", itemToClipperPaths(base, upi));
  const joints: Joint[] = [];
  const outward: Ring[] = [];
  const inward: Ring[] = [];
  for (const a of allowances) {
    const c = contours[a.ring];
    if (!c) continue;
    const stretch: Stretch = { ring: a.ring, from: a.fromNode, to: a.toNode };
    let band: Ring[];
    if (isWhole(c, stretch)) band = wholeBand(c, a.amountIn, upi);
    else {
      const line = stretchPolyline(c, stretch);
      if (line.length < 2) continue;
      const built = stretchBand(line, a, base, upi);
      band = built.band;
      if (a.radiusIn > 0) for (const point of built.joints) joints.push({ point, radiusIn: a.radiusIn, amountIn: a.amountIn });
    }
    (a.inward ? inward : outward).push(...band);
  }
  if (outward.length > 0) shape = clipBoolean("union", shape, clipBoolean("union", outward));
  if (inward.length > 0) shape = clipBoolean("subtract", shape, clipBoolean("union", inward));
  for (const r of [...new Set(joints.map((j) => j.radiusIn))]) {
    if (shape.length === 0) break;
    const rr = r * upi;
    const zones = clipBoolean(
      "union",
      joints.filter((j) => j.radiusIn === r).map((j) => circle(j.point, (3 * j.radiusIn + j.amountIn) * upi, upi)),
    );
    const grown = offsetClipperPaths(zones, 3 * rr, upi, { join: "round" });
    let rounded = clipBoolean("intersect", shape, grown);
    for (const step of [1, -2, 1]) rounded = offsetClipperPaths(rounded, step * rr, upi, { join: "round" });
    rounded = dropSharpTurns(removeSpikes(rounded), 120);
    const outside = clipBoolean("subtract", shape, zones);
    const within = clipBoolean("intersect", rounded, zones);
    shape = removeSpikes(cleanRings(clipBoolean("union", [...outside, ...within]), 0.0001));
  }
  // Base corners that turn sharply themselves keep their points.
  const near = 0.01 * intPerInch;
  const sharp: Ring = [];
  for (const c of contours) {
    const pts = toInt(c.closed ? c.points.slice(0, -1) : c.points, upi);
    pts.forEach((p, i) => {
      if (pts.length < 3) return;
      const prev = pts[(i - 1 + pts.length) % pts.length]!;
      const next = pts[(i + 1) % pts.length]!;
      if (turnDegrees(prev, p, next) > 165) sharp.push(p);
    });
  }
  shape = dropSharpTurns(shape, 170, (p) => sharp.some((q) => Math.hypot(q.x - p.x, q.y - p.y) <= near));
  return shape.filter((r) => r.length >= 3);
}

// ---- mapping picks onto the base -----------------------------------------------------

/** A stretch of the present line placed on the base contour, or null when it cannot be. */
export function mapOntoBase(present: FlatContour, stretch: Stretch, base: readonly FlatContour[]): Stretch | null {
  const whole = isWhole(present, stretch);
  const { start, length } = stretchLens(present, stretch);
  const samples = [];
  for (let k = 0; k < 9; k++) {
    const l = start + (length * k) / 8;
    const p = polylineBetween(present, l, l)[0]!;
    const hit = nearestOn(base, p);
    if (hit) samples.push(hit);
  }
  if (samples.length === 0) return null;
  const votes = new Map<number, number>();
  for (const s of samples) votes.set(s.ring, (votes.get(s.ring) ?? 0) + 1);
  const ring = [...votes.entries()].sort((a, b) => b[1] - a[1] || a[0] - b[0])[0]![0];
  const c = base[ring]!;
  if (whole) return { ring, from: 0, to: 0 };
  const on = samples.filter((s) => s.ring === ring);
  if (!c.closed) {
    const from = Math.min(...on.map((s) => s.pos));
    const to = Math.max(...on.map((s) => s.pos));
    return to - from > 1e-9 ? { ring, from, to } : null;
  }
  const first = on[0]!;
  const last = on[on.length - 1]!;
  const span = (((last.pos - first.pos) % c.span) + c.span) % c.span;
  if (span < 1e-9) return null;
  const middle = on.slice(1, -1);
  const outside = middle.filter((s) => (((s.pos - first.pos) % c.span) + c.span) % c.span > span).length;
  return outside > middle.length / 2 ? { ring, from: last.pos, to: first.pos } : { ring, from: first.pos, to: last.pos };
}

/** `mapOntoBase` through the part's cache. */
function mappedOntoBase(part: paper.Item, upi: number, stretch: Stretch): Stretch | null {
  const cached = partContours(part, upi);
  const key = `${stretch.ring}:${stretch.from}:${stretch.to}`;
  if (cached.maps.has(key)) return cached.maps.get(key)!;
  const c = cached.present[stretch.ring];
  const mapped = c ? mapOntoBase(c, stretch, cached.base) : null;
  cached.maps.set(key, mapped);
  return mapped;
}

/** Whether two stretches are the same base stretch: same contour, both ends within `tolerance` along it. */
function sameStretch(c: FlatContour, a: Stretch, b: Stretch, tolerance: number): boolean {
  if (a.ring !== b.ring) return false;
  const wa = isWhole(c, a);
  const wb = isWhole(c, b);
  if (wa || wb) return wa && wb;
  return alongDistance(c, lenAt(c, a.from), lenAt(c, b.from)) <= tolerance && alongDistance(c, lenAt(c, a.to), lenAt(c, b.to)) <= tolerance;
}

const signed = (a: WrapAllowance) => (a.inward ? -a.amountIn : a.amountIn);

/** The signed allowance (inward negative, inches) the base stretch under a pick already carries. */
export function carriedOn(engine: EditorEngine, part: paper.Item, pick: Stretch): number {
  const record = partData.wrap.read(part);
  const allowances = readAllowances(record);
  if (allowances.length === 0) return 0;
  const { base } = partContours(part, engine.unitsPerInch);
  const mapped = mappedOntoBase(part, engine.unitsPerInch, pick);
  if (!mapped) return 0;
  const tolerance = px(engine, mergePx);
  const found = allowances.find((a) => sameStretch(base[a.ring]!, { ring: a.ring, from: a.fromNode, to: a.toNode }, mapped, tolerance));
  return found ? signed(found) : 0;
}

// ---- Apply and Reset ---------------------------------------------------------------------

function wrapRecordOf(part: paper.Item): EdgeWrapRecord {
  const found = partData.wrap.read(part);
  if (found) return found;
  const nonZero = part instanceof paper.CompoundPath && part.fillRule === "nonzero";
  return { base: shapePathData(part), evenOdd: !nonZero, allowances: [] };
}

/** Puts `next` in the place of `part`, with the part's look, data and selection and the given record. */
function replaceKeepingRecord(engine: EditorEngine, part: paper.Item, next: paper.Item, record: EdgeWrapRecord): void {
  next.name = part.name;
  next.data = JSON.parse(JSON.stringify(part.data ?? {})) as Record<string, unknown>;
  styleLike(next, part, engine);
  partData.wrap.write(next, record);
  next.insertAbove(part);
  const selected = engine.sel.delete(part);
  part.remove();
  if (selected) engine.sel.add(next);
}

const minus = "\u2212";

export function applyEdgeWrap(engine: EditorEngine, amountIn: number, inward: boolean, options: WrapOptions = {}): Promise<void> {
  if (!Number.isFinite(amountIn) || amountIn === 0) {
    engine.refuse("Wrap Amount of zero does nothing");
    return Promise.resolve();
  }
  const angleDeg = Math.max(-80, Math.min(80, Number.isFinite(options.angleDeg) ? options.angleDeg! : 0));
  const radiusIn = Math.max(0, Number.isFinite(options.radiusIn) ? options.radiusIn! : 0);
  const amount = Math.abs(amountIn);
  const candidates: paper.Item[] = engine.selection().filter((p) => p instanceof paper.Path || p instanceof paper.CompoundPath);
  if (candidates.length === 0) {
    engine.refuse("Edge Wrap works on a contour — ungroup the selection first");
    return Promise.resolve();
  }
  const picks = engine.edge.livePicks();
  const picked = picks && picks.runs.length > 0 && candidates.includes(picks.item) ? picks : null;
  const busy =
    curveCount(engine.selection()) > busyCurves || (radiusIn > 0 && (picked?.runs.length ?? 0) >= 3) ? "Edge Wrap on {n} part(s)…" : null;
  const parts = picked ? [picked.item] : candidates;
  const busyText = busy ? translate(busy, { n: parts.length }) : null;
  return engine.withGeometry(
    "Edge Wrap",
    () => {
      const upi = engine.unitsPerInch;
      const tolerance = px(engine, mergePx);
      let wrapped = 0;
      let collapsed = 0;
      let unplaced = 0;
      let holes = 0;
      const totals: number[] = [];
      let addedTo = 0;
      for (const part of parts) {
        const record = wrapRecordOf(part);
        const before = readAllowances(record);
        const { present, base } = partContours(part, upi);
        let targets: Stretch[];
        if (picked && picked.item === part) {
          const mapped = picked.runs.map((run) => {
            const c = present[run.ring];
            if (!c) return null;
            if (before.length === 0) return run;
            return mappedOntoBase(part, upi, run);
          });
          targets = mapped.filter((s): s is Stretch => s !== null);
          if (targets.length === 0) {
            unplaced += 1;
            continue;
          }
        } else {
          targets = base.map((_c, ring) => ({ ring, from: 0, to: 0 }));
          holes += Math.max(0, base.length - 1);
        }
        const next = before.map((a) => ({ ...a }));
        const partTotals: number[] = [];
        for (const t of targets) {
          const c = base[t.ring];
          if (!c) continue;
          const whole = isWhole(c, t);
          const fresh: WrapAllowance = { ring: t.ring, fromNode: whole ? 0 : t.from, toNode: whole ? 0 : t.to, amountIn: amount, inward, angleDeg, radiusIn };
          const at = next.findIndex((a) => sameStretch(base[a.ring] ?? c, { ring: a.ring, from: a.fromNode, to: a.toNode }, t, tolerance));
          if (at < 0) {
            next.push(fresh);
            continue;
          }
          const total = signed(next[at]!) + signed(fresh);
          partTotals.push(total);
          if (Math.abs(total) < 1e-6) next.splice(at, 1);
          else next[at] = { ...next[at]!, amountIn: Math.abs(total), inward: total < 0, angleDeg, radiusIn };
        }
        const started = engine.frameClock.now();
        const rings = buildWrapped(record, next, upi);
        const ms = engine.frameClock.now() - started;
        if (ms >= slowBuildMs) {
          log.info("edge wrap rebuild", { ms: Math.round(ms), allowances: next.length, radiusIn, curves: curveCount([part]) });
        }
        const item = rings.length > 0 ? ringsToItem(rings, upi) : null;
        if (!item) {
          collapsed += 1;
          continue;
        }
        const copied = partData.copied.read(part) === true;
        if (before.length === 0 || copied) addGhost(part, { d: copied ? shapePathData(part) : record.base, by: "edge-wrap" });
        partData.copied.write(part, null);
        replaceKeepingRecord(engine, part, item, { base: record.base, evenOdd: record.evenOdd, allowances: next });
        wrapped += 1;
        totals.push(...partTotals);
        addedTo += partTotals.length;
      }
      if (picked && wrapped > 0) engine.edge.drop();
      engine.redrawMarks();
      engine.edge.drawMarks();
      if (wrapped === 0) {
        if (collapsed > 0) return { refuse: translate("Edge Wrap collapsed the contour — try a smaller amount") };
        if (unplaced > 0) return { refuse: translate("Edge Wrap could not place that stretch — pick it on the part's own line") };
        return { refuse: translate("Edge Wrap found no contour to work on") };
      }
      let detail = `${inward ? minus : "+"}${formatLength(amount)}`;
      if (angleDeg !== 0) detail += translate(", {deg}° run-out", { deg: Math.round(angleDeg * 10) / 10 });
      if (radiusIn > 0) detail += translate(", radius {len}", { len: formatLength(radiusIn) });
      const where = picked
        ? translate("{n} edge run(s)", { n: picked.runs.length })
        : holes > 0
          ? translate("whole contour, {n} hole(s) included", { n: holes })
          : translate("whole contour");
      const others = candidates.length - parts.length;
      const only = picked && others > 0 ? translate(" — {n} other selected part(s) left alone, the picked lines are on one part", { n: others }) : "";
      let again = "";
      if (addedTo > 0) {
        const first = totals[0]!;
        if (totals.every((t) => Math.abs(t - first) < 1e-9)) {
          const len = first < 0 ? `${minus}${formatLength(-first)}` : formatLength(first);
          again = translate(" · that line now carries {len}", { len });
        } else again = translate(" · {n} of those lines were already wrapped and were added to", { n: addedTo });
      }
      return translate("Edge Wrap {detail} — {where}, {n} part(s){only}{again}", { detail, where, n: wrapped, only, again });
    },
    busyText,
  );
}

/** Reset to original: every part with allowances gets its base contour back; old allowance contours go. */
export function clearEdgeWrap(engine: EditorEngine): void {
  engine.activate();
  if (!engine.content) {
    engine.refuse("Nothing to clear");
    return;
  }
  const parts = engine.items();
  const wrapped = parts.filter((p) => (partData.wrap.read(p)?.allowances.length ?? 0) > 0);
  const old = parts.filter((p) => partData.generated.read(p) === "edge-wrap");
  if (wrapped.length === 0 && old.length === 0) {
    engine.refuse("No Edge Wrap allowances to clear");
    return;
  }
  engine.begin();
  for (const p of old) {
    engine.sel.delete(p);
    p.remove();
  }
  for (const part of wrapped) {
    const record = partData.wrap.read(part)!;
    const base = pathDataItem(record.base, record.evenOdd);
    const item: paper.Path | paper.CompoundPath = base.children.length === 1 ? (base.children[0] as paper.Path).clone({ insert: false }) : base;
    replaceKeepingRecord(engine, part, item, { base: record.base, evenOdd: record.evenOdd, allowances: [] });
    const ghosts = (partData.ghost.read(item) ?? []).filter((g) => g.d !== record.base);
    partData.ghost.write(item, ghosts.length > 0 ? ghosts : null);
  }
  engine.edge.drop();
  engine.redrawMarks();
  engine.edge.drawMarks();
  const what: string[] = [];
  if (wrapped.length > 0) what.push(translate("{n} part(s) back to their original contour", { n: wrapped.length }));
  if (old.length > 0) what.push(translate("{n} old contour(s) removed", { n: old.length }));
  engine.emit(translate("Clear All — {what}", { what: what.join(", ") }));
}

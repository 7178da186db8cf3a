// Committing a slice: which parts the line touches and the pieces each is cut
// into, by the cut's path ("close" or "open") and reach ("edges" or "drawn");
// and Cut in Half, a slice through the middle of the selection.
import paper from "paper";
import { log } from "../../../foundation/log";
import { translate } from "../../../foundation/translate";
import type { EditorEngine } from "../../engine/EditorEngine";
import { clipBoolean, loadGeometryEngine, offsetClipperPaths, type Ring } from "../../geometry/clipperEngine";
import { styleLike } from "../../geometry/replaceShape";
import { itemToClipperPaths, ringsToItem } from "../../geometry/rings";

export type SliceMode = "straight" | "arc";
export type SlicePath = "close" | "open";
export type SliceReach = "edges" | "drawn";

export interface SliceSettings {
  path: SlicePath;
  reach: SliceReach;
}

/** The width of the sliver the general case cuts with, inches. */
const sliverIn = 0.0001;

const round2 = (v: number) => Math.round(v * 100) / 100;

function compoundOf(paths: paper.Path[]): paper.Path | paper.CompoundPath | null {
  if (paths.length === 0) return null;
  if (paths.length === 1) return paths[0]!;
  const c = new paper.CompoundPath({ insert: false });
  c.addChildren(paths);
  c.fillRule = "evenodd";
  return c;
}

/** The contours of a target (a path, or a compound path's children). */
function contoursOf(item: paper.Item): paper.Path[] {
  if (item instanceof paper.Path) return [item];
  return (item.children ?? []).filter((c): c is paper.Path => c instanceof paper.Path);
}

/** Contours that lie inside no other contour of the item. */
function outerContours(item: paper.Item): paper.Path[] {
  const all = contoursOf(item).filter((c) => c.segments.length > 1);
  return all.filter((c) => !all.some((o) => o !== c && o.closed && o.contains(c.firstSegment.point) && Math.abs(o.area) > Math.abs(c.area)));
}

function areaOf(item: paper.Item | null): number {
  if (!item) return 0;
  if (item instanceof paper.CompoundPath) {
    const copy = item.clone({ insert: false }) as paper.CompoundPath;
    copy.reorient(item.fillRule !== "evenodd", true);
    return Math.abs(copy.area);
  }
  return item instanceof paper.Path ? Math.abs(item.area) : 0;
}

function lineOf(points: readonly paper.Point[]): paper.Path {
  return new paper.Path({ segments: points.map((p) => p.clone()), insert: false });
}

/** A drawn loop: 4 or more points, an end gap under 25 % of its length, an area of at least 20 % of its box. */
export function isLoop(points: readonly paper.Point[]): boolean {
  if (points.length < 4) return false;
  const line = lineOf(points);
  const gap = points[0]!.getDistance(points[points.length - 1]!);
  if (!(gap < 0.25 * line.length)) return false;
  const closed = line.clone({ insert: false }) as paper.Path;
  closed.closed = true;
  const box = closed.bounds;
  return Math.abs(closed.area) >= 0.2 * box.width * box.height;
}

/** Whether the line touches a target: a loop leaves two areas, an open line crosses it or ends inside it. */
function touches(target: paper.PathItem, points: readonly paper.Point[], loop: boolean): boolean {
  if (loop) {
    const shape = lineOf(points);
    shape.closed = true;
    return areaOf(target.intersect(shape, { insert: false })) > 1e-9 && areaOf(target.subtract(shape, { insert: false })) > 1e-9;
  }
  const line = lineOf(points);
  if (contoursOf(target).some((c) => line.getIntersections(c).length > 0)) return true;
  return target.contains(points[0]!) || target.contains(points[points.length - 1]!);
}

/** The line's ends carried past the part: nudged out by a margin, or from inside to the first crossing beyond it. */
function extendEnds(target: paper.PathItem, points: readonly paper.Point[]): paper.Point[] {
  const out = points.map((p) => p.clone());
  const diagonal = Math.hypot(target.bounds.width, target.bounds.height);
  const margin = diagonal / 10000 + 1;
  const outers = outerContours(target);
  const insideOuter = (p: paper.Point) => outers.some((c) => c.contains(p));
  const carry = (end: paper.Point, before: paper.Point): paper.Point => {
    const direction = end.subtract(before);
    if (direction.isZero()) return end;
    const unit = direction.normalize();
    if (!insideOuter(end)) return end.add(unit.multiply(margin));
    const ray = new paper.Path.Line({ from: end.add(unit.multiply(margin)), to: end.add(unit.multiply(2 * diagonal + 2 * margin)), insert: false });
    let best: number | null = null;
    for (const c of outers) {
      for (const hit of ray.getIntersections(c)) {
        const d = hit.point.getDistance(end);
        if (best === null || d < best) best = d;
      }
    }
    return end.add(unit.multiply(best === null ? diagonal : best + margin));
  };
  const n = out.length;
  if (n >= 2) {
    out[0] = carry(out[0]!, out[1]!);
    out[n - 1] = carry(out[n - 1]!, out[n - 2]!);
  }
  return out;
}

/** The part of `line` between two of its offsets, running from `from` to `to`. */
function lineBetween(line: paper.Path, from: number, to: number): paper.Point[] {
  const lo = Math.min(from, to);
  const hi = Math.max(from, to);
  const pts: paper.Point[] = [line.getPointAt(lo)];
  let at = 0;
  for (let i = 0; i < line.segments.length; i++) {
    if (i > 0) at += line.curves[i - 1]!.length;
    if (at > lo && at < hi) pts.push(line.segments[i]!.point.clone());
  }
  pts.push(line.getPointAt(hi));
  return from <= to ? pts : pts.reverse();
}

/** The simple case: one closed contour crossed exactly twice; null when it does not apply. */
function simpleCut(target: paper.PathItem, line: paper.Path): paper.PathItem[] | null {
  const contours = contoursOf(target);
  const crossed = contours.map((c) => ({ c, hits: c.getIntersections(line) })).filter((x) => x.hits.length >= 2);
  if (crossed.length !== 1) return null;
  const { c, hits } = crossed[0]!;
  if (!c.closed || hits.length !== 2) return null;
  const [h1, h2] = [...hits].sort((a, b) => a.offset - b.offset) as [paper.CurveLocation, paper.CurveLocation];
  if (h1.point.getDistance(h2.point) < 1e-9) return null;
  const total = c.length;
  const along = (from: number, to: number): paper.Segment[] => {
    const copy = c.clone({ insert: false }) as paper.Path;
    copy.splitAt(from);
    const length = ((to - from) % total + total) % total;
    copy.splitAt(length)?.remove();
    return copy.segments.map((s) => s.clone());
  };
  const l1 = h1.intersection.offset;
  const l2 = h2.intersection.offset;
  const make = (segments: paper.Segment[], back: paper.Point[]) => {
    const p = new paper.Path({ segments, insert: false });
    for (const q of back.slice(1, -1)) p.add(q);
    p.closed = true;
    return p;
  };
  const first = make(along(h1.offset, h2.offset), lineBetween(line, l2, l1));
  const second = make(along(h2.offset, h1.offset), lineBetween(line, l1, l2));
  const pieces = [first, second].filter((p) => Math.abs(p.area) > 1e-9);
  const groups: paper.Path[][] = pieces.map((p) => [p]);
  for (const other of contours) {
    if (other === c || groups.length === 0) continue;
    const at = other.firstSegment?.point;
    const home = at ? pieces.findIndex((p) => p.contains(at)) : -1;
    groups[home >= 0 ? home : 0]!.push(other.clone({ insert: false }) as paper.Path);
  }
  return groups.map((g) => compoundOf(g)!).filter((x) => x !== null);
}

/** The two sides of the line: the line carried 4 radii on at both ends and closed round a circle of 20 radii. */
function sideRegion(points: readonly paper.Point[], centre: paper.Point, radius: number): paper.Path {
  const n = points.length;
  const startDir = points[0]!.subtract(points[1]!).normalize();
  const endDir = points[n - 1]!.subtract(points[n - 2]!).normalize();
  const far = 20 * radius;
  const reachCircle = (p: paper.Point, d: paper.Point): paper.Point => {
    // The point where the ray from p along d leaves the circle.
    const f = p.subtract(centre);
    const b = f.dot(d);
    const c = f.dot(f) - far * far;
    const t = -b + Math.sqrt(Math.max(b * b - c, 0));
    return p.add(d.multiply(t));
  };
  const s = reachCircle(points[0]!.add(startDir.multiply(4 * radius)), startDir);
  const e = reachCircle(points[n - 1]!.add(endDir.multiply(4 * radius)), endDir);
  const region = new paper.Path({ insert: false });
  region.add(s);
  for (const p of points) region.add(p);
  region.add(e);
  const a0 = Math.atan2(e.y - centre.y, e.x - centre.x);
  let a1 = Math.atan2(s.y - centre.y, s.x - centre.x);
  while (a1 <= a0) a1 += 2 * Math.PI;
  for (let a = a0 + 0.05; a < a1; a += 0.05) region.add(new paper.Point(centre.x + far * Math.cos(a), centre.y + far * Math.sin(a)));
  region.closed = true;
  return region;
}

/** Islands of an item: each outer contour with the holes inside it, even-odd. */
function islands(item: paper.Item): Array<paper.Path | paper.CompoundPath> {
  const all = contoursOf(item).filter((c) => c.segments.length > 1);
  const outers = outerContours(item);
  return outers.map((o) => compoundOf([o.clone({ insert: false }) as paper.Path, ...all.filter((c) => c !== o && !outers.includes(c) && o.contains(c.firstSegment.point)).map((c) => c.clone({ insert: false }) as paper.Path)])!);
}

function totalLength(item: paper.Item): number {
  return contoursOf(item).reduce((s, c) => s + c.length, 0);
}

/** The general case: the crossed islands lose a sliver of the line; the pieces go to the side they lie on. */
function generalCut(engine: EditorEngine, target: paper.PathItem, points: readonly paper.Point[], settings: SliceSettings, need: number): paper.PathItem[] {
  const upi = engine.unitsPerInch;
  const line = lineOf(points);
  const scale = 1_000_000 / upi;
  const lineRing: Ring = points.map((p) => ({ x: Math.round(p.x * scale), y: Math.round(p.y * scale) }));
  const sliver = offsetClipperPaths([lineRing], (sliverIn / 2) * upi, upi, { join: "round", cap: "square" });
  const pieces: Array<paper.Path | paper.CompoundPath> = [];
  let cut = false;
  let lengthened = false;
  for (const island of islands(target)) {
    const crossed = contoursOf(island).some((c) => line.getIntersections(c).length > 0) || island.contains(points[0]!) || island.contains(points[points.length - 1]!);
    if (!crossed) {
      pieces.push(island);
      continue;
    }
    const rest = ringsToItem(clipBoolean("subtract", itemToClipperPaths(island, upi), sliver), upi);
    if (!rest) continue;
    cut = true;
    if (totalLength(rest) > totalLength(island) + 1e-6) lengthened = true;
    pieces.push(...islands(rest));
  }
  if (!cut || (settings.reach === "drawn" && !lengthened)) return [];
  const box = target.bounds;
  const radius = Math.max(Math.hypot(box.width, box.height) / 2, 1);
  const region = sideRegion(points, box.center, radius);
  const sides: Array<Array<paper.Path | paper.CompoundPath>> = [[], []];
  for (const piece of pieces) {
    const first = contoursOf(piece)[0]?.firstSegment.point;
    sides[first && region.contains(first) ? 0 : 1]!.push(piece);
  }
  const out = sides
    .filter((list) => list.length > 0)
    .map((list) => compoundOf(list.flatMap((p) => contoursOf(p).map((c) => c.clone({ insert: false }) as paper.Path)))!)
    .filter((item) => areaOf(item) > 1e-9);
  return out.length >= need ? out : [];
}

/** Cutting with path "open": each crossed contour opened at its first crossing and split at every other. */
function openCut(target: paper.PathItem, line: paper.Path): paper.PathItem[] {
  const loose: paper.Path[] = [];
  const whole: paper.Path[] = [];
  for (const contour of contoursOf(target)) {
    const offsets = contour
      .getIntersections(line)
      .map((h) => h.offset)
      .sort((a, b) => a - b);
    if (offsets.length === 0) {
      whole.push(contour.clone({ insert: false }) as paper.Path);
      continue;
    }
    const copy = contour.clone({ insert: false }) as paper.Path;
    let shift = 0;
    if (copy.closed) {
      shift = offsets[0]!;
      copy.splitAt(shift);
    }
    const cuts = offsets.map((o) => (((o - shift) % contour.length) + contour.length) % contour.length).filter((o) => o > 1e-9 && o < copy.length - 1e-9);
    let rest: paper.Path | null = copy;
    let done = 0;
    for (const o of cuts.sort((a, b) => a - b)) {
      if (!rest) break;
      const next: paper.Path | null = rest.splitAt(o - done);
      done = o;
      loose.push(rest);
      rest = next;
    }
    if (rest) loose.push(rest);
  }
  if (loose.length === 0) return [];
  const kept = compoundOf(whole);
  return kept ? [...loose, kept] : loose;
}

/**
 * Targets: the selected parts, or all, groups opened down to their paths and
 * compound paths, meeting the line's box (every one of them when halving).
 */
function targetsOf(points: readonly paper.Point[], parts: readonly paper.Item[], everyPart: boolean): paper.PathItem[] {
  let box = new paper.Rectangle(points[0]!, points[0]!);
  for (const p of points) box = box.include(p);
  box = box.expand(1);
  const open = (item: paper.Item): paper.PathItem[] => {
    if (item instanceof paper.Path || item instanceof paper.CompoundPath) return [item];
    return (item.children ?? []).flatMap(open);
  };
  const all = parts.filter((p) => !p.locked && p.visible).flatMap(open);
  return everyPart ? all : all.filter((t) => t.bounds.intersects(box) || box.contains(t.bounds));
}

function sizeOf(item: paper.Item, upi: number) {
  const b = item.bounds;
  return { w: round2(b.width / upi), h: round2(b.height / upi), x: round2(b.x / upi), y: round2(b.y / upi) };
}

/**
 * Cuts the parts under the line (one undo step). `halving` is Cut in Half:
 * its status is said, and parts it misses are counted and stay selected.
 */
export async function commitSlice(engine: EditorEngine, line: readonly paper.Point[], label = "Slice", halving = false, settings: SliceSettings): Promise<boolean> {
  const shown = translate(label);
  try {
    await loadGeometryEngine();
  } catch {
    engine.refuse("Geometry engine unavailable");
    return false;
  }
  engine.activate();
  if (!engine.content || line.length < 2) return false;
  const upi = engine.unitsPerInch;
  const selected = engine.selection();
  // Halving aims at every selected part: one the line misses is told so, not passed over.
  const targets = targetsOf(line, selected.length > 0 ? selected : engine.items(), halving);
  if (targets.length === 0) {
    engine.refuse("{label} — nothing under the line", { label: shown });
    return false;
  }
  const loop = settings.path === "close" && isLoop(line);
  const cutting = targets.filter((t) => touches(t, line, loop));
  const leftWhole = targets.filter((t) => !cutting.includes(t));
  log.info("slice asked", {
    label,
    from: [round2(line[0]!.x / upi), round2(line[0]!.y / upi)],
    to: [round2(line[line.length - 1]!.x / upi), round2(line[line.length - 1]!.y / upi)],
    vertices: line.length,
    selected: selected.length,
    targets: targets.length,
    cutting: cutting.map((t) => sizeOf(t, upi)),
    leftWhole: leftWhole.map((t) => sizeOf(t, upi)),
  });
  if (cutting.length === 0) {
    engine.refuse("{label} — the line does not touch the part", { label: shown });
    return false;
  }
  const need = settings.path === "close" && settings.reach === "edges" ? 2 : 1;
  const results = new Map<paper.PathItem, paper.PathItem[]>();
  for (const target of cutting) {
    const points = settings.reach === "edges" && !loop ? extendEnds(target, line) : line.map((p) => p.clone());
    let pieces: paper.PathItem[] = [];
    if (settings.path === "open") {
      pieces = openCut(target, lineOf(points));
    } else if (loop) {
      const shape = lineOf(points);
      shape.closed = true;
      pieces = [target.intersect(shape, { insert: false }), target.subtract(shape, { insert: false })].filter((p) => areaOf(p) > 1e-9);
    } else {
      pieces = simpleCut(target, lineOf(points)) ?? generalCut(engine, target, points, settings, need);
    }
    if (pieces.length >= need) results.set(target, pieces);
  }
  if (results.size === 0) {
    if (settings.reach === "drawn") engine.refuse("{label} — the line did not cut anything. Draw it over the material you want parted.", { label: shown });
    else engine.refuse("{label} — the line cut where it was drawn, but the part is still in one piece. Draw it right through.", { label: shown });
    return false;
  }
  engine.begin();
  const next = new Set<paper.Item>();
  for (const [target, pieces] of results) {
    let above: paper.Item = target;
    const wasPart = target.parent === engine.content;
    for (const piece of pieces) {
      styleLike(piece, target, engine);
      piece.insertAbove(above);
      above = piece;
      if (wasPart) next.add(piece);
    }
    if (!wasPart) {
      let top: paper.Item = target;
      while (top.parent && top.parent !== engine.content) top = top.parent;
      next.add(top);
    }
    engine.sel.delete(target);
    target.remove();
  }
  for (const t of cutting) if (!results.has(t) && t.parent === engine.content) next.add(t);
  for (const t of leftWhole) if (t.parent === engine.content) next.add(t);
  for (const p of halving ? selected : []) if (p.parent === engine.content) next.add(p);
  engine.sel = next;
  engine.redrawMarks();
  engine.redrawChrome();
  const n = results.size;
  let status =
    settings.path === "open"
      ? translate("{label} — {n} object(s) subdivided, contours left open", { label: shown, n })
      : settings.reach === "drawn"
        ? translate("{label} — {n} object(s) cut where the line was drawn", { label: shown, n })
        : translate("{label} — {n} object(s) divided", { label: shown, n });
  const leftCount = halving ? selected.filter((p) => !results.has(p as paper.PathItem) && ![...results.keys()].some((t) => p.isAncestor(t))).length : 0;
  if (halving && leftCount > 0) status += translate(", {left} left whole — the line missed them", { left: leftCount });
  if (halving || settings.path === "open") engine.say(status);
  else engine.emit(status);
  const whole = cutting.length - results.size + leftWhole.length;
  if (leftWhole.length > 0) engine.say("{n} object(s) left whole — the line does not cross them", { n: whole });
  return true;
}

/** Cut in Half: a slice through the selection box's centre, horizontally or vertically. */
export function cutInHalf(engine: EditorEngine, axis: "h" | "v", settings: SliceSettings): Promise<boolean> {
  const label = axis === "h" ? "Cut in Half — horizontal" : "Cut in Half — vertical";
  const shown = translate(label);
  const box = engine.selectionBounds();
  if (!box) {
    engine.refuse("{label} — nothing selected", { label: shown });
    return Promise.resolve(false);
  }
  if (!(box.width > 0) || !(box.height > 0)) {
    engine.refuse("{label} — the selection has no size to halve", { label: shown });
    return Promise.resolve(false);
  }
  const beyond = 0.05 * Math.max(box.width, box.height) + 0.1 * engine.unitsPerInch;
  const c = box.center;
  const line =
    axis === "h"
      ? [new paper.Point(box.left - beyond, c.y), new paper.Point(box.right + beyond, c.y)]
      : [new paper.Point(c.x, box.top - beyond), new paper.Point(c.x, box.bottom + beyond)];
  return commitSlice(engine, line, label, true, { path: "close", reach: settings.reach });
}

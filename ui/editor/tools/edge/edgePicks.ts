// The edge tool's picks: stretches of one part's contours that Edge Wrap
// applies to, a start point waiting for its end point, their description,
// Invert and Clear picks, the summary the stats report, and their marks.
import paper from "paper";
import { translate } from "../../../foundation/translate";
import { formatLength } from "../../../foundation/units";
import type { EditorEngine } from "../../engine/EditorEngine";
import { canvasScenes } from "../../engine/scenes";
import type { EnginePointer } from "../../engine/types";
import { px } from "../toolIds";
import {
  alongDistance,
  complement,
  contourNames,
  isWhole,
  mergeStretches,
  nearestOn,
  partContours,
  pointAtPos,
  polylineBetween,
  stretchFromLens,
  stretchLens,
  stretchPolyline,
  type FlatContour,
  type Nearest,
  type Stretch,
} from "./flatContours";
import { carriedOn } from "./edgeWrap";

/** Tolerances in screen pixels. */
export const targetPx = 8;
const wholePx = 4;
const mergePx = 6;
export const sweepPx = 3;
const maxMarkPoints = 60_000;
const markTag = "edgeMark";

export interface EdgePicks {
  item: paper.Item;
  runs: Stretch[];
  pending: { ring: number; at: number } | null;
}

export interface EdgeSummary {
  runs: number;
  pickedIn: number;
  totalIn: number;
  whole: boolean;
  carriedIn: number;
}

type Target = { kind: "line"; part: paper.Item; hit: Nearest } | { kind: "fill"; part: paper.Item; hit: Nearest } | { kind: "group" };

function contourParts(engine: EditorEngine): paper.Item[] {
  return engine.items().filter((p) => p.visible && !p.locked && (p instanceof paper.Path || p instanceof paper.CompoundPath));
}

export class EdgeState {
  picks: EdgePicks | null = null;
  /** A live stretch while sweeping from a start point. */
  sweep: Stretch | null = null;

  constructor(private readonly engine: EditorEngine) {}

  contours(item: paper.Item): FlatContour[] {
    return partContours(item, this.engine.unitsPerInch).present;
  }

  /** What a press at a point lands on (step 1). */
  target(point: paper.Point): Target | null {
    const engine = this.engine;
    const tolerance = px(engine, targetPx);
    let best: { part: paper.Item; hit: Nearest } | null = null;
    for (const part of contourParts(engine)) {
      if (!part.bounds.expand(tolerance * 2).contains(point)) continue;
      const hit = nearestOn(this.contours(part), point);
      if (hit && hit.distance <= tolerance && (!best || hit.distance < best.hit.distance)) best = { part, hit };
    }
    if (best) return { kind: "line", ...best };
    const parts = engine.items().filter((p) => p.visible && !p.locked).reverse();
    for (const part of parts) {
      if (!part.bounds.expand(tolerance * 2).contains(point)) continue;
      if (part instanceof paper.Group) {
        const hit = part.hitTest(point, { fill: true, stroke: true, tolerance });
        if (hit || part.getItems({ class: paper.Path }).some((p) => (p as paper.Path).closed && (p as paper.Path).contains(point))) return { kind: "group" };
        continue;
      }
      if (!(part instanceof paper.Path || part instanceof paper.CompoundPath)) continue;
      if (part.contains(point) || part.hitTest(point, { fill: true, stroke: true, tolerance })) {
        const hit = nearestOn(this.contours(part), point);
        if (hit) return { kind: "fill", part, hit };
      }
    }
    return null;
  }

  /** A press of the edge tool (steps 1–6); answers whether a start point now waits. */
  pick(point: paper.Point, shift: boolean): boolean {
    const engine = this.engine;
    this.sweep = null;
    const target = this.target(point);
    if (target?.kind === "group") {
      engine.refuse("Edge Wrap works on a contour — ungroup this object first");
      return false;
    }
    if (!target || target.kind === "fill") {
      this.picks = null;
      if (target) engine.setSelection([target.part]);
      this.drawMarks();
      engine.emit("Edge Wrap — whole contour (nothing picked)");
      return false;
    }
    const { part, hit } = target;
    if (this.picks?.item !== part) this.picks = { item: part, runs: [], pending: null };
    const picks = this.picks;
    const contours = this.contours(part);
    const c = contours[hit.ring]!;
    const onRing = picks.runs.filter((r) => r.ring === hit.ring);
    const others = picks.runs.filter((r) => r.ring !== hit.ring);
    const gap = px(engine, mergePx);

    if (shift && onRing.length > 0 && !picks.pending) {
      // Extend the nearest picked stretch to the press.
      let nearest = 0;
      let nearestGap = Infinity;
      onRing.forEach((r, i) => {
        const { start, length } = stretchLens(c, r);
        const d = Math.min(alongDistance(c, hit.len, start), alongDistance(c, hit.len, start + length));
        if (d < nearestGap) {
          nearestGap = d;
          nearest = i;
        }
      });
      const run = onRing[nearest]!;
      if (!isWhole(c, run)) {
        const { start, length } = stretchLens(c, run);
        const end = start + length;
        let next: { start: number; length: number };
        if (c.closed) {
          const back = ((start - hit.len) % c.length + c.length) % c.length;
          const ahead = ((hit.len - end) % c.length + c.length) % c.length;
          next = back <= ahead ? { start: hit.len, length: length + back } : { start, length: length + ahead };
        } else if (hit.len < start) next = { start: hit.len, length: end - hit.len };
        else next = { start, length: Math.max(length, hit.len - start) };
        const merged = stretchFromLens(c, hit.ring, next.start, next.length);
        onRing[nearest] = merged;
      }
      picks.runs = [...others, ...mergeStretches(c, hit.ring, onRing, gap)];
      engine.setSelection([part]);
      this.drawMarks();
      engine.emit(this.describe());
      return false;
    }

    if (picks.pending && picks.pending.ring === hit.ring) {
      const start = pointAtPos(c, picks.pending.at);
      const near = Math.hypot(start.x - hit.point.x, start.y - hit.point.y) <= px(engine, wholePx);
      const run = near ? { ring: hit.ring, from: 0, to: 0 } : shorterWay(c, hit.ring, picks.pending.at, hit.pos);
      picks.pending = null;
      picks.runs = [...others, ...mergeStretches(c, hit.ring, [...onRing, run], gap)];
      this.drawMarks();
      engine.emit(this.describe());
      return false;
    }

    if (!picks.pending) {
      const inside = onRing.findIndex((r) => {
        if (isWhole(c, r)) return true;
        const { start, length } = stretchLens(c, r);
        const offset = c.closed ? (((hit.len - start) % c.length) + c.length) % c.length : hit.len - start;
        return offset > gap && offset < length - gap;
      });
      if (inside >= 0) {
        const removed = onRing[inside]!;
        picks.runs = picks.runs.filter((r) => r !== removed);
        this.drawMarks();
        if (picks.runs.length === 0) engine.emit("Edge Wrap — whole contour (last stretch removed)");
        else engine.emit(translate("Edge — stretch removed · {description}", { description: this.describe() }));
        return false;
      }
    }

    picks.pending = { ring: hit.ring, at: hit.pos };
    engine.setSelection([part]);
    this.drawMarks();
    const name = shownName(contourNames(contours)[hit.ring]!);
    const already = picks.runs.length > 0 ? translate("{n} already picked · ", { n: picks.runs.length }) : "";
    engine.emit(translate("Edge — {already}start point on the {name} · click the end point, or click here again for the whole contour", { already, name }));
    return true;
  }

  /** While dragging from a waiting start point: the stretch to the pointer is shown and picked. */
  sweepTo(point: paper.Point): void {
    const picks = this.picks;
    if (!picks?.pending) return;
    const contours = this.contours(picks.item);
    const c = contours[picks.pending.ring];
    if (!c) return;
    const hit = nearestOn([c], point);
    if (!hit) return;
    this.sweep = shorterWay(c, picks.pending.ring, picks.pending.at, hit.pos);
    this.drawMarks();
    this.engine.emit();
  }

  /** Ends a sweep: its stretch is added to the picks. */
  endSweep(): void {
    const picks = this.picks;
    const sweep = this.sweep;
    this.sweep = null;
    if (!picks || !sweep) return;
    const c = this.contours(picks.item)[sweep.ring];
    if (!c) return;
    picks.pending = null;
    const onRing = picks.runs.filter((r) => r.ring === sweep.ring);
    const others = picks.runs.filter((r) => r.ring !== sweep.ring);
    if (stretchLens(c, sweep).length > 0) picks.runs = [...others, ...mergeStretches(c, sweep.ring, [...onRing, sweep], px(this.engine, mergePx))];
    this.drawMarks();
    this.engine.emit(this.describe());
  }

  describe(): string {
    const picks = this.picks;
    if (!picks || picks.runs.length === 0) return translate("Edge Wrap — whole contour");
    const contours = this.contours(picks.item);
    const names = contourNames(contours);
    const rings = [...new Set(picks.runs.map((r) => r.ring))].sort((a, b) => a - b);
    const named = rings.map((r) => shownName(names[r] ?? "outline")).join(", ");
    const upi = this.engine.unitsPerInch;
    const total = rings.reduce((sum, r) => sum + (contours[r]?.length ?? 0), 0) / upi;
    const whole = picks.runs.every((r) => contours[r.ring] && isWhole(contours[r.ring]!, r));
    if (whole) return translate("Edge — whole {names}, {length} · click another line to add it · click a picked line to take it off", { names: named, length: formatLength(total) });
    const picked = picks.runs.reduce((sum, r) => sum + (contours[r.ring] ? stretchLens(contours[r.ring]!, r).length : 0), 0) / upi;
    const count = picks.runs.length > 1 ? translate("{n} stretches, ", { n: picks.runs.length }) : "";
    return translate("Edge — {names}, {count}{picked} of {total} · click another line to add it · click a picked line to take it off", {
      names: named,
      count,
      picked: formatLength(picked),
      total: formatLength(total),
    });
  }

  invert(): void {
    const engine = this.engine;
    const picks = this.picks;
    if (picks?.pending) {
      engine.refuse("Invert needs a stretch — click the end point first");
      return;
    }
    if (!picks || picks.runs.length === 0) {
      engine.refuse("Nothing picked — Invert turns the picked stretch into everything else");
      return;
    }
    const contours = this.contours(picks.item);
    if (contours.length === 0) {
      engine.refuse("This object has no contour to wrap");
      return;
    }
    const rings = [...new Set(picks.runs.map((r) => r.ring))];
    const next: Stretch[] = [];
    for (const ring of rings) {
      const c = contours[ring];
      if (!c) continue;
      const rest = complement(c, ring, picks.runs.filter((r) => r.ring === ring));
      if (rest.length === 0) {
        engine.refuse("The whole contour is picked — inverting it would leave nothing");
        return;
      }
      next.push(...rest);
    }
    picks.runs = next;
    this.drawMarks();
    engine.emit(translate("Inverted · {description}", { description: this.describe() }));
  }

  clear(): void {
    this.picks = null;
    this.sweep = null;
    this.drawMarks();
    const n = this.engine.selection().length;
    if (n > 0) this.engine.emit(translate("Edge Wrap — whole contour of {n} part(s)", { n }));
    else this.engine.emit("Edge Wrap — whole contour (select a part to see it)");
  }

  /** Drops the picks quietly (a restored snapshot, another document). */
  drop(): void {
    this.picks = null;
    this.sweep = null;
  }

  /** The picks on a part still in the document, else none. */
  livePicks(): EdgePicks | null {
    const picks = this.picks;
    if (!picks) return null;
    if (!this.engine.items().includes(picks.item)) {
      this.picks = null;
      return null;
    }
    return picks;
  }

  summary(): EdgeSummary | null {
    const picks = this.livePicks();
    if (!picks || picks.runs.length === 0) return null;
    const contours = this.contours(picks.item);
    const upi = this.engine.unitsPerInch;
    const rings = [...new Set(picks.runs.map((r) => r.ring))];
    const carried = picks.runs.map((r) => carriedOn(this.engine, picks.item, r));
    const first = carried[0] ?? 0;
    return {
      runs: picks.runs.length,
      pickedIn: picks.runs.reduce((sum, r) => sum + (contours[r.ring] ? stretchLens(contours[r.ring]!, r).length : 0), 0) / upi,
      totalIn: rings.reduce((sum, r) => sum + (contours[r]?.length ?? 0), 0) / upi,
      whole: picks.runs.every((r) => contours[r.ring] && isWhole(contours[r.ring]!, r)),
      carriedIn: carried.every((v) => Math.abs(v - first) < 1e-9) ? first : 0,
    };
  }

  /** Marks on every selected part: unpicked lines dashed, picked stretches solid with square ends, the start point. */
  drawMarks(show = this.engine.toolId === "edge"): void {
    const engine = this.engine;
    const chrome = engine.layers.chrome;
    for (const mark of chrome.children.filter((c) => c.data?.[markTag] === true)) mark.remove();
    if (!show) return;
    const scene = canvasScenes[engine.sceneName];
    const matrix = engine.content?.matrix;
    let budget = maxMarkPoints;
    const add = (item: paper.Item) => {
      if (matrix && !matrix.isIdentity()) item.transform(matrix);
      item.data = { [markTag]: true };
      item.locked = true;
      chrome.addChild(item);
    };
    const line = (points: Array<{ x: number; y: number }>, picked: boolean) => {
      if (points.length < 2 || budget <= 0) return;
      const used = points.slice(0, budget);
      budget -= used.length;
      const path = new paper.Path({ segments: used.map((p) => [p.x, p.y]), insert: false });
      path.strokeColor = new paper.Color(picked ? scene.edgePick : scene.toolLine);
      path.strokeWidth = picked ? 3 : 2;
      path.strokeScaling = false;
      path.dashArray = picked ? [] : [6, 4];
      add(path);
    };
    const picks = this.livePicks();
    for (const part of engine.selection()) {
      if (!(part instanceof paper.Path || part instanceof paper.CompoundPath)) continue;
      const contours = this.contours(part);
      contours.forEach((c, ring) => {
        const runs = picks?.item === part ? picks.runs.filter((r) => r.ring === ring) : [];
        const sweep = this.sweep && picks?.item === part && this.sweep.ring === ring ? [this.sweep] : [];
        const shown = [...runs, ...sweep];
        const rest = shown.length > 0 ? complement(c, ring, shown) : [{ ring, from: 0, to: 0 }];
        for (const s of rest) line(stretchPolyline(c, s), false);
        for (const s of shown) {
          line(stretchPolyline(c, s), true);
          if (isWhole(c, s)) continue;
          const { start, length } = stretchLens(c, s);
          for (const end of [polylineBetween(c, start, start)[0]!, polylineBetween(c, start + length, start + length)[0]!]) {
            const size = px(engine, 6);
            const box = new paper.Path.Rectangle({ point: [end.x - size / 2, end.y - size / 2], size: [size, size], insert: false });
            box.fillColor = new paper.Color(scene.edgeEnd);
            add(box);
          }
        }
      });
      if (picks?.item === part && picks.pending) {
        const c = contours[picks.pending.ring];
        if (c) {
          const at = pointAtPos(c, picks.pending.at);
          const circle = new paper.Path.Circle({ center: [at.x, at.y], radius: px(engine, 4), insert: false });
          circle.strokeColor = new paper.Color(scene.edgePick);
          circle.strokeWidth = 2;
          circle.strokeScaling = false;
          add(circle);
        }
      }
    }
  }

  /** A press as the edge tool sees it. */
  press(event: EnginePointer): boolean {
    return this.pick(event.point, event.shiftKey === true);
  }
}

/** A contour's name as shown: "outline", or "hole {n}". */
function shownName(name: string): string {
  const hole = /^hole (\d+)$/.exec(name);
  return hole ? translate("hole {n}", { n: Number(hole[1]) }) : translate(name);
}

/** The stretch between two positions, the shorter way round a closed contour (at most half its nodes). */
export function shorterWay(c: FlatContour, ring: number, a: number, b: number): Stretch {
  if (!c.closed) return { ring, from: Math.min(a, b), to: Math.max(a, b) };
  const forward = (((b - a) % c.span) + c.span) % c.span;
  return forward <= c.span / 2 ? { ring, from: a, to: b } : { ring, from: b, to: a };
}


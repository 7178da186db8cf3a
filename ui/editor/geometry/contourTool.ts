// The contour tool: picks the contours that Outline and Inline work on.
import paper from "paper";
import { translate } from "../../foundation/translate";
import type { EditorEngine } from "../engine/EditorEngine";
import { canvasScenes } from "../engine/scenes";
import type { ContourStats, EnginePointer, ToolLogic } from "../engine/types";
import { contourPaths, outerContours } from "./contours";
import { whichLines } from "./offset";

/** A press this close to a line (screen pixels) picks it. */
export const contourPickPixels = 8;
const markTag = "contourPick";

export function contourSummary(engine: EditorEngine): ContourStats | null {
  if (engine.toolId !== "contour") return null;
  const picked = engine.items().filter((p) => (engine.contourPicks.get(p)?.size ?? 0) > 0);
  const lines = picked.reduce((sum, p) => sum + engine.contourPicks.get(p)!.size, 0);
  const first = picked[0];
  const rings = picked.length === 1 && first ? [...engine.contourPicks.get(first)!].sort((a, b) => a - b).map((i) => i + 1) : [];
  const of = picked.length === 1 && first ? (contourPaths(first)?.length ?? 0) : 0;
  return { rings, of, parts: picked.length, lines };
}

/** The status of the picks: "Outline — line 1 of 2", "Outline — 3 lines on 2 parts" or the whole part. */
function pickStatus(engine: EditorEngine): string {
  const picked = engine.items().filter((p) => (engine.contourPicks.get(p)?.size ?? 0) > 0);
  if (picked.length === 0) return translate("Outline — the whole part (nothing picked)");
  if (picked.length === 1) {
    const part = picked[0]!;
    const label = whichLines([...engine.contourPicks.get(part)!].sort((a, b) => a - b), contourPaths(part)?.length ?? 0);
    return translate("Outline — {label}", { label });
  }
  const lines = picked.reduce((sum, p) => sum + engine.contourPicks.get(p)!.size, 0);
  return translate("Outline — {label}", { label: translate("{n} lines on {parts} parts", { n: lines, parts: picked.length }) });
}

/** Picked contours in the edge-pick colour, 3 px, over the document. */
export function drawContourMarks(engine: EditorEngine): void {
  const chrome = engine.layers.chrome;
  for (const mark of chrome.children.filter((c) => c.data?.[markTag] === true)) mark.remove();
  const colour = new paper.Color(canvasScenes[engine.sceneName].edgePick);
  const matrix = engine.content?.matrix;
  for (const part of engine.items()) {
    const paths = contourPaths(part) ?? [];
    for (const index of engine.contourPicks.get(part) ?? []) {
      const source = paths[index];
      if (!source) continue;
      const mark = source.clone({ insert: false }) as paper.Path;
      if (matrix && !matrix.isIdentity()) mark.transform(matrix);
      mark.strokeColor = colour;
      mark.strokeWidth = 3;
      mark.strokeScaling = false;
      mark.fillColor = null;
      mark.dashArray = [];
      mark.data = { [markTag]: true };
      chrome.addChild(mark);
    }
  }
}

/** Drops every pick; answers whether there were any. */
export function clearContourPick(engine: EditorEngine, report = true): boolean {
  const had = [...engine.contourPicks.values()].some((s) => s.size > 0);
  engine.contourPicks.clear();
  drawContourMarks(engine);
  if (report && had) engine.emit(pickStatus(engine));
  return had;
}

/** Picks the outer contours of every selected unlocked part, unless a group is selected. */
export function seedOuterContours(engine: EditorEngine): void {
  engine.contourPicks.clear();
  const parts = engine.selection().filter((p) => !p.locked);
  if (!parts.some((p) => p instanceof paper.Group)) {
    for (const part of parts) {
      const outer = outerContours(part);
      if (outer.length > 0) engine.contourPicks.set(part, new Set(outer));
    }
  }
  drawContourMarks(engine);
  engine.emit(pickStatus(engine));
}

interface Hit {
  part: paper.Item;
  index: number | null;
}

/** The topmost part with a line within the tolerance of the point; a group hits with no contour. */
function lineAt(engine: EditorEngine, point: paper.Point, tolerance: number): Hit | null {
  const parts = engine.items().filter((p) => p.visible && !p.locked).reverse();
  for (const part of parts) {
    if (!part.bounds.expand(tolerance * 2).contains(point)) continue;
    if (part instanceof paper.Group) {
      const near = part
        .getItems({ class: paper.Path })
        .some((path) => (path as paper.Path).getNearestPoint(point)?.getDistance(point) <= tolerance);
      if (near) return { part, index: null };
      continue;
    }
    const paths = contourPaths(part) ?? [];
    let best: number | null = null;
    let bestDistance = Infinity;
    paths.forEach((path, i) => {
      const nearest = path.getNearestPoint(point);
      const d = nearest ? nearest.getDistance(point) : Infinity;
      if (d <= tolerance && d < bestDistance) {
        best = i;
        bestDistance = d;
      }
    });
    if (best !== null) return { part, index: best };
  }
  return null;
}

/** A press of the contour tool: pick, toggle with Shift, or drop every pick on nothing. */
export function pickContour(engine: EditorEngine, event: EnginePointer): void {
  const tolerance = contourPickPixels / engine.scope.view.zoom;
  const hit = lineAt(engine, event.point, tolerance);
  const shift = event.shiftKey === true;
  if (!hit) {
    if (!shift) clearContourPick(engine);
    return;
  }
  if (hit.index === null) {
    engine.refuse("Outline works on a contour — ungroup this object first");
    return;
  }
  const picks = engine.contourPicks;
  const current = picks.get(hit.part);
  if (shift) {
    const set = current ?? new Set<number>();
    if (set.has(hit.index)) set.delete(hit.index);
    else set.add(hit.index);
    if (set.size === 0) picks.delete(hit.part);
    else picks.set(hit.part, set);
  } else {
    const onlyThis = picks.size === 1 && current?.size === 1 && current.has(hit.index);
    picks.clear();
    if (!onlyThis) picks.set(hit.part, new Set([hit.index]));
  }
  drawContourMarks(engine);
  engine.emit(pickStatus(engine));
}

export function contourToolLogic(engine: EditorEngine): ToolLogic {
  return {
    down: (event) => pickContour(engine, event),
    enter: () => seedOuterContours(engine),
    leave: () => clearContourPick(engine, false),
  };
}

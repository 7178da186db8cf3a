// Guides: vertical (x) and horizontal (y) lines in document units, drawn
// dashed across the drawing. They are engine state only, never saved.
import paper from "paper";
import { translate } from "../../foundation/translate";
import { formatLength } from "../../foundation/units";
import type { EditorEngine } from "../engine/EditorEngine";
import { canvasScenes } from "../engine/scenes";
import { px, tolerancePx } from "./toolIds";

export type GuideAxis = "v" | "h";
export interface GuideRef {
  axis: GuideAxis;
  index: number;
}

/** Guides run this far each way, inches. */
const guideReachIn = 5000;
const guideTag = "guide";

export function guideList(engine: EditorEngine, axis: GuideAxis): number[] {
  return axis === "v" ? engine.guidesX : engine.guidesY;
}

/** The guide within 6 px of a document point (the nearest), or null; hidden guides are never hit. */
export function guideAtPoint(engine: EditorEngine, point: paper.Point): GuideRef | null {
  if (!engine.guidesVisible) return null;
  const reach = px(engine, tolerancePx.stroke);
  let best: GuideRef | null = null;
  let bestDistance = Infinity;
  const consider = (axis: GuideAxis, values: readonly number[], at: number) =>
    values.forEach((value, index) => {
      const d = Math.abs(value - at);
      if (d <= reach && d < bestDistance) {
        best = { axis, index };
        bestDistance = d;
      }
    });
  consider("v", engine.guidesX, point.x);
  consider("h", engine.guidesY, point.y);
  return best;
}

/** Draws every guide dashed (5 on, 4 off); the selected one in the accent colour at 2 px. */
export function drawGuides(engine: EditorEngine): void {
  const chrome = engine.layers.chrome;
  for (const mark of chrome.children.filter((c) => c.data?.[guideTag] !== undefined)) mark.remove();
  if (!engine.guidesVisible) return;
  const scene = canvasScenes[engine.sceneName];
  const reach = guideReachIn * engine.unitsPerInch;
  const draw = (axis: GuideAxis, value: number, index: number) => {
    const selected = engine.selectedGuide?.axis === axis && engine.selectedGuide.index === index;
    const [from, to] =
      axis === "v" ? [new paper.Point(value, -reach), new paper.Point(value, reach)] : [new paper.Point(-reach, value), new paper.Point(reach, value)];
    const line = new paper.Path.Line({ from, to, insert: false });
    line.strokeColor = new paper.Color(selected ? scene.accent : scene.guide);
    line.strokeWidth = selected ? 2 : 1;
    line.strokeScaling = false;
    line.dashArray = [5, 4];
    line.data = { [guideTag]: `${axis}${index}` };
    chrome.addChild(line);
  };
  engine.guidesX.forEach((x, i) => draw("v", x, i));
  engine.guidesY.forEach((y, i) => draw("h", y, i));
}

/** "<position>" of a guide: its coordinate in the display unit. */
export function guidePosition(engine: EditorEngine, value: number): string {
  return formatLength(value / engine.unitsPerInch, "normal");
}

export function selectGuide(engine: EditorEngine, guide: GuideRef | null): void {
  engine.selectedGuide = guide;
  drawGuides(engine);
  engine.emit();
}

/** Moves a guide while it is dragged. */
export function moveGuideTo(engine: EditorEngine, guide: GuideRef, value: number): void {
  const list = guideList(engine, guide.axis);
  if (guide.index < 0 || guide.index >= list.length || !Number.isFinite(value)) return;
  list[guide.index] = value;
  drawGuides(engine);
  engine.callbacks.onStats?.(engine.stats());
}

/** Removes a guide; answers its coordinate, or null for a guide that is not there. */
export function removeGuide(engine: EditorEngine, guide: GuideRef): number | null {
  const list = guideList(engine, guide.axis);
  if (!Number.isInteger(guide.index) || guide.index < 0 || guide.index >= list.length) return null;
  const [value] = list.splice(guide.index, 1);
  const selected = engine.selectedGuide;
  if (selected?.axis === guide.axis) {
    if (selected.index === guide.index) engine.selectedGuide = null;
    else if (selected.index > guide.index) engine.selectedGuide = { axis: selected.axis, index: selected.index - 1 };
  }
  drawGuides(engine);
  return value ?? null;
}

/** Ends a guide drag at `value` (null: where it is): beyond the left or top edge of the view it is removed. */
export function dropGuide(engine: EditorEngine, guide: GuideRef, value: number | null): void {
  const list = guideList(engine, guide.axis);
  if (guide.index < 0 || guide.index >= list.length) return;
  const at = value ?? list[guide.index]!;
  const view = engine.scope.view.bounds;
  const beyond = guide.axis === "v" ? at < view.left : at < view.top;
  if (beyond) {
    removeGuide(engine, guide);
    engine.emit(translate("Guide removed — {position}", { position: guidePosition(engine, at) }));
    return;
  }
  list[guide.index] = at;
  drawGuides(engine);
  engine.emit(translate("Guide {position}", { position: guidePosition(engine, at) }));
}

// Measurements: lines kept on the drawing with their length. They are engine
// state only, never saved. The hovered one shows a delete badge.
import paper from "paper";
import { screenLabel } from "../../canvas/screenLabel";
import { translate } from "../../../foundation/translate";
import { formatLength } from "../../../foundation/units";
import type { EditorEngine } from "../../engine/EditorEngine";
import { canvasScenes } from "../../engine/scenes";
import type { EnginePointer } from "../../engine/types";
import { areaHolds, strokeDistance } from "../hitTest";
import { px, tolerancePx } from "../toolIds";

export interface Measurement {
  from: paper.Point;
  to: paper.Point;
}

const markTag = "measurement";
const labelFont = "ui-monospace, 'DejaVu Sans Mono', monospace";

export function lengthText(engine: EditorEngine, m: Measurement): string {
  return formatLength(m.from.getDistance(m.to) / engine.unitsPerInch, "normal");
}

/** Where the hovered measurement's delete badge sits: 11 px beside its middle. */
export function badgeCentre(engine: EditorEngine, m: Measurement): paper.Point {
  const along = m.to.subtract(m.from);
  const normal = along.length > 0 ? new paper.Point(-along.y, along.x).normalize() : new paper.Point(0, -1);
  return m.from.add(m.to).divide(2).add(normal.multiply(px(engine, tolerancePx.badgeOffset)));
}

function distanceToLine(point: paper.Point, m: Measurement): number {
  const line = new paper.Path.Line({ from: m.from, to: m.to, insert: false });
  return line.getNearestPoint(point).getDistance(point);
}

/** The measurement within reach (pixels) of a document point, or on the hovered one's badge; -1 for none. */
export function measurementAtPoint(engine: EditorEngine, point: paper.Point, reachPx: number = tolerancePx.measureHover): number {
  const hovered = engine.measurements[engine.hoveredMeasurement];
  if (hovered && badgeCentre(engine, hovered).getDistance(point) <= px(engine, tolerancePx.badgeRadius)) return engine.hoveredMeasurement;
  const reach = px(engine, reachPx);
  let best = -1;
  let bestDistance = Infinity;
  engine.measurements.forEach((m, i) => {
    const d = distanceToLine(point, m);
    if (d <= reach && d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  });
  return best;
}

function line(engine: EditorEngine, from: paper.Point, to: paper.Point, colour: paper.Color): paper.Path {
  const path = new paper.Path.Line({ from, to, insert: false });
  path.strokeColor = colour;
  path.strokeWidth = 1;
  path.strokeScaling = false;
  path.data = { [markTag]: true };
  engine.layers.chrome.addChild(path);
  return path;
}

function label(engine: EditorEngine, at: paper.Point, text: string, colour: paper.Color): void {
  const t = screenLabel({ point: at, content: text, fontFamily: labelFont, screenPx: 12, unitsPerPx: px(engine, 1) });
  t.fillColor = colour;
  t.data = { [markTag]: true };
  engine.layers.chrome.addChild(t);
}

/** Draws the kept measurements: end ticks of 5 px, the length at the middle, the hovered one in the accent colour with its badge. */
export function drawMeasurements(engine: EditorEngine): void {
  for (const mark of engine.layers.chrome.children.filter((c) => c.data?.[markTag] === true)) mark.remove();
  const scene = canvasScenes[engine.sceneName];
  engine.measurements.forEach((m, i) => {
    const hovered = i === engine.hoveredMeasurement;
    const colour = new paper.Color(hovered ? scene.accent : scene.measure);
    line(engine, m.from, m.to, colour);
    const along = m.to.subtract(m.from);
    const tick = (along.length > 0 ? new paper.Point(-along.y, along.x).normalize() : new paper.Point(0, 1)).multiply(px(engine, 5));
    for (const end of [m.from, m.to]) line(engine, end.subtract(tick), end.add(tick), colour);
    // The length sits just off the line, on the side away from the badge.
    const away = tick.normalize().multiply(-px(engine, 4));
    label(engine, m.from.add(m.to).divide(2).add(away), lengthText(engine, m), colour);
    if (hovered) {
      const centre = badgeCentre(engine, m);
      const badge = new paper.Path.Circle({ center: centre, radius: px(engine, tolerancePx.badgeRadius), insert: false });
      badge.fillColor = colour;
      badge.data = { [markTag]: true, badge: true };
      engine.layers.chrome.addChild(badge);
      const arm = px(engine, 3.5);
      for (const [dx, dy] of [[arm, arm], [arm, -arm]] as const) {
        const cross = line(engine, centre.subtract([dx, dy]), centre.add([dx, dy]), new paper.Color(scene.handleFill));
        cross.strokeWidth = 1.5;
      }
    }
  });
}

/** Hovering: the measurement under the pointer is drawn as hovered. */
export function hoverMeasurement(engine: EditorEngine, point: paper.Point): void {
  const index = measurementAtPoint(engine, point);
  if (index === engine.hoveredMeasurement) return;
  engine.hoveredMeasurement = index;
  drawMeasurements(engine);
}

export function deleteMeasurement(engine: EditorEngine, index: number): void {
  const m = Number.isInteger(index) ? engine.measurements[index] : undefined;
  if (!m) {
    engine.refuse("No measurement there");
    return;
  }
  const text = lengthText(engine, m);
  engine.measurements.splice(index, 1);
  engine.hoveredMeasurement = -1;
  drawMeasurements(engine);
  engine.emit(translate("Dimension removed — {length}", { length: text }));
}

/** A press on the hovered measurement's badge deletes it; answers whether it did. */
export function pressBadge(engine: EditorEngine, event: EnginePointer): boolean {
  const m = engine.measurements[engine.hoveredMeasurement];
  if (!m || badgeCentre(engine, m).getDistance(event.point) > px(engine, tolerancePx.badgeRadius)) return false;
  deleteMeasurement(engine, engine.hoveredMeasurement);
  return true;
}

export function removeMeasurementsOnSelection(engine: EditorEngine): void {
  const parts = engine.selection();
  if (parts.length === 0) {
    engine.refuse("Select the part whose measurements to remove");
    return;
  }
  if (engine.measurements.length === 0) {
    engine.refuse("No measurements on the drawing");
    return;
  }
  const reach = px(engine, tolerancePx.stroke);
  const onPart = (point: paper.Point) => parts.some((p) => strokeDistance(p, point) <= reach || areaHolds(p, point));
  const kept = engine.measurements.filter((m) => !onPart(m.from) && !onPart(m.to));
  const removed = engine.measurements.length - kept.length;
  if (removed === 0) {
    engine.refuse("No measurements start on the selected part — use View → Clear All Measurements");
    return;
  }
  engine.measurements = kept;
  engine.hoveredMeasurement = -1;
  drawMeasurements(engine);
  engine.emit(translate("Removed {n} measurements", { n: removed }));
}

export function clearMeasurements(engine: EditorEngine): void {
  const n = engine.measurements.length;
  if (n === 0) {
    engine.refuse("No measurements on the drawing");
    return;
  }
  engine.measurements = [];
  engine.hoveredMeasurement = -1;
  drawMeasurements(engine);
  engine.emit(translate("Cleared {n} measurements", { n }));
}

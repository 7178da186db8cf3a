// The grid on the `grid` layer: lines every gridSizeIn × 1, 2, 5, 10, … so
// that they stay at least 10 px apart, over the view grown by its own size on
// each side; redrawn when the view leaves that area or the step changes.
import paper from "paper";
import { formatGridSize } from "../../../foundation/grid";
import { translate } from "../../../foundation/translate";
import { niceSteps } from "../../../foundation/units";
import type { EditorEngine } from "../../engine/EditorEngine";
import { canvasScenes } from "../../engine/scenes";

/** Shown lines are at least this far apart, pixels. */
export const gridMinimumPx = 10;
/** At most this many lines over the drawn area. */
export const gridMaximumLines = 1200;

/** The area the grid covers for a view: the view grown by its width and height on each side. */
export function gridArea(view: paper.Rectangle): paper.Rectangle {
  return new paper.Rectangle(view.left - view.width, view.top - view.height, view.width * 3, view.height * 3);
}

/** The drawn step in inches at a zoom (pixels per inch), or null when none qualifies. */
export function drawnStepIn(sizeIn: number, pixelsPerInch: number, areaWidthIn: number, areaHeightIn: number): number | null {
  for (const step of niceSteps(sizeIn, 9)) {
    if (step * pixelsPerInch < gridMinimumPx) continue;
    if ((areaWidthIn + areaHeightIn) / step > gridMaximumLines) continue;
    return step;
  }
  return null;
}

interface GridDrawn {
  area: paper.Rectangle;
  step: number | null;
}

const drawnGrids = new WeakMap<EditorEngine, GridDrawn>();

function currentStep(engine: EditorEngine): { area: paper.Rectangle; step: number | null } {
  const upi = engine.unitsPerInch;
  const area = gridArea(engine.scope.view.bounds);
  const step = drawnStepIn(engine.gridSizeIn, engine.scope.view.zoom * upi, area.width / upi, area.height / upi);
  return { area, step };
}

/** The step sentence: the size, "<size> — too fine to draw at this zoom" or "<size>, drawn every <step> at this zoom". */
export function gridStepText(engine: EditorEngine): string {
  const size = formatGridSize(engine.gridSizeIn);
  const { step } = currentStep(engine);
  if (step === null) return translate("{size} — too fine to draw at this zoom", { size });
  if (Math.abs(step - engine.gridSizeIn) < 1e-9) return size;
  return translate("{size}, drawn every {step} at this zoom", { size, step: formatGridSize(step) });
}

/** Draws the grid when the view has left the drawn area or the step changed (always with `force`). */
export function drawGrid(engine: EditorEngine, force = false): void {
  const layer = engine.layers.grid;
  if (!engine.showGrid) {
    layer.removeChildren();
    drawnGrids.delete(engine);
    return;
  }
  const view = engine.scope.view.bounds;
  const { area, step } = currentStep(engine);
  const drawn = drawnGrids.get(engine);
  if (!force && drawn && drawn.step === step && drawn.area.contains(view)) return;
  layer.removeChildren();
  drawnGrids.set(engine, { area, step });
  if (step === null) return;
  const unit = step * engine.unitsPerInch;
  const lines = new paper.CompoundPath({ insert: false });
  for (let x = Math.ceil(area.left / unit) * unit; x <= area.right; x += unit) {
    lines.addChild(new paper.Path.Line({ from: [x, area.top], to: [x, area.bottom], insert: false }));
  }
  for (let y = Math.ceil(area.top / unit) * unit; y <= area.bottom; y += unit) {
    lines.addChild(new paper.Path.Line({ from: [area.left, y], to: [area.right, y], insert: false }));
  }
  lines.strokeColor = new paper.Color(canvasScenes[engine.sceneName].grid);
  lines.strokeWidth = 1;
  lines.strokeScaling = false;
  lines.name = "grid";
  layer.addChild(lines);
}

export function setShowGrid(engine: EditorEngine, on: boolean, announce: boolean): void {
  engine.showGrid = on;
  drawGrid(engine, true);
  if (!announce) {
    engine.emit();
    return;
  }
  if (on) engine.emit(translate("Show Grid — {step}", { step: gridStepText(engine) }));
  else engine.emit("Grid hidden");
}

export function setGridSize(engine: EditorEngine, sizeIn: number, announce: boolean): void {
  if (!(Number.isFinite(sizeIn) && sizeIn > 0)) return;
  engine.gridSizeIn = sizeIn;
  drawGrid(engine, true);
  if (announce) engine.emit(translate("Grid — {step}", { step: gridStepText(engine) }));
  else engine.emit();
}

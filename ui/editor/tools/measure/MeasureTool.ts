// The measure tool: a line from the press to the pointer, snapped to nodes and
// lines, kept on the drawing when it is at least 3 px long.
import paper from "paper";
import { screenLabel } from "../../canvas/screenLabel";
import { translate } from "../../../foundation/translate";
import type { EditorEngine } from "../../engine/EditorEngine";
import { canvasScenes } from "../../engine/scenes";
import type { EnginePointer } from "../../engine/types";
import { primaryHeld } from "../Captured";
import { cursorAt } from "../cursors";
import { px, tolerancePx } from "../toolIds";
import { Tool, ToolState } from "../ToolState";
import { drawMeasurements, hoverMeasurement, lengthText, pressBadge } from "./measurements";

/** A measurement shorter than this on screen (pixels) is not kept. */
export const shortestMeasurePx = 3;

export interface MeasureSnap {
  point: paper.Point;
  kind: "node" | "line" | null;
}

function leaves(item: paper.Item): paper.Path[] {
  if (item instanceof paper.Path) return [item];
  return (item.children ?? []).flatMap(leaves);
}

/** The nearest node within 10 px, else the nearest point on a line within 8 px, else the point itself (Alt: no snap). */
export function measureSnap(engine: EditorEngine, point: paper.Point, alt: boolean): MeasureSnap {
  if (alt) return { point, kind: null };
  const parts = engine.items().filter((p) => !p.locked && p.visible);
  const nodeReach = px(engine, tolerancePx.measureNode);
  let node: paper.Point | null = null;
  let nodeDistance = Infinity;
  for (const path of parts.flatMap(leaves)) {
    for (const segment of path.segments) {
      const d = segment.point.getDistance(point);
      if (d <= nodeReach && d < nodeDistance) {
        node = segment.point;
        nodeDistance = d;
      }
    }
  }
  if (node) return { point: node.clone(), kind: "node" };
  const lineReach = px(engine, tolerancePx.measureLine);
  let onLine: paper.Point | null = null;
  let lineDistance = Infinity;
  for (const path of parts.flatMap(leaves)) {
    if (path.segments.length === 0 || !path.bounds.expand(2 * lineReach).contains(point)) continue;
    const near = path.getNearestPoint(point);
    const d = near.getDistance(point);
    if (d <= lineReach && d < lineDistance) {
      onLine = near;
      lineDistance = d;
    }
  }
  return onLine ? { point: onLine, kind: "line" } : { point, kind: null };
}

const draftTag = "measureDraft";

class MeasureIdle extends ToolState<MeasureTool> {
  override onPointerDown(event: EnginePointer): void {
    if (pressBadge(this.engine, event)) return;
    this.transition("measuring", measureSnap(this.engine, event.point, event.altKey === true).point);
  }

  override onPointerMove(event: EnginePointer): void {
    hoverMeasurement(this.engine, event.point);
    this.engine.setCursor(cursorAt(this.engine, event.point));
  }
}

class Measuring extends ToolState<MeasureTool> {
  private from = new paper.Point(0, 0);

  override onEnter(info: unknown): void {
    this.from = info as paper.Point;
  }

  override onPointerMove(event: EnginePointer): void {
    if (!primaryHeld(event)) return;
    const engine = this.engine;
    const snap = measureSnap(engine, event.point, event.altKey === true);
    this.clear();
    const colour = new paper.Color(canvasScenes[engine.sceneName].measure);
    const add = (item: paper.Item) => {
      item.data = { [draftTag]: true };
      engine.layers.chrome.addChild(item);
    };
    const line = new paper.Path.Line({ from: this.from, to: snap.point, insert: false });
    line.strokeColor = colour;
    line.strokeWidth = 1;
    line.strokeScaling = false;
    add(line);
    const text = lengthText(engine, { from: this.from, to: snap.point });
    const label = screenLabel({ point: snap.point.add([px(engine, 8), 0]), content: text, fontFamily: "monospace", screenPx: 12, unitsPerPx: px(engine, 1) });
    label.fillColor = colour;
    add(label);
    if (snap.kind) {
      const marker =
        snap.kind === "node"
          ? new paper.Path.Circle({ center: snap.point, radius: px(engine, 5), insert: false })
          : new paper.Path.Rectangle({ rectangle: new paper.Rectangle(snap.point.subtract(px(engine, 4)), new paper.Size(px(engine, 8), px(engine, 8))), insert: false });
      marker.strokeColor = colour;
      marker.strokeWidth = 1;
      marker.strokeScaling = false;
      add(marker);
    }
    engine.emit(translate("Measure {length}", { length: text }));
  }

  override onPointerUp(event: EnginePointer): void {
    const engine = this.engine;
    this.clear();
    this.transition("idle");
    const to = measureSnap(engine, event.point, event.altKey === true).point;
    if (this.from.getDistance(to) * engine.scope.view.zoom < shortestMeasurePx) return;
    const m = { from: this.from, to };
    engine.measurements.push(m);
    drawMeasurements(engine);
    engine.emit(
      translate("Measure {length} — {n} measurements on the drawing", { length: lengthText(engine, m), n: engine.measurements.length }),
    );
  }

  override onCancel(): void {
    this.clear();
  }

  private clear(): void {
    for (const mark of this.engine.layers.chrome.children.filter((c) => c.data?.[draftTag] === true)) mark.remove();
  }
}

export class MeasureTool extends Tool {
  constructor(engine: EditorEngine) {
    super(engine, "measure");
    this.add("idle", new MeasureIdle(this));
    this.add("measuring", new Measuring(this));
  }
}

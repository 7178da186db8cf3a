// The slice tool: at rest (the selection's centre cross and the axis hints near
// the pointer), drawing the line (straightened onto an axis and centred on the
// selection), and in arc mode the draft that the pointer bends before the
// click that cuts. The slice settings live in `SliceState`.
import paper from "paper";
import { log } from "../../../foundation/log";
import type { EditorEngine } from "../../engine/EditorEngine";
import { canvasScenes } from "../../engine/scenes";
import type { EnginePointer } from "../../engine/types";
import { arcThrough } from "../node/nodeGeometry";
import { px } from "../toolIds";
import { Tool, ToolState } from "../ToolState";
import { commitSlice, cutInHalf, type SliceMode, type SlicePath, type SliceReach } from "./sliceCut";

/** Straightening: within 4 degrees of an axis, 9 once on it. */
const snapDeg = 4;
const holdDeg = 9;
/** Centring on the selection: within 10 px, 26 once centred. */
const centrePx = 10;
const centreHoldPx = 26;
/** A draft needs a chord of at least 3 px; rises snap within 10 px; the axis hints show within 40 px. */
const chordPx = 3;
const risePx = 10;
const hintPx = 40;
/** A rise under this (inches) cuts straight; arcs are flattened to this. */
const flatIn = 0.001;

const guideTag = "sliceGuide";

export interface SliceDraft {
  from: paper.Point;
  to: paper.Point;
  rise: number;
  axis: "h" | "v" | null;
  centred: boolean;
}

export class SliceState {
  mode: SliceMode = "straight";
  path: SlicePath = "close";
  reach: SliceReach = "edges";
  guide: [paper.Point, paper.Point] | null = null;
  draft: SliceDraft | null = null;
  snapped = false;
  axis: "h" | "v" | null = null;
  centred = false;
  /** The last cut the tool started (its geometry engine may still be loading). */
  lastCommit: Promise<boolean> | null = null;

  constructor(private readonly engine: EditorEngine) {}

  /** Every tool change starts again from a straight, closing cut to the edges. */
  reset(): void {
    this.mode = "straight";
    this.path = "close";
    this.reach = "edges";
    this.clearDraft();
  }

  clearDraft(): void {
    this.guide = null;
    this.draft = null;
    this.snapped = false;
    this.axis = null;
    this.centred = false;
    clearGuide(this.engine);
  }

  setMode(mode: SliceMode): void {
    this.cancel(false);
    this.mode = mode;
    this.engine.emit(mode === "arc" ? "Slice — arc" : "Slice — straight");
  }

  setPath(path: SlicePath): void {
    this.cancel(false);
    this.path = path;
    this.engine.emit(path === "open" ? "Slice — open path" : "Slice — close path");
  }

  setReach(reach: SliceReach): void {
    this.cancel(false);
    this.reach = reach;
    this.engine.emit(reach === "drawn" ? "Slice — only where drawn" : "Slice — to the edges");
  }

  /** Cancels a draft; answers whether there was one. */
  cancel(report = true): boolean {
    const had = this.draft !== null;
    if (had) {
      this.clearDraft();
      const tool = this.engine.tools.get("slice");
      if (tool && tool.currentName !== "idle") tool.transition("idle");
      if (report) this.engine.emit("Slice cancelled");
    }
    return had;
  }

  stats(): Record<string, unknown> {
    const upi = this.engine.unitsPerInch;
    const chord = this.draft ? [this.draft.from, this.draft.to] : this.guide;
    return {
      mode: this.mode,
      path: this.path,
      reach: this.reach,
      stage: this.draft ? "bulge" : this.guide ? "chord" : "idle",
      centre: this.engine.selection().length > 0,
      snapped: this.snapped,
      axis: this.axis,
      latched: this.axis !== null && this.centred,
      lengthIn: chord ? chord[0]!.getDistance(chord[1]!) / upi : 0,
      riseIn: this.draft ? this.draft.rise / upi : 0,
    };
  }

  commit(points: paper.Point[]): Promise<boolean> {
    this.lastCommit = commitSlice(this.engine, points, "Slice", false, { path: this.path, reach: this.reach });
    return this.lastCommit;
  }

  cutInHalf(axis: "h" | "v"): Promise<boolean> {
    return cutInHalf(this.engine, axis, { path: this.path, reach: this.reach });
  }
}

function clearGuide(engine: EditorEngine): void {
  for (const mark of engine.layers.chrome.children.filter((c) => c.data?.[guideTag] === true)) mark.remove();
}

function drawGuide(engine: EditorEngine, points: readonly paper.Point[], latched: boolean): void {
  clearGuide(engine);
  const scene = canvasScenes[engine.sceneName];
  const line = new paper.Path({ segments: points.map((p) => p.clone()), insert: false });
  line.strokeColor = new paper.Color(latched ? scene.accent : scene.measure);
  line.strokeWidth = latched ? 2 : 1;
  line.strokeScaling = false;
  line.dashArray = latched ? [] : [6, 3];
  line.data = { [guideTag]: true };
  line.locked = true;
  engine.layers.chrome.addChild(line);
}

/** The selection's centre cross, and the axis lines through it within 40 px of the pointer. */
function drawHints(engine: EditorEngine, pointer: paper.Point | null): void {
  clearGuide(engine);
  const box = engine.selectionBounds();
  if (!box) return;
  const scene = canvasScenes[engine.sceneName];
  const c = box.center;
  const add = (from: paper.Point, to: paper.Point, dashed: boolean) => {
    const line = new paper.Path.Line({ from, to, insert: false });
    line.strokeColor = new paper.Color(scene.accent);
    line.strokeWidth = dashed ? 1 : 2;
    line.strokeScaling = false;
    if (dashed) {
      line.dashArray = [4, 4];
      line.opacity = 0.6;
    }
    line.data = { [guideTag]: true };
    line.locked = true;
    engine.layers.chrome.addChild(line);
  };
  const arm = px(engine, 5);
  add(c.add([-arm, 0]), c.add([arm, 0]), false);
  add(c.add([0, -arm]), c.add([0, arm]), false);
  if (!pointer) return;
  const beyond = px(engine, 16);
  if (Math.abs(pointer.y - c.y) <= px(engine, hintPx)) add(new paper.Point(box.left - beyond, c.y), new paper.Point(box.right + beyond, c.y), true);
  if (Math.abs(pointer.x - c.x) <= px(engine, hintPx)) add(new paper.Point(c.x, box.top - beyond), new paper.Point(c.x, box.bottom + beyond), true);
}

/** While a centred line is drawn: its axis through the selection's centre (in arc mode the axis square to the chord). */
function drawAxis(engine: EditorEngine, axis: "h" | "v", latched: boolean): void {
  const box = engine.selectionBounds();
  if (!box) return;
  const scene = canvasScenes[engine.sceneName];
  const c = box.center;
  const beyond = px(engine, 16);
  const [from, to] =
    axis === "h" ? [new paper.Point(box.left - beyond, c.y), new paper.Point(box.right + beyond, c.y)] : [new paper.Point(c.x, box.top - beyond), new paper.Point(c.x, box.bottom + beyond)];
  const line = new paper.Path.Line({ from, to, insert: false });
  line.strokeColor = new paper.Color(scene.accent);
  line.strokeWidth = latched ? 2 : 1;
  line.strokeScaling = false;
  if (!latched) {
    line.dashArray = [4, 4];
    line.opacity = 0.6;
  }
  line.data = { [guideTag]: true };
  line.locked = true;
  engine.layers.chrome.addChild(line);
}

function inches2(engine: EditorEngine, p: paper.Point): [number, number] {
  const r = (v: number) => Math.round((v / engine.unitsPerInch) * 100) / 100;
  return [r(p.x), r(p.y)];
}

abstract class SliceStateBase extends ToolState<SliceTool> {
  protected get slice(): SliceState {
    return this.engine.slice;
  }
}

class SliceIdle extends SliceStateBase {
  override onPointerDown(event: EnginePointer): void {
    this.transition("drawing", event.point);
  }

  override onPointerMove(event: EnginePointer): void {
    drawHints(this.engine, event.point);
  }
}

class SliceDrawing extends SliceStateBase {
  private press = new paper.Point(0, 0);
  private dragged = false;

  override onEnter(info: unknown): void {
    this.press = info as paper.Point;
    this.dragged = false;
    this.slice.snapped = false;
    this.slice.axis = null;
    this.slice.centred = false;
  }

  override onPointerMove(event: EnginePointer): void {
    if (event.point.equals(this.press)) return;
    this.dragged = true;
    const [from, to] = this.straighten(this.press, event.point, event.shiftKey === true);
    this.slice.guide = [from, to];
    const latched = this.slice.axis !== null && this.slice.centred;
    drawGuide(this.engine, [from, to], latched);
    if (this.slice.centred && this.slice.axis !== null) {
      const square = this.slice.axis === "h" ? "v" : "h";
      drawAxis(this.engine, this.slice.mode === "arc" ? square : this.slice.axis, latched);
    }
    this.engine.emit();
  }

  override onPointerUp(event: EnginePointer): void {
    const engine = this.engine;
    const slice = this.slice;
    const guide = slice.guide;
    if (!this.dragged || !guide) {
      slice.clearDraft();
      this.transition("idle");
      return;
    }
    log.info("slice gesture", {
      mode: slice.mode,
      path: slice.path,
      reach: slice.reach,
      fromIn: inches2(engine, guide[0]),
      toIn: inches2(engine, guide[1]),
      selected: engine.selection().length,
    });
    void event;
    if (slice.mode === "arc") {
      if (guide[0].getDistance(guide[1]) < px(engine, chordPx)) {
        slice.clearDraft();
        this.transition("idle");
        return;
      }
      slice.draft = { from: guide[0], to: guide[1], rise: 0, axis: slice.axis, centred: slice.centred };
      this.transition("bending");
      engine.emit("Slice — move to bend the cut, click to cut");
      return;
    }
    slice.clearDraft();
    this.transition("idle");
    void slice.commit([guide[0], guide[1]]);
  }

  override onCancel(): void {
    this.slice.clearDraft();
  }

  /** The line from the press to the pointer, onto an axis and onto the selection's centre where near. */
  private straighten(a: paper.Point, b: paper.Point, shift: boolean): [paper.Point, paper.Point] {
    const slice = this.slice;
    const engine = this.engine;
    let from = a;
    let to = b;
    const d = to.subtract(from);
    const angle = Math.abs(((Math.atan2(d.y, d.x) * 180) / Math.PI) % 180);
    const offH = Math.min(angle, 180 - angle);
    const offV = Math.abs(angle - 90);
    const reach = slice.axis !== null ? holdDeg : snapDeg;
    let axis: "h" | "v" | null = null;
    if (shift) axis = offH <= offV ? "h" : "v";
    else if (offH <= reach) axis = "h";
    else if (offV <= reach) axis = "v";
    if (axis) {
      const mid = from.add(to).divide(2);
      const half = d.length / 2;
      const sx = d.x >= 0 ? 1 : -1;
      const sy = d.y >= 0 ? 1 : -1;
      const step = axis === "h" ? new paper.Point(sx * half, 0) : new paper.Point(0, sy * half);
      from = mid.subtract(step);
      to = mid.add(step);
    }
    slice.axis = axis;
    let centred = false;
    const box = engine.selectionBounds();
    if (box && !to.subtract(from).isZero()) {
      const c = box.center;
      const unit = to.subtract(from).normalize();
      const normal = new paper.Point(-unit.y, unit.x);
      const side = c.subtract(from).dot(normal);
      const within = px(engine, slice.centred ? centreHoldPx : centrePx);
      if (Math.abs(side) <= within) {
        from = from.add(normal.multiply(side));
        to = to.add(normal.multiply(side));
        centred = true;
        if (slice.mode === "arc") {
          const mid = from.add(to).divide(2);
          const along = c.subtract(mid).dot(unit);
          if (Math.abs(along) <= within) {
            from = from.add(unit.multiply(along));
            to = to.add(unit.multiply(along));
          }
        }
      }
    }
    slice.centred = centred;
    slice.snapped = axis !== null || centred;
    return [from, to];
  }
}

/** The points of a draft's cut: straight under 0.001 in of rise, else its arc flattened at 0.001 in. */
export function draftPoints(engine: EditorEngine, draft: SliceDraft): paper.Point[] {
  const flat = flatIn * engine.unitsPerInch;
  if (Math.abs(draft.rise) < flat) return [draft.from, draft.to];
  const chord = draft.to.subtract(draft.from);
  const normal = new paper.Point(-chord.y, chord.x).normalize();
  const top = draft.from.add(draft.to).divide(2).add(normal.multiply(draft.rise));
  const arc = arcThrough(draft.from, top, draft.to);
  const path = new paper.Path({ segments: arc.map((n) => new paper.Segment(n.point, n.handleIn, n.handleOut)), insert: false });
  path.flatten(flat);
  return path.segments.map((s) => s.point.clone());
}

class SliceBending extends SliceStateBase {
  override onPointerMove(event: EnginePointer): void {
    const engine = this.engine;
    const draft = this.slice.draft;
    if (!draft) return;
    const chord = draft.to.subtract(draft.from);
    const normal = new paper.Point(-chord.y, chord.x).normalize();
    const mid = draft.from.add(draft.to).divide(2);
    let rise = event.point.subtract(mid).dot(normal);
    const box = engine.selectionBounds();
    if (box) {
      const centreRise = box.center.subtract(mid).dot(normal);
      if (Math.abs(rise - centreRise) <= px(engine, risePx)) {
        rise = centreRise;
        this.slice.snapped = true;
      }
    }
    const limit = 0.9 * (chord.length / 2);
    draft.rise = Math.max(-limit, Math.min(limit, rise));
    drawGuide(engine, draftPoints(engine, draft), draft.axis !== null && draft.centred);
    engine.emit();
  }

  override onPointerUp(): void {
    const slice = this.slice;
    const draft = slice.draft;
    this.transition("idle");
    if (!draft) return;
    const points = draftPoints(this.engine, draft);
    slice.clearDraft();
    void slice.commit(points);
  }

  override onCancel(): void {
    this.slice.clearDraft();
  }
}

export class SliceTool extends Tool {
  constructor(engine: EditorEngine) {
    super(engine, "slice");
    this.add("idle", new SliceIdle(this));
    this.add("drawing", new SliceDrawing(this));
    this.add("bending", new SliceBending(this));
  }

  /** A draft waits between gestures; the tool counts as busy only while the line is being drawn. */
  override busy(): boolean {
    return this.currentName === "drawing";
  }

  override onLeave(): void {
    this.engine.slice.reset();
    if (this.currentName !== "idle") this.transition("idle");
  }
}

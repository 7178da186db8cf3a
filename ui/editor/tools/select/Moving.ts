// Moving the selection with snapping; the moved parts' wrap and ghost data
// follow on release. A move that moves nothing leaves the document clean.
import paper from "paper";
import type { EnginePointer } from "../../engine/types";
import { transformPartData, translateParts } from "../../engine/partTransform";
import { drawSelectionMarks, moveSelectionMarks } from "../../engine/selection";
import { AutoPan } from "../autoPan";
import { primaryHeld } from "../Captured";
import { clearSnapLines, drawSnapLines, gatherTargets, snapMove, type HeldSnap, type SnapTargets } from "../snapping";
import { tolerancePx } from "../toolIds";
import { ToolState } from "../ToolState";
import type { SelectTool } from "./SelectTool";

export class Moving extends ToolState<SelectTool> {
  private parts: paper.Item[] = [];
  private origin = new paper.Point(0, 0);
  private startView = new paper.Point(0, 0);
  private box = new paper.Rectangle(0, 0, 0, 0);
  private targets: SnapTargets = { x: [], y: [], grid: null };
  private held: { x: HeldSnap | null; y: HeldSnap | null } = { x: null, y: null };
  private applied = new paper.Point(0, 0);
  private started = false;
  /** The selection's marks are drawn for this drag; moves carry them along. */
  private marksDrawn = false;
  /** The painter has been told what the drag moves, before its first step. */
  private painterTold = false;
  private alt = false;
  private autoPan: AutoPan | null = null;

  override onEnter(info: unknown): void {
    const event = info as EnginePointer;
    const engine = this.engine;
    this.parts = engine.selection();
    this.origin = event.point;
    this.startView = this.viewPoint(event);
    this.box = this.parts.map((p) => p.bounds).reduce((a, b) => a.unite(b));
    this.targets = gatherTargets(engine, new Set(this.parts));
    this.held = { x: null, y: null };
    this.applied = new paper.Point(0, 0);
    this.started = false;
    this.painterTold = false;
    // The marks the selection has at the press are carried along from the first move.
    const marks = engine.layers.chrome.children.filter((c) => c.data?.selectionMark === true);
    this.marksDrawn = marks.some((m) => m.data.kind === "box") && marks.filter((m) => m.data.kind === "outline").length === this.parts.length;
    this.alt = event.altKey === true;
    this.autoPan = new AutoPan(engine, (x, y) => this.follow(engine.scope.view.viewToProject(new paper.Point(x, y))));
  }

  override onPointerMove(event: EnginePointer): void {
    if (!primaryHeld(event)) return;
    this.alt = event.altKey === true;
    const view = this.viewPoint(event);
    if (!this.started && view.getDistance(this.startView) >= tolerancePx.dragStart) this.started = true;
    this.follow(event.point);
    if (this.started) this.autoPan?.update(view.x, view.y);
  }

  override onPointerUp(): void {
    this.finish();
    this.transition("idle");
  }

  override onCancel(): void {
    this.finish();
  }

  override onExit(): void {
    this.engine.painter.dragEnded();
    this.autoPan?.stop();
    this.autoPan = null;
  }

  /** Moves the selection so that it follows the pointer at `point`, snapped. */
  private follow(point: paper.Point): void {
    const engine = this.engine;
    const raw = point.subtract(this.origin);
    let delta = raw;
    if (this.alt) this.held = { x: null, y: null };
    else ({ delta, held: this.held } = snapMove(engine, this.box, raw, this.targets, this.held));
    const step = delta.subtract(this.applied);
    // Before the first step moves anything, the painter keeps what the parts and their marks look like.
    if (!step.isZero() && !this.painterTold) {
      engine.painter.draggingFrom([...this.parts, ...this.carriedMarks()], this.applied);
      this.painterTold = true;
    }
    if (!step.isZero()) translateParts(this.parts, new paper.Matrix().translate(step));
    this.applied = delta;
    if (this.alt) clearSnapLines(engine);
    else drawSnapLines(engine, this.held);
    if (this.marksDrawn) moveSelectionMarks(engine, step, new paper.Rectangle(this.box.point.add(delta), this.box.size));
    else drawSelectionMarks(engine);
    this.marksDrawn = true;
    engine.painter.dragging([...this.parts, ...this.carriedMarks()], delta);
    engine.callbacks.onStats?.(engine.stats());
  }

  private finish(): void {
    const engine = this.engine;
    engine.painter.dragEnded();
    this.autoPan?.stop();
    clearSnapLines(engine);
    if (this.applied.isZero()) return;
    const matrix = new paper.Matrix().translate(this.applied.x, this.applied.y);
    for (const part of this.parts) transformPartData(part, matrix);
    this.applied = new paper.Point(0, 0);
    engine.setDirty(true);
    engine.redrawMarks();
    drawSelectionMarks(engine);
    engine.emit();
  }

  /** The selection's marks that move with it as they are. The dashed box is painted afresh: dashes cut to the view may fall a pixel apart on a moved bitmap. */
  private carriedMarks(): paper.Item[] {
    return this.engine.layers.chrome.children.filter((c) => c.data?.selectionMark === true && (c.data.kind === "outline" || c.data.kind === "handle"));
  }

  private viewPoint(event: EnginePointer): paper.Point {
    if (event.viewX !== undefined && event.viewY !== undefined) return new paper.Point(event.viewX, event.viewY);
    return this.engine.scope.view.projectToView(event.point);
  }
}

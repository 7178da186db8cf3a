// Auto-pan: while a drag is under way, a pointer near a canvas edge scrolls
// the view that way, and the drag is applied again where the pointer now is.
import type { EditorEngine } from "../engine/EditorEngine";
import { panBy } from "../engine/view";
import { autoPanFrameCapMs, autoPanSpeed, tolerancePx } from "./toolIds";

/** Animation frames and the time, injectable for tests. */
export interface FrameClock {
  now(): number;
  request(run: () => void): number;
  cancel(handle: number): void;
}

export const pageFrameClock: FrameClock = {
  now: () => (typeof performance !== "undefined" ? performance.now() : Date.now()),
  request(run) {
    const raf = (globalThis as { requestAnimationFrame?: (cb: () => void) => number }).requestAnimationFrame;
    return typeof raf === "function" ? raf(run) : (setTimeout(run, 16) as unknown as number);
  },
  cancel(handle) {
    const caf = (globalThis as { cancelAnimationFrame?: (h: number) => void }).cancelAnimationFrame;
    if (typeof caf === "function") caf(handle);
    else clearTimeout(handle);
  },
};

/** Scroll speed towards one edge for a pointer at `at` on a side `size` long (pixels per second, signed). */
export function edgeSpeed(at: number, size: number): number {
  const band = tolerancePx.autoPanBand;
  const full = tolerancePx.autoPanFull;
  const nearStart = band - at;
  const nearEnd = band - (size - at);
  if (nearEnd > 0) return (Math.min(nearEnd, full) / full) * autoPanSpeed;
  if (nearStart > 0) return -(Math.min(nearStart, full) / full) * autoPanSpeed;
  return 0;
}

export class AutoPan {
  private handle: number | null = null;
  private last = 0;
  private viewX = 0;
  private viewY = 0;

  constructor(
    private readonly engine: EditorEngine,
    /** Applies the drag again at the pointer's document position after the view moved. */
    private readonly reapply: (viewX: number, viewY: number) => void,
  ) {}

  /** The pointer's latest position in view pixels; starts or stops the scrolling as needed. */
  update(viewX: number, viewY: number): void {
    this.viewX = viewX;
    this.viewY = viewY;
    if (this.velocity().some((v) => v !== 0)) this.start();
    else this.stop();
  }

  running(): boolean {
    return this.handle !== null;
  }

  stop(): void {
    if (this.handle !== null) this.engine.frameClock.cancel(this.handle);
    this.handle = null;
  }

  private velocity(): [number, number] {
    const { width, height } = this.engine.scope.view.viewSize;
    return [edgeSpeed(this.viewX, width), edgeSpeed(this.viewY, height)];
  }

  private start(): void {
    if (this.handle !== null) return;
    this.last = this.engine.frameClock.now();
    this.handle = this.engine.frameClock.request(() => this.frame());
  }

  private frame(): void {
    this.handle = null;
    if (this.engine.destroyed || !this.engine.active) return;
    const now = this.engine.frameClock.now();
    const seconds = Math.min(now - this.last, autoPanFrameCapMs) / 1000;
    this.last = now;
    const [vx, vy] = this.velocity();
    if (vx === 0 && vy === 0) return;
    this.engine.activate();
    // Scrolling towards an edge shows what lies beyond it: the content moves the other way.
    panBy(this.engine, -vx * seconds, -vy * seconds);
    this.reapply(this.viewX, this.viewY);
    this.handle = this.engine.frameClock.request(() => this.frame());
  }
}

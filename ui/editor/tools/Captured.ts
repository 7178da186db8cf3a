// A press taken by another tool's own logic (measure, shapes, pencil, text,
// slice, edge, contour, node drags): its drags and its release go there too.
import type { EnginePointer, ToolLogic } from "../engine/types";
import { ToolState } from "./ToolState";

export class Captured extends ToolState {
  private logic: ToolLogic | null = null;

  override onEnter(info: unknown): void {
    this.logic = (info as ToolLogic | null) ?? null;
  }

  override onPointerMove(event: EnginePointer): void {
    if (!primaryHeld(event)) return;
    this.logic?.drag?.(event);
  }

  override onPointerUp(event: EnginePointer): void {
    const logic = this.logic;
    this.logic = null;
    this.transition("idle");
    logic?.up?.(event);
  }

  override onCancel(): void {
    this.logic?.cancel?.();
    this.logic = null;
  }
}

/** During a drag, an event whose buttons leave out the primary button is ignored. */
export function primaryHeld(event: EnginePointer): boolean {
  return event.buttons === undefined || (event.buttons & 1) === 1;
}

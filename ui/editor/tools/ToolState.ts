// Tools are small state machines: each state is a class of event handlers
// that act on the engine or move the tool to a sibling state.
import type { EditorEngine } from "../engine/EditorEngine";
import type { EnginePointer } from "../engine/types";
import type { EngineKey } from "../engine/keyboard";

export abstract class ToolState<T extends Tool = Tool> {
  constructor(readonly tool: T) {}

  get engine(): EditorEngine {
    return this.tool.engine;
  }

  onEnter(_info: unknown): void {}
  onExit(): void {}
  onPointerDown(_event: EnginePointer): void {}
  /** A pointer move, with or without a button held. */
  onPointerMove(_event: EnginePointer): void {}
  onPointerUp(_event: EnginePointer): void {}
  /** Answers whether the key was used. */
  onKeyDown(_event: EngineKey): boolean {
    return false;
  }
  /** The gesture is abandoned (tool change, engine parked, window lost focus). */
  onCancel(): void {}

  protected transition(name: string, info?: unknown): void {
    this.tool.transition(name, info);
  }
}

export class Tool {
  readonly states = new Map<string, ToolState>();
  current!: ToolState;
  currentName = "";

  constructor(
    readonly engine: EditorEngine,
    readonly id: string,
  ) {}

  protected add(name: string, state: ToolState): void {
    this.states.set(name, state);
    if (!this.current) {
      this.current = state;
      this.currentName = name;
    }
  }

  transition(name: string, info?: unknown): void {
    const next = this.states.get(name);
    if (!next) throw new Error(`tool ${this.id} has no state ${name}`);
    this.current.onExit();
    this.current = next;
    this.currentName = name;
    next.onEnter(info);
  }

  onPointerDown(event: EnginePointer): void {
    this.current.onPointerDown(event);
  }
  onPointerMove(event: EnginePointer): void {
    this.current.onPointerMove(event);
  }
  onPointerUp(event: EnginePointer): void {
    this.current.onPointerUp(event);
  }
  onKeyDown(event: EngineKey): boolean {
    return this.current.onKeyDown(event);
  }
  /** Abandons a gesture under way and goes back to idle. */
  onCancel(): void {
    this.current.onCancel();
    if (this.currentName !== "idle" && this.states.has("idle")) this.transition("idle");
  }
  /** Whether a gesture is under way. */
  busy(): boolean {
    return this.currentName !== "idle";
  }
}

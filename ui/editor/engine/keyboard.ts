// The canvas's keys. Only the active engine listens, and never while a text
// field has the focus. Ctrl and the Meta key both count as the command key.
import { currentUnits, nudgeStep } from "../../foundation/units";
import type { EditorEngine } from "./EditorEngine";

/** The parts of a key event the engine reads. */
export interface EngineKey {
  key: string;
  /** The physical key ("KeyA"), when the event names it. */
  code?: string;
  ctrlKey?: boolean;
  metaKey?: boolean;
  shiftKey?: boolean;
  altKey?: boolean;
  repeat?: boolean;
  target?: unknown;
  preventDefault?(): void;
}

/** Hooks for the rows whose work belongs to the tools (node picks, slice draft, guides, grouping, measurements). */
export interface KeyHooks {
  group?(): void;
  ungroup?(): void;
  /** Deletes the hovered measurement; answers whether there was one. */
  deleteHoveredMeasurement?(): boolean;
  /** In the node tool: deletes the picked nodes; answers whether any were picked. */
  deletePickedNodes?(): boolean;
  /** A press of a shape tool with a slice draft starts bending it; answers whether there was one. */
  bendSliceDraft?(event: import("./types").EnginePointer): boolean;
  /** Cancels a slice draft; answers whether there was one. */
  cancelSliceDraft?(): boolean;
  /** In the node tool: drops the node picks; answers whether there were any. */
  dropNodePicks?(): boolean;
  /** Drops the contour picks; answers whether there were any. */
  dropContourPicks?(): boolean;
  addGuide?(axis: "v" | "h"): void;
  /** In the node tool: moves the picked nodes by (dx, dy) document units; `repeat` for a held key. */
  nudgeNodes?(dx: number, dy: number, repeat: boolean): void;
}

function isTextField(target: unknown): boolean {
  if (!target || typeof target !== "object") return false;
  const element = target as { tagName?: unknown; isContentEditable?: unknown; type?: unknown };
  if (element.isContentEditable === true) return true;
  const tag = typeof element.tagName === "string" ? element.tagName.toUpperCase() : "";
  if (tag === "TEXTAREA" || tag === "SELECT") return true;
  if (tag !== "INPUT") return false;
  const type = typeof element.type === "string" ? element.type.toLowerCase() : "text";
  return !["button", "checkbox", "radio", "range", "submit", "reset", "color", "file", "image"].includes(type);
}

/** Whether the key goes to a text field: its target is one, or one holds the focus. */
export function typingInField(event: EngineKey): boolean {
  if (isTextField(event.target)) return true;
  const doc = (globalThis as { document?: { activeElement?: unknown } }).document;
  return isTextField(doc?.activeElement);
}

const arrows: Readonly<Record<string, [number, number]>> = {
  ArrowLeft: [-1, 0],
  ArrowRight: [1, 0],
  ArrowUp: [0, -1],
  ArrowDown: [0, 1],
};

/** Handles a key press; answers whether the engine used it. */
export function keyDown(engine: EditorEngine, event: EngineKey): boolean {
  if (!engine.active || engine.destroyed || typingInField(event)) return false;
  const handled = dispatch(engine, event);
  if (handled) event.preventDefault?.();
  return handled;
}

export function keyUp(engine: EditorEngine, event: EngineKey): void {
  if (event.key === " " || event.key === "Spacebar") engine.setSpaceHeld(false);
}

/**
 * The key a press stands for, lower case. A letter of another alphabet (the
 * Russian layout's "ф" on the A key) is read as the Latin letter of its
 * physical key, so that Ctrl+A and the tool letters work in either layout.
 */
function keyOf(event: EngineKey): string {
  const key = event.key.length === 1 ? event.key.toLowerCase() : event.key;
  const code = event.code ?? "";
  if (key.length === 1 && key > "\u007f" && /^Key[A-Z]$/.test(code)) return code.slice(3).toLowerCase();
  return key;
}

function dispatch(engine: EditorEngine, event: EngineKey): boolean {
  const command = event.ctrlKey === true || event.metaKey === true;
  const shift = event.shiftKey === true;
  const alt = event.altKey === true;
  const key = keyOf(event);
  const hooks = engine.keyHooks;

  if (key === " ") {
    engine.setSpaceHeld(true);
    return true;
  }
  if (command) {
    switch (key) {
      case "z":
        if (shift) engine.redo();
        else engine.undo();
        return true;
      case "y":
        engine.redo();
        return true;
      case "a":
        engine.selectAll();
        return true;
      case "i":
        if (!shift) return false;
        engine.invertSelection();
        return true;
      case "d":
        engine.duplicate();
        return true;
      case "c":
        engine.copy();
        return true;
      case "x":
        engine.cut();
        return true;
      case "v":
        engine.paste();
        return true;
      case "g":
        if (shift) hooks.ungroup?.();
        else hooks.group?.();
        return true;
      default:
        return false;
    }
  }
  switch (key) {
    case "Delete":
    case "Backspace":
      if (engine.toolId !== "node" && hooks.deleteHoveredMeasurement?.()) return true;
      if (engine.toolId === "node") {
        if (!hooks.deletePickedNodes?.()) engine.refuse("Delete — pick a node first, or use the Select tool to delete the part");
        return true;
      }
      engine.remove();
      return true;
    case "Escape":
      if (engine.cancelPaste()) return true;
      if (hooks.cancelSliceDraft?.()) return true;
      if (engine.toolId === "node" && hooks.dropNodePicks?.()) return true;
      if (hooks.dropContourPicks?.()) return true;
      engine.selectNone();
      return true;
    case "+":
    case "=":
      engine.zoomStep(1);
      return true;
    case "-":
    case "_":
      engine.zoomStep(-1);
      return true;
    case "F6":
      engine.zoomStep(shift ? 1 : -1);
      return true;
    case "F7":
      engine.fitSelection();
      return true;
    case "F8":
      engine.fitPage();
      return true;
    case "F9":
      engine.fitBlank();
      return true;
    case "s":
      if (shift || alt) return false;
      engine.setTool("select", true);
      return true;
    case "v":
    case "h":
      if (alt) return false;
      hooks.addGuide?.(key === "v" ? "v" : "h");
      return true;
    default:
      break;
  }
  const arrow = arrows[event.key];
  if (arrow) {
    const step = nudgeStep(shift, currentUnits()) * engine.unitsPerInch;
    const [dx, dy] = [arrow[0] * step, arrow[1] * step];
    if (engine.toolId === "node") hooks.nudgeNodes?.(dx, dy, event.repeat === true);
    else engine.nudge(dx, dy);
    return true;
  }
  return false;
}

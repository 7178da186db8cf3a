// The canvas cursor for the tool and what lies under the pointer.
import type { EditorEngine } from "../engine/EditorEngine";
import { gripCursors, handleAt } from "./handles";
import { guideAtPoint } from "./guides";
import { selectingTools, shapeTools } from "./toolIds";

function svgCursor(svg: string, x: number, y: number, fallback: string): string {
  return `url("data:image/svg+xml;utf8,${encodeURIComponent(svg)}") ${x} ${y}, ${fallback}`;
}

/** A curved arrow, 32 px, its hot spot at the centre. */
export const rotateCursor = svgCursor(
  `<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32" fill="none" stroke-linecap="round" stroke-linejoin="round">` +
    `<path d="M8 20a9 9 0 1 1 15 4" stroke="#fff" stroke-width="5"/><path d="M8 20a9 9 0 1 1 15 4" stroke="#111" stroke-width="2"/>` +
    `<path d="M18 25l5-1 1-5" stroke="#fff" stroke-width="5"/><path d="M18 25l5-1 1-5" stroke="#111" stroke-width="2"/></svg>`,
  16,
  16,
  "grab",
);

/** An arrow with a plus, its hot spot at (6, 6). */
export const copyCursor = svgCursor(
  `<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">` +
    `<path d="M6 6v13l3.5-3.5 2.5 5 2-1-2.5-5H16z" fill="#111" stroke="#fff" stroke-width="1.2"/>` +
    `<circle cx="18" cy="18" r="5" fill="#2a7" stroke="#fff"/><path d="M18 15.5v5M15.5 18h5" stroke="#fff" stroke-width="1.6"/></svg>`,
  6,
  6,
  "copy",
);

/** The cursor of a tool with nothing special under the pointer. */
export function toolCursor(toolId: string): string {
  if (toolId === "pan") return "grab";
  if (toolId === "zoom-in" || toolId === "zoom-out") return "zoom-in";
  if (toolId === "text") return "text";
  if (toolId === "edge" || toolId === "contour") return "pointer";
  if (toolId === "slice" || toolId === "measure" || shapeTools.has(toolId)) return "crosshair";
  return "default";
}

/** The cursor at a document point: a waiting paste, handles, grips, guides and measurements before the tool's own. */
export function cursorAt(engine: EditorEngine, point: paper.Point | null): string {
  if (engine.pendingPaste) return copyCursor;
  if (engine.spaceHeld) return "grab";
  const tool = engine.toolId;
  if (point && (selectingTools.has(tool) || tool === "measure")) {
    if (engine.pressHooks.measurementUnder?.(point)) return "pointer";
  }
  if (point && selectingTools.has(tool)) {
    const handle = handleAt(engine, point);
    if (handle?.kind === "rotate") return rotateCursor;
    if (handle?.kind === "grip") return gripCursors[handle.index]!;
    const guide = guideAtPoint(engine, point);
    if (guide) return guide.axis === "v" ? "col-resize" : "row-resize";
  }
  return toolCursor(tool);
}

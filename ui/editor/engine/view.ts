// Zoom and the visible part of the document.
import paper from "paper";
import { translate } from "../../foundation/translate";
import type { EditorEngine } from "./EditorEngine";
import type { BlankArea, ViewState } from "./types";

/** Room left round a fitted rectangle: it fills 1 / 1.08 of the view. */
export const fitMargin = 1.08;

export type ZoomUse = "edit" | "fit";

/** The zoom limits at this document's units per inch. */
export function zoomRange(engine: EditorEngine, use: ZoomUse = "edit"): { min: number; max: number } {
  const perUnit = 96 / engine.unitsPerInch;
  const m = engine.superZoom ? 0.0001 : use === "fit" ? 0.004 : 0.01;
  return { min: m * perUnit, max: 64 * perUnit };
}

/** A blank's rectangle in document units, or null when it has no positive size. */
export function blankRect(blank: BlankArea, unitsPerInch: number): paper.Rectangle | null {
  if (!(blank.widthIn > 0 && blank.heightIn > 0)) return null;
  return new paper.Rectangle(0, blank.atYIn * unitsPerInch, blank.widthIn * unitsPerInch, blank.heightIn * unitsPerInch);
}

export function viewState(engine: EditorEngine): ViewState {
  const view = engine.scope.view;
  const b = view.bounds;
  return {
    left: b.left,
    top: b.top,
    right: b.right,
    bottom: b.bottom,
    zoom: view.zoom,
    unitsPerInch: engine.unitsPerInch,
    width: view.viewSize.width,
    height: view.viewSize.height,
  };
}

/** The zoom as the status line shows it: 2 significant digits below 1 %, one decimal otherwise. */
export function zoomPercent(engine: EditorEngine): string {
  const percent = ((engine.scope.view.zoom * engine.unitsPerInch) / 96) * 100;
  return percent < 1 ? String(Number(percent.toPrecision(2))) : percent.toFixed(1);
}

function clamp(value: number, min: number, max: number): number {
  return Math.min(max, Math.max(min, value));
}

/** Zooms so that the rectangle fills the view with a margin, centred on it. */
export function fitTo(engine: EditorEngine, rect: paper.Rectangle, label: string | null): void {
  const view = engine.scope.view;
  const { width, height } = view.viewSize;
  const zoom = Math.min(width / (rect.width * fitMargin), height / (rect.height * fitMargin));
  const { min, max } = zoomRange(engine, "fit");
  view.zoom = clamp(Number.isFinite(zoom) ? zoom : max, min, max);
  view.center = rect.center;
  engine.viewChanged();
  if (label !== null) engine.emit(`${translate(label)} — ${zoomPercent(engine)}%`);
}

/** The content (when wider than nothing) and every blank. */
export function pageRect(engine: EditorEngine): paper.Rectangle | null {
  let rect: paper.Rectangle | null = null;
  const content = engine.content;
  if (content && content.children.length > 0 && content.bounds.width > 0) rect = content.bounds.clone();
  for (const blank of engine.blanks) {
    const r = blankRect(blank, engine.unitsPerInch);
    if (r) rect = rect ? rect.unite(r) : r;
  }
  return rect;
}

export function fitPage(engine: EditorEngine, label: string | null = "Fit to Page"): void {
  const rect = pageRect(engine);
  if (rect) fitTo(engine, rect, label);
}

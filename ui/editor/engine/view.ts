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

/** Zoom In and Zoom Out steps, the mouse wheel's step, and the zoom tool's. */
export const zoomStepFactor = 1.25;
export const wheelFactor = 1.12;

/**
 * Zooms by a factor, about a point that keeps its place on the screen when
 * given. With a label the status tells the new zoom; at a limit that did not
 * move the same text is a refusal.
 */
export function zoomBy(engine: EditorEngine, factor: number, point: paper.Point | null, label: string | null): void {
  const view = engine.scope.view;
  const old = view.zoom;
  const { min, max } = zoomRange(engine);
  const low = Math.min(min, old);
  const zoom = clamp(old * factor, low, max);
  if (zoom !== old) {
    if (point) view.scale(zoom / old, point);
    else view.zoom = zoom;
    engine.viewChanged();
  }
  if (label === null) return;
  const atMin = zoom <= low;
  const atMax = zoom >= max;
  const text = `${translate(label)} — ${zoomPercent(engine)}%${atMin ? translate(" — minimum") : atMax ? translate(" — maximum") : ""}`;
  if ((atMin || atMax) && zoom === old) engine.refuse(text);
  else engine.emit(text);
}

export function zoomStep(engine: EditorEngine, direction: 1 | -1): void {
  if (direction > 0) zoomBy(engine, zoomStepFactor, null, "Zoom In");
  else zoomBy(engine, 1 / zoomStepFactor, null, "Zoom Out");
}

/** The mouse wheel: up zooms in about the pointer, down out; no status. */
export function wheel(engine: EditorEngine, deltaY: number, viewX: number, viewY: number): void {
  if (deltaY === 0 || !Number.isFinite(deltaY)) return;
  const point = engine.scope.view.viewToProject(new paper.Point(viewX, viewY));
  zoomBy(engine, deltaY < 0 ? wheelFactor : 1 / wheelFactor, point, null);
}

export function activeBlankRect(engine: EditorEngine): paper.Rectangle | null {
  const blank = engine.blanks.find((b) => b.id === engine.activeBlankId);
  return blank ? blankRect(blank, engine.unitsPerInch) : null;
}

export function fitBlank(engine: EditorEngine): void {
  const rect = activeBlankRect(engine);
  if (!rect) {
    engine.refuse("No blank set — Layout → Material Blanks");
    return;
  }
  fitTo(engine, rect, "Fit to Blank");
}

/** Puts back a remembered view; false for anything that is not a finite view with a zoom above 0. */
export function restoreView(engine: EditorEngine, saved: { zoom: unknown; cx: unknown; cy: unknown }): boolean {
  const { zoom, cx, cy } = saved;
  if (typeof zoom !== "number" || typeof cx !== "number" || typeof cy !== "number") return false;
  if (![zoom, cx, cy].every(Number.isFinite) || zoom <= 0) return false;
  const { min, max } = zoomRange(engine, "fit");
  const view = engine.scope.view;
  view.zoom = clamp(zoom, min, max);
  view.center = new paper.Point(cx, cy);
  engine.viewChanged();
  return true;
}

/** Panning: the view follows the pointer's movement in screen pixels. */
export interface PanState {
  lastX: number;
  lastY: number;
}

export function panBy(engine: EditorEngine, dxPixels: number, dyPixels: number): void {
  const view = engine.scope.view;
  view.center = view.center.subtract(new paper.Point(dxPixels, dyPixels).divide(view.zoom));
  engine.viewChanged();
}

// What the document stores need of the editor engine: the document as SVG
// text and its figures for a save, opening a stored version, and clearing the
// dirty flag. The editor's engine implements this interface.
import type { BboxMm } from "../patterns";

export interface PatternMetrics {
  /** Left, top, right, bottom in millimetres (3 decimals), or null without parts. */
  bboxMm: BboxMm | null;
  nodeCount: number;
  unitsPerInch: number;
  widthIn: number;
  heightIn: number;
  objects: number;
}

export interface PatternEngine {
  /** The current document as SVG text; fails with the engine's own sentence when there is nothing to export. */
  exportSVG(): string;
  metrics(): PatternMetrics;
  /** Loads SVG text into a fresh scene (history and guides cleared). */
  open(svg: string): void | Promise<void>;
  /** A number that moves with every change of the drawing. */
  revision(): number;
  /**
   * Clears the dirty flag and reports the change through the engine's dirty
   * callback; given the revision a save exported, only while it is unchanged.
   * Answers whether the engine is now clean.
   */
  markSaved(revision?: number): boolean;
}

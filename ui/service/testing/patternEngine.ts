// A stand-in for the editor engine in the document-store tests: it exports a
// fixed SVG text, reports fixed figures, and records what was opened and
// whether it was marked saved.
import type { PatternEngine, PatternMetrics } from "../documents/engine";

export class PatternEngineDouble implements PatternEngine {
  dirty = true;
  opened: string[] = [];
  saves = 0;
  changes = 0;

  constructor(
    public svg: string,
    public figures: PatternMetrics = { bboxMm: { left: 0, top: 0, right: 50.8, bottom: 25.4 }, nodeCount: 4, unitsPerInch: 96, widthIn: 2, heightIn: 1, objects: 1 },
  ) {}

  exportSVG(): string {
    if (this.svg === "") throw new Error("There is nothing to export.");
    return this.svg;
  }

  metrics(): PatternMetrics {
    return this.figures;
  }

  open(svg: string): void {
    this.opened.push(svg);
    this.dirty = false;
  }

  /** A change of the drawing, as an edit makes one. */
  change(): void {
    this.changes += 1;
    this.dirty = true;
  }

  revision(): number {
    return this.changes;
  }

  markSaved(revision?: number): boolean {
    if (revision !== undefined && revision !== this.changes) return false;
    this.saves += 1;
    this.dirty = false;
    return true;
  }
}

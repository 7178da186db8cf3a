// The editor engine as the document stores save and restore it: its bounding
// box is a tuple in the engine and a record on the service.
import type { EditorEngine } from "../../editor/engine/EditorEngine";
import type { PatternEngine } from "../../service/documents/engine";

export function patternEngine(engine: EditorEngine): PatternEngine {
  return {
    exportSVG: () => engine.exportSVG(),
    metrics() {
      const m = engine.metrics();
      const box = m.bboxMm;
      return { ...m, bboxMm: box === null ? null : { left: box[0], top: box[1], right: box[2], bottom: box[3] } };
    },
    open: (svg) => engine.open(svg),
    revision: () => engine.revision,
    markSaved: (revision) => engine.markSaved(revision),
  };
}

// Earlier shapes of parts ("Show Original"), drawn as dashed lines under the document.
import paper from "paper";
import { translate } from "../../foundation/translate";
import { partData, type GhostKind } from "../document/partData";
import type { EditorEngine } from "./EditorEngine";
import { canvasScenes } from "./scenes";
import { selection, withSelection } from "./selection";

/** Opacity of ghost entry `index` (0-based) among `count`: the first 0.6, later ones darker towards the newest. */
export function ghostOpacity(index: number, count: number): number {
  return index === 0 ? 0.6 : 0.3 + (0.4 * (index + 1)) / Math.max(count, 2);
}

/** Draws every part's ghosts; answers the kinds drawn. */
export function drawGhosts(engine: EditorEngine): GhostKind[] {
  const layer = engine.layers.ghost;
  layer.removeChildren();
  if (!engine.showGhosts || !engine.content) return [];
  const scene = canvasScenes[engine.sceneName];
  const kinds = new Set<GhostKind>();
  const matrix = engine.content.matrix;
  for (const part of engine.items()) {
    const entries = partData.ghost.read(part) ?? [];
    entries.forEach((entry, index) => {
      const line = new paper.CompoundPath({ pathData: entry.d, insert: false });
      if (!matrix.isIdentity()) line.transform(matrix);
      line.strokeColor = new paper.Color(scene.ghostBy[entry.by]);
      line.strokeWidth = 1;
      line.strokeScaling = false;
      line.dashArray = [4, 3];
      line.fillColor = null;
      line.opacity = ghostOpacity(index, entries.length);
      line.data = { ghostOf: part.id, by: entry.by };
      layer.addChild(line);
      kinds.add(entry.by);
    });
  }
  return [...kinds];
}

export function setShowGhosts(engine: EditorEngine, show: boolean): void {
  engine.showGhosts = show;
  engine.redrawMarks();
  engine.emit(show ? "Show Original — on" : "Show Original — off");
}

export function clearGhosts(engine: EditorEngine): void {
  const parts = selection(engine);
  if (parts.length === 0) {
    engine.refuse("Nothing selected");
    return;
  }
  const carrying = parts.filter((p) => (partData.ghost.read(p)?.length ?? 0) > 0 || p.data?.["zeft.ghost"] !== undefined);
  if (carrying.length === 0) {
    engine.refuse("None of the selected parts carries an earlier shape");
    return;
  }
  withSelection(engine, "Clear Original Shadow", () => {
    for (const p of carrying) partData.ghost.write(p, null);
    engine.redrawMarks();
    return translate("Clear Original Shadow — {n} part(s)", { n: carrying.length });
  });
}

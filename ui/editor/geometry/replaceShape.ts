// Replacing a part's shape, shared by every operation that changes a part in
// place: the old shape becomes a ghost, the new item takes the part's place,
// style, file colours, data and selection, and an Edge Wrap record is rebased.
import paper from "paper";
import { fileColoursOf, leavesOf, setFileColours, type FileColours } from "../document/fileColours";
import { addGhost, partData, type GhostKind } from "../document/partData";
import type { EditorEngine } from "../engine/EditorEngine";
import { translate } from "../../foundation/translate";

export const allowancesAbsorbed =
  "Edge Wrap allowances are now part of this contour — a later wrap starts from this shape.";

/** The path data of a part's present shape (every path inside it), 6 decimals. */
export function shapePathData(item: paper.Item): string {
  const data = (i: paper.Item) => (i as unknown as { getPathData(m: paper.Matrix | null, p: number): string }).getPathData(null, 6);
  if (item instanceof paper.Path || item instanceof paper.CompoundPath) return data(item);
  return leavesOf(item)
    .filter((l) => l instanceof paper.Path || l instanceof paper.CompoundPath)
    .map(data)
    .join(" ");
}

/** The file colours of a part: its own, or for a group or compound path those of its first leaf that has any. */
export function partFileColours(item: paper.Item): FileColours | null {
  const own = fileColoursOf(item);
  if (own) return own;
  for (const leaf of leavesOf(item)) {
    const colours = fileColoursOf(leaf);
    if (colours) return colours;
  }
  if (item instanceof paper.CompoundPath) {
    for (const child of item.children) {
      const colours = fileColoursOf(child);
      if (colours) return colours;
    }
  }
  return null;
}

/** The screen stroke a part shows: its own, or that of its first leaf with a stroke. */
function shownStroke(item: paper.Item): paper.Color | null {
  if (item.strokeColor) return item.strokeColor.clone();
  for (const leaf of leavesOf(item)) if (leaf.strokeColor) return leaf.strokeColor.clone();
  return null;
}

/**
 * Gives a new item the look of a part: its screen stroke and fill at width 1
 * not scaling with zoom, and its file colours so that saving and cutting
 * keep the part's own colour (the colour picks the cutting tool).
 */
export function styleLike(target: paper.Item, source: paper.Item, engine: EditorEngine): void {
  target.strokeColor = shownStroke(source) ?? new paper.Color(engine.cutColour());
  target.fillColor = source.fillColor ? source.fillColor.clone() : null;
  target.strokeWidth = 1;
  target.strokeScaling = false;
  const file = partFileColours(source);
  setFileColours(target, file);
}

/**
 * Puts `next` in the place of `part`. With a ghost kind the part's present
 * shape is recorded first; `zeft.copied` is dropped; a wrap record is rebased
 * on the new contour with no allowances (and the operator told when it had any).
 */
export function replacePartShape(engine: EditorEngine, part: paper.Item, next: paper.Item, ghost: GhostKind | null): void {
  if (ghost !== null) addGhost(part, { d: shapePathData(part), by: ghost });
  partData.copied.write(part, null);
  next.name = part.name;
  next.data = JSON.parse(JSON.stringify(part.data ?? {})) as Record<string, unknown>;
  styleLike(next, part, engine);
  const wrap = partData.wrap.read(next);
  if (wrap) {
    const nonZero = next instanceof paper.CompoundPath && next.fillRule === "nonzero";
    partData.wrap.write(next, { base: shapePathData(next), evenOdd: !nonZero, allowances: [] });
    if (wrap.allowances.length > 0) engine.callbacks.onNotice?.(translate(allowancesAbsorbed), "info");
  }
  next.insertAbove(part);
  const selected = engine.sel.delete(part);
  part.remove();
  if (selected) engine.sel.add(next);
}

/**
 * Changes a part's paths where they stand (its items, colours and file colours
 * stay). `change` answers whether anything changed; when it did, the earlier
 * shape becomes a ghost (with a kind), `zeft.copied` goes and a wrap record is
 * rebased as for a replaced shape.
 */
export function reshapeInPlace(engine: EditorEngine, part: paper.Item, ghost: GhostKind | null, change: () => boolean): boolean {
  const before = shapePathData(part);
  if (!change()) return false;
  afterReshape(engine, part, before, ghost);
  return true;
}

/**
 * What follows a change made to a part's paths where they stand, given its
 * shape before (`shapePathData`): the ghost, `zeft.copied` dropped and a wrap
 * record rebased.
 */
export function afterReshape(engine: EditorEngine, part: paper.Item, before: string, ghost: GhostKind | null): void {
  if (ghost !== null) addGhost(part, { d: before, by: ghost });
  partData.copied.write(part, null);
  const wrap = partData.wrap.read(part);
  if (wrap) {
    const nonZero = part instanceof paper.CompoundPath && part.fillRule === "nonzero";
    partData.wrap.write(part, { base: shapePathData(part), evenOdd: !nonZero, allowances: [] });
    if (wrap.allowances.length > 0) engine.callbacks.onNotice?.(translate(allowancesAbsorbed), "info");
  }
}

// Moving, scaling or mirroring a part moves the path data kept in its data
// (the Edge Wrap base and the earlier shapes) with it, so that they stay over
// the part in the document frame.
import paper from "paper";
import { partData } from "../document/partData";
import { walk } from "../document/fileColours";

/** Path data moved by a matrix, written with 6 decimals. */
export function transformPathData(d: string, matrix: paper.Matrix): string {
  const path = new paper.CompoundPath({ pathData: d, insert: false });
  path.transform(matrix);
  return (path as unknown as { getPathData(matrix: paper.Matrix | null, precision: number): string }).getPathData(null, 6);
}

/** Moves the wrap base and ghost path data of the item and every item inside it. */
export function transformPartData(item: paper.Item, matrix: paper.Matrix): void {
  walk(item, (i) => {
    const wrap = partData.wrap.read(i);
    if (wrap) partData.wrap.write(i, { ...wrap, base: transformPathData(wrap.base, matrix) });
    const ghosts = partData.ghost.read(i);
    if (ghosts && ghosts.length > 0) partData.ghost.write(i, ghosts.map((g) => ({ ...g, d: transformPathData(g.d, matrix) })));
  });
}

/** Transforms a part and the path data it carries. */
export function transformPart(item: paper.Item, matrix: paper.Matrix): void {
  item.transform(matrix);
  transformPartData(item, matrix);
}

export function moveParts(parts: readonly paper.Item[], dx: number, dy: number): void {
  const matrix = new paper.Matrix().translate(dx, dy);
  for (const part of parts) transformPart(part, matrix);
}

/** Whether a part is a copy that must record its own shape before its next Edge Wrap. */
export function needsCopiedMark(item: paper.Item): boolean {
  let carries = false;
  walk(item, (i) => {
    if (partData.wrap.read(i) !== null || (partData.ghost.read(i)?.length ?? 0) > 0) carries = true;
  });
  return carries;
}

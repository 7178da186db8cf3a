// The stroke and fill each item had in its file. The screen shows its own
// colours; these are kept beside the items (never saved) so that a file is
// written back in its own colours, and since colour picks the cutting tool,
// a pen line stays a pen line.
import paper from "paper";
import { cutColours, displayStroke, fileCutColour, type Ink, type SceneName } from "../engine/scenes";
import { partData } from "./partData";

export interface FileColours {
  stroke: string | null;
  fill: string | null;
  width: number;
}

const recorded = new WeakMap<paper.Item, FileColours>();

export function fileColoursOf(item: paper.Item): FileColours | null {
  return recorded.get(item) ?? null;
}

export function setFileColours(item: paper.Item, colours: FileColours | null): void {
  if (colours === null) recorded.delete(item);
  else recorded.set(item, { ...colours });
}

/** A colour as six-digit hexadecimal text, or null for none. */
export function colourHex(colour: paper.Color | null | undefined): string | null {
  if (!colour || colour.alpha === 0) return null;
  try {
    return colour.toCSS(true);
  } catch {
    return null;
  }
}

/** Leaf items carry the style: paths, compound paths (their child paths follow them) and shapes. */
export function isLeaf(item: paper.Item): boolean {
  return !(item instanceof paper.Group) && !(item instanceof paper.Layer);
}

/** The item and everything inside it, parent before children; compound paths count as one leaf. */
export function walk(item: paper.Item, visit: (item: paper.Item) => void): void {
  visit(item);
  if (item instanceof paper.CompoundPath || !item.children) return;
  for (const child of [...item.children]) walk(child, visit);
}

export function leavesOf(item: paper.Item): paper.Item[] {
  const leaves: paper.Item[] = [];
  walk(item, (i) => {
    if (isLeaf(i)) leaves.push(i);
  });
  return leaves;
}

/** The recorded colours of the item and every item inside it, in walk order. */
export function recordedInWalkOrder(item: paper.Item): Array<FileColours | null> {
  const list: Array<FileColours | null> = [];
  walk(item, (i) => list.push(fileColoursOf(i)));
  return list;
}

/** Puts recorded colours back on a copy of the same shape, in walk order. */
export function restoreInWalkOrder(item: paper.Item, list: ReadonlyArray<FileColours | null>, widthFactor = 1): void {
  let index = 0;
  walk(item, (i) => {
    const colours = list[index++] ?? null;
    setFileColours(i, colours === null ? null : { ...colours, width: colours.width * widthFactor });
  });
}

/**
 * Screen colours for a part read from a file: the file's stroke, fill and width
 * are recorded; a stroke shows through `displayStroke` at width 1 that does not
 * scale with zoom; fills are never shown here (the fill view paints them).
 */
export function theme(item: paper.Item, scene: SceneName, ink: Ink): void {
  walk(item, (i) => {
    if (!isLeaf(i)) return;
    const stroke = colourHex(i.strokeColor);
    recorded.set(i, { stroke, fill: colourHex(i.fillColor), width: i.strokeWidth });
    if (stroke !== null) {
      i.strokeColor = new paper.Color(displayStroke(stroke, scene, ink));
      i.strokeWidth = 1;
      i.strokeScaling = false;
    }
    i.fillColor = null;
  });
}

interface ShownStyle {
  item: paper.Item;
  strokeColor: paper.Color | null;
  strokeWidth: number;
  strokeScaling: boolean;
  fillColor: paper.Color | null;
}

/**
 * Gives every leaf its file colours for the time of `write`, then puts the
 * screen colours back, also when `write` throws.
 */
export function withFileColours<T>(content: paper.Item, unitsPerInch: number, write: () => T): T {
  const shown: ShownStyle[] = [];
  for (const leaf of leavesOf(content)) {
    shown.push({
      item: leaf,
      strokeColor: leaf.strokeColor ? leaf.strokeColor.clone() : null,
      strokeWidth: leaf.strokeWidth,
      strokeScaling: leaf.strokeScaling,
      fillColor: leaf.fillColor ? leaf.fillColor.clone() : null,
    });
    const file = fileColoursOf(leaf);
    if (file) {
      leaf.strokeColor = file.stroke === null ? null : new paper.Color(file.stroke);
      leaf.strokeWidth = file.width;
      leaf.fillColor = file.fill === null ? null : new paper.Color(file.fill);
    } else {
      const showsCut = cutColours.includes(colourHex(leaf.strokeColor) ?? "");
      if (showsCut || partData.colour.read(leaf) !== null) {
        leaf.strokeColor = new paper.Color(fileCutColour);
        leaf.strokeWidth = unitsPerInch / 96;
      }
      leaf.fillColor = null;
    }
    leaf.strokeScaling = true;
  }
  try {
    return write();
  } finally {
    for (const s of shown) {
      s.item.strokeColor = s.strokeColor;
      s.item.strokeWidth = s.strokeWidth;
      s.item.strokeScaling = s.strokeScaling;
      s.item.fillColor = s.fillColor;
    }
  }
}

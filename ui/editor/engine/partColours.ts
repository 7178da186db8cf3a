// Part colours, the fill view and the switch between the screen schemes.
import paper from "paper";
import { translate } from "../../foundation/translate";
import { colourHex, fileColoursOf, leavesOf, walk } from "../document/fileColours";
import { partData } from "../document/partData";
import type { EditorEngine } from "./EditorEngine";
import { cutColour, displayStroke, type Ink, type SceneName } from "./scenes";
import { withSelection } from "./selection";

/** The fill shown for a part without a colour of its own. */
export const neutralFill = "#8a8a8a";
export const fillAlpha = 0.55;

/** Paths and compound paths of the document that are not inside a compound path. */
function paintable(engine: EditorEngine): paper.Item[] {
  const list: paper.Item[] = [];
  for (const part of engine.items()) {
    walk(part, (i) => {
      if (i instanceof paper.CompoundPath || (i instanceof paper.Path && !(i.parent instanceof paper.CompoundPath))) list.push(i);
    });
  }
  return list;
}

/** Paints parts in their colours; a colour already shown is left as it is, so an unchanged part logs no change. */
export function paintParts(engine: EditorEngine): void {
  for (const item of paintable(engine)) {
    const colour = partData.colour.read(item);
    if (colour !== null) {
      const stroke = new paper.Color(colour);
      if (!item.strokeColor?.equals(stroke)) item.strokeColor = stroke;
    }
    if (engine.showFill) {
      const fill = new paper.Color(partData.fillColour.read(item) ?? colour ?? neutralFill);
      fill.alpha = fillAlpha;
      if (!item.fillColor?.equals(fill)) item.fillColor = fill;
    } else if (item.fillColor !== null) {
      item.fillColor = null;
    }
  }
}

/** How a leaf's stroke shows without a part colour: its file colour, else the cut colour. */
function shownStroke(engine: EditorEngine, item: paper.Item): string {
  const stroke = fileColoursOf(item)?.stroke ?? null;
  return stroke !== null ? displayStroke(stroke, engine.sceneName, engine.ink) : engine.cutColour();
}

export function setPartColour(engine: EditorEngine, colour: string | null): void {
  const label = colour === null ? translate("Colour removed") : translate("Colour {colour}", { colour });
  withSelection(engine, label, (parts) => {
    for (const leaf of parts.flatMap(leavesOf)) {
      partData.colour.write(leaf, colour);
      if (colour === null) {
        leaf.strokeColor = new paper.Color(shownStroke(engine, leaf));
        leaf.strokeWidth = 1;
        leaf.strokeScaling = false;
      }
    }
  });
}

export function setPartFillColour(engine: EditorEngine, colour: string | null): void {
  const label = colour === null ? translate("Fill colour removed") : translate("Fill {colour}", { colour });
  withSelection(engine, label, (parts) => {
    for (const leaf of parts.flatMap(leavesOf)) partData.fillColour.write(leaf, colour);
  });
}

/** Switches the screen scheme: strokes in the old cut colour or with a file colour are shown anew. */
export function setTheme(engine: EditorEngine, scene: SceneName, ink: Ink): void {
  if (scene === engine.sceneName && ink === engine.ink) return;
  const oldCut = cutColour(engine.sceneName, engine.ink);
  engine.sceneName = scene;
  engine.ink = ink;
  for (const part of engine.items()) {
    for (const leaf of leavesOf(part)) {
      const file = fileColoursOf(leaf)?.stroke ?? null;
      if (file !== null) leaf.strokeColor = new paper.Color(displayStroke(file, scene, ink));
      else if (colourHex(leaf.strokeColor) === oldCut) leaf.strokeColor = new paper.Color(engine.cutColour());
    }
  }
  engine.redrawMarks();
  engine.redrawChrome();
  engine.emit();
}

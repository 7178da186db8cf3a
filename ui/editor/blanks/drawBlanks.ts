// The blanks on the `sheet` layer: each one filled and outlined, the active one
// outlined in the origin colour with its anchor, and a label under each. Sizes
// on screen (outlines, the anchor, the label) stay the same at every zoom.
import paper from "paper";
import { screenLabel } from "../canvas/screenLabel";
import { translate } from "../../foundation/translate";
import { formatLength, formatSize } from "../../foundation/units";
import type { EditorEngine } from "../engine/EditorEngine";
import { canvasScenes } from "../engine/scenes";
import { blankRect } from "../engine/view";
import { anchorPoint, materialShown, pastSafeWidth, type MaterialBlank } from "./materialBlank";

export const blankOutlinePx = 1.5;
export const activeOutlinePx = 2.5;
export const anchorCrossPx = 7;
export const anchorCirclePx = 3.85;
export const labelFontPx = 13;
export const labelFont = "system-ui, -apple-system, 'Segoe UI', sans-serif";
/** The label's baseline sits this far below its blank… */
export const labelBaselinePx = 18;
/** …unless another blank starts closer below than this. */
export const labelRoomPx = 26;
/** How far the text rises above its baseline, in font sizes. */
export const labelAscent = 0.8;

/** The label under a blank: "▶ " when active, its size, its material and the safe-width warning. */
export function blankLabel(blank: MaterialBlank, active: boolean): { text: string; warn: boolean } {
  let text = `${active ? "▶ " : ""}${formatSize(blank.widthIn, blank.heightIn)}`;
  if (blank.material !== "") text += ` — ${materialShown(blank.material)}`;
  const safe = pastSafeWidth(blank);
  if (safe !== null) text += translate(" ⚠ past the {width} safe width", { width: formatLength(safe, "coarse") });
  return { text, warn: safe !== null };
}

/**
 * The label's baseline below its blank, in screen pixels: 18, or the gap to a
 * blank that starts less than 26 px below, but never so close that the text's
 * top rises above 1 px under the blank.
 */
export function labelOffsetPx(blank: MaterialBlank, blanks: readonly MaterialBlank[], zoom: number, unitsPerInch: number): number {
  const bottom = (blank.atYIn + blank.heightIn) * unitsPerInch * zoom;
  let offset = labelBaselinePx;
  for (const other of blanks) {
    if (other === blank) continue;
    const gap = other.atYIn * unitsPerInch * zoom - bottom;
    if (gap >= 0 && gap < labelRoomPx) offset = Math.min(offset, gap);
  }
  return Math.max(offset, 1 + labelFontPx * labelAscent);
}

function mark(item: paper.Item): paper.Item {
  item.data = { blankMark: true };
  return item;
}

/** Redraws every blank; called on every change of the blanks, the zoom and the scene. */
export function drawBlanks(engine: EditorEngine): void {
  const layer = engine.layers.sheet;
  layer.removeChildren();
  const scene = canvasScenes[engine.sceneName];
  const zoom = engine.scope.view.zoom;
  const px = 1 / zoom;
  const upi = engine.unitsPerInch;
  for (const blank of engine.blanks) {
    const rect = blankRect(blank, upi);
    if (!rect) continue;
    const active = blank.id === engine.activeBlankId;
    const sheet = new paper.Path.Rectangle({ rectangle: rect, insert: false });
    sheet.fillColor = new paper.Color(scene.blankFill);
    sheet.strokeColor = new paper.Color(active ? scene.blankOrigin : scene.blank);
    sheet.strokeWidth = active ? activeOutlinePx : blankOutlinePx;
    sheet.strokeScaling = false;
    sheet.name = `blank:${blank.id}`;
    layer.addChild(mark(sheet));

    if (active) {
      const at = anchorPoint(blank.origin, rect.left, rect.top, rect.width, rect.height);
      const centre = new paper.Point(at.x, at.y);
      const cross = new paper.CompoundPath({ insert: false });
      cross.addChild(new paper.Path.Line({ from: centre.add([-anchorCrossPx * px, 0]), to: centre.add([anchorCrossPx * px, 0]), insert: false }));
      cross.addChild(new paper.Path.Line({ from: centre.add([0, -anchorCrossPx * px]), to: centre.add([0, anchorCrossPx * px]), insert: false }));
      const circle = new paper.Path.Circle({ center: centre, radius: anchorCirclePx * px, insert: false });
      for (const item of [cross, circle]) {
        item.strokeColor = new paper.Color(scene.blankOrigin);
        item.strokeWidth = 1;
        item.strokeScaling = false;
        item.name = "blank-anchor";
        layer.addChild(mark(item));
      }
    }

    const { text, warn } = blankLabel(blank, active);
    const label = screenLabel({
      point: new paper.Point(rect.left, rect.bottom + labelOffsetPx(blank, engine.blanks, zoom, upi) * px),
      content: text,
      fontFamily: labelFont,
      screenPx: labelFontPx,
      unitsPerPx: px,
    });
    label.fillColor = new paper.Color(warn ? scene.filmWarn : active ? scene.blankOrigin : scene.blankLabel);
    label.name = "blank-label";
    layer.addChild(mark(label));
  }
}

// Canvas labels of a fixed size on screen (a blank's size, a measured length).
// The font is set at its size in screen pixels and the label scaled down into
// document units, rather than set a fraction of a unit high and scaled up by
// the view: WebKit lays a tiny font out on whole-pixel advances, and scaled up
// that spreads the letters of a label apart.
import paper from "paper";

export interface ScreenLabel {
  point: paper.Point;
  content: string;
  fontFamily: string;
  /** The font size on screen, pixels. */
  screenPx: number;
  /** Document units per screen pixel at the current zoom. */
  unitsPerPx: number;
}

/** A label whose baseline starts at `point`; not inserted into any layer. */
export function screenLabel({ point, content, fontFamily, screenPx, unitsPerPx }: ScreenLabel): paper.PointText {
  const text = new paper.PointText({ point, content, fontFamily, fontSize: screenPx, insert: false });
  text.scale(unitsPerPx, point);
  return text;
}

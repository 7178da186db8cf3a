// The 200 screen colours of the colour strip and the Part Colour dialog, and
// the rule by which a click paints the selected parts.
import { fillStore } from "../../foundation/switches";
import type { EditorEngine } from "../../editor/engine/EditorEngine";

function hex(n: number): string {
  return Math.round(Math.min(255, Math.max(0, n)))
    .toString(16)
    .padStart(2, "0");
}

/** "#rrggbb" of a hue (degrees), saturation and lightness (percent). */
export function hslHex(hue: number, saturation: number, lightness: number): string {
  const s = saturation / 100;
  const l = lightness / 100;
  const a = s * Math.min(l, 1 - l);
  const channel = (n: number) => {
    const k = (n + hue / 30) % 12;
    return 255 * (l - a * Math.max(-1, Math.min(k - 3, 9 - k, 1)));
  };
  return `#${hex(channel(0))}${hex(channel(8))}${hex(channel(4))}`;
}

function buildColours(): string[] {
  const colours = ["#000000", "#404040", "#808080", "#c0c0c0", "#ffffff"];
  for (let e = 0; e <= 4; e++) {
    for (let n = 0; n <= 38; n++) colours.push(hslHex(Math.round((n * 360) / 39), 72 - 6 * e, 32 + 11 * e));
  }
  return colours;
}

/** Five greys, then five rows of 39 hues from dark to light. */
export const partColours: readonly string[] = buildColours();

/**
 * Paints the selected parts: a left click paints the fill while fill is shown,
 * else the line; a right click always paints the line. Null takes the colour off.
 */
export function paintSelection(engine: EditorEngine, colour: string | null, button: "left" | "right"): void {
  if (button === "left" && fillStore.getState().on) engine.setPartFillColour(colour);
  else engine.setPartColour(colour);
}

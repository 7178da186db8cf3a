// Round Corner: offsets with round joins that round convex corners, concave
// corners or both, then the rings are cleaned of spikes and simplified.
import { translate } from "../../foundation/translate";
import { formatLength } from "../../foundation/units";
import type { EditorEngine } from "../engine/EditorEngine";
import { offsetClipperPaths, type Ring } from "./clipperEngine";
import { busyFor } from "./busy";
import { replacePartShape } from "./replaceShape";
import { itemToClipperPaths, removeSpikes, ringsToItem, simplifyRings } from "./rings";

export type CornerKind = "all" | "outer" | "inner";

/** The offsets in turn, in multiples of the radius: concave corners grow in and out, convex ones the other way. */
export const cornerSteps: Readonly<Record<CornerKind, readonly number[]>> = {
  inner: [1, -1],
  outer: [-1, 1],
  all: [1, -2, 1],
};

/** A part's rings with the chosen corners rounded at the radius; empty when the shape collapsed. */
export function roundRings(rings: readonly Ring[], radiusIn: number, corners: CornerKind, unitsPerInch: number): Ring[] {
  let out: Ring[] = rings.map((r) => [...r]);
  for (const step of cornerSteps[corners]) {
    out = offsetClipperPaths(out, step * radiusIn * unitsPerInch, unitsPerInch, { join: "round", cap: "closed" });
    if (out.length === 0) return [];
  }
  return simplifyRings(removeSpikes(out), 0.001).filter((r) => r.length >= 3);
}

export function roundCornersSelection(engine: EditorEngine, radiusIn: number, corners: CornerKind = "all"): Promise<void> {
  if (!(radiusIn > 0) || !Number.isFinite(radiusIn)) {
    engine.refuse("Corner radius must be greater than zero");
    return Promise.resolve();
  }
  const busy = busyFor(engine.selection(), "Rounding the corners…");
  return engine.withGeometry(
    "Round Corner",
    (parts) => {
      const upi = engine.unitsPerInch;
      let made = 0;
      for (const part of parts) {
        const item = ringsToItem(roundRings(itemToClipperPaths(part, upi), radiusIn, corners, upi), upi);
        if (!item) continue;
        replacePartShape(engine, part, item, "round-corner");
        made += 1;
      }
      engine.redrawMarks();
      if (made === 0) return { refuse: translate("Round Corner collapsed the shape — try a smaller radius") };
      return translate("Round Corner {radius}", { radius: formatLength(radiusIn) });
    },
    busy,
  );
}

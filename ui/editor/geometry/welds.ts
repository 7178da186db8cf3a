// Welds: union, intersection, exclusive-or and subtraction of the selected parts.
import { translate } from "../../foundation/translate";
import type { EditorEngine } from "../engine/EditorEngine";
import { clipBoolean, type BooleanOp, type Ring } from "./clipperEngine";
import { styleLike } from "./replaceShape";
import { itemToClipperPaths, ringsToItem } from "./rings";

export const weldLabels: Readonly<Record<BooleanOp, string>> = {
  union: "Basic Weld",
  intersect: "AND Weld",
  xor: "XOR Weld",
  subtract: "Subtract",
};

/**
 * One undo step. Union welds every selected part; Subtract cuts the topmost
 * part out of the others; AND and XOR take the topmost part against the others.
 * The result goes on top, selected, styled as the topmost part, without the
 * welded parts' data.
 */
export function weldSelection(engine: EditorEngine, op: BooleanOp): Promise<void> {
  const label = weldLabels[op];
  return engine.withGeometry(label, (parts) => {
    const shown = translate(label);
    if (parts.length < 2) return { refuse: translate("{label} needs at least two objects", { label: shown }) };
    const upi = engine.unitsPerInch;
    const rings = (list: typeof parts): Ring[] => list.flatMap((p) => itemToClipperPaths(p, upi));
    const topmost = parts[parts.length - 1]!;
    const others = parts.slice(0, -1);
    let result: Ring[];
    if (op === "union") result = clipBoolean("union", rings(parts));
    else if (op === "subtract") result = clipBoolean("subtract", rings(others), rings([topmost]));
    else result = clipBoolean(op, rings([topmost]), rings(others));
    const item = ringsToItem(result, upi);
    if (!item) return { refuse: translate("{label} produced nothing — the objects may not overlap", { label: shown }) };
    styleLike(item, topmost, engine);
    engine.content!.addChild(item);
    for (const p of parts) p.remove();
    engine.sel = new Set([item]);
    engine.redrawMarks();
    return translate("{label} — result is a polygon; run Convert to Curves to refit curves", { label: shown });
  });
}

// Outline and Inline: whole parts, or only the contours picked with the contour tool.
import paper from "paper";
import { translate } from "../../foundation/translate";
import { formatLength } from "../../foundation/units";
import type { EditorEngine } from "../engine/EditorEngine";
import type { Refusal } from "../engine/selection";
import { offsetClipperPaths, cleanRings, ringArea, type Ring } from "./clipperEngine";
import { contourPaths } from "./contours";
import { replacePartShape, styleLike } from "./replaceShape";
import { itemToClipperPaths, ringToPath, ringsToItem, simplifyRings } from "./rings";

export interface OffsetSettings {
  keepOriginal?: boolean;
}

/** Rings grown (or shrunk) as Outline does it: cleaned, mitred at limit 2, simplified. */
export function offsetRings(rings: readonly Ring[], amountIn: number, unitsPerInch: number): Ring[] {
  const cleaned = cleanRings(rings, 0.0001);
  const grown = offsetClipperPaths(cleaned, amountIn * unitsPerInch, unitsPerInch, { join: "miter", cap: "closed", miterLimit: 2 });
  return simplifyRings(grown, 0.001).filter((r) => r.length >= 3);
}

/** "line 2 of 3" or "2 lines of 3". */
export function whichLines(picked: readonly number[], total: number): string {
  return picked.length === 1
    ? translate("line {i} of {total}", { i: picked[0]! + 1, total })
    : translate("{n} lines of {total}", { n: picked.length, total });
}

function offsetWholeParts(engine: EditorEngine, parts: paper.Item[], amountIn: number, keep: boolean, label: string): string | Refusal {
  const upi = engine.unitsPerInch;
  let made = 0;
  for (const part of parts) {
    const item = ringsToItem(offsetRings(itemToClipperPaths(part, upi), amountIn, upi), upi);
    if (!item) continue;
    made += 1;
    if (keep) {
      styleLike(item, part, engine);
      item.insertAbove(part);
    } else {
      replacePartShape(engine, part, item, "outline");
    }
  }
  if (made === 0) return { refuse: translate("Offset collapsed every contour — try a smaller amount") };
  return `${translate(label)} — ${translate("{n} object(s)", { n: made })}`;
}

interface PartResult {
  text: string | null;
  placed: boolean;
  someCollapsed: boolean;
  collapsedText: string | null;
}

/** One path per result ring, each taking the direction of the contour it came from. */
function grownPaths(contour: paper.Path, amountIn: number, upi: number): paper.Path[] {
  const rings = itemToClipperPaths(contour, upi).map((r) => (ringArea(r) < 0 ? [...r].reverse() : r));
  return offsetRings(rings, amountIn, upi)
    .map((r) => ringToPath(r, upi))
    .filter((p): p is paper.Path => p !== null)
    .map((p) => {
      p.clockwise = contour.clockwise;
      return p;
    });
}

function offsetPickedContours(
  engine: EditorEngine,
  part: paper.Item,
  picked: number[],
  amountIn: number,
  keep: boolean,
  label: string,
): PartResult {
  const upi = engine.unitsPerInch;
  const paths = contourPaths(part) ?? [];
  const total = paths.length;
  const which = whichLines(picked, total);
  const grown = new Map<number, paper.Path[]>();
  for (const index of picked) {
    const contour = paths[index];
    if (!contour) continue;
    const result = grownPaths(contour, amountIn, upi);
    if (result.length > 0) grown.set(index, result);
  }
  if (grown.size === 0) {
    return { text: null, placed: false, someCollapsed: false, collapsedText: translate("{label} collapsed {which} — try a smaller amount", { label, which }) };
  }
  const someCollapsed = grown.size < picked.length;
  const nonZero = part instanceof paper.CompoundPath && part.fillRule === "nonzero";
  const newPaths = [...grown.values()].flat();
  if (keep) {
    const item: paper.Item = newPaths.length === 1 ? newPaths[0]! : new paper.CompoundPath({ children: newPaths, insert: false });
    if (item instanceof paper.CompoundPath) item.fillRule = nonZero ? "nonzero" : "evenodd";
    styleLike(item, part, engine);
    item.insertAbove(part);
    return { text: translate("{label} — {which}, beside the original", { label, which }), placed: true, someCollapsed, collapsedText: null };
  }
  const kept: paper.Path[] = [];
  paths.forEach((path, i) => {
    const replaced = grown.get(i);
    if (replaced) kept.push(...replaced);
    else kept.push(path.clone({ insert: false }) as paper.Path);
  });
  let item: paper.Item;
  if (kept.length === 1) item = kept[0]!;
  else {
    const compound = new paper.CompoundPath({ children: kept, insert: false });
    compound.fillRule = part instanceof paper.CompoundPath ? part.fillRule : "evenodd";
    item = compound;
  }
  replacePartShape(engine, part, item, "outline");
  let text = translate("{label} — {which}", { label, which });
  if (kept.length > total) text += translate(", now {n} lines", { n: kept.length });
  return { text, placed: true, someCollapsed, collapsedText: null };
}

/** Outline (amount > 0) or Inline (amount < 0) of whole parts or of the picked contours. */
export function offsetSelection(engine: EditorEngine, amountIn: number, settings: OffsetSettings = {}): Promise<void> {
  const word = amountIn >= 0 ? "Outline" : "Inline";
  const keep = settings.keepOriginal === true;
  if (amountIn === 0 || !Number.isFinite(amountIn)) {
    engine.refuse("Offset of zero does nothing");
    return Promise.resolve();
  }
  return engine.withGeometry(word, (parts) => {
    const picks = engine.contourPicks;
    const pickedParts = parts.filter((p) => (picks.get(p)?.size ?? 0) > 0);
    if (pickedParts.length === 0) return offsetWholeParts(engine, parts, amountIn, keep, word);
    const label = `${translate(word)} ${formatLength(Math.abs(amountIn))}`;
    const results = pickedParts.map((p) => offsetPickedContours(engine, p, [...picks.get(p)!].sort((a, b) => a - b), amountIn, keep, label));
    engine.clearContourPick(false);
    if (results.some((r) => r.someCollapsed)) return { refuse: translate("Some picked lines collapsed and were left as they were — try a smaller amount") };
    if (results.length === 1) {
      const only = results[0]!;
      return only.placed ? only.text! : { refuse: only.collapsedText! };
    }
    const placed = results.filter((r) => r.placed).length;
    if (placed === 0) return { refuse: translate("Offset collapsed every contour — try a smaller amount") };
    return translate("{label} — {placed} of {n} parts", { label, placed, n: results.length });
  });
}

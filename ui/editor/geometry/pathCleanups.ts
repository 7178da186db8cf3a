// Path clean-ups: Make Path, Break Path, Close Graphics and Toggle Direction.
import paper from "paper";
import { translate } from "../../foundation/translate";
import { partData } from "../document/partData";
import type { EditorEngine } from "../engine/EditorEngine";
import { pathsOf } from "./busy";
import { styleLike } from "./replaceShape";

/** Every path of the selected parts (groups included) becomes one even-odd compound path on top, styled as the first part. */
export function makePath(engine: EditorEngine): void {
  engine.withSelection("Make Path", (parts) => {
    if (parts.length < 2) return { refuse: translate("Make Path needs at least two objects") };
    const paths = pathsOf(parts).filter((p) => p.segments.length > 0);
    if (paths.length === 0) return { refuse: translate("Make Path found no paths") };
    const children = paths.map((p) => {
      const copy = p.clone({ insert: false }) as paper.Path;
      // Into the content's frame, whatever groups and compound paths it sat in.
      if (p.parent) copy.transform(p.parent.globalMatrix.prepended(engine.content!.globalMatrix.inverted()));
      copy.data = {};
      return copy;
    });
    const compound = new paper.CompoundPath({ insert: false });
    compound.addChildren(children);
    compound.fillRule = "evenodd";
    styleLike(compound, parts[0]!, engine);
    engine.content!.addChild(compound);
    for (const p of parts) p.remove();
    engine.sel = new Set([compound]);
    engine.redrawMarks();
    return translate("Make Path — {n} contour(s) combined", { n: children.length });
  });
}

/** Every selected compound path becomes one part per contour, styled as the compound path. */
export function breakPath(engine: EditorEngine): void {
  engine.withSelection("Break Path", (parts) => {
    let made = 0;
    const next = new Set(engine.sel);
    for (const part of parts) {
      if (!(part instanceof paper.CompoundPath)) continue;
      let above: paper.Item = part;
      for (const child of [...part.children]) {
        if (!(child instanceof paper.Path)) continue;
        const piece = child.clone({ insert: false }) as paper.Path;
        piece.data = {};
        for (const field of [partData.colour, partData.fillColour]) field.write(piece, field.read(part));
        styleLike(piece, part, engine);
        piece.insertAbove(above);
        above = piece;
        next.add(piece);
        made += 1;
      }
      next.delete(part);
      part.remove();
    }
    engine.sel = next;
    engine.redrawMarks();
    return translate("Break Path — {n} object(s)", { n: made });
  });
}

/** Every open path of more than two segments is closed. */
export function closeGraphics(engine: EditorEngine): void {
  engine.withSelection("Close Graphics", (parts) => {
    const open = pathsOf(parts).filter((p) => !p.closed && p.segments.length > 2);
    if (open.length === 0) return { refuse: translate("Every contour is already closed") };
    for (const path of open) path.closed = true;
    return translate("Close Graphics — {n} contour(s) closed", { n: open.length });
  });
}

/** Every path is reversed: where and which way the plotter cuts it changes. */
export function toggleDirection(engine: EditorEngine): void {
  engine.withSelection("Toggle Direction", (parts) => {
    const paths = pathsOf(parts);
    for (const path of paths) path.reverse();
    return translate("Toggle Direction — {n} contour(s) reversed", { n: paths.length });
  });
}

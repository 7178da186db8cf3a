// Taking nested parts back off the film, making the blank's parts one object,
// and the marks of parts whose copy went to the film.
import paper from "paper";
import { translate } from "../../foundation/translate";
import { partData } from "../document/partData";
import { walk } from "../document/fileColours";
import { activeBlank, noBlankSet, onActiveMaterial } from "../blanks/blanksEngine";
import type { EditorEngine } from "../engine/EditorEngine";
import { canvasScenes } from "../engine/scenes";
import { selection } from "../engine/selection";
import { transformPart } from "../engine/partTransform";
import { autoNest, noDocumentOpen, resultJoint } from "./autoNest";
import type { RotationMode } from "./nestSettings";

/** What a take-off that re-packs the rest nests with. */
export interface RepackOptions {
  clearanceIn: number;
  rotations: RotationMode;
  timeLimitSecs: number;
}

export type UnnestScope = "selection" | "blank";

function carriesNest(item: paper.Item): boolean {
  return partData.nestCopy.read(item) !== null || partData.nestFrom.read(item) !== null;
}

/** The unlocked items among these (looking inside groups) that nesting put where they are. */
export function nestedAmong(items: readonly paper.Item[]): paper.Item[] {
  const found: paper.Item[] = [];
  const visit = (item: paper.Item) => {
    if (item.locked) return;
    if (carriesNest(item)) found.push(item);
    else if (item instanceof paper.Group) item.children.forEach(visit);
  };
  items.forEach(visit);
  return found;
}

function unlockedOnBlank(engine: EditorEngine): paper.Item[] {
  return onActiveMaterial(engine, engine.items()).filter((p) => !p.locked);
}

export function hasNestedSelection(engine: EditorEngine): boolean {
  return nestedAmong(selection(engine)).length > 0;
}

export function hasNestedOnBlank(engine: EditorEngine): boolean {
  return nestedAmong(unlockedOnBlank(engine)).length > 0;
}

function removeEmptyGroups(root: paper.Item): void {
  for (const child of [...(root.children ?? [])]) {
    if (!(child instanceof paper.Group)) continue;
    removeEmptyGroups(child);
    if (child.children.length === 0) child.remove();
  }
}

/**
 * Puts nested parts back where they came from and takes nested copies off
 * the material, as one undo step; with re-pack options the nested parts left
 * on the blank are packed again inside the same step.
 */
export async function unnest(engine: EditorEngine, scope: UnnestScope, repack: RepackOptions | null = null): Promise<boolean> {
  engine.activate();
  const content = engine.content;
  if (!content) {
    engine.refuse(noDocumentOpen);
    return false;
  }
  const candidates = scope === "selection" ? selection(engine) : unlockedOnBlank(engine);
  if (candidates.length === 0) {
    engine.refuse(scope === "selection" ? "Select the parts to take off the material" : "Nothing is on the active blank");
    return false;
  }
  const nested = nestedAmong(candidates);
  if (nested.length === 0) {
    engine.refuse("None of those was put there by nesting — drag it, or press Undo");
    return false;
  }

  engine.begin();
  let back = 0;
  let copies = 0;
  for (const item of nested) {
    const link = partData.nestCopy.read(item);
    if (link !== null) {
      walk(content, (other) => {
        if (partData.nestOrigin.read(other) === link) partData.nestOrigin.write(other, null);
      });
      item.remove();
      engine.sel.delete(item);
      copies += 1;
      continue;
    }
    const from = partData.nestFrom.read(item);
    if (!from) continue;
    transformPart(item, new paper.Matrix().rotate(-from.a, item.bounds.center));
    const centre = item.bounds.center;
    transformPart(item, new paper.Matrix().translate(from.x - centre.x, from.y - centre.y));
    partData.nestFrom.write(item, null);
    back += 1;
  }
  removeEmptyGroups(content);
  const kept = new Set(engine.items());
  for (const item of [...engine.sel]) if (!kept.has(item)) engine.sel.delete(item);
  engine.redrawMarks();
  engine.redrawChrome();

  const pieces: string[] = [];
  if (back > 0) pieces.push(translate("{n} part(s) back where they came from", { n: back }));
  if (copies > 0) pieces.push(translate("{n} copy(s) taken off the material", { n: copies }));
  if (pieces.length === 0) {
    engine.refuse("Nothing moved");
    return false;
  }
  engine.say(pieces.join(resultJoint));

  if (repack && activeBlank(engine)) {
    const rest = unlockedOnBlank(engine).filter((p) => nestedAmong([p]).length > 0);
    if (rest.length > 0) {
      engine.setSelection(rest);
      await autoNest(engine, { ...repack, place: "repack", historyOpen: true });
    }
  }
  return true;
}

/** Makes every unlocked part on the active blank one object, selected. */
export function groupNest(engine: EditorEngine): boolean {
  engine.activate();
  if (!engine.content) {
    engine.refuse(noDocumentOpen);
    return false;
  }
  if (!activeBlank(engine)) {
    engine.refuse(noBlankSet);
    return false;
  }
  const parts = unlockedOnBlank(engine);
  if (parts.length < 2) {
    engine.refuse("Nest at least two parts onto the blank first");
    return false;
  }
  engine.begin();
  const made = new paper.Group({ insert: false });
  made.insertAbove(parts[parts.length - 1]!);
  made.addChildren(parts);
  engine.sel = new Set([made]);
  engine.redrawMarks();
  engine.redrawChrome();
  engine.say("Group Nest — {n} part(s) on the blank are one object now", { n: parts.length });
  return true;
}

const markTag = "nestMark";

/** Parts whose copy went to the film: filled in the film-warning colour on the chrome layer. */
export function drawNestMarks(engine: EditorEngine): void {
  const chrome = engine.layers.chrome;
  for (const mark of chrome.children.filter((c) => c.data?.[markTag] === true)) mark.remove();
  const warn = canvasScenes[engine.sceneName].filmWarn;
  const matrix = engine.content?.matrix;
  for (const part of engine.items()) {
    if (partData.nestOrigin.read(part) === null) continue;
    const mark = part.clone({ insert: false });
    if (matrix && !matrix.isIdentity()) mark.transform(matrix);
    const fill = new paper.Color(warn);
    fill.alpha = 0.18;
    walk(mark, (leaf) => {
      if (!(leaf instanceof paper.Path || leaf instanceof paper.CompoundPath)) return;
      leaf.fillColor = fill;
      leaf.strokeColor = new paper.Color(warn);
      leaf.strokeWidth = 1.5;
      leaf.strokeScaling = false;
      leaf.dashArray = [];
    });
    mark.data = { [markTag]: true };
    mark.locked = true;
    chrome.addChild(mark);
  }
}

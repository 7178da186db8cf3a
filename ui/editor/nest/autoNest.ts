// Auto Nest and Add to Blank on the engine: the parts become the request's
// outlines, the service is asked, and only its reply changes the document, in
// one undo step.
import paper from "paper";
import { reasonText } from "../../foundation/reasonText";
import { decimalText, translate } from "../../foundation/translate";
import { lengthShown } from "../../foundation/shownUnits";
import { roundUpLength } from "../../foundation/units";
import { partData } from "../document/partData";
import { recordedInWalkOrder, restoreInWalkOrder } from "../document/fileColours";
import { activeBlank, noBlankSet, onActiveMaterial } from "../blanks/blanksEngine";
import type { MaterialBlank } from "../blanks/materialBlank";
import type { EditorEngine } from "../engine/EditorEngine";
import { moveParts, needsCopiedMark, transformPart } from "../engine/partTransform";
import { selection } from "../engine/selection";
import { blankRect, fitTo } from "../engine/view";
import { nestParts, placeParts, type AcrossFrom, type NestPart, type NestReply, type NestRequest, type Placement, type PlaceRequest } from "./nestCalls";
import { acrossExtent, convexHull, partOutlineForNest, type InchPoint } from "./nestOutline";
import { nestInBlocks, partsLongerThanBlock, type NestInBlocksReply } from "./nestBlocks";
import { defaultNestSettings, type NestPlace, type RotationMode } from "./nestSettings";

export const noDocumentOpen = "No document open";
export const geometryUnavailable = "Geometry engine unavailable";
export const lockedSelection = "Every selected object is locked — Arrange → Unlock Object first ({n})";
/** What joins the pieces of a result line. */
export const resultJoint = " · ";
/** A part narrower than the roll by less than this does not fit, inches. */
export const rollSlackIn = 0.001;

export interface AutoNestOptions {
  clearanceIn?: number;
  rotations?: RotationMode;
  timeLimitSecs?: number;
  place?: NestPlace;
  keepOriginal?: boolean;
  intoHoles?: boolean;
  maxBlockIn?: number;
  /** The caller already opened the undo step that the nest goes into. */
  historyOpen?: boolean;
}

export interface AddToBlankOptions {
  clearanceIn?: number;
  rotations?: RotationMode;
  /** Two or more parts go as one piece, the film between them with them. */
  asOneBlock?: boolean;
}

// ---- shared pieces -----------------------------------------------------------

const now = (): number => (typeof performance !== "undefined" ? performance.now() : Date.now());

/** The part's name, or "Part <position>" (1-based, in document order). */
export function partLabel(engine: EditorEngine, part: paper.Item): string {
  const custom = partData.partName.read(part);
  if (custom !== null) return custom;
  const name = typeof part.name === "string" ? part.name.trim() : "";
  if (name !== "") return name;
  return translate("Part {n}", { n: engine.items().indexOf(part) + 1 });
}

/** The first three labels in double quotes, then " and <k> more". */
export function labelList(labels: readonly string[]): string {
  const shown = labels.slice(0, 3).map((l) => `"${l}"`).join(", ");
  return labels.length > 3 ? shown + translate(" and {k} more", { k: labels.length - 3 }) : shown;
}

const linkCounters = new WeakMap<EditorEngine, number>();

/** "n" + the time in ms in base 36 + "-" + this engine's sequence number in base 36. */
export function newNestLink(engine: EditorEngine, at: number = Date.now()): string {
  const next = (linkCounters.get(engine) ?? 0) + 1;
  linkCounters.set(engine, next);
  return `n${Math.floor(at).toString(36)}-${next.toString(36)}`;
}

/** Notes where a part came from before its first nest, and adds the rotation it is about to get. */
function recordNestFrom(part: paper.Item, rotationDeg: number): void {
  const from = partData.nestFrom.read(part) ?? { x: part.bounds.center.x, y: part.bounds.center.y, a: 0 };
  partData.nestFrom.write(part, { ...from, a: from.a + rotationDeg });
}

/** The copy that goes to the film while the part stays, linked to it. */
function keepOriginalCopy(engine: EditorEngine, part: paper.Item): paper.Item {
  const copy = part.clone({ insert: false }) as paper.Item;
  copy.insertAbove(part);
  restoreInWalkOrder(copy, recordedInWalkOrder(part));
  if (needsCopiedMark(copy)) partData.copied.write(copy, true);
  const link = newNestLink(engine);
  partData.nestOrigin.write(copy, null);
  partData.nestFrom.write(copy, null);
  partData.nestCopy.write(copy, link);
  partData.nestOrigin.write(part, link);
  return copy;
}

function jointBounds(parts: readonly paper.Item[]): paper.Rectangle | null {
  return parts.length === 0 ? null : parts.map((p) => p.bounds).reduce((a, b) => a.unite(b));
}

function inDocument(engine: EditorEngine, part: paper.Item): boolean {
  const content = engine.content;
  if (!content) return false;
  for (let at: paper.Item | null = part.parent; at; at = at.parent) if (at === content) return true;
  return false;
}

/** Too-wide note: how many, which, and the blank that would take the widest. */
function tooWideNote(engine: EditorEngine, tooWide: ReadonlyArray<{ part: paper.Item; extentIn: number }>, rollIn: number): string {
  const widest = Math.max(...tooWide.map((t) => t.extentIn));
  return translate(
    "{n} part(s) too wide for the {roll} blank, left in place — {names}; the widest needs {extent} across, so a {size} blank would take it",
    {
      n: tooWide.length,
      roll: lengthShown(rollIn, "coarse"),
      names: labelList(tooWide.map((t) => partLabel(engine, t.part))),
      extent: lengthShown(widest, "normal"),
      size: lengthShown(roundUpLength(widest + 0.005, "coarse"), "coarse"),
    },
  );
}

async function busyFrame(engine: EditorEngine, text: string): Promise<void> {
  engine.callbacks.onBusy?.(text);
  await new Promise((resolve) => setTimeout(resolve, 0));
}

// ---- Auto Nest ----------------------------------------------------------------

interface Gathered {
  parts: paper.Item[];
  request: NestPart[];
  locked: number;
  empty: number;
  tooWide: Array<{ part: paper.Item; extentIn: number }>;
}

function gatherForNest(engine: EditorEngine, list: readonly paper.Item[], halfGapIn: number, rollIn: number, rotations: RotationMode): Gathered {
  const g: Gathered = { parts: [], request: [], locked: 0, empty: 0, tooWide: [] };
  for (const part of list) {
    if (part.locked) {
      g.locked += 1;
      continue;
    }
    const shape = partOutlineForNest(part, engine.unitsPerInch, { inflateIn: halfGapIn });
    if (!shape) {
      g.empty += 1;
      continue;
    }
    const extentIn = acrossExtent(shape.outline, rotations);
    if (extentIn > rollIn - rollSlackIn) {
      g.tooWide.push({ part, extentIn });
      continue;
    }
    g.request.push({ id: String(g.parts.length), outline: shape.outline, holes: shape.holes, quantity: 1 });
    g.parts.push(part);
  }
  return g;
}

/** Packs the selected parts onto the active blank; answers whether the document was changed. */
export async function autoNest(engine: EditorEngine, options: AutoNestOptions = {}): Promise<boolean> {
  engine.activate();
  if (!engine.content) {
    engine.refuse(noDocumentOpen);
    return false;
  }
  const chosen = selection(engine);
  if (chosen.length === 0) {
    engine.refuse("Select the parts to nest first — Auto Nest never picks for you");
    return false;
  }
  const blank = activeBlank(engine);
  const rect = blank ? blankRect(blank, engine.unitsPerInch) : null;
  if (!blank || !rect) {
    engine.refuse(noBlankSet);
    return false;
  }
  if (!(await engine.geometryWait())) {
    engine.refuse(geometryUnavailable);
    return false;
  }
  engine.activate();

  const place = options.place ?? defaultNestSettings.place;
  const rotations = options.rotations ?? defaultNestSettings.rotations;
  const picked = new Set(chosen);
  const already = onActiveMaterial(engine, engine.items()).filter((p) => !p.locked && !picked.has(p));
  const toNest = place === "repack" ? [...chosen, ...already] : chosen;
  const beside = place === "beside" ? already : [];
  const keepOriginal = options.keepOriginal === true && place === "beside";

  const halfGapIn = Math.max(0, options.clearanceIn ?? defaultNestSettings.clearanceIn) / 2;
  engine.nestClearanceIn = 2 * halfGapIn;
  const rollIn = blank.heightIn;
  const g = gatherForNest(engine, toNest, halfGapIn, rollIn, rotations);
  if (g.request.length === 0) {
    if (g.tooWide.length > 0) engine.refuse("Auto Nest — {why}", { why: tooWideNote(engine, g.tooWide, rollIn) });
    else if (g.locked > 0) engine.refuse(lockedSelection, { n: g.locked });
    else engine.refuse("None of these objects has a contour to nest");
    return false;
  }

  const blockIn = options.maxBlockIn !== undefined && Number.isFinite(options.maxBlockIn) && options.maxBlockIn > 0 ? options.maxBlockIn : 0;
  const timeLimitSecs = Math.max(0.5, options.timeLimitSecs ?? 5);
  const request: NestRequest = {
    parts: g.request,
    roll_width_in: rollIn,
    time_limit_secs: timeLimitSecs,
    seed: null,
    rotations,
    into_holes: options.intoHoles === true,
  };
  const block = lengthShown(blockIn, "coarse");
  if (blockIn > 0) {
    const tooLong = partsLongerThanBlock(request, blockIn);
    if (tooLong.length > 0) {
      engine.refuse("Auto Nest — {n} part(s) longer than the {block} block, whichever way they turn: {names}", {
        n: tooLong.length,
        block,
        names: labelList(tooLong.map((id) => partLabel(engine, g.parts[Number(id)]!))),
      });
      return false;
    }
  }
  const roll = lengthShown(rollIn, "coarse");
  engine.emit(translate("Auto Nest — solving {n} part(s) on a {roll} roll…", { n: g.request.length, roll }));
  const started = now();
  let reply: NestReply;
  let blocks: NestInBlocksReply | null = null;
  try {
    await busyFrame(engine, translate("Nesting {n} part(s) on a {roll} roll — solving for {seconds}s…", { n: g.request.length, roll, seconds: timeLimitSecs.toFixed(0) }));
    if (blockIn > 0) reply = blocks = await nestInBlocks(request, blockIn, nestParts);
    else reply = await nestParts(request);
  } catch (thrown) {
    if (!engine.destroyed) engine.refuse("Auto Nest — {why}", { why: reasonText(thrown) });
    return false;
  } finally {
    engine.callbacks.onBusy?.(null);
  }
  if (engine.destroyed) return false;
  engine.activate();

  if (options.historyOpen !== true) engine.begin();
  const upi = engine.unitsPerInch;
  const nested: paper.Item[] = [];
  const done = new Set<string>();
  for (const placement of reply.placements) {
    const part = g.parts[Number(placement.id)];
    if (!part || done.has(placement.id) || !inDocument(engine, part)) continue;
    done.add(placement.id);
    const target = keepOriginal ? keepOriginalCopy(engine, part) : part;
    recordNestFrom(target, placement.rotation_deg);
    const [tx, ty] = placement.translation_in;
    transformPart(target, new paper.Matrix().translate(tx * upi, (ty + blank.atYIn) * upi).rotate(placement.rotation_deg, new paper.Point(0, 0)));
    nested.push(target);
  }

  let laidPastIn: number | null = null;
  const besideBox = jointBounds(beside.filter((p) => inDocument(engine, p)));
  const nestedBox = jointBounds(nested);
  if (besideBox && nestedBox) {
    const dx = besideBox.right + 2 * halfGapIn * upi - nestedBox.left;
    if (dx > 0) {
      moveParts(nested, dx, 0);
      laidPastIn = besideBox.right / upi;
    }
  }
  layAgainstDatum(engine, nested, rect);

  engine.redrawMarks();
  engine.redrawChrome();
  fitTo(engine, rect, null);

  const seconds = (now() - started) / 1000;
  const pieces = [translate("Auto Nest — {n} part(s)", { n: nested.length })];
  if (reply.used_length_in > 0) pieces.push(translate("{length} of roll", { length: lengthShown(reply.used_length_in, "normal") }));
  if (reply.density > 0) pieces.push(translate("{percent}% density", { percent: decimalText(reply.density * 100, 1) }));
  pieces.push(translate("{seconds}s", { seconds: decimalText(seconds, 1) }));
  if (reply.in_holes > 0) pieces.push(translate("{n} inside another part's hole", { n: reply.in_holes }));
  if (blocks) {
    if (blocks.blocks > 0) pieces.push(translate("in {n} block(s) of at most {block} — cut the roll every {block}", { n: blocks.blocks, block }));
    if (blocks.unplaced.length > 0) {
      const names = blocks.unplaced.map((id) => g.parts[Number(id)]).filter((p): p is paper.Item => p !== undefined).map((p) => partLabel(engine, p));
      pieces.push(translate("{n} found no block: {names}", { n: blocks.unplaced.length, names: labelList(names) }));
    }
  }
  if (g.empty > 0) pieces.push(translate("{n} object(s) with no area left in place", { n: g.empty }));
  if (g.locked > 0) pieces.push(translate("{n} locked object(s) skipped", { n: g.locked }));
  if (g.tooWide.length > 0) pieces.push(tooWideNote(engine, g.tooWide, rollIn));
  if (laidPastIn !== null) pieces.push(translate("laid past the {length} already on the blank", { length: lengthShown(laidPastIn, "normal") }));
  if ((laidPastIn ?? 0) + reply.used_length_in > blank.widthIn + 0.01) {
    pieces.push(translate("longer than the {length} blank — set a longer one", { length: lengthShown(blank.widthIn, "coarse") }));
  }
  const narrow = machineNarrowerNote(engine, blank);
  if (narrow !== null) pieces.push(narrow);
  if (engine.acrossDatum === "top") pieces.push(translate("laid against the top edge — this machine measures from there"));
  if (engine.acrossDatum === "centre") pieces.push(translate("laid down the middle — this machine measures from the centre of the media"));
  engine.say(pieces.join(resultJoint));
  return true;
}

/**
 * The one piece of a result line that says the active machine cuts narrower
 * than the blank the parts were laid on, so that it is found out here and not at Plot.
 */
export function machineNarrowerNote(engine: EditorEngine, blank: MaterialBlank): string | null {
  const machine = engine.machineCut;
  if (machine === null || !(machine.widthIn > 0) || machine.widthIn >= blank.heightIn - 0.001) return null;
  return translate("the {machine} cuts only {limit} across, and this blank is {width} — narrow the blank to the machine's width or pick a machine that cuts it", {
    machine: machine.name,
    limit: lengthShown(machine.widthIn, "normal"),
    width: lengthShown(blank.heightIn, "normal"),
  });
}

/** Moves the nested parts' joint box against the edge of the blank the machine measures from. */
function layAgainstDatum(engine: EditorEngine, parts: readonly paper.Item[], rect: paper.Rectangle): void {
  const box = jointBounds(parts);
  if (!box) return;
  const dy =
    engine.acrossDatum === "top" ? rect.top - box.top : engine.acrossDatum === "centre" ? rect.center.y - box.center.y : rect.bottom - box.bottom;
  if (Math.abs(dy) <= 0.0001 * engine.unitsPerInch) return;
  moveParts(parts, 0, dy);
}

// ---- Add to Blank --------------------------------------------------------------

const shiftAcross = (points: readonly InchPoint[], byIn: number): InchPoint[] => points.map(([x, y]) => [x, y - byIn]);

/** Finds room on the active blank for the selected parts among those already on it. */
export async function addToBlank(engine: EditorEngine, options: AddToBlankOptions = {}): Promise<boolean> {
  engine.activate();
  if (!engine.content) {
    engine.refuse(noDocumentOpen);
    return false;
  }
  const chosen = selection(engine);
  if (chosen.length === 0) {
    engine.refuse("Select the part to add to the blank first");
    return false;
  }
  const blank: MaterialBlank | null = activeBlank(engine);
  if (!blank || !blankRect(blank, engine.unitsPerInch)) {
    engine.refuse(noBlankSet);
    return false;
  }
  if (!(await engine.geometryWait())) {
    engine.refuse(geometryUnavailable);
    return false;
  }
  engine.activate();

  const upi = engine.unitsPerInch;
  const rotations = options.rotations ?? defaultNestSettings.rotations;
  const halfGapIn = Math.max(0, options.clearanceIn ?? defaultNestSettings.clearanceIn) / 2;
  const parts: paper.Item[] = [];
  const outlines: InchPoint[][] = [];
  let locked = 0;
  let empty = 0;
  for (const part of chosen) {
    if (part.locked) {
      locked += 1;
      continue;
    }
    const shape = partOutlineForNest(part, upi, { inflateIn: halfGapIn });
    if (!shape) {
      empty += 1;
      continue;
    }
    parts.push(part);
    outlines.push(shiftAcross(shape.outline, blank.atYIn));
  }
  if (parts.length === 0) {
    if (locked > 0) engine.refuse(lockedSelection, { n: locked });
    else engine.refuse("Nothing in the selection has a contour to place");
    return false;
  }
  const asOneBlock = options.asOneBlock === true && parts.length >= 2;
  const requestParts: NestPart[] = asOneBlock
    ? [{ id: "0", outline: convexHull(outlines.flat()), holes: [], quantity: 1 }]
    : outlines.map((outline, i) => ({ id: String(i), outline, holes: [], quantity: 1 }));

  const sent = new Set(parts);
  const obstacles: InchPoint[][] = [];
  const others = onActiveMaterial(engine, engine.items()).filter((p) => !sent.has(p));
  for (const other of others) {
    const shape = partOutlineForNest(other, upi, { inflateIn: halfGapIn });
    if (shape) obstacles.push(shiftAcross(shape.outline, blank.atYIn));
  }
  const acrossFrom: AcrossFrom = engine.acrossDatum === "bottom" ? "high" : "low";
  const request: PlaceRequest = {
    parts: requestParts,
    obstacles,
    roll_width_in: blank.heightIn,
    roll_length_in: blank.widthIn,
    rotations,
    across_from: acrossFrom,
  };

  engine.emit(translate("Add to Blank — finding room for {n} part(s)…", { n: parts.length }));
  let reply;
  try {
    await busyFrame(engine, translate("Finding room for {n} part(s) among {k} already on the film…", { n: parts.length, k: others.length }));
    reply = await placeParts(request);
  } catch (thrown) {
    if (!engine.destroyed) engine.refuse("Add to Blank — {why}", { why: reasonText(thrown) });
    return false;
  } finally {
    engine.callbacks.onBusy?.(null);
  }
  if (engine.destroyed) return false;
  engine.activate();

  const moves: Array<[paper.Item, Placement]> = [];
  const done = new Set<string>();
  for (const placement of reply.placements) {
    if (done.has(placement.id)) continue;
    done.add(placement.id);
    if (asOneBlock) {
      if (placement.id === "0") for (const part of parts) moves.push([part, placement]);
      continue;
    }
    const part = parts[Number(placement.id)];
    if (part) moves.push([part, placement]);
  }
  const live = moves.filter(([part]) => inDocument(engine, part));
  if (live.length === 0) {
    engine.refuse("No room left on the blank for that — clear some parts or set a longer blank");
    return false;
  }

  engine.begin();
  const corner = new paper.Point(0, blank.atYIn * upi);
  for (const [part, placement] of live) {
    recordNestFrom(part, placement.rotation_deg);
    const [tx, ty] = placement.translation_in;
    transformPart(part, new paper.Matrix().translate(tx * upi, ty * upi).rotate(placement.rotation_deg, corner));
  }
  engine.redrawMarks();
  engine.redrawChrome();

  const pieces = [
    asOneBlock
      ? translate("Add to Blank — {n} part(s) placed as one block; the film between them goes with them", { n: live.length })
      : translate("Add to Blank — {n} part(s) placed", { n: live.length }),
  ];
  if (reply.used_length_in > 0) pieces.push(translate("{length} of roll used", { length: lengthShown(reply.used_length_in, "normal") }));
  const unplaced = asOneBlock
    ? reply.unplaced.includes("0") ? parts : []
    : reply.unplaced.map((id) => parts[Number(id)]).filter((p): p is paper.Item => p !== undefined);
  if (unplaced.length > 0) {
    pieces.push(translate("{n} found no room: {names}", { n: unplaced.length, names: labelList(unplaced.map((p) => partLabel(engine, p))) }));
  }
  if (empty > 0) pieces.push(translate("{n} object(s) with no area left in place", { n: empty }));
  if (locked > 0) pieces.push(translate("{n} locked object(s) skipped", { n: locked }));
  const narrow = machineNarrowerNote(engine, blank);
  if (narrow !== null) pieces.push(narrow);
  engine.say(pieces.join(resultJoint));
  return true;
}

// Nesting in blocks: a layout cut into blocks no longer than L along the roll,
// no part crossing from one block into the next. Each round nests what is
// left; placements that reach past L are sent again in the next round, and the
// kept ones move along by round × L.
import type { NestPart, NestReply, NestRequest, Placement } from "./nestCalls";
import type { InchPoint } from "./nestOutline";
import type { RotationMode } from "./nestSettings";

/** What is allowed over the block length or the roll width, inches. */
export const blockSlackIn = 0.000001;
/** The share of a block that parts are expected to cover. */
export const blockFill = 0.7;
/** No round is given less time than this, seconds. */
export const minRoundSecs = 0.5;

/** The angles tried when working out how short a part can lie along the roll, degrees. */
export function blockAngles(rotations: RotationMode): readonly number[] {
  if (rotations === "none") return [0];
  if (rotations === "quarter") return [0, 90, 180, 270];
  return [0, 15, 30, 45, 60, 75, 90];
}

export interface NestInBlocksReply extends NestReply {
  /** Rounds that kept something. */
  blocks: number;
  /** Ids of the parts no round kept. */
  unplaced: string[];
}

function rotated(outline: readonly InchPoint[], degrees: number): InchPoint[] {
  const a = (degrees * Math.PI) / 180;
  const c = Math.cos(a);
  const s = Math.sin(a);
  return outline.map(([x, y]) => [x * c - y * s, x * s + y * c]);
}

function extent(points: readonly InchPoint[], axis: 0 | 1): { min: number; max: number } {
  let min = Infinity;
  let max = -Infinity;
  for (const p of points) {
    min = Math.min(min, p[axis]);
    max = Math.max(max, p[axis]);
  }
  return { min, max };
}

/** The shortest length along the roll among the block angles that fit across it; Infinity when none fits. */
export function shortestAlongRoll(outline: readonly InchPoint[], rotations: RotationMode, rollWidthIn: number): number {
  let best = Infinity;
  for (const degrees of blockAngles(rotations)) {
    const turned = rotated(outline, degrees);
    const across = extent(turned, 1);
    if (across.max - across.min > rollWidthIn + blockSlackIn) continue;
    const along = extent(turned, 0);
    best = Math.min(best, along.max - along.min);
  }
  return best;
}

/** The ids of the parts that fit in no block of length L, whichever way they turn. */
export function partsLongerThanBlock(request: Pick<NestRequest, "parts" | "rotations" | "roll_width_in">, blockIn: number): string[] {
  return request.parts.filter((p) => !(shortestAlongRoll(p.outline, request.rotations, request.roll_width_in) <= blockIn + blockSlackIn)).map((p) => p.id);
}

/** The area of a ring, square inches. */
export function outlineArea(outline: readonly InchPoint[]): number {
  let twice = 0;
  for (let i = 0; i < outline.length; i++) {
    const [x1, y1] = outline[i]!;
    const [x2, y2] = outline[(i + 1) % outline.length]!;
    twice += x1 * y2 - x2 * y1;
  }
  return Math.abs(twice) / 2;
}

/** The stretch along the roll that a placed part covers. */
function placedAlong(part: NestPart, placement: Placement): { min: number; max: number } {
  const turned = rotated(part.outline, placement.rotation_deg);
  const along = extent(turned, 0);
  return { min: along.min + placement.translation_in[0], max: along.max + placement.translation_in[0] };
}

/**
 * Nests `request` in blocks of at most `blockIn` along the roll with `nest`
 * doing each round. The parts that fit in no block are the caller's to refuse
 * before asking (`partsLongerThanBlock`).
 */
export async function nestInBlocks(request: NestRequest, blockIn: number, nest: (request: NestRequest) => Promise<NestReply>): Promise<NestInBlocksReply> {
  const width = request.roll_width_in;
  const byId = new Map(request.parts.map((p) => [p.id, p]));
  const totalArea = request.parts.reduce((sum, p) => sum + outlineArea(p.outline), 0);
  const estimated = Math.max(2, Math.ceil(totalArea / (blockIn * width * blockFill)));
  let timeLeft = request.time_limit_secs;
  let roundSecs = Math.max(minRoundSecs, timeLeft / estimated);

  let remaining = [...request.parts];
  const kept: Placement[] = [];
  const keptIds = new Set<string>();
  let usedLength = 0;
  let inHoles = 0;
  let seconds = 0;
  let retried = false;
  let blocks = 0;

  for (let round = 0; round <= request.parts.length && remaining.length > 0; round++) {
    const reply = await nest({ ...request, parts: remaining, time_limit_secs: roundSecs });
    timeLeft -= roundSecs;
    seconds += reply.seconds;
    retried ||= reply.retried;
    let furthest = 0;
    const keptNow = new Set<string>();
    for (const placement of reply.placements) {
      const part = byId.get(placement.id);
      if (!part || keptIds.has(placement.id)) continue;
      const along = placedAlong(part, placement);
      if (along.min < -blockSlackIn || along.max > blockIn + blockSlackIn) continue;
      kept.push({ ...placement, translation_in: [placement.translation_in[0] + round * blockIn, placement.translation_in[1]] });
      keptIds.add(placement.id);
      keptNow.add(placement.id);
      furthest = Math.max(furthest, along.max);
    }
    if (keptNow.size === 0) break;
    blocks += 1;
    inHoles += reply.in_holes;
    usedLength = round * blockIn + furthest;
    remaining = remaining.filter((p) => !keptNow.has(p.id));
    const stillNeeded = Math.max(1, Math.ceil((reply.used_length_in - furthest) / blockIn));
    roundSecs = Math.max(minRoundSecs, timeLeft / stillNeeded);
  }

  const placedArea = [...keptIds].reduce((sum, id) => sum + outlineArea(byId.get(id)!.outline), 0);
  return {
    placements: kept,
    used_length_in: usedLength,
    density: usedLength > 0 ? placedArea / (usedLength * width) : 0,
    seconds,
    placed: kept.length,
    retried,
    in_holes: inHoles,
    blocks,
    unplaced: request.parts.filter((p) => !keptIds.has(p.id)).map((p) => p.id),
  };
}

// The two native nesting calls, their records as the editor sends and reads
// them, and their log lines. A test hook on the global object (`__nest`,
// `__place`) answers in place of the desktop shell when it is there.
import { inDesktopShell, invokeCommand } from "../../foundation/bridge";
import { log } from "../../foundation/log";
import { reasonText } from "../../foundation/reasonText";
import { translate } from "../../foundation/translate";
import type { InchPoint } from "./nestOutline";
import type { RotationMode } from "./nestSettings";

export const nestHookName = "__nest";
export const placeHookName = "__place";

export const noNestingShell = "Nesting runs in the desktop app — this build has no native shell behind it.";

export interface NestPart {
  /** The part's 0-based index in the request, as text. */
  id: string;
  outline: InchPoint[];
  holes: InchPoint[][];
  quantity: number;
}

export interface NestRequest {
  parts: NestPart[];
  roll_width_in: number;
  time_limit_secs: number;
  seed: null;
  rotations: RotationMode;
  into_holes: boolean;
}

export type AcrossFrom = "low" | "high";

export interface PlaceRequest {
  parts: NestPart[];
  obstacles: InchPoint[][];
  roll_width_in: number;
  roll_length_in: number;
  rotations: RotationMode;
  across_from: AcrossFrom;
}

export interface Placement {
  id: string;
  copy: number;
  rotation_deg: number;
  translation_in: [number, number];
}

export interface NestReply {
  placements: Placement[];
  used_length_in: number;
  density: number;
  seconds: number;
  placed: number;
  retried: boolean;
  in_holes: number;
}

export interface PlaceReply {
  placements: Placement[];
  unplaced: string[];
  used_length_in: number;
  seconds: number;
}

type Call<Req> = (request: Req) => unknown;

function hook<Req>(name: string): Call<Req> | null {
  const value = (globalThis as Record<string, unknown>)[name];
  return typeof value === "function" ? (value as Call<Req>) : null;
}

const numberOr = (v: unknown, fallback: number): number => (typeof v === "number" && Number.isFinite(v) ? v : fallback);
const record = (v: unknown): Record<string, unknown> => (v !== null && typeof v === "object" && !Array.isArray(v) ? (v as Record<string, unknown>) : {});

/** The placements of a reply that can be applied; anything without an id or a finite translation is left out. */
export function readPlacements(v: unknown): Placement[] {
  if (!Array.isArray(v)) return [];
  const list: Placement[] = [];
  for (const entry of v) {
    const r = record(entry);
    const t = r.translation_in ?? r.translationIn;
    if (typeof r.id !== "string" || !Array.isArray(t) || t.length !== 2) continue;
    const tx = t[0];
    const ty = t[1];
    if (typeof tx !== "number" || typeof ty !== "number" || !Number.isFinite(tx) || !Number.isFinite(ty)) continue;
    list.push({ id: r.id, copy: numberOr(r.copy, 0), rotation_deg: numberOr(r.rotation_deg ?? r.rotationDeg, 0), translation_in: [tx, ty] });
  }
  return list;
}

export function readNestReply(v: unknown): NestReply {
  const r = record(v);
  const placements = readPlacements(r.placements);
  return {
    placements,
    used_length_in: numberOr(r.used_length_in ?? r.usedLengthIn, 0),
    density: numberOr(r.density, 0),
    seconds: numberOr(r.seconds, 0),
    placed: numberOr(r.placed, placements.length),
    retried: (r.retried ?? false) === true,
    in_holes: numberOr(r.in_holes ?? r.inHoles, 0),
  };
}

export function readPlaceReply(v: unknown): PlaceReply {
  const r = record(v);
  const unplaced = Array.isArray(r.unplaced) ? r.unplaced.filter((id): id is string => typeof id === "string") : [];
  return {
    placements: readPlacements(r.placements),
    unplaced,
    used_length_in: numberOr(r.used_length_in ?? r.usedLengthIn, 0),
    seconds: numberOr(r.seconds, 0),
  };
}

const now = (): number => (typeof performance !== "undefined" ? performance.now() : Date.now());

/** One call: the hook or the shell, logged before and after; a failure is logged and thrown on unchanged. */
async function call<Req>(command: string, hookName: string, request: Req, fields: Record<string, unknown>): Promise<unknown> {
  const fake = hook<Req>(hookName);
  if (!fake && !inDesktopShell) throw new Error(translate(noNestingShell));
  log.info(`${command} →`, fields);
  const started = now();
  try {
    const answer = fake ? await fake(request) : await invokeCommand(command, { request });
    log.info(`${command} ← ok`, { ms: Math.round(now() - started) });
    return answer;
  } catch (thrown) {
    log.error(`${command} ← failed`, { ms: Math.round(now() - started), error: reasonText(thrown) });
    throw thrown;
  }
}

/** Packs parts onto the roll (`nest_parts`). */
export async function nestParts(request: NestRequest): Promise<NestReply> {
  const answer = await call("nest_parts", nestHookName, request, {
    parts: request.parts.length,
    roll: request.roll_width_in,
    intoHoles: request.into_holes ? 1 : 0,
    holed: request.parts.filter((p) => p.holes.length > 0).length,
  });
  const reply = readNestReply(answer);
  log.info("nest answered", { placed: reply.placed, usedLengthIn: Number(reply.used_length_in.toFixed(2)), inHoles: reply.in_holes });
  if (reply.retried) log.warn("nest_parts ← the first solve panicked; this is the retry's layout", { parts: request.parts.length });
  return reply;
}

/** Finds room for parts among those already on a blank (`place_parts`). */
export async function placeParts(request: PlaceRequest): Promise<PlaceReply> {
  const answer = await call("place_parts", placeHookName, request, { parts: request.parts.length, obstacles: request.obstacles.length });
  return readPlaceReply(answer);
}

// The job record kept on the content group: the quote's mode, the costing of
// parts sold as one piece, the terms, the comment and the other work. Every
// read normalises what is stored, so a hand-edited or older file never breaks
// the quote.

export type JobMode = "precut" | "labour";

export interface PieceCosting {
  name: string;
  hours: number | null;
  markup: number | null;
  material: string | null;
  level: number | null;
  worker: string | null;
  price: number | null;
}

export interface OtherWork {
  id: string;
  name: string;
  price: number | null;
}

export interface JobRecord {
  mode: JobMode;
  pieces: Record<string, PieceCosting>;
  terms: Record<string, unknown>;
  comment: string | null;
  extras: OtherWork[];
}

export type CostingKey = "hours" | "markup" | "material" | "level" | "worker";
export const costingKeys: readonly CostingKey[] = ["hours", "markup", "material", "level", "worker"];

const isRecord = (v: unknown): v is Record<string, unknown> => v !== null && typeof v === "object" && !Array.isArray(v);
const finite = (v: unknown): number | null => (typeof v === "number" && Number.isFinite(v) ? v : null);
const nonNegative = (v: unknown): number | null => {
  const n = finite(v);
  return n !== null && n >= 0 ? n : null;
};
const filledText = (v: unknown): string | null => (typeof v === "string" && v.trim() !== "" ? v : null);
const level = (v: unknown): number | null => (typeof v === "number" && Number.isInteger(v) && v >= 1 && v <= 4 ? v : null);

export function emptyPiece(name: string): PieceCosting {
  return { name, hours: null, markup: null, material: null, level: null, worker: null, price: null };
}

function readPiece(v: Record<string, unknown>): PieceCosting {
  return {
    name: typeof v.name === "string" ? v.name : "",
    hours: nonNegative(v.hours),
    markup: nonNegative(v.markup),
    material: filledText(v.material),
    level: level(v.level),
    worker: filledText(v.worker),
    price: finite(v.price),
  };
}

/** The stored value read by the record's rules; anything unreadable takes its default. */
export function normaliseJob(stored: unknown): JobRecord {
  const v = isRecord(stored) ? stored : {};
  const pieces: Record<string, PieceCosting> = {};
  if (isRecord(v.pieces)) {
    for (const [id, piece] of Object.entries(v.pieces)) if (isRecord(piece)) pieces[id] = readPiece(piece);
  }
  const extras: OtherWork[] = [];
  if (Array.isArray(v.extras)) {
    for (const entry of v.extras) {
      if (!isRecord(entry) || typeof entry.id !== "string" || entry.id === "") continue;
      extras.push({ id: entry.id, name: typeof entry.name === "string" ? entry.name : "", price: finite(entry.price) });
    }
  }
  return {
    mode: v.mode === "precut" ? "precut" : "labour",
    pieces,
    terms: isRecord(v.terms) ? { ...v.terms } : {},
    comment: typeof v.comment === "string" ? v.comment : null,
    extras,
  };
}

/**
 * The value a costing writer stores: null (remove the key) for null, an empty
 * text, or a number that is negative or not finite; texts are trimmed.
 */
export function costingValue(value: unknown): string | number | null {
  if (value === null || value === undefined) return null;
  if (typeof value === "string") {
    const t = value.trim();
    return t === "" ? null : t;
  }
  if (typeof value === "number") return Number.isFinite(value) && value >= 0 ? value : null;
  return null;
}

const base36 = "0123456789abcdefghijklmnopqrstuvwxyz";

/** "p" + the time in ms in base 36 + a random number below 1,000,000 in base 36. */
export function newPieceId(now = Date.now(), random = Math.random): string {
  return `p${now.toString(36)}${Math.floor(random() * 1_000_000).toString(36)}`;
}

/** "ow-" + the time in base 36 + "-" + four random base-36 characters. */
export function newOtherWorkId(now = Date.now(), random = Math.random): string {
  let tail = "";
  for (let i = 0; i < 4; i++) tail += base36[Math.floor(random() * 36)]!;
  return `ow-${now.toString(36)}-${tail}`;
}

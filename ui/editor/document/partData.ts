// The business data kept on a part's item (saved as JSON in the file). Every key
// has one reader and one writer: a reader gives null for a value that does not
// have the documented shape, and nothing here repairs a stored value.

export type GhostKind = "edge-wrap" | "outline" | "round-corner" | "reduce" | "node" | "earlier";
export const ghostKinds: readonly GhostKind[] = ["edge-wrap", "outline", "round-corner", "reduce", "node", "earlier"];

export interface GhostEntry {
  d: string;
  by: GhostKind;
}

export interface WrapAllowance {
  ring: number;
  fromNode: number;
  toNode: number;
  amountIn: number;
  inward: boolean;
  angleDeg: number;
  radiusIn: number;
}

export interface EdgeWrapRecord {
  /** The contour before any allowance, path data in the document frame. */
  base: string;
  /** False only for a compound path with the non-zero rule. */
  evenOdd: boolean;
  allowances: unknown[];
}

export interface NestFrom {
  x: number;
  y: number;
  a: number;
}

export interface TextSpec {
  text: string;
  fontId: string;
  size: number;
  tracking: number;
  lineSpacing: number;
  align: "left" | "center" | "right";
}

export type ShapeKind = "rect" | "ellipse" | "triangle" | "star" | "polygon" | "pencil" | "trace";
export type GeneratedKind = "weed-border" | "power-weed" | "edge-wrap";

/** One data key: `read` answers null for absent or malformed, `write` with null removes the key. */
export interface DataField<T> {
  readonly key: string;
  read(item: paper.Item): T | null;
  write(item: paper.Item, value: T | null): void;
}

type Data = Record<string, unknown>;

function dataOf(item: paper.Item): Data {
  const data = item.data as unknown;
  if (data !== null && typeof data === "object" && !Array.isArray(data)) return data as Data;
  item.data = {};
  return item.data as Data;
}

function rawData(item: paper.Item): unknown {
  const data = item.data as unknown;
  if (data === null || typeof data !== "object" || Array.isArray(data)) return undefined;
  return data;
}

function field<T>(key: string, check: (value: unknown) => T | null, prepare?: (value: T) => T | null): DataField<T> {
  return {
    key,
    read(item) {
      const data = rawData(item) as Data | undefined;
      if (!data || !Object.prototype.hasOwnProperty.call(data, key)) return null;
      return check(data[key]);
    },
    write(item, value) {
      const ready = value === null ? null : prepare ? prepare(value) : value;
      const data = dataOf(item);
      if (ready === null) delete data[key];
      else data[key] = ready;
    },
  };
}

const isRecord = (v: unknown): v is Data => v !== null && typeof v === "object" && !Array.isArray(v);
const finite = (v: unknown): number | null => (typeof v === "number" && Number.isFinite(v) ? v : null);
const nonNegative = (v: unknown): number | null => {
  const n = finite(v);
  return n !== null && n >= 0 ? n : null;
};
const text = (v: unknown): string | null => (typeof v === "string" ? v : null);
const trimmedText = (v: unknown): string | null => {
  if (typeof v !== "string") return null;
  const t = v.trim();
  return t === "" ? null : t;
};
const trueFlag = (v: unknown): true | null => (v === true ? true : null);
const oneOf =
  <T extends string>(values: readonly T[]) =>
  (v: unknown): T | null =>
    typeof v === "string" && (values as readonly string[]).includes(v) ? (v as T) : null;

function readWrap(v: unknown): EdgeWrapRecord | null {
  if (!isRecord(v) || typeof v.base !== "string" || !Array.isArray(v.allowances)) return null;
  return { base: v.base, evenOdd: v.evenOdd !== false, allowances: v.allowances };
}

function readGhostList(v: unknown): GhostEntry[] | null {
  if (!Array.isArray(v)) return null;
  const kind = oneOf(ghostKinds);
  const entries: GhostEntry[] = [];
  for (const entry of v) {
    if (typeof entry === "string") entries.push({ d: entry, by: "earlier" });
    else if (isRecord(entry) && typeof entry.d === "string") entries.push({ d: entry.d, by: kind(entry.by) ?? "earlier" });
  }
  return entries;
}

function readNestFrom(v: unknown): NestFrom | null {
  if (!isRecord(v)) return null;
  const x = finite(v.x);
  const y = finite(v.y);
  const a = finite(v.a);
  return x === null || y === null || a === null ? null : { x, y, a };
}

function readLevel(v: unknown): number | null {
  return typeof v === "number" && Number.isInteger(v) && v >= 1 && v <= 4 ? v : null;
}

function readTextSpec(v: unknown): TextSpec | null {
  if (!isRecord(v) || typeof v.text !== "string" || typeof v.fontId !== "string") return null;
  const size = finite(v.size);
  const tracking = finite(v.tracking);
  const lineSpacing = finite(v.lineSpacing);
  const align = oneOf(["left", "center", "right"] as const)(v.align);
  if (size === null || tracking === null || lineSpacing === null || align === null) return null;
  return { text: v.text, fontId: v.fontId, size, tracking, lineSpacing, align };
}

/** Most entries kept in `zeft.ghost`; the first shape ever recorded always stays. */
export const maxGhosts = 4;

export const partData = {
  wrap: field<EdgeWrapRecord>("zeft.wrap", readWrap),
  ghost: field<GhostEntry[]>("zeft.ghost", readGhostList, (list) => (list.length === 0 ? null : list)),
  copied: field<true>("zeft.copied", trueFlag),
  price: field<number>("zeft.price", finite),
  partName: field<string>("zeft.partName", trimmedText, trimmedText),
  package: field<string>("zeft.package", trimmedText, trimmedText),
  hours: field<number>("zeft.hours", nonNegative),
  markup: field<number>("zeft.markup", nonNegative),
  material: field<string>("zeft.material", text),
  level: field<number>("zeft.level", readLevel, readLevel),
  worker: field<string>("zeft.worker", text),
  inQuote: field<true>("zeft.inQuote", trueFlag),
  piece: field<string>("zeft.piece", text),
  job: field<Data>("zeft.job", (v) => (isRecord(v) ? v : null)),
  nestFrom: field<NestFrom>("zeft.nestFrom", readNestFrom),
  nestOrigin: field<string>("zeft.nestOrigin", text),
  nestCopy: field<string>("zeft.nestCopy", text),
  colour: field<string>("zeft.colour", trimmedText),
  fillColour: field<string>("zeft.fillColour", trimmedText),
  shape: field<ShapeKind>("zeft.shape", oneOf(["rect", "ellipse", "triangle", "star", "polygon", "pencil", "trace"] as const)),
  generated: field<GeneratedKind>("zeft.generated", oneOf(["weed-border", "power-weed", "edge-wrap"] as const)),
  text: field<TextSpec>("text", readTextSpec),
} as const;

/** Adds an earlier shape; past four entries the one at index 1 goes, so the first recorded shape stays. */
export function addGhost(item: paper.Item, entry: GhostEntry): void {
  const list = partData.ghost.read(item) ?? [];
  list.push(entry);
  while (list.length > maxGhosts) list.splice(1, 1);
  partData.ghost.write(item, list);
}

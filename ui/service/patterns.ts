// The pattern calls of the `files` member: the libraries and the pattern
// catalogue, a shop's own patterns (create, rename, put away, delete), their
// versions (save, list, open, restore, preview) and the pattern artwork.
//
// Stored pattern files are named by their SHA-256 and never overwritten, so a
// repeated upload of the same drawing is accepted as stored, and opening a
// version proves the downloaded bytes against the recorded checksum.
import { ZeftError, toZeftError } from "../foundation/errors";
import { firstRow, isMissingFunction, numericFields, sha256Hex, signedInShopId, unwrapList, unwrapOne, type ServiceClient } from "./calls";
import type { GatewayError } from "./gateway";

/** The largest pattern file the client stores: 32 MiB. */
export const patternFileLimit = 33_554_432;
export const shopPatternBucket = "shop-patterns";
export const libraryPatternBucket = "patterns";
export const patternImageBucket = "pattern-images";
export const patternContentType = "image/svg+xml";
/** Rows per request of a catalogue search. */
export const patternPageSize = 1000;

/** One row of `patterns_with_origin` (numeric columns already numbers). */
export interface PatternRow {
  id: string;
  owner_shop_id: string | null;
  library_id: string | null;
  archived_at: string | null;
  make: string;
  model: string;
  sub_model: string | null;
  trim: string | null;
  series: string | null;
  year_start: number;
  year_end: number | null;
  area: string | null;
  part_number: string | null;
  width_in: number | null;
  difficulty: number | string | null;
  description: string | null;
  source_file: string | null;
  title: string | null;
  current_version_id?: string | null;
  map_path?: string | null;
  photo_path?: string | null;
  derived_from_pattern_id?: string | null;
  origin_make?: string | null;
  origin_model?: string | null;
  origin_year_start?: number | null;
  origin_year_end?: number | null;
  [key: string]: unknown;
}

export interface LibraryRow {
  id: string;
  slug: string;
  name: string;
  sort_order: number;
  [key: string]: unknown;
}

export interface PatternVersionRow {
  id: string;
  pattern_id: string;
  version: number;
  storage_bucket: string;
  storage_path: string;
  checksum: string;
  units_per_inch: number | null;
  byte_size?: number | string | null;
  [key: string]: unknown;
}

/** What a new pattern is described by; make, model and yearStart are required. */
export interface PatternMeta {
  make: string;
  model: string;
  yearStart: number;
  subModel?: string | null;
  trim?: string | null;
  series?: string | null;
  yearEnd?: number | null;
  area?: string | null;
  partNumber?: string | null;
  widthIn?: number | null;
  difficulty?: number | string | null;
  description?: string | null;
  sourceFile?: string | null;
  derivedFrom?: string | null;
  title?: string | null;
}

export interface SearchPatternsOptions {
  librarySlug?: string | null;
  includePutAway?: boolean;
  make?: string | null;
  model?: string | null;
  series?: string | null;
  area?: string | null;
  /** false: the maker's library patterns only. */
  includeOwn?: boolean;
  year?: number | null;
  search?: string | null;
  /** No limit when absent. */
  limit?: number | null;
}

/** The drawing's bounding box in millimetres. */
export interface BboxMm {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

export type PatternContent = string | Uint8Array | ArrayBuffer;

export interface SaveVersionInput {
  patternId: string;
  bytes: PatternContent;
  bboxMm?: BboxMm | null;
  nodeCount?: number | null;
  unitsPerInch?: number | null;
  note?: string | null;
}

export interface SaveDocumentInput {
  patternId?: string | null;
  bytes: PatternContent;
  meta?: PatternMeta | null;
  bboxMm?: BboxMm | null;
  nodeCount?: number | null;
  unitsPerInch?: number | null;
  note?: string | null;
  projectId?: string | null;
}

export interface SaveDocumentResult {
  pattern: PatternRow;
  version: PatternVersionRow;
  createdPattern: boolean;
  forked: boolean;
  pruned: number;
}

export interface PatternFilesApi {
  listLibraries(): Promise<LibraryRow[]>;
  searchPatterns(options?: SearchPatternsOptions): Promise<PatternRow[]>;
  getPattern(id: string): Promise<PatternRow>;
  createPattern(meta: PatternMeta): Promise<PatternRow>;
  renamePattern(id: string, title: string): Promise<PatternRow>;
  putAwayPattern(id: string, away: boolean): Promise<PatternRow>;
  deletePattern(id: string): Promise<void>;
  listVersions(patternId: string): Promise<PatternVersionRow[]>;
  saveVersion(version: SaveVersionInput): Promise<PatternVersionRow>;
  saveDocument(save: SaveDocumentInput): Promise<SaveDocumentResult>;
  patternImage(path: string): Promise<Uint8Array>;
  openVersion(versionId: string): Promise<Uint8Array>;
  openVersionText(versionId: string): Promise<string>;
  previewPattern(id: string): Promise<unknown>;
  restoreVersion(versionId: string, note?: string | null): Promise<PatternVersionRow>;
  /** Pins a version to a customer job; a pin that exists already is not an error. */
  pinVersion(projectId: string, versionId: string): Promise<void>;
}

// ---- helpers ----

/** The content as bytes: a text is encoded as UTF-8. */
export function toPatternBytes(content: PatternContent): Uint8Array {
  if (typeof content === "string") return new TextEncoder().encode(content);
  if (content instanceof Uint8Array) return content;
  return new Uint8Array(content);
}

const megabytes = (size: number) => (size / 1_048_576).toFixed(1);

/** Refuses a file over the limit, then an empty one, before anything is sent. */
export function checkPatternFile(bytes: Uint8Array): void {
  if (bytes.byteLength > patternFileLimit) {
    throw new ZeftError("ZEFT_FILE_TOO_LARGE", `That file is ${megabytes(bytes.byteLength)} MB; the limit is ${megabytes(patternFileLimit)} MB.`);
  }
  if (bytes.byteLength === 0) throw new ZeftError("ZEFT_MISSING_FIELD", "There is nothing to save — the document is empty.");
}

/** A user's text as a literal inside a case-insensitive pattern: %, _ and \ match themselves. */
export function escapeLikeText(text: string): string {
  return text.replace(/[\\%_]/g, (c) => `\\${c}`);
}

/** A value of an or-filter condition, double-quoted so that commas, brackets and dots stay inside it. */
export function quoteOrValue(value: string): string {
  return `"${value.replace(/[\\"]/g, (c) => `\\${c}`)}"`;
}

/** One or-filter condition matching the user's text case-insensitively, anywhere in the column or as the whole column. */
export function ilikeCondition(column: string, text: string, anywhere: boolean): string {
  const literal = escapeLikeText(text);
  return `${column}.ilike.${quoteOrValue(anywhere ? `%${literal}%` : literal)}`;
}

const searchColumns = ["make", "model", "sub_model", "series", "part_number"] as const;

const given = (text: string | null | undefined): text is string => typeof text === "string" && text.trim() !== "";

/** The paths a procedure answered: texts, or objects holding the path under the procedure's name. */
export function answeredPaths(answer: unknown, key: string): string[] {
  const list = Array.isArray(answer) ? answer : answer === null || answer === undefined ? [] : [answer];
  return list
    .map((item) => (typeof item === "string" ? item : typeof item === "object" && item !== null ? (item as Record<string, unknown>)[key] : null))
    .filter((path): path is string => typeof path === "string" && path !== "");
}

function patternRow(row: PatternRow): PatternRow {
  return numericFields(row, ["width_in"]);
}

function versionRow(row: PatternVersionRow): PatternVersionRow {
  return numericFields(row, ["units_per_inch"]);
}

async function blobBytes(data: Blob | null | undefined): Promise<Uint8Array> {
  if (!data) throw new ZeftError("ZEFT_NOT_FOUND");
  return new Uint8Array(await data.arrayBuffer());
}

function throwIf(error: GatewayError | null | undefined): void {
  if (error) throw toZeftError(error);
}

const orNull = <T>(value: T | null | undefined): T | null => (value === undefined ? null : value);

// ---- the API object ----

export function patternFilesApi(client: ServiceClient): PatternFilesApi {
  const db = client.driver;

  async function rpcFirst<T>(name: string, args: Record<string, unknown>): Promise<T> {
    const { data, error } = await db.rpc(name, args);
    throwIf(error);
    return firstRow(data as T | T[] | null);
  }

  async function getPattern(id: string): Promise<PatternRow> {
    return patternRow(unwrapOne(await db.from("patterns_with_origin").select("*").eq("id", id).single().returns<PatternRow>()));
  }

  async function createPattern(meta: PatternMeta): Promise<PatternRow> {
    const row = patternRow(
      await rpcFirst<PatternRow>("create_shop_pattern", {
        p_make: meta.make,
        p_model: meta.model,
        p_year_start: meta.yearStart,
        p_sub_model: orNull(meta.subModel),
        p_trim: orNull(meta.trim),
        p_series: orNull(meta.series),
        p_year_end: orNull(meta.yearEnd),
        p_area: meta.area ?? "other",
        p_part_number: orNull(meta.partNumber),
        p_width_in: orNull(meta.widthIn),
        p_difficulty: orNull(meta.difficulty),
        p_description: orNull(meta.description),
        p_source_file: orNull(meta.sourceFile),
        p_derived_from: orNull(meta.derivedFrom),
      }),
    );
    const title = meta.title?.trim() ?? "";
    if (title === "") return row;
    const renamed = await db.rpc("rename_shop_pattern", { p_pattern_id: row.id, p_title: title });
    if (renamed.error) {
      // An older service without the rename keeps the pattern, untitled.
      if (isMissingFunction(renamed.error)) return row;
      throw toZeftError(renamed.error);
    }
    return { ...row, title };
  }

  async function pinVersion(projectId: string, versionId: string): Promise<void> {
    const { error } = await db.from("project_patterns").insert({ project_id: projectId, pattern_version_id: versionId });
    if (error && error.code !== "23505") throw toZeftError(error);
  }

  async function removeStored(paths: string[]): Promise<void> {
    if (paths.length === 0) return;
    // Best effort: a file left behind is harmless, since files are named by content.
    await db.storage
      .from(shopPatternBucket)
      .remove(paths)
      .catch(() => undefined);
  }

  async function saveVersion(version: SaveVersionInput): Promise<PatternVersionRow> {
    const bytes = toPatternBytes(version.bytes);
    checkPatternFile(bytes);
    const shop = await signedInShopId(client);
    const checksum = sha256Hex(bytes);
    const path = `${shop}/${version.patternId}/${checksum}.svg`;
    const upload = await db.storage.from(shopPatternBucket).upload(path, bytes, { contentType: patternContentType });
    if (upload.error) {
      const failure = toZeftError(upload.error);
      // The same name means the same content: the file is stored already.
      if (failure.code !== "ZEFT_CONFLICT") throw failure;
    }
    return versionRow(
      await rpcFirst<PatternVersionRow>("create_pattern_version", {
        p_pattern_id: version.patternId,
        p_storage_path: path,
        p_checksum: checksum,
        p_byte_size: bytes.byteLength,
        p_bbox_mm: orNull(version.bboxMm),
        p_node_count: orNull(version.nodeCount),
        p_units_per_inch: orNull(version.unitsPerInch),
        p_note: orNull(version.note),
        p_storage_bucket: shopPatternBucket,
      }),
    );
  }

  async function saveDocument(save: SaveDocumentInput): Promise<SaveDocumentResult> {
    const bytes = toPatternBytes(save.bytes);
    checkPatternFile(bytes);
    const meta = save.meta ?? null;
    let target: PatternRow;
    let createdPattern = false;
    let forked = false;
    if (save.patternId) {
      const found = await getPattern(save.patternId);
      if (found.owner_shop_id) {
        target = found;
      } else {
        // A maker's library pattern: the shop saves into its own copy.
        target = await createPattern({
          make: meta?.make ?? found.make,
          model: meta?.model ?? found.model,
          yearStart: meta?.yearStart ?? found.year_start,
          subModel: meta?.subModel ?? found.sub_model,
          trim: meta?.trim ?? found.trim,
          series: meta?.series ?? found.series,
          yearEnd: meta?.yearEnd ?? found.year_end,
          area: meta?.area ?? found.area,
          partNumber: meta?.partNumber ?? null,
          widthIn: meta?.widthIn ?? found.width_in,
          difficulty: meta?.difficulty ?? found.difficulty,
          description: meta?.description ?? found.description,
          sourceFile: meta?.sourceFile ?? found.source_file,
          derivedFrom: found.id,
        });
        createdPattern = true;
        forked = true;
      }
    } else {
      if (!meta) throw new ZeftError("ZEFT_MISSING_FIELD", "Saving a new pattern needs at least a make, a model and a year.");
      target = await createPattern(meta);
      createdPattern = true;
    }

    let version: PatternVersionRow;
    try {
      version = await saveVersion({
        patternId: target.id,
        bytes,
        bboxMm: save.bboxMm ?? null,
        nodeCount: save.nodeCount ?? null,
        unitsPerInch: save.unitsPerInch ?? null,
        note: save.note ?? null,
      });
    } catch (failure) {
      if (createdPattern) {
        // Keep the new pattern out of the list rather than deleting anything.
        await Promise.resolve(db.from("patterns").update({ archived_at: new Date().toISOString() }).eq("id", target.id)).catch(() => undefined);
      }
      throw failure;
    }

    if (save.projectId) await pinVersion(save.projectId, version.id);

    let pruned = 0;
    const prune = await db.rpc("prune_shop_pattern_versions", { p_pattern_id: target.id });
    if (!prune.error) {
      const paths = answeredPaths(prune.data, "prune_shop_pattern_versions");
      await removeStored(paths);
      pruned = paths.length;
    }

    return { pattern: { ...target, current_version_id: version.id }, version, createdPattern, forked, pruned };
  }

  async function openVersion(versionId: string): Promise<Uint8Array> {
    const version = unwrapOne(
      await db.from("pattern_versions").select("storage_bucket,storage_path,checksum").eq("id", versionId).single().returns<Pick<PatternVersionRow, "storage_bucket" | "storage_path" | "checksum">>(),
    );
    if (version.storage_bucket === libraryPatternBucket) {
      const grant = await db.rpc("issue_pattern_download", { p_version_id: versionId });
      throwIf(grant.error);
    }
    const download = await db.storage.from(version.storage_bucket).download(version.storage_path);
    throwIf(download.error);
    const bytes = await blobBytes(download.data);
    if (sha256Hex(bytes) !== String(version.checksum).toLowerCase()) throw new ZeftError("ZEFT_CHECKSUM_MISMATCH");
    return bytes;
  }

  return {
    async listLibraries() {
      return unwrapList(await db.from("libraries").select("*").order("sort_order").returns<LibraryRow[]>());
    },

    async searchPatterns(options: SearchPatternsOptions = {}) {
      let libraryId: string | null = null;
      if (given(options.librarySlug)) {
        libraryId = unwrapOne(await db.from("libraries").select("id").eq("slug", options.librarySlug).single().returns<{ id: string }>()).id;
      }
      const shopId = options.includePutAway === true ? await signedInShopId(client) : null;
      const limit = typeof options.limit === "number" && options.limit >= 0 ? options.limit : Infinity;
      const rows: PatternRow[] = [];
      while (rows.length < limit) {
        const wanted = Math.min(patternPageSize, limit - rows.length);
        let query = db.from("patterns_with_origin").select("*");
        query = shopId !== null ? query.or(`archived_at.is.null,owner_shop_id.eq.${shopId}`) : query.is("archived_at", null);
        if (libraryId !== null) query = query.eq("library_id", libraryId);
        if (given(options.make)) query = query.or(ilikeCondition("make", options.make.trim(), false));
        if (given(options.model)) query = query.or(ilikeCondition("model", options.model.trim(), true));
        if (given(options.series)) query = query.or(ilikeCondition("series", options.series.trim(), true));
        if (given(options.area)) query = query.eq("area", options.area);
        if (options.includeOwn === false) query = query.is("owner_shop_id", null);
        if (typeof options.year === "number") {
          query = query.lte("year_start", options.year).or(`year_end.is.null,year_end.gte.${options.year}`);
        }
        if (given(options.search)) {
          const term = options.search.trim();
          query = query.or(searchColumns.map((column) => ilikeCondition(column, term, true)).join(","));
        }
        query = query.order("make").order("model").order("id").range(rows.length, rows.length + wanted - 1);
        const page = unwrapList(await query.returns<PatternRow[]>());
        rows.push(...page.map(patternRow));
        if (page.length < wanted) break;
      }
      return rows;
    },

    getPattern,
    createPattern,

    async renamePattern(id, title) {
      return patternRow(await rpcFirst<PatternRow>("rename_shop_pattern", { p_pattern_id: id, p_title: title }));
    },

    async putAwayPattern(id, away) {
      return patternRow(await rpcFirst<PatternRow>("set_shop_pattern_put_away", { p_pattern_id: id, p_away: away }));
    },

    async deletePattern(id) {
      const { data, error } = await db.rpc("delete_shop_pattern", { p_pattern_id: id });
      throwIf(error);
      await removeStored(answeredPaths(data, "delete_shop_pattern"));
    },

    async listVersions(patternId) {
      const rows = unwrapList(await db.from("pattern_versions").select("*").eq("pattern_id", patternId).order("version", { ascending: false }).returns<PatternVersionRow[]>());
      return rows.map(versionRow);
    },

    saveVersion,
    saveDocument,

    async patternImage(path) {
      const { data, error } = await db.storage.from(patternImageBucket).download(path);
      throwIf(error);
      return blobBytes(data);
    },

    openVersion,

    async openVersionText(versionId) {
      return new TextDecoder("utf-8").decode(await openVersion(versionId));
    },

    async previewPattern(id) {
      const { data, error } = await db.rpc("preview_pattern", { p_pattern_id: id });
      throwIf(error);
      return data;
    },

    async restoreVersion(versionId, note) {
      return versionRow(await rpcFirst<PatternVersionRow>("restore_pattern_version", { p_version_id: versionId, p_note: note ?? null }));
    },

    pinVersion,
  };
}

// The page's one pattern catalogue: every pattern the interface has met, by
// id, as a CatalogueEntry that can load the pattern's SVG text. Entries are
// added or replaced, never removed.
import { ZeftError } from "../../foundation/errors";
import { translate } from "../../foundation/translate";
import { serviceClient } from "../client";
import type { LibraryRow, PatternRow } from "../patterns";

export type CatalogueArea = "Interior" | "Exterior" | "Other";

export interface CatalogueEntry {
  /** The pattern's id on the service, or "imported-<n>" for an imported file. */
  id: string;
  /** The library's name; "Shop" outside any library; "Imported" for an imported file. */
  library: string;
  partNumber: string | null;
  make: string | null;
  model: string | null;
  subModel: string | null;
  trim: string | null;
  series: string | null;
  mapPath: string | null;
  photoPath: string | null;
  /** 0 for an imported file. */
  yearStart: number;
  /** null: open-ended. */
  yearEnd: number | null;
  area: CatalogueArea;
  widthIn: number | null;
  difficulty: number | string | null;
  description: string;
  sourceFile: string;
  remote: boolean;
  title: string | null;
  ownFile: boolean;
  putAway: boolean;
  versionId: string | null;
  /** `originLabel` of the pattern a shop copy was made from. */
  forkedFrom: string | null;
  imported?: boolean;
  /** The pattern's SVG text. */
  load(): Promise<string>;
}

export const patternCatalogue = new Map<string, CatalogueEntry>();

export type LibraryNames = ReadonlyMap<string, string> | Readonly<Record<string, string>>;

function libraryName(names: LibraryNames | undefined, id: string | null | undefined): string | undefined {
  if (!names || !id) return undefined;
  return names instanceof Map ? names.get(id) : (names as Readonly<Record<string, string>>)[id];
}

const text = (value: unknown): string | null => (typeof value === "string" ? value : null);

function areaOf(area: unknown): CatalogueArea {
  if (area === "interior") return "Interior";
  if (area === "exterior") return "Exterior";
  return "Other";
}

/** "<make> <model> <years>" of the pattern a shop copy was made from, or null. */
export function originLabel(row: Partial<PatternRow>): string | null {
  if (!row.derived_from_pattern_id || !row.origin_make) return null;
  const start = row.origin_year_start ?? "";
  const years = row.origin_year_end === null || row.origin_year_end === undefined ? `${start}+` : `${start}-${row.origin_year_end}`;
  return `${row.origin_make} ${row.origin_model ?? ""} ${years}`.replace(/\s+/g, " ").trim();
}

/** "<start>-<end>", or "<start>+" when open-ended. */
export function yearSpan(entry: Pick<CatalogueEntry, "yearStart" | "yearEnd">): string {
  return entry.yearEnd === null || entry.yearEnd === undefined ? `${entry.yearStart}+` : `${entry.yearStart}-${entry.yearEnd}`;
}

/** The entry's own title; an imported file's name; else make, model, years and area in capitals. */
export function catalogueTitle(entry: CatalogueEntry): string {
  if (entry.title) return entry.title;
  if (entry.imported) return entry.make ?? "";
  return [entry.make, entry.model, yearSpan(entry), entry.area]
    .filter((part): part is string => typeof part === "string" && part !== "")
    .join(" ")
    .toUpperCase();
}

/** The entry for a row of `patterns_with_origin` (not cached). */
export function toCatalogueEntry(row: PatternRow, libraries?: LibraryNames): CatalogueEntry {
  const versionId = text(row.current_version_id);
  const title = text(row.title)?.trim() || null;
  const make = text(row.make);
  const model = text(row.model);
  return {
    id: row.id,
    library: libraryName(libraries, row.library_id) ?? "Shop",
    partNumber: text(row.part_number),
    make,
    model,
    subModel: text(row.sub_model),
    trim: text(row.trim),
    series: text(row.series),
    mapPath: text(row.map_path),
    photoPath: text(row.photo_path),
    yearStart: Number(row.year_start),
    yearEnd: row.year_end === null || row.year_end === undefined ? null : Number(row.year_end),
    area: areaOf(row.area),
    widthIn: row.width_in === null || row.width_in === undefined ? null : Number(row.width_in),
    difficulty: row.difficulty ?? null,
    description: text(row.description) ?? "",
    sourceFile: text(row.source_file) ?? "",
    remote: true,
    title,
    ownFile: row.owner_shop_id !== null && row.owner_shop_id !== undefined,
    putAway: row.archived_at !== null && row.archived_at !== undefined,
    versionId,
    forkedFrom: originLabel(row),
    async load() {
      const client = serviceClient();
      if (!client) throw new ZeftError("ZEFT_UNCONFIGURED", "Not signed in to the pattern server");
      if (!versionId) throw new ZeftError("ZEFT_NOT_FOUND", `"${make ?? ""} ${model ?? ""}" has no saved version yet`);
      return client.files.openVersionText(versionId);
    },
  };
}

/** Caches and answers the entry of a row. */
export function cachePatternRow(row: PatternRow, library = "Shop"): CatalogueEntry {
  const entry = { ...toCatalogueEntry(row), library };
  patternCatalogue.set(entry.id, entry);
  return entry;
}

let importCounter = 0;

/** Caches and answers the entry of an imported file, which loads the text it was given. */
export function addImportedEntry(fileName: string, svgText: string): CatalogueEntry {
  importCounter += 1;
  const entry: CatalogueEntry = {
    id: `imported-${importCounter}`,
    library: "Imported",
    partNumber: null,
    make: fileName,
    model: "",
    subModel: null,
    trim: null,
    series: null,
    mapPath: null,
    photoPath: null,
    yearStart: 0,
    yearEnd: null,
    area: "Other",
    widthIn: null,
    difficulty: null,
    description: translate("Imported from {name}", { name: fileName }),
    sourceFile: fileName,
    remote: false,
    title: null,
    ownFile: false,
    putAway: false,
    versionId: null,
    forkedFrom: null,
    imported: true,
    load: async () => svgText,
  };
  patternCatalogue.set(entry.id, entry);
  return entry;
}

/** Whether the catalogue comes from the service. */
export function catalogueIsRemote(): boolean {
  return serviceClient() !== null;
}

/** True only for the id of a cached entry that is one of the shop's own files. */
export function isOwnFile(id: string | null | undefined): boolean {
  return !!id && patternCatalogue.get(id)?.ownFile === true;
}

function namesOf(libraries: LibraryRow[]): Map<string, string> {
  return new Map(libraries.map((l) => [l.id, l.name]));
}

/** The whole catalogue (with put-away files when asked), each entry cached; empty without a service. */
export async function loadPatternCatalogue(includePutAway = false): Promise<CatalogueEntry[]> {
  const client = serviceClient();
  if (!client) return [];
  const [rows, libraries] = await Promise.all([
    client.files.searchPatterns({ includePutAway }),
    client.files.listLibraries().catch(() => [] as LibraryRow[]),
  ]);
  const names = namesOf(libraries);
  return rows.map((row) => {
    const entry = toCatalogueEntry(row, names);
    patternCatalogue.set(entry.id, entry);
    return entry;
  });
}

/** The entry of an id read on its own: cached, or the service's row; null when neither answers. */
async function entryByRow(id: string): Promise<CatalogueEntry | null> {
  const cached = patternCatalogue.get(id);
  if (cached) return cached;
  const client = serviceClient();
  if (!client) return null;
  try {
    const row = await client.files.getPattern(id);
    const libraries = row.library_id ? await client.files.listLibraries().catch(() => [] as LibraryRow[]) : [];
    const entry = toCatalogueEntry(row, namesOf(libraries));
    patternCatalogue.set(entry.id, entry);
    return entry;
  } catch {
    return null;
  }
}

/**
 * The entries of several ids, each as `findCatalogueEntry` finds it; the whole
 * catalogue is read at most once for all the ids its rows did not answer.
 * Never fails.
 */
export async function findCatalogueEntries(ids: readonly string[]): Promise<Map<string, CatalogueEntry | null>> {
  const wanted = [...new Set(ids)];
  const found = new Map(await Promise.all(wanted.map(async (id) => [id, await entryByRow(id)] as const)));
  if (wanted.some((id) => found.get(id) === null)) {
    try {
      await loadPatternCatalogue(false);
    } catch {
      // Not found.
    }
    for (const id of wanted) if (found.get(id) === null) found.set(id, patternCatalogue.get(id) ?? null);
  }
  return found;
}

/** The entry of an id: cached, read from the service, or found in the whole catalogue; null otherwise. Never fails. */
export async function findCatalogueEntry(id: string): Promise<CatalogueEntry | null> {
  return (await findCatalogueEntries([id])).get(id) ?? null;
}

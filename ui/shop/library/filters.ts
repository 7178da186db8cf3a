// The library's filter choices and row rule, apart from any screen: which
// libraries, makes, models, bodies, trims and years are offered for the rows
// and the filters set, and which rows show.
import { anyValue, type VehicleFilter, type VehicleFilterKey } from "../../service/documents/browserStore";
import { yearSpan, type CatalogueEntry } from "../../service/documents/catalogue";

const isSet = (value: string) => value !== anyValue;

function sortedUnique(values: Array<string | null | undefined>): string[] {
  return [...new Set(values.filter((v): v is string => typeof v === "string" && v.trim() !== ""))].sort((a, b) => a.localeCompare(b));
}

function inLibrary(rows: readonly CatalogueEntry[], f: VehicleFilter) {
  return rows.filter((r) => !isSet(f.library) || r.library === f.library);
}
function ofMake(rows: readonly CatalogueEntry[], f: VehicleFilter) {
  return inLibrary(rows, f).filter((r) => r.make === f.make);
}
function ofModel(rows: readonly CatalogueEntry[], f: VehicleFilter) {
  return ofMake(rows, f).filter((r) => r.model === f.model);
}

export interface FilterChoices {
  library: string[];
  make: string[];
  /** null: disabled until a make is chosen. */
  model: string[] | null;
  /** null: disabled until a model is chosen; [] none recorded. */
  body: string[] | null;
  trim: string[] | null;
  /** Newest first. */
  year: number[];
}

/** The entry's last year as the year list counts it: open or later ends run to next year. */
function lastListedYear(entry: CatalogueEntry, nextYear: number): number {
  return entry.yearEnd === null || entry.yearEnd > nextYear ? nextYear : entry.yearEnd;
}

export function filterChoices(rows: readonly CatalogueEntry[], f: VehicleFilter, now: Date = new Date()): FilterChoices {
  const nextYear = now.getFullYear() + 1;
  const hasMake = isSet(f.make);
  const hasModel = hasMake && isSet(f.model);
  const modelRows = hasModel ? ofModel(rows, f) : [];
  const remaining = rows.filter((r) => matchesVehicle(r, { ...f, year: anyValue, query: "" }));
  const years = new Set<number>();
  for (const r of remaining) {
    if (!Number.isFinite(r.yearStart) || r.yearStart <= 0) continue;
    for (let y = r.yearStart; y <= lastListedYear(r, nextYear); y++) years.add(y);
  }
  return {
    library: sortedUnique(rows.map((r) => r.library)),
    make: sortedUnique(inLibrary(rows, f).map((r) => r.make)),
    model: hasMake ? sortedUnique(ofMake(rows, f).map((r) => r.model)) : null,
    body: hasModel ? sortedUnique(modelRows.map((r) => r.subModel)) : null,
    trim: hasModel ? sortedUnique(modelRows.filter((r) => !isSet(f.body) || r.subModel === f.body).map((r) => r.trim)) : null,
    year: [...years].sort((a, b) => b - a),
  };
}

/** Library, make, model, body, trim and year of the filters. */
function matchesVehicle(r: CatalogueEntry, f: VehicleFilter): boolean {
  if (isSet(f.library) && r.library !== f.library) return false;
  if (isSet(f.make) && r.make !== f.make) return false;
  if (isSet(f.model) && r.model !== f.model) return false;
  if (isSet(f.body) && r.subModel !== f.body) return false;
  if (isSet(f.trim) && r.trim !== f.trim) return false;
  if (isSet(f.year)) {
    const year = Number(f.year);
    if (!(r.yearStart <= year && (r.yearEnd === null || year <= r.yearEnd))) return false;
  }
  return true;
}

/** The text a search looks in: the row's names, numbers, area, library, description and years, in lower case. */
export function searchText(r: CatalogueEntry): string {
  return [r.make, r.model, r.subModel, r.trim, r.series, r.partNumber, r.area, r.library, r.description, yearSpan(r)]
    .filter((part) => part !== null && part !== undefined && part !== "")
    .join(" ")
    .toLowerCase();
}

export function rowMatches(r: CatalogueEntry, f: VehicleFilter): boolean {
  if (!matchesVehicle(r, f)) return false;
  const needle = f.query.trim().toLowerCase();
  return needle === "" || searchText(r).includes(needle);
}

/** The filters that are set, in the order they are shown. */
export function activeFilters(f: VehicleFilter): VehicleFilterKey[] {
  const keys: VehicleFilterKey[] = ["library", "make", "model", "body", "trim", "year"];
  const set = keys.filter((k) => isSet(f[k]));
  return f.query.trim() !== "" ? [...set, "query"] : set;
}

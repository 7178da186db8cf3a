// The shop's work records on the service: cut records and job notes
// (`jobsApi`), and the customer jobs, pinned pattern versions, warranty
// records, film rolls and saved layouts of `filesApi`. The client's own
// refusals are thrown before any request; the service's through toZeftError.
import { ZeftError, toZeftError } from "../foundation/errors";
import type { Envelope } from "./gateway";
import { firstRow, numericFields, unwrapList, unwrapOne, type ServiceClient } from "./calls";

type Row = Record<string, unknown>;

/** The rows a remote procedure answered: a list, one row made a list, nothing an empty list. */
async function rpcRows<T>(client: ServiceClient, name: string, args: Row): Promise<T[]> {
  const answer = (await client.driver.rpc(name, args)) as Envelope<T[] | T>;
  if (answer.error) throw toZeftError(answer.error);
  const data = answer.data;
  if (data === null || data === undefined) return [];
  return Array.isArray(data) ? data : [data];
}

/** The first row a remote procedure answered; nothing fails as not found. */
async function rpcFirst<T>(client: ServiceClient, name: string, args: Row): Promise<T> {
  const answer = (await client.driver.rpc(name, args)) as Envelope<T[] | T>;
  if (answer.error) throw toZeftError(answer.error);
  return firstRow(answer.data);
}

/** The first row, or the answer itself when it is not a list. */
async function rpcFirstOrAnswer<T>(client: ServiceClient, name: string, args: Row): Promise<T> {
  const answer = (await client.driver.rpc(name, args)) as Envelope<T[] | T>;
  if (answer.error) throw toZeftError(answer.error);
  return Array.isArray(answer.data) ? firstRow(answer.data) : (answer.data as T);
}

function orNull<T>(value: T | undefined | null): T | null {
  return value === undefined ? null : value;
}

function nothingAnswered(result: Envelope<unknown>): void {
  if (result.error) throw toZeftError(result.error);
}

// ---- numeric columns ----

export const cutJobNumbers = ["material_used_yd", "area_sqft"] as const;
export const noteNumbers = ["cost_amount"] as const;
export const rollNumbers = ["width_in", "thickness_in", "margin_in", "length_remaining_yd"] as const;
export const layoutNumbers = ["blank_w_in", "blank_h_in", "thickness_in", "spacing_in", "seed", "waste_pct", "material_used_yd"] as const;
export const versionNumbers = ["units_per_inch"] as const;

// ---- customer jobs ----

export interface ProjectRow {
  id: string;
  name: string;
  vehicle_make: string | null;
  vehicle_model: string | null;
  vehicle_year: number | null;
  customer_name: string | null;
  customer_phone: string | null;
  customer_email: string | null;
  vin: string | null;
  plate: string | null;
  archived_at: string | null;
  created_at: string;
  [key: string]: unknown;
}

export interface ProjectInput {
  name?: string | null;
  vehicleMake?: string | null;
  vehicleModel?: string | null;
  vehicleYear?: string | number | null;
  customerName?: string | null;
  customerPhone?: string | null;
  customerEmail?: string | null;
  vin?: string | null;
  plate?: string | null;
}

const projectColumns: ReadonlyArray<[keyof ProjectInput, string]> = [
  ["name", "name"],
  ["vehicleMake", "vehicle_make"],
  ["vehicleModel", "vehicle_model"],
  ["vehicleYear", "vehicle_year"],
  ["customerName", "customer_name"],
  ["customerPhone", "customer_phone"],
  ["customerEmail", "customer_email"],
  ["vin", "vin"],
  ["plate", "plate"],
];

// ---- film rolls ----

export interface MaterialRoll {
  id: string;
  name: string;
  width_in: number;
  film_type: string | null;
  thickness_in: number | null;
  margin_in: number;
  length_remaining_yd: number;
  is_active: boolean;
  [key: string]: unknown;
}

export interface RollInput {
  name: string;
  widthIn: number;
  filmType?: string | null;
  thicknessIn?: number | null;
  marginIn?: number | null;
  lengthRemainingYd?: number | null;
}

export interface RollChanges {
  name?: string;
  widthIn?: number;
  filmType?: string | null;
  thicknessIn?: number | null;
  marginIn?: number;
  lengthRemainingYd?: number;
  isActive?: boolean;
}

const rollChangeColumns: ReadonlyArray<[keyof RollChanges, string]> = [
  ["name", "name"],
  ["widthIn", "width_in"],
  ["filmType", "film_type"],
  ["thicknessIn", "thickness_in"],
  ["marginIn", "margin_in"],
  ["lengthRemainingYd", "length_remaining_yd"],
  ["isActive", "is_active"],
];

/** The margin a roll keeps along each edge when none is given, in inches. */
export const defaultRollMarginIn = 0.25;

// ---- saved layouts ----

export interface LayoutRow {
  id: string;
  project_id: string | null;
  name: string | null;
  material_roll_id: string | null;
  blank_w_in: number;
  blank_h_in: number;
  thickness_in: number | null;
  origin_anchor: string;
  orientation: string;
  spacing_in: number;
  placements: unknown;
  seed: number;
  waste_pct: number | null;
  material_used_yd: number | null;
  engine_version: string | null;
  created_at: string;
  [key: string]: unknown;
}

export interface LayoutInput {
  blankWIn: number;
  blankHIn: number;
  projectId?: string | null;
  name?: string | null;
  materialRollId?: string | null;
  thicknessIn?: number | null;
  originAnchor?: string | null;
  orientation?: string | null;
  spacingIn?: number | null;
  placements?: unknown;
  seed?: number | null;
  wastePct?: number | null;
  materialUsedYd?: number | null;
  engineVersion?: string | null;
}

/** The columns of a new layout, with the defaults of a layout saved without them. */
export function layoutValues(input: LayoutInput): Row {
  return {
    project_id: orNull(input.projectId),
    name: orNull(input.name),
    material_roll_id: orNull(input.materialRollId),
    blank_w_in: input.blankWIn,
    blank_h_in: input.blankHIn,
    thickness_in: orNull(input.thicknessIn),
    origin_anchor: input.originAnchor ?? "bottom-left",
    orientation: input.orientation ?? "landscape",
    spacing_in: input.spacingIn ?? 0,
    placements: input.placements ?? [],
    seed: input.seed ?? 0,
    waste_pct: orNull(input.wastePct),
    material_used_yd: orNull(input.materialUsedYd),
    engine_version: orNull(input.engineVersion),
  };
}

// ---- cut records and notes ----

export type CutAction = "cut" | "download";

/** The start of a cut record: what a cut or a download is logged with. */
export interface CutJobStart {
  action: CutAction;
  filename: string;
  /** The per-computer identifier. */
  fingerprint?: string | null;
  driverId?: string | null;
  projectId?: string | null;
  layoutId?: string | null;
  libraryName?: string | null;
  patternName?: string | null;
  materialUsedYd?: number | null;
  materialRollId?: string | null;
  areaSqft?: number | null;
  copies?: number | null;
  /** For a cut, the SHA-256 of the plotter stream. */
  idempotencyKey?: string | null;
}

export interface CutJobRow {
  id: string;
  action: CutAction;
  status: string;
  started_at: string;
  project_id: string | null;
  material_used_yd: number | null;
  area_sqft: number | null;
  [key: string]: unknown;
}

export type CutJobClosing = "done" | "failed";

export interface JobNote {
  id: string;
  shop_id: string;
  project_id: string | null;
  cut_job_id: string | null;
  body: string;
  cost_amount: number | null;
  currency: string | null;
  quote?: unknown;
  created_by: string | null;
  created_at: string;
  updated_at: string;
  [key: string]: unknown;
}

export interface NoteInput {
  body: string;
  projectId?: string | null;
  cutJobId?: string | null;
  costAmount?: number | null;
  quote?: unknown;
}

export interface NoteChanges {
  body?: string;
  costAmount?: number | null;
  currency?: string | null;
  quote?: unknown;
}

export interface NoteSearch {
  term?: string | null;
  projectId?: string | null;
  limit?: number | null;
  withQuote?: boolean;
}

/** The note columns a search answers when the quotes are left out. */
export const noteColumnsWithoutQuote = "id,shop_id,project_id,cut_job_id,body,cost_amount,currency,created_by,created_at,updated_at";

/** How many rows a list asks for when the caller names no limit. */
export const defaultListLimit = 200;

/** The arguments of `start_cut_job`, after the checks a record needs before anything is sent. */
export function startArguments(input: CutJobStart): Row {
  if ((input.filename ?? "").trim() === "") {
    throw new ZeftError("ZEFT_MISSING_FIELD", "This action cannot be logged without a filename.");
  }
  if (input.action === "cut" && (input.driverId ?? "").trim() === "") {
    throw new ZeftError("ZEFT_MISSING_FIELD", "Choose a plotter driver before cutting — the job record has to say which one produced it.");
  }
  if (input.materialUsedYd !== undefined && input.materialUsedYd !== null && input.materialUsedYd < 0) {
    throw new ZeftError("ZEFT_BAD_INPUT", "Material used cannot be negative.");
  }
  if (input.areaSqft !== undefined && input.areaSqft !== null && input.areaSqft <= 0) {
    throw new ZeftError("ZEFT_BAD_INPUT", "The area a job claims must be more than zero.");
  }
  return {
    p_action: input.action,
    p_project_id: orNull(input.projectId),
    p_layout_id: orNull(input.layoutId),
    p_fingerprint: orNull(input.fingerprint),
    p_library_name: orNull(input.libraryName),
    p_pattern_name: orNull(input.patternName),
    p_filename: input.filename.trim(),
    p_material_used_yd: orNull(input.materialUsedYd),
    p_material_roll_id: orNull(input.materialRollId),
    p_driver_id: orNull(input.driverId),
    p_area_sqft: orNull(input.areaSqft),
    p_copies: input.copies ?? 1,
    p_idempotency_key: orNull(input.idempotencyKey),
  };
}

/** The jobs member of the ServiceClient: cut records and job notes. */
export function jobsApi(client: ServiceClient) {
  const { driver } = client;
  const cutJob = (row: CutJobRow) => numericFields(row, cutJobNumbers);
  const note = (row: JobNote) => numericFields(row, noteNumbers);

  const start = async (input: CutJobStart): Promise<CutJobRow> =>
    cutJob(await rpcFirst<CutJobRow>(client, "start_cut_job", startArguments(input)));

  return {
    start,

    logDownload: (input: Omit<CutJobStart, "action">): Promise<CutJobRow> => start({ ...input, action: "download" }),

    async finish(jobId: string, status: CutJobClosing, materialUsedYd?: number | null, errorText?: string | null, confirmed?: boolean): Promise<CutJobRow> {
      return cutJob(
        await rpcFirst<CutJobRow>(client, "finish_cut_job", {
          p_job_id: jobId,
          p_status: status,
          p_material_used_yd: orNull(materialUsedYd),
          p_error_text: orNull(errorText),
          p_confirmed: confirmed ?? false,
        }),
      );
    },

    async amendMaterial(jobId: string, materialUsedYd: number, reason?: string | null): Promise<CutJobRow> {
      if (typeof materialUsedYd !== "number" || !Number.isFinite(materialUsedYd) || materialUsedYd < 0) {
        throw new ZeftError("ZEFT_BAD_INPUT", "Material used must be a number of yards, zero or more.");
      }
      return cutJob(await rpcFirst<CutJobRow>(client, "amend_cut_job_material", { p_job_id: jobId, p_material_used_yd: materialUsedYd, p_reason: orNull(reason) }));
    },

    async recordMap(jobId: string, toleranceIn: number, map: unknown): Promise<void> {
      nothingAnswered(await driver.rpc("record_cut_map", { p_job_id: jobId, p_tolerance_in: toleranceIn, p_map: map }));
    },

    /** The cut records, newest first: those of one job when given. */
    async list(options: { projectId?: string | null; limit?: number | null } = {}): Promise<CutJobRow[]> {
      let query = driver.from("cut_jobs").select("*");
      if (options.projectId) query = query.eq("project_id", options.projectId);
      query = query.order("started_at", { ascending: false }).limit(options.limit ?? defaultListLimit);
      return unwrapList(await query.returns<CutJobRow[]>()).map(cutJob);
    },

    /** Yards of film used by finished cuts since the time given (ISO 8601). */
    async materialUsed(since: string): Promise<number> {
      const rows = unwrapList(
        await driver
          .from("cut_jobs")
          .select("material_used_yd")
          .eq("action", "cut")
          .eq("status", "done")
          .gte("started_at", since)
          .returns<Array<{ material_used_yd: string | number | null }>>(),
      );
      return rows.reduce((sum, row) => {
        const yards = Number(row.material_used_yd ?? 0);
        return sum + (Number.isFinite(yards) ? yards : 0);
      }, 0);
    },

    async addNote(input: NoteInput): Promise<JobNote> {
      if (typeof input.body !== "string" || input.body.trim() === "") {
        throw new ZeftError("ZEFT_MISSING_FIELD", "A note needs some text.");
      }
      const values = {
        project_id: orNull(input.projectId),
        cut_job_id: orNull(input.cutJobId),
        body: input.body,
        cost_amount: orNull(input.costAmount),
        quote: orNull(input.quote),
        currency: null,
      };
      return note(unwrapOne(await driver.from("job_notes").insert(values).select().single().returns<JobNote>()));
    },

    /** Notes whose text holds the term, newest first; without withQuote the quotes stay on the service. */
    async searchNotes(search: string | NoteSearch): Promise<JobNote[]> {
      const options: NoteSearch = typeof search === "string" ? { term: search } : (search ?? {});
      let call = driver.rpc("search_job_notes", {
        p_term: orNull(options.term),
        p_project_id: orNull(options.projectId),
        p_limit: options.limit ?? defaultListLimit,
      });
      if (!options.withQuote) call = call.select(noteColumnsWithoutQuote);
      const answer = (await call) as Envelope<JobNote[] | JobNote>;
      if (answer.error) throw toZeftError(answer.error);
      const rows = answer.data === null || answer.data === undefined ? [] : Array.isArray(answer.data) ? answer.data : [answer.data];
      return rows.map(note);
    },

    async updateNote(id: string, changes: NoteChanges): Promise<JobNote> {
      const values: Row = {};
      if (changes.body !== undefined) values.body = changes.body;
      if (changes.costAmount !== undefined) values.cost_amount = changes.costAmount;
      if (changes.currency !== undefined) values.currency = changes.currency;
      if (changes.quote !== undefined) values.quote = changes.quote;
      return note(unwrapOne(await driver.from("job_notes").update(values).eq("id", id).select().single().returns<JobNote>()));
    },

    async deleteNote(id: string): Promise<void> {
      nothingAnswered(await driver.from("job_notes").delete().eq("id", id));
    },
  };
}

export type JobsApi = ReturnType<typeof jobsApi>;

// ---- pinned versions and warranty records ----

export interface PatternVersionRow {
  id: string;
  pattern_id: string;
  version: number;
  storage_bucket: string;
  storage_path: string;
  checksum: string;
  units_per_inch: number | null;
  [key: string]: unknown;
}

export interface WarrantyInput {
  vehicle: string;
  filmName: string;
  projectId?: string | null;
  zeftFilm?: boolean | null;
  vin?: string | null;
  plate?: string | null;
  customerName?: string | null;
  customerPhone?: string | null;
  customerEmail?: string | null;
  rollSerial?: string | null;
  rollBatch?: string | null;
  /** The stock unit's id. */
  stockUnit?: string | null;
  /** The date the film was fitted (YYYY-MM-DD). */
  fittedOn?: string | null;
  note?: string | null;
}

export interface WarrantyRecord {
  id: string;
  project_id: string | null;
  vehicle: string;
  film_name: string;
  zeft_film: boolean;
  [key: string]: unknown;
}

/** The arguments of `record_warranty`, each optional one null when absent. */
export function warrantyArguments(input: WarrantyInput): Row {
  return {
    p_project: orNull(input.projectId),
    p_vehicle: input.vehicle,
    p_film_name: input.filmName,
    p_zeft_film: orNull(input.zeftFilm),
    p_vin: orNull(input.vin),
    p_plate: orNull(input.plate),
    p_customer_name: orNull(input.customerName),
    p_customer_phone: orNull(input.customerPhone),
    p_customer_email: orNull(input.customerEmail),
    p_roll_serial: orNull(input.rollSerial),
    p_roll_batch: orNull(input.rollBatch),
    p_stock_unit: orNull(input.stockUnit),
    p_fitted_on: orNull(input.fittedOn),
    p_note: orNull(input.note),
  };
}

/** Work-record members of `filesApi`: customer jobs, pinned versions, warranty, rolls and layouts. */
export function workFilesApi(client: ServiceClient) {
  const { driver } = client;
  const roll = (row: MaterialRoll) => numericFields(row, rollNumbers);
  const layout = (row: LayoutRow) => numericFields(row, layoutNumbers);

  return {
    // ---- customer jobs ----

    async listProjects(includeArchived = false): Promise<ProjectRow[]> {
      let query = driver.from("projects").select("*");
      if (!includeArchived) query = query.is("archived_at", null);
      return unwrapList(await query.order("created_at", { ascending: false }).returns<ProjectRow[]>());
    },

    async createProject(input: ProjectInput): Promise<ProjectRow> {
      const values: Row = {};
      for (const [key, column] of projectColumns) values[column] = orNull(input[key]);
      return unwrapOne(await driver.from("projects").insert(values).select().single().returns<ProjectRow>());
    },

    async updateProject(id: string, changes: ProjectInput): Promise<ProjectRow> {
      const values: Row = {};
      for (const [key, column] of projectColumns) if (key in changes) values[column] = orNull(changes[key]);
      if (Object.keys(values).length === 0) {
        return unwrapOne(await driver.from("projects").select("*").eq("id", id).single().returns<ProjectRow>());
      }
      return unwrapOne(await driver.from("projects").update(values).eq("id", id).select().single().returns<ProjectRow>());
    },

    async archiveProject(id: string): Promise<void> {
      nothingAnswered(await driver.from("projects").update({ archived_at: new Date().toISOString() }).eq("id", id));
    },

    async setProjectStatus(project: string, status: string, note?: string | null): Promise<ProjectRow> {
      return rpcFirstOrAnswer<ProjectRow>(client, "set_project_status", { p_project: project, p_status: status, p_note: orNull(note) });
    },

    /** The drawings saved against a job. */
    projectFiles: (project: string): Promise<Row[]> => rpcRows<Row>(client, "project_files", { p_project: project }),

    /** Pins a pattern version to a job; a version pinned already is no error. */
    async pinVersion(projectId: string, versionId: string): Promise<void> {
      const answer = await driver.from("project_patterns").insert({ project_id: projectId, pattern_version_id: versionId });
      if (answer.error && answer.error.code !== "23505") throw toZeftError(answer.error);
    },

    async projectVersions(projectId: string): Promise<PatternVersionRow[]> {
      const rows = unwrapList(
        await driver.from("project_patterns").select("pattern_versions(*)").eq("project_id", projectId).returns<Array<{ pattern_versions: PatternVersionRow | null }>>(),
      );
      return rows.flatMap((r) => (r.pattern_versions ? [numericFields(r.pattern_versions, versionNumbers)] : []));
    },

    // ---- warranty records ----

    recordWarranty: (input: WarrantyInput): Promise<WarrantyRecord> => rpcFirstOrAnswer<WarrantyRecord>(client, "record_warranty", warrantyArguments(input)),

    listWarranty: (search?: string | null, limit?: number | null): Promise<WarrantyRecord[]> =>
      rpcRows<WarrantyRecord>(client, "my_warranty_records", { p_search: orNull(search), p_limit: limit ?? defaultListLimit }),

    redactWarranty: (record: string): Promise<WarrantyRecord> => rpcFirstOrAnswer<WarrantyRecord>(client, "redact_warranty_record", { p_record: record }),

    // ---- film rolls ----

    async listRolls(includeInactive = false): Promise<MaterialRoll[]> {
      let query = driver.from("material_rolls").select("*");
      if (!includeInactive) query = query.eq("is_active", true);
      return unwrapList(await query.order("name").returns<MaterialRoll[]>()).map(roll);
    },

    async createRoll(input: RollInput): Promise<MaterialRoll> {
      const values = {
        name: input.name,
        width_in: input.widthIn,
        film_type: orNull(input.filmType),
        thickness_in: orNull(input.thicknessIn),
        margin_in: input.marginIn ?? defaultRollMarginIn,
        length_remaining_yd: input.lengthRemainingYd ?? 0,
      };
      return roll(unwrapOne(await driver.from("material_rolls").insert(values).select().single().returns<MaterialRoll>()));
    },

    async updateRoll(id: string, changes: RollChanges): Promise<MaterialRoll> {
      const values: Row = {};
      for (const [key, column] of rollChangeColumns) if (changes[key] !== undefined) values[column] = changes[key];
      return roll(unwrapOne(await driver.from("material_rolls").update(values).eq("id", id).select().single().returns<MaterialRoll>()));
    },

    // ---- saved layouts ----

    async saveLayout(input: LayoutInput): Promise<LayoutRow> {
      return layout(unwrapOne(await driver.from("layouts").insert(layoutValues(input)).select().single().returns<LayoutRow>()));
    },

    /** The layouts of one job, or those of no job; newest first. */
    async listLayouts(projectId?: string | null): Promise<LayoutRow[]> {
      let query = driver.from("layouts").select("*");
      query = projectId ? query.eq("project_id", projectId) : query.is("project_id", null);
      return unwrapList(await query.order("created_at", { ascending: false }).returns<LayoutRow[]>()).map(layout);
    },

    async deleteLayout(id: string): Promise<void> {
      nothingAnswered(await driver.from("layouts").delete().eq("id", id));
    },
  };
}

export type WorkFilesApi = ReturnType<typeof workFilesApi>;

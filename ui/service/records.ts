// The shop's work records on the service: cut records and job notes
// (`jobsApi`), and the customer jobs, pinned pattern versions, warranty
// records, film rolls and saved layouts of `filesApi`. The client's own
// refusals are thrown before any request; the service's through toZeftError.
import { ZeftError, toZeftError } from "../foundation/errors";
import type { Envelope } from "./gateway";
import { firstRow, numericFields, unwrapList, unwrapOne, type ServiceClient } from "./client";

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
  vehicle_year: string | number | null;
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

// Kept for the calls added next to these.
void rpcRows;
void rpcFirst;
void rpcFirstOrAnswer;
void ZeftError;

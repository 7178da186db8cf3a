// What every call group of the ServiceClient shares: the client's type and
// the small result helpers. Call groups import this module, never client.ts,
// which only assembles them; the groups' own types come in as types alone.
import { ZeftError, toZeftError } from "../foundation/errors";
import { sha256 } from "@noble/hashes/sha2.js";
import { bytesToHex } from "@noble/hashes/utils.js";
import type { Envelope, GatewayClient } from "./gateway";
import type { ApplyApi, AuthApi } from "./account";
import type { FilesApi } from "./files";
import type { JobsApi } from "./records";
import type { PhotosApi } from "./photos";
import type { PlottersApi } from "./plotters";
import type { BillingApi } from "./billing";
import type { DiagnosticsApi, SupportApi } from "./support";

export type { Envelope } from "./gateway";

export interface ServiceClient {
  driver: GatewayClient;
  /** Calls a service function with the body (or {}) and answers its data; failures throw a ZeftError. */
  invoke<T = unknown>(name: string, body?: unknown): Promise<T>;
  /** Account, shop and legal calls. */
  auth: AuthApi;
  /** Shop applications without an account (the service function "apply"). */
  apply: ApplyApi;
  /** Patterns, customer jobs, rolls, layouts and the shop's profile. */
  files: FilesApi;
  /** Cut records and job notes. */
  jobs: JobsApi;
  /** Photos a phone uploaded for the shop. */
  photos: PhotosApi;
  /** The driver catalogue and the plotter check-in. */
  plotters: PlottersApi;
  /** The film store. */
  billing: BillingApi;
  diagnostics: DiagnosticsApi;
  support: SupportApi;
}

export function unwrapOne<T>(result: Envelope<T>): T {
  if (result.error) throw toZeftError(result.error);
  if (result.data === null || result.data === undefined) throw new ZeftError("ZEFT_NOT_FOUND");
  return result.data;
}

export function unwrapList<T>(result: Envelope<T[]>): T[] {
  if (result.error) throw toZeftError(result.error);
  return result.data ?? [];
}

/** A copy of the row with each named text field turned into a number (numeric columns arrive as text). */
export function numericFields<T extends Record<string, unknown>>(row: T, fields: readonly string[]): T {
  const copy: Record<string, unknown> = { ...row };
  for (const f of fields) if (typeof copy[f] === "string") copy[f] = Number(copy[f]);
  return copy as T;
}

export function firstRow<T>(answer: T | T[] | null | undefined): T {
  const row = Array.isArray(answer) ? answer[0] : answer;
  if (row === null || row === undefined) throw new ZeftError("ZEFT_NOT_FOUND");
  return row;
}

/** The id of the user signed in on this client. */
export async function signedInUserId(client: ServiceClient): Promise<string> {
  const { data } = await client.driver.auth.getUser();
  const id = data.user?.id;
  if (!id) throw new ZeftError("ZEFT_UNAUTHENTICATED");
  return id;
}

/** The shop of the user signed in on this client. */
export async function signedInShopId(client: ServiceClient): Promise<string> {
  const id = await signedInUserId(client);
  const row = unwrapOne(await client.driver.from("users").select("shop_id").eq("id", id).single().returns<{ shop_id: string | null }>());
  if (!row.shop_id) throw new ZeftError("ZEFT_NO_SHOP");
  return row.shop_id;
}

export function sha256Hex(bytes: Uint8Array): string {
  return bytesToHex(sha256(bytes));
}

export function isMissingFunction(error: unknown): boolean {
  if (typeof error !== "object" || error === null) return false;
  const { code, message } = error as { code?: unknown; message?: unknown };
  if (code === "42883" || code === "PGRST202") return true;
  const text = typeof message === "string" ? message.toLowerCase() : "";
  return text.includes("does not exist") || text.includes("could not find the function");
}

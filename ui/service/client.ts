// The page's one ServiceClient: the gateway driver, the service-function
// caller `invoke`, and the small result helpers every API object uses.
import { ZeftError, edgeFunctionError, toZeftError } from "../foundation/errors";
import { sha256 } from "@noble/hashes/sha2.js";
import { bytesToHex } from "@noble/hashes/utils.js";
import {
  FunctionsHttpError,
  createGatewayClient,
  type Envelope,
  type GatewayClient,
  type LockManagerLike,
  type RequestLimits,
  type SessionStorageLike,
} from "./gateway";
import { backendDriver, gatewayUrl } from "./settings";
import { applyApi, authApi, type ApplyApi, type AuthApi } from "./account";
import { filesApi, type FilesApi } from "./files";
import { jobsApi, type JobsApi } from "./records";
import { photosApi, type PhotosApi } from "./photos";
import { plottersApi, type PlottersApi } from "./plotters";
import { billingApi, type BillingApi } from "./billing";
import { diagnosticsApi, supportApi, type DiagnosticsApi, type SupportApi } from "./support";

export interface ServiceConfig {
  url: string;
  /** The direct driver's public key; empty in this build. */
  anonKey: string;
  driver: string;
  sessionStorage: SessionStorageLike | null;
  /** Tests inject these; the page's own are used otherwise. */
  fetch?: typeof fetch;
  locks?: LockManagerLike | null;
  /** Request time limits; the defaults otherwise. */
  limits?: Partial<RequestLimits>;
}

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

export const serviceConfigured: boolean = gatewayUrl !== "";

/** Requests of the direct driver's stored-object form go without the HTTP cache. */
export function noStoreForStorage(fetchFn: typeof fetch): typeof fetch {
  return (input, init) => {
    const address = typeof input === "string" ? input : input instanceof URL ? input.href : input.url;
    if (address.includes("/storage/v1/object/")) return fetchFn(input, { ...init, cache: "no-store" });
    return fetchFn(input, init);
  };
}

export function createServiceClient(config: ServiceConfig): ServiceClient {
  if (config.driver !== "gateway") throw new Error(`BACKEND_DRIVER must be "gateway" in this build`);
  const pageFetch = config.fetch ?? ((input: RequestInfo | URL, init?: RequestInit) => globalThis.fetch(input, init));
  const driver = createGatewayClient(config.url, config.anonKey, {
    fetch: noStoreForStorage(pageFetch),
    storage: config.sessionStorage,
    ...(config.locks !== undefined ? { locks: config.locks } : {}),
    ...(config.limits ? { limits: config.limits } : {}),
  });
  const client = {
    driver,
    async invoke<T>(name: string, body?: unknown): Promise<T> {
      const { data, error } = await driver.functions.invoke(name, { body: body ?? {} });
      if (!error) return data as T;
      if (error instanceof FunctionsHttpError) {
        let parsed: unknown;
        let isJson = true;
        try {
          parsed = JSON.parse(await error.context.clone().text());
        } catch {
          isJson = false;
        }
        if (isJson) {
          const mapped = edgeFunctionError(error.context.status, parsed, error);
          if (mapped) throw mapped;
        }
      }
      throw toZeftError(error);
    },
  } as ServiceClient;
  client.auth = authApi(client);
  client.apply = applyApi(client);
  client.files = filesApi(client);
  client.jobs = jobsApi(client);
  client.photos = photosApi(client);
  client.plotters = plottersApi(client);
  client.billing = billingApi(client);
  client.diagnostics = diagnosticsApi(client);
  client.support = supportApi(client);
  return client;
}

function pageStorage(): SessionStorageLike | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

let instance: ServiceClient | null = null;
let override: Partial<ServiceConfig> | null = null;

/** The page's one ServiceClient, built on first use; null when no service is configured. */
export function serviceClient(): ServiceClient | null {
  const url = override?.url ?? gatewayUrl;
  if (url === "") return null;
  instance ??= createServiceClient({
    url,
    anonKey: "",
    driver: override?.driver ?? backendDriver,
    sessionStorage: override?.sessionStorage !== undefined ? override.sessionStorage : pageStorage(),
    ...(override?.fetch ? { fetch: override.fetch } : {}),
    ...(override?.locks !== undefined ? { locks: override.locks } : {}),
    ...(override?.limits ? { limits: override.limits } : {}),
  });
  return instance;
}

/** Tests: rebuild the one ServiceClient from this configuration on its next use (null: the build's). */
export function resetServiceClientForTests(config: Partial<ServiceConfig> | null): void {
  override = config;
  instance = null;
}

// ---- result helpers ----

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

function requireClient(): ServiceClient {
  const client = serviceClient();
  if (!client) throw new ZeftError("ZEFT_UNCONFIGURED");
  return client;
}

/** The signed-in user's id (of the page's client unless one is given). */
export async function currentUserId(client: ServiceClient = requireClient()): Promise<string> {
  const { data } = await client.driver.auth.getUser();
  const id = data.user?.id;
  if (!id) throw new ZeftError("ZEFT_UNAUTHENTICATED");
  return id;
}

/** The signed-in user's shop id (of the page's client unless one is given). */
export async function currentShopId(client: ServiceClient = requireClient()): Promise<string> {
  const id = await currentUserId(client);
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

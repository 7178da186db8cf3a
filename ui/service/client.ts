// The page's one ServiceClient: the gateway driver and the service-function
// caller `invoke`, with the call groups assembled on it. The groups share
// the client's type and the result helpers through ./calls, never this file.
import { ZeftError, edgeFunctionError, toZeftError } from "../foundation/errors";
import {
  FunctionsHttpError,
  createGatewayClient,
  type LockManagerLike,
  type RequestLimits,
  type SessionStorageLike,
} from "./gateway";
import { backendDriver, gatewayUrl } from "./settings";
import { applyApi, authApi } from "./account";
import { filesApi } from "./files";
import { jobsApi } from "./records";
import { photosApi } from "./photos";
import { plottersApi } from "./plotters";
import { billingApi } from "./billing";
import { diagnosticsApi, supportApi } from "./support";
import { signedInShopId, signedInUserId, type ServiceClient } from "./calls";

export { firstRow, isMissingFunction, numericFields, sha256Hex, unwrapList, unwrapOne, type Envelope, type ServiceClient } from "./calls";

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

function requireClient(): ServiceClient {
  const client = serviceClient();
  if (!client) throw new ZeftError("ZEFT_UNCONFIGURED");
  return client;
}

/** The signed-in user's id (of the page's client unless one is given). */
export async function currentUserId(client: ServiceClient = requireClient()): Promise<string> {
  return signedInUserId(client);
}

/** The signed-in user's shop id (of the page's client unless one is given). */
export async function currentShopId(client: ServiceClient = requireClient()): Promise<string> {
  return signedInShopId(client);
}

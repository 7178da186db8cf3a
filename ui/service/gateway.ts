// The gateway driver: the client of the maker's service. Every operation is
// one POST to the base address followed by a path; every one resolves to
// {data, error} and never throws (except enroll with an unsupported factor).
// The session lives in the page's storage under `zeft.gateway.session` and is
// refreshed shortly before it expires, one refresh at a time across windows.
// Nothing here logs a session, a token, a header or a body.

import { errorText, log } from "../foundation/log";

export const sessionKey = "zeft.gateway.session";
export const refreshLockName = "zeft.gateway.refresh";

export interface GatewayError {
  message: string;
  code: string;
  details?: unknown;
  hint?: unknown;
  /** The HTTP status of the answer, when there was one. */
  httpStatus?: number;
}

export interface Envelope<T> {
  data: T | null;
  error: GatewayError | null;
}

export interface GatewayUser {
  id: string;
  email: string | null;
  [key: string]: unknown;
}

export interface GatewaySession {
  access_token: string;
  refresh_token: string;
  expires_at?: number;
  user?: GatewayUser;
  [key: string]: unknown;
}

export type AuthEvent = "INITIAL_SESSION" | "SIGNED_IN" | "TOKEN_REFRESHED" | "SIGNED_OUT" | "MFA_CHALLENGE_VERIFIED";
export type AuthListener = (event: AuthEvent, session: GatewaySession | null) => void | Promise<void>;

/** Storage whose answers may arrive later (localStorage, or a test double). */
export interface SessionStorageLike {
  getItem(key: string): string | null | Promise<string | null>;
  setItem(key: string, value: string): void | Promise<void>;
  removeItem(key: string): void | Promise<void>;
}

/** The shape of `navigator.locks` the client uses. */
export interface LockManagerLike {
  request<T>(name: string, options: { mode: "exclusive" }, callback: () => Promise<T>): Promise<T>;
}

/**
 * How long one request may wait before it is given up as offline. An answer
 * must begin within its limit; once it has begun it may take as long as it
 * needs, as long as it keeps moving: a slow line is not a lost one.
 */
export interface RequestLimits {
  /** To the first byte of the answer: calls, sign-in, session refreshes and downloads. */
  callMs: number;
  /** The longest an answer that has begun (a download, a long answer) may go without a byte. */
  silenceMs: number;
  /** The least an upload gets to the first byte of its answer; a larger file gets longer, in proportion to its size. */
  transferMinMs: number;
  /** The slowest rate an upload may go at, in bytes a second. */
  transferBytesPerSecond: number;
}

export const defaultRequestLimits: RequestLimits = { callMs: 30_000, silenceMs: 30_000, transferMinMs: 120_000, transferBytesPerSecond: 64 * 1024 };

/** How long an upload of this many bytes may take to the first byte of its answer. */
export function transferLimitMs(limits: RequestLimits, bytes: number): number {
  return Math.max(limits.transferMinMs, Math.ceil((bytes / limits.transferBytesPerSecond) * 1000));
}

function sizeOf(bytes: Blob | ArrayBuffer | Uint8Array): number {
  return bytes instanceof Blob ? bytes.size : bytes.byteLength;
}

const seconds = (ms: number) => Math.round(ms / 1000);

/** Statuses whose answer has no body. */
const bodilessStatuses: ReadonlySet<number> = new Set([204, 205, 304]);

export interface GatewayConfig {
  fetch?: typeof fetch;
  /** Request time limits; the defaults otherwise. */
  limits?: Partial<RequestLimits>;
  authorization?: string;
  storage?: SessionStorageLike | null;
  /** Named locks; `navigator.locks` when absent and the page has them. */
  locks?: LockManagerLike | null;
}

export type FilterType = "eq" | "neq" | "gt" | "gte" | "lt" | "lte" | "in" | "contains" | "is" | "match" | "or";

export interface TableRequest {
  op: "select" | "insert" | "update" | "upsert" | "delete";
  columns?: string;
  values?: unknown;
  onConflict?: string;
  filters: Array<{ type: FilterType; column?: string; value: unknown }>;
  order?: Array<{ column: string; ascending?: boolean }>;
  limit?: number;
  offset?: number;
  single?: boolean;
  maybeSingle?: boolean;
}

/** Thrown by enroll for a factor type the service cannot take yet. */
export class NotImplementedError extends Error {
  override name = "NotImplementedError";
}

const tableName = /^[a-z_][a-z0-9_]*$/;
const serviceName = /^[a-z0-9][a-z0-9_-]*$/;

function badPath(name: string): Envelope<never> {
  return { data: null, error: { message: `ZEFT_BAD_INPUT: "${name}" is not a usable service path`, code: "ZEFT_BAD_INPUT" } };
}

/** The object path as it goes into a URL, or null when a segment could leave its place. */
export function objectPathSegment(path: string): string | null {
  if (typeof path !== "string") return null;
  const segments = path.split("/");
  if (segments.some((s) => s === "" || s === "." || s === "..")) return null;
  return segments.map(encodeURIComponent).join("/");
}

function nowSeconds(): number {
  return Math.floor(Date.now() / 1000);
}

function isSession(value: unknown): value is GatewaySession {
  return (
    typeof value === "object" &&
    value !== null &&
    typeof (value as GatewaySession).access_token === "string" &&
    typeof (value as GatewaySession).refresh_token === "string"
  );
}

function messageOf(thrown: unknown): string {
  if (thrown instanceof Error) return thrown.message;
  return String(thrown);
}

/** The payload of a JWT, or null when it is not one or has expired. */
export function decodeJwtPayload(token: string): Record<string, unknown> | null {
  const parts = token.split(".");
  if (parts.length !== 3) return null;
  try {
    const base64 = parts[1]!.replace(/-/g, "+").replace(/_/g, "/");
    const padded = base64 + "=".repeat((4 - (base64.length % 4)) % 4);
    const bytes = Uint8Array.from(atob(padded), (c) => c.charCodeAt(0));
    const payload = JSON.parse(new TextDecoder().decode(bytes)) as unknown;
    if (typeof payload !== "object" || payload === null) return null;
    const exp = (payload as { exp?: unknown }).exp;
    if (typeof exp === "number" && exp < nowSeconds()) return null;
    return payload as Record<string, unknown>;
  } catch {
    return null;
  }
}

/** A refresh answer that says the refresh token is refused (not a passing failure). */
function refusesRefresh(error: GatewayError): boolean {
  if (error.code === "network") return false;
  const status = error.httpStatus;
  if (status !== undefined && (status === 408 || status === 429 || status >= 500)) return false;
  if (/^5\d\d$/.test(error.code)) return false;
  return true;
}

export class GatewayClient {
  private session: GatewaySession | null = null;
  private accessToken: string | null = null;
  private readonly authListeners: AuthListener[] = [];
  private refreshing: Promise<void> | null = null;
  private applied = false;
  /** Whether the session held is the one in storage; one this window could not store lives in memory only. */
  private heldIsStored = false;
  private storeWarned = false;
  readonly restored: Promise<void>;
  /** The service's clock minus this computer's, in whole seconds (from the last answered session). */
  clockSkew = 0;
  private readonly fetchFn: typeof fetch;
  private readonly limits: RequestLimits;
  private readonly sessionStorage: SessionStorageLike | null;
  private readonly locks: LockManagerLike | null;

  constructor(
    private readonly url: string,
    config: GatewayConfig = {},
  ) {
    this.fetchFn = config.fetch ?? ((input, init) => globalThis.fetch(input, init));
    this.limits = { ...defaultRequestLimits, ...config.limits };
    this.sessionStorage = config.storage ?? null;
    const pageLocks = (globalThis.navigator as { locks?: LockManagerLike } | undefined)?.locks ?? null;
    this.locks = config.locks === undefined ? pageLocks : config.locks;
    const preset = config.authorization?.match(/^\s*bearer\s+(.*)$/i);
    if (preset) this.accessToken = preset[1]!.trim() || null;
    this.restored = this.readStored().then((stored) => {
      if (stored && !this.applied) {
        this.session = stored;
        this.accessToken = stored.access_token;
        this.heldIsStored = true;
      }
    });
  }

  // ---- requests ----

  private headers(json: boolean, contentType?: string): Record<string, string> {
    const headers: Record<string, string> = {};
    if (json) headers["content-type"] = "application/json";
    else if (contentType) headers["content-type"] = contentType;
    if (this.accessToken) headers.authorization = `Bearer ${this.accessToken}`;
    return headers;
  }

  /**
   * One request and the reading of its answer. It is given up (the request
   * aborted, the failure read as a timeout: offline) when the answer has not
   * begun within `firstByteMs`, or when, once begun, no byte of it came for the
   * silence limit; an answer that keeps moving may take as long as it needs.
   */
  private async timed<T>(path: string, init: RequestInit, firstByteMs: number, read: (response: Response) => Promise<T>): Promise<T> {
    const controller = new AbortController();
    const givenUp = new Promise<never>((_resolve, reject) => {
      controller.signal.addEventListener("abort", () => reject(controller.signal.reason), { once: true });
    });
    givenUp.catch(() => {});
    let timer: ReturnType<typeof setTimeout> | undefined;
    const giveUpAfter = (ms: number, why: string) => {
      clearTimeout(timer);
      timer = setTimeout(() => controller.abort(new Error(`timeout: ${why}`)), ms);
    };
    giveUpAfter(firstByteMs, `no answer within ${seconds(firstByteMs)} s`);
    try {
      const response = await Promise.race([this.fetchFn(`${this.url}${path}`, { ...init, signal: controller.signal }), givenUp]);
      const silence = `nothing received for ${seconds(this.limits.silenceMs)} s`;
      giveUpAfter(this.limits.silenceMs, silence);
      return await read(this.watched(response, givenUp, () => giveUpAfter(this.limits.silenceMs, silence)));
    } catch (thrown) {
      throw controller.signal.aborted ? controller.signal.reason : thrown;
    } finally {
      clearTimeout(timer);
    }
  }

  /** The answer with a body that tells `moved` of every piece that comes, and fails when the request is given up. */
  private watched(response: Response, givenUp: Promise<never>, moved: () => void): Response {
    const body = response.body;
    if (body === null || bodilessStatuses.has(response.status)) return response;
    const reader = body.getReader();
    const stream = new ReadableStream<Uint8Array>({
      async pull(next) {
        const { done, value } = await Promise.race([reader.read(), givenUp]);
        if (done) {
          next.close();
          return;
        }
        if (value.byteLength > 0) moved();
        next.enqueue(value);
      },
      cancel: (reason) => reader.cancel(reason),
    });
    return new Response(stream, { status: response.status, statusText: response.statusText, headers: response.headers });
  }

  async rawPost<T = unknown>(path: string, body?: unknown): Promise<Envelope<T>> {
    let response: Response;
    let text: string;
    try {
      [response, text] = await this.timed(
        path,
        { method: "POST", headers: this.headers(true), body: JSON.stringify(body ?? {}) },
        this.limits.callMs,
        async (r) => [r, await r.text()] as const,
      );
    } catch (thrown) {
      return { data: null, error: { message: messageOf(thrown), code: "network" } };
    }
    let parsed: unknown = null;
    try {
      parsed = JSON.parse(text);
    } catch {
      parsed = null;
    }
    if (response.status < 200 || response.status > 299) {
      const b = (typeof parsed === "object" && parsed !== null && !Array.isArray(parsed) ? parsed : {}) as Record<string, unknown>;
      return {
        data: null,
        error: {
          message: typeof b.message === "string" ? b.message : response.statusText,
          code: typeof b.code === "string" ? b.code : String(response.status),
          details: b.details,
          hint: b.hint,
          httpStatus: response.status,
        },
      };
    }
    return { data: parsed as T, error: null };
  }

  async post<T = unknown>(path: string, body?: unknown): Promise<Envelope<T>> {
    await this.ensureFresh();
    return this.rawPost<T>(path, body);
  }

  async postBytes(path: string, bytes: Blob | ArrayBuffer | Uint8Array | null, contentType?: string): Promise<Envelope<Blob>> {
    await this.ensureFresh();
    let response: Response;
    let answer: Blob | string;
    try {
      const init: RequestInit = { method: "POST", headers: this.headers(false, contentType) };
      if (bytes !== null) init.body = bytes as BodyInit;
      // An upload is sent before its answer can begin, and the page cannot see it move: it gets time by its size.
      [response, answer] = await this.timed(path, init, bytes === null ? this.limits.callMs : transferLimitMs(this.limits, sizeOf(bytes)), async (r) => {
        const ok = r.status >= 200 && r.status <= 299;
        return [r, ok ? await r.blob() : await r.text().catch(() => "")] as const;
      });
    } catch (thrown) {
      return { data: null, error: { message: messageOf(thrown), code: "network" } };
    }
    if (typeof answer === "string") {
      let b: Record<string, unknown> = {};
      try {
        const parsed = JSON.parse(answer) as unknown;
        if (typeof parsed === "object" && parsed !== null) b = parsed as Record<string, unknown>;
      } catch {
        // not JSON: the status speaks
      }
      return {
        data: null,
        error: {
          message: typeof b.message === "string" ? b.message : response.statusText,
          code: typeof b.code === "string" ? b.code : String(response.status),
          httpStatus: response.status,
        },
      };
    }
    return { data: answer, error: null };
  }

  // ---- session ----

  private async readStored(): Promise<GatewaySession | null> {
    if (!this.sessionStorage) return null;
    try {
      const text = await this.sessionStorage.getItem(sessionKey);
      if (text === null || text === undefined) return null;
      const value = JSON.parse(text) as unknown;
      return isSession(value) ? value : null;
    } catch {
      return null;
    }
  }

  private async writeStored(session: GatewaySession | null): Promise<void> {
    if (!this.sessionStorage) return;
    try {
      if (session) await this.sessionStorage.setItem(sessionKey, JSON.stringify(session));
      else await this.sessionStorage.removeItem(sessionKey);
      this.heldIsStored = session !== null;
    } catch (thrown) {
      // The session then lives in memory only; what storage holds is not this window's.
      this.heldIsStored = false;
      if (session && !this.storeWarned) {
        this.storeWarned = true;
        log.warn(`the session could not be kept on this computer: ${errorText(thrown)}`);
      }
    }
  }

  private async applySession(session: GatewaySession | null, event: AuthEvent, answered: boolean): Promise<void> {
    this.applied = true;
    this.session = session;
    this.accessToken = session?.access_token ?? null;
    if (session && answered) {
      const iat = decodeJwtPayload(session.access_token)?.iat;
      if (typeof iat === "number") this.clockSkew = iat - nowSeconds();
    }
    await this.writeStored(session);
    for (const listener of [...this.authListeners]) {
      try {
        await listener(event, session);
      } catch {
        // a listener's failure is its own
      }
    }
  }

  private fresh(session: GatewaySession): boolean {
    return typeof session.expires_at === "number" && session.expires_at - 60 > nowSeconds();
  }

  async ensureFresh(): Promise<void> {
    await this.restored;
    if (!this.session || this.fresh(this.session)) return;
    if (!this.refreshing) {
      this.refreshing = this.refreshUnderLock().finally(() => {
        this.refreshing = null;
      });
    }
    await this.refreshing;
  }

  private refreshUnderLock(): Promise<void> {
    if (this.sessionStorage && this.locks) {
      return this.locks.request(refreshLockName, { mode: "exclusive" }, () => this.refreshNow());
    }
    return this.refreshNow();
  }

  private async refreshNow(): Promise<void> {
    if (!this.session) return;
    // Only a stored session can have been changed or removed by another window.
    if (this.sessionStorage && this.heldIsStored) {
      const stored = await this.readStored();
      if (!stored) {
        await this.applySession(null, "SIGNED_OUT", false);
        return;
      }
      if (stored.refresh_token !== this.session.refresh_token) {
        await this.applySession(stored, "TOKEN_REFRESHED", false);
        if (this.fresh(stored)) return;
      }
    }
    const held = this.session;
    if (!held) return;
    const answer = await this.rawPost<GatewaySession>("/auth/refresh", { refresh_token: held.refresh_token });
    if (!answer.error && answer.data !== null) {
      if (isSession(answer.data)) await this.applySession(answer.data, "TOKEN_REFRESHED", true);
      return;
    }
    if (answer.error && refusesRefresh(answer.error)) await this.applySession(null, "SIGNED_OUT", false);
  }

  // ---- the driver surface ----

  from(table: string): GatewayQuery {
    return new GatewayQuery(this, table);
  }

  rpc(name: string, args: Record<string, unknown> = {}): GatewayRpcCall {
    return new GatewayRpcCall(this, name, args);
  }

  readonly storage = {
    from: (bucket: string) => new GatewayBucket(this, bucket),
  };

  readonly functions = {
    invoke: async (name: string, options: { body?: unknown } = {}): Promise<{ data: unknown; error: unknown }> => {
      if (!serviceName.test(name)) return badPath(name);
      await this.ensureFresh();
      let response: Response;
      let text: string;
      try {
        [response, text] = await this.timed(
          `/functions/v1/${name}`,
          { method: "POST", headers: this.headers(true), body: JSON.stringify(options.body ?? {}) },
          this.limits.callMs,
          async (r) => [r, await r.text()] as const,
        );
      } catch (thrown) {
        return { data: null, error: thrown };
      }
      if (response.status < 200 || response.status > 299) {
        // The error carries the answer with its body read once, so it can be read again.
        const kept = new Response(text, { status: response.status, statusText: response.statusText, headers: response.headers });
        return { data: null, error: new FunctionsHttpError(kept) };
      }
      try {
        return { data: JSON.parse(text) as unknown, error: null };
      } catch {
        return { data: null, error: null };
      }
    },
  };

  private async signInOrUp(path: string, body: Record<string, unknown>): Promise<Envelope<{ user: GatewayUser | null; session: GatewaySession | null }>> {
    await this.restored;
    const answer = await this.rawPost<Record<string, unknown>>(path, body);
    if (answer.error) return { data: { user: null, session: null }, error: answer.error };
    const data = answer.data;
    if (!isSession(data)) {
      // No tokens (an account waiting for confirmation): nothing is stored or told.
      const user = (data && typeof data === "object" && (data as { user?: GatewayUser }).user) || null;
      return { data: { user, session: null }, error: null };
    }
    await this.applySession(data, "SIGNED_IN", true);
    return { data: { user: data.user ?? null, session: data }, error: null };
  }

  readonly auth = {
    signInWithPassword: (credentials: { email: string; password: string }) =>
      this.signInOrUp("/auth/signin", { email: credentials.email, password: credentials.password }),
    signUp: (credentials: { email: string; password: string; options?: { data?: { full_name?: string } } }) =>
      this.signInOrUp("/auth/signup", { email: credentials.email, password: credentials.password, full_name: credentials.options?.data?.full_name }),
    resetPasswordForEmail: async (email: string, _options?: unknown): Promise<{ data: null; error: GatewayError | null }> => {
      const answer = await this.rawPost("/auth/reset-password-request", { email });
      return { data: null, error: answer.error };
    },
    signOut: async (): Promise<{ error: null }> => {
      await this.restored;
      const refreshToken = this.session?.refresh_token;
      await this.applySession(null, "SIGNED_OUT", false);
      if (refreshToken) await this.rawPost("/auth/signout", { refresh_token: refreshToken });
      return { error: null };
    },
    updateUser: async (attributes: Record<string, unknown>): Promise<Envelope<{ user: unknown }>> => {
      const answer = await this.post("/auth/update-user", attributes);
      return { data: { user: answer.data }, error: answer.error };
    },
    getSession: async (): Promise<{ data: { session: GatewaySession | null }; error: null }> => {
      await this.ensureFresh();
      return { data: { session: this.session }, error: null };
    },
    getUser: async (): Promise<{ data: { user: GatewayUser | null }; error: GatewayError | null }> => {
      await this.ensureFresh();
      if (this.session?.user) return { data: { user: this.session.user }, error: null };
      const payload = this.accessToken ? decodeJwtPayload(this.accessToken) : null;
      if (payload && typeof payload.sub === "string") return { data: { user: { id: payload.sub, email: null } }, error: null };
      return { data: { user: null }, error: { message: "Not authenticated", code: "401" } };
    },
    onAuthStateChange: (listener: AuthListener) => {
      this.authListeners.push(listener);
      void this.restored.then(() => listener("INITIAL_SESSION", this.session));
      return {
        data: {
          subscription: {
            unsubscribe: () => {
              const at = this.authListeners.indexOf(listener);
              if (at >= 0) this.authListeners.splice(at, 1);
            },
          },
        },
      };
    },
    mfa: {
      getAuthenticatorAssuranceLevel: () => this.post("/auth/mfa/aal", {}),
      listFactors: () => this.post("/auth/mfa/list", {}),
      enroll: (params: { factorType: string; friendlyName?: string }) => {
        if (params.factorType !== "totp") {
          throw new NotImplementedError(
            `@zeft/backend-client: mfa.enroll({ factorType: "${params.factorType}" }) is not implemented yet (the service takes authenticator apps only during its migration phase)`,
          );
        }
        return this.post("/auth/mfa/enroll", { friendly_name: params.friendlyName });
      },
      unenroll: (params: { factorId: string }) => this.post("/auth/mfa/unenroll", { factor_id: params.factorId }),
      challenge: (params: { factorId: string }) => this.post("/auth/mfa/challenge", { factor_id: params.factorId }),
      verify: async (params: { factorId: string; challengeId: string; code: string }) => {
        const answer = await this.post<GatewaySession>("/auth/mfa/verify", { factor_id: params.factorId, challenge_id: params.challengeId, code: params.code });
        if (answer.error) return answer;
        if (!isSession(answer.data)) {
          // No tokens: nothing is stored or told.
          const user = (answer.data && typeof answer.data === "object" && (answer.data as { user?: GatewayUser }).user) || null;
          return { data: { user, session: null }, error: null };
        }
        await this.applySession(answer.data, "MFA_CHALLENGE_VERIFIED", true);
        return { data: answer.data, error: null };
      },
    },
  };

  /** Used by the query and bucket objects. */
  baseUrl(): string {
    return this.url;
  }

  checkName(name: string, pattern: "table" | "service"): Envelope<never> | null {
    return (pattern === "table" ? tableName : serviceName).test(name) ? null : badPath(name);
  }
}

/** The error of a service function answered outside 2xx; it carries the answer. */
export class FunctionsHttpError extends Error {
  override name = "FunctionsHttpError";
  constructor(readonly context: Response) {
    super("Edge Function returned a non-2xx status code");
  }
}

/** The query builder of /table/{table}: each method returns the builder; awaiting it sends the request. */
export class GatewayQuery<T = any> implements PromiseLike<Envelope<T>> {
  private readonly request: TableRequest = { op: "select", filters: [] };

  constructor(
    private readonly client: GatewayClient,
    private readonly table: string,
  ) {}

  select(columns = "*"): this {
    this.request.columns = columns;
    return this;
  }
  insert(values: unknown): this {
    this.request.op = "insert";
    this.request.values = values;
    return this;
  }
  update(values: unknown): this {
    this.request.op = "update";
    this.request.values = values;
    return this;
  }
  upsert(values: unknown, options: { onConflict?: string } = {}): this {
    this.request.op = "upsert";
    this.request.values = values;
    if (options.onConflict !== undefined) this.request.onConflict = options.onConflict;
    return this;
  }
  delete(): this {
    this.request.op = "delete";
    return this;
  }
  private filter(type: FilterType, column: string | undefined, value: unknown): this {
    this.request.filters.push(column === undefined ? { type, value } : { type, column, value });
    return this;
  }
  eq(column: string, value: unknown): this {
    return this.filter("eq", column, value);
  }
  neq(column: string, value: unknown): this {
    return this.filter("neq", column, value);
  }
  gt(column: string, value: unknown): this {
    return this.filter("gt", column, value);
  }
  gte(column: string, value: unknown): this {
    return this.filter("gte", column, value);
  }
  lt(column: string, value: unknown): this {
    return this.filter("lt", column, value);
  }
  lte(column: string, value: unknown): this {
    return this.filter("lte", column, value);
  }
  in(column: string, value: unknown[]): this {
    return this.filter("in", column, value);
  }
  contains(column: string, value: unknown): this {
    return this.filter("contains", column, value);
  }
  is(column: string, value: null | boolean): this {
    return this.filter("is", column, value);
  }
  match(values: Record<string, unknown>): this {
    return this.filter("match", undefined, values);
  }
  or(text: string): this {
    return this.filter("or", undefined, text);
  }
  order(column: string, options?: { ascending?: boolean }): this {
    const entry: { column: string; ascending?: boolean } = { column };
    if (options?.ascending !== undefined) entry.ascending = options.ascending;
    (this.request.order ??= []).push(entry);
    return this;
  }
  limit(n: number): this {
    this.request.limit = n;
    return this;
  }
  range(from: number, to: number): this {
    this.request.offset = from;
    this.request.limit = to - from + 1;
    return this;
  }
  single(): this {
    this.request.single = true;
    return this;
  }
  maybeSingle(): this {
    this.request.maybeSingle = true;
    return this;
  }
  returns<U>(): GatewayQuery<U> {
    return this as unknown as GatewayQuery<U>;
  }

  private send(): Promise<Envelope<T>> {
    const refused = this.client.checkName(this.table, "table");
    if (refused) return Promise.resolve(refused);
    return this.client.post<T>(`/table/${this.table}`, this.request);
  }

  then<A = Envelope<T>, B = never>(onFulfilled?: ((value: Envelope<T>) => A | PromiseLike<A>) | null, onRejected?: ((reason: unknown) => B | PromiseLike<B>) | null): Promise<A | B> {
    return this.send().then(onFulfilled, onRejected) as Promise<A | B>;
  }
}

/** A remote procedure call; awaiting it sends it. */
export class GatewayRpcCall<T = any> implements PromiseLike<Envelope<T>> {
  private columns: string | undefined;

  constructor(
    private readonly client: GatewayClient,
    private readonly name: string,
    private readonly args: Record<string, unknown>,
  ) {}

  select(columns = "*"): this {
    this.columns = columns;
    return this;
  }
  single(): this {
    return this;
  }

  private send(): Promise<Envelope<T>> {
    const refused = this.client.checkName(this.name, "table");
    if (refused) return Promise.resolve(refused);
    const body = this.columns === undefined ? this.args : { ...this.args, __select: this.columns };
    return this.client.post<T>(`/rpc/${this.name}`, body);
  }

  then<A = Envelope<T>, B = never>(onFulfilled?: ((value: Envelope<T>) => A | PromiseLike<A>) | null, onRejected?: ((reason: unknown) => B | PromiseLike<B>) | null): Promise<A | B> {
    return this.send().then(onFulfilled, onRejected) as Promise<A | B>;
  }
}

/** storage.from(bucket). */
export class GatewayBucket {
  constructor(
    private readonly client: GatewayClient,
    private readonly bucket: string,
  ) {}

  private target(action: string, path: string): string | Envelope<never> {
    const refused = this.client.checkName(this.bucket, "service");
    if (refused) return refused;
    const encoded = objectPathSegment(path);
    if (encoded === null) return badPath(path);
    return `/storage/${this.bucket}/${action}/${encoded}`;
  }

  async download(path: string): Promise<Envelope<Blob>> {
    const target = this.target("download", path);
    if (typeof target !== "string") return target;
    return this.client.postBytes(target, null);
  }

  async upload(path: string, bytes: Blob | ArrayBuffer | Uint8Array, options: { contentType?: string; upsert?: boolean } = {}): Promise<Envelope<{ path: string; id: string; fullPath: string }>> {
    const target = this.target("upload", path);
    if (typeof target !== "string") return target;
    const type = options.contentType || (bytes instanceof Blob && bytes.type) || "application/octet-stream";
    const answer = await this.client.postBytes(target, bytes, type);
    if (answer.error) return { data: null, error: answer.error };
    return { data: { path, id: path, fullPath: `${this.bucket}/${path}` }, error: null };
  }

  async remove(paths: string[]): Promise<Envelope<Array<{ name: string }>>> {
    const removed: Array<{ name: string }> = [];
    for (const path of paths) {
      const target = this.target("remove", path);
      const answer = typeof target === "string" ? await this.client.post(target, {}) : target;
      if (answer.error) return { data: removed, error: answer.error };
      removed.push({ name: path });
    }
    return { data: removed, error: null };
  }

  async createSignedUrl(path: string, expiresIn: number): Promise<Envelope<{ signedUrl: string }>> {
    const target = this.target("sign", path);
    if (typeof target !== "string") return target;
    const answer = await this.client.post<{ path?: unknown }>(target, { expiresIn });
    if (answer.error) return { data: null, error: answer.error };
    const signed = answer.data?.path;
    const base = this.client.baseUrl();
    const outside = { data: null, error: { message: "ZEFT_BAD_INPUT: the service answered a signed address outside the gateway", code: "ZEFT_BAD_INPUT" } };
    if (typeof signed !== "string" || !signed.startsWith("/")) return outside;
    try {
      if (new URL(base + signed).origin !== new URL(base).origin) return outside;
    } catch {
      return outside;
    }
    return { data: { signedUrl: base + signed }, error: null };
  }
}

export function createGatewayClient(url: string, _key: string, config: GatewayConfig = {}): GatewayClient {
  return new GatewayClient(url, config);
}

// The gateway: one node:http server on 127.0.0.1 that speaks the service's
// protocol (POST + path), answers CORS for local pages, and, in test mode only,
// offers the /__test/ controls (reset, log, fault, faults/clear, clock, object).
import { randomBytes } from "node:crypto";
import type { IncomingMessage, ServerResponse } from "node:http";
import { createServer, type Server } from "node:http";
import type pg from "pg";
import type { Auth } from "./auth.ts";
import type { Catalog } from "./catalog.ts";
import type { Clock } from "./clock.ts";
import type { Claims, Database } from "./db.ts";
import { DatabaseConnectionLost, HttpError, databaseUnavailable, fromDatabaseError, gatewayError, isDatabaseError, isDatabaseTimeout } from "./errors.ts";
import { FunctionRefusal, findFunction } from "./functions/registry.ts";
import { handleRpc } from "./rpc.ts";
import type { Storage } from "./storage.ts";
import { handleTable } from "./table.ts";

export interface GatewayParts {
  db: Database;
  /** The superuser's connections: test controls only. */
  admin: pg.Pool;
  catalog: Catalog;
  auth: Auth;
  storage: Storage;
  clock: Clock;
  testMode: boolean;
  bodyLimit: number;
}

interface Fault {
  path: string;
  times: number;
  /** Matching requests let through untouched before the fault applies. */
  skip: number;
  status?: number;
  body?: unknown;
  raw?: string;
  empty?: boolean;
  drop?: boolean;
  delayMs?: number;
  /** The answer goes out in pieces of this many bytes, `pace.delayMs` apart: a slow or stalling line. */
  pace?: Pace;
}

interface Pace {
  bytes: number;
  delayMs: number;
}

export interface LogEntry {
  at: string;
  method: string;
  path: string;
  query: string;
  headers: Record<string, string | string[] | undefined>;
  /** The parsed JSON body, or the text of a non-JSON body; null when empty. */
  body: unknown;
  bodySize: number;
  status: number | null;
  fault: boolean;
}

/** Pages served from this computer: a development server, and the desktop program's own pages. */
const allowedOrigin = /^(http:\/\/(localhost|127\.0\.0\.1)(:\d{1,5})?|zeft:\/\/localhost)$/;
const allowedHeaders = "authorization, content-type, x-client-info, apikey";
/** Routes that ignore the bearer token. */
const bearerFree = new Set(["/auth/signin", "/auth/signup", "/auth/refresh", "/auth/signout", "/auth/reset-password-request"]);

/** A request a page of another site sends carries that site's Origin; a request without one comes from no page. */
function originRefused(req: IncomingMessage): boolean {
  const origin = req.headers.origin;
  return origin !== undefined && !allowedOrigin.test(origin);
}

function corsHeaders(req: IncomingMessage): Record<string, string> {
  const origin = req.headers.origin;
  if (typeof origin === "string" && allowedOrigin.test(origin)) {
    return { "access-control-allow-origin": origin, vary: "Origin", "access-control-expose-headers": "content-type, content-length" };
  }
  return { vary: "Origin" };
}

/** Ends an answer with its body: at once, or in pieces some time apart when paced. */
function endWith(res: ServerResponse, body: Buffer, pace?: Pace): void {
  if (!pace) {
    res.end(body);
    return;
  }
  let at = 0;
  const next = () => {
    if (res.destroyed) return;
    const piece = body.subarray(at, at + pace.bytes);
    at += pace.bytes;
    if (at >= body.length) res.end(piece);
    else res.write(piece, () => setTimeout(next, pace.delayMs));
  };
  next();
}

function send(
  res: ServerResponse,
  status: number,
  body: unknown,
  headers: Record<string, string>,
  type?: string,
  extra?: Record<string, string>,
  pace?: Pace,
): void {
  if (res.headersSent || res.destroyed) return;
  if (extra) headers = { ...headers, ...extra };
  if (body === undefined) {
    res.writeHead(status, headers).end();
  } else if (Buffer.isBuffer(body)) {
    res.writeHead(status, { ...headers, "content-type": type ?? "application/octet-stream", "content-length": String(body.length) });
    endWith(res, body, pace);
  } else {
    const text = Buffer.from(JSON.stringify(body));
    res.writeHead(status, { ...headers, "content-type": "application/json; charset=utf-8", "content-length": String(text.length) });
    endWith(res, text, pace);
  }
}

/** The whole body, or null when it is larger than the limit (the rest is read and dropped). */
function readBody(req: IncomingMessage, limit: number): Promise<Buffer | null> {
  return new Promise((resolve, reject) => {
    const chunks: Buffer[] = [];
    let size = 0;
    req.on("data", (chunk: Buffer) => {
      size += chunk.length;
      if (size <= limit) chunks.push(chunk);
    });
    req.on("end", () => resolve(size > limit ? null : Buffer.concat(chunks)));
    req.on("error", reject);
  });
}

function parseJson(body: Buffer): unknown {
  if (body.length === 0) return {};
  try {
    return JSON.parse(body.toString("utf8"));
  } catch {
    throw gatewayError(400, "PGRST102", "Empty or invalid json");
  }
}

function asObject(value: unknown): Record<string, unknown> {
  if (typeof value !== "object" || value === null || Array.isArray(value)) throw gatewayError(400, "PGRST102", "The body must be a JSON object");
  return value as Record<string, unknown>;
}

function decodeName(segment: string | undefined): string {
  try {
    return decodeURIComponent(segment ?? "");
  } catch {
    throw gatewayError(400, "PGRST100", `"${segment}" is not percent-encoded correctly`);
  }
}

const notFound = () => new HttpError(404, { message: "Not found" });

/** How many Host headers the request carries (node keeps only the first in req.headers). */
function hostHeaderCount(req: IncomingMessage): number {
  let count = 0;
  for (let i = 0; i < req.rawHeaders.length; i += 2) if (req.rawHeaders[i]!.toLowerCase() === "host") count += 1;
  return count;
}

/** The byte routes of storage: an upload carries the object's own type, a download no body at all. */
function takesBytes(segments: string[]): boolean {
  return segments[1] === "storage" && (segments[3] === "upload" || segments[3] === "download");
}

/** A JSON body's type: application/json, parameters such as charset aside. */
function isJsonType(type: string | undefined): boolean {
  return type !== undefined && type.split(";")[0]!.trim().toLowerCase() === "application/json";
}

export class Gateway {
  private faults: Fault[] = [];
  private log: LogEntry[] = [];
  readonly server: Server;

  constructor(private readonly parts: GatewayParts) {
    // A request without a Host header gets the same refusal as a wrong one.
    this.server = createServer({ requireHostHeader: false }, (req, res) => {
      // No answer is ever read as another type than the one it declares.
      res.setHeader("x-content-type-options", "nosniff");
      this.handle(req, res).catch((error: unknown) => {
        process.stderr.write(`standin: ${String((error as Error)?.stack ?? error)}\n`);
        send(res, 500, { message: "Internal error", code: "XX000" }, corsHeaders(req));
      });
    });
  }

  /** Only this computer's own names for this server: a page whose name merely resolves here is refused. */
  private hostAllowed(host: string | undefined): boolean {
    const address = this.server.address();
    if (typeof host !== "string" || typeof address !== "object" || address === null) return false;
    const port = address.port;
    return host === `127.0.0.1:${port}` || host === `[::1]:${port}` || host.toLowerCase() === `localhost:${port}`;
  }

  private async handle(req: IncomingMessage, res: ServerResponse): Promise<void> {
    const cors = corsHeaders(req);
    // Every refusal below is decided on the request line and headers: the body is never read.
    if (hostHeaderCount(req) > 1) {
      req.resume();
      return send(res, 400, { message: "A request carries one Host header", code: "PGRST000", details: null, hint: null }, cors);
    }
    if (!this.hostAllowed(req.headers.host)) {
      req.resume();
      return send(res, 421, { message: "This service answers only 127.0.0.1, [::1] and localhost with its own port", code: "PGRST000", details: null, hint: null }, cors);
    }
    const rawUrl = req.url ?? "/";
    const queryAt = rawUrl.indexOf("?");
    // The raw path: never normalised, so ".." and "%2e%2e" reach the checks as sent.
    const path = queryAt < 0 ? rawUrl : rawUrl.slice(0, queryAt);
    const query = queryAt < 0 ? "" : rawUrl.slice(queryAt + 1);
    const method = req.method ?? "GET";

    // A page elsewhere cannot read the answers, but a request it sends blind (a form, a no-cors
    // fetch) would still act: only this program's own pages, and callers that are no page, are served.
    if (originRefused(req)) {
      req.resume();
      return send(res, 403, { message: "Requests from web pages other than this program's are refused", code: "PGRST000" }, cors);
    }
    // Such a page can send a body only as text, a form or without a type; a JSON body needs a
    // type that no page may send elsewhere without asking first.
    if (method === "POST" && !takesBytes(path.split("/")) && !isJsonType(req.headers["content-type"])) {
      req.resume();
      const type = req.headers["content-type"] ?? null;
      return send(res, 415, { message: "The body must be sent as application/json", code: "PGRST107", details: type, hint: null }, cors);
    }

    if (method === "OPTIONS") {
      if (!cors["access-control-allow-origin"]) return send(res, 403, undefined, cors);
      return send(res, 204, undefined, {
        ...cors,
        "access-control-allow-methods": "GET, POST, OPTIONS",
        "access-control-allow-headers": allowedHeaders,
        "access-control-max-age": "600",
      });
    }

    const body = await readBody(req, this.parts.bodyLimit);
    if (this.parts.testMode && path.startsWith("/__test/")) {
      return this.answer(res, cors, () => this.testControl(path, body === null ? Buffer.alloc(0) : body));
    }

    const entry = this.parts.testMode ? this.record(req, path, query, body) : null;
    if (entry) res.on("finish", () => (entry.status = res.statusCode));
    const fault = this.takeFault(path);
    if (fault) {
      if (entry) entry.fault = true;
      if (fault.delayMs) await new Promise((done) => setTimeout(done, fault.delayMs));
      if (fault.drop) {
        req.socket.destroy();
        return;
      }
      if (fault.status !== undefined) {
        if (fault.raw !== undefined) {
          res.writeHead(fault.status, { ...cors, "content-type": "text/plain; charset=utf-8" }).end(fault.raw);
          return;
        }
        return send(res, fault.status, fault.empty || fault.body === undefined ? undefined : fault.body, cors, undefined, undefined, fault.pace);
      }
    }
    if (body === null) {
      return send(res, 413, { message: `The request is larger than ${this.parts.bodyLimit} bytes` }, cors);
    }
    await this.answer(res, cors, () => this.route(req, method, path, query, body), fault?.pace);
  }

  private async answer(
    res: ServerResponse,
    cors: Record<string, string>,
    work: () => Promise<{ status: number; body?: unknown; type?: string; headers?: Record<string, string> }>,
    pace?: Pace,
  ): Promise<void> {
    const reply = (status: number, body: unknown, type?: string, headers?: Record<string, string>) => send(res, status, body, cors, type, headers, pace);
    try {
      const result = await work();
      reply(result.status, result.body, result.type, result.headers);
    } catch (error) {
      if (error instanceof HttpError) return reply(error.status, error.body);
      if (error instanceof FunctionRefusal) return reply(error.status, { code: error.code, message: error.message });
      if (isDatabaseTimeout(error) || error instanceof DatabaseConnectionLost) {
        const refusal = databaseUnavailable();
        return reply(refusal.status, refusal.body);
      }
      if (isDatabaseError(error)) {
        const mapped = fromDatabaseError(error, (error as { anonymous?: boolean }).anonymous === true);
        if (mapped.status === 500) process.stderr.write(`standin: database error ${error.code}: ${error.message}\n`);
        return reply(mapped.status, mapped.body);
      }
      throw error;
    }
  }

  private async claimsOf(req: IncomingMessage): Promise<Claims | null> {
    const header = req.headers.authorization;
    if (header === undefined || header === "") return null;
    const match = /^Bearer\s+(\S+)\s*$/i.exec(header);
    if (!match) throw gatewayError(401, "PGRST301", "Invalid JWT");
    return this.parts.auth.verify(match[1]!);
  }

  /** Runs a database step; a database error remembers whether the caller was anonymous. */
  private async asCallerTagged<T>(claims: Claims | null, work: () => Promise<T>): Promise<T> {
    try {
      return await work();
    } catch (error) {
      if (isDatabaseError(error)) Object.assign(error, { anonymous: claims === null });
      throw error;
    }
  }

  private async route(req: IncomingMessage, method: string, path: string, query: string, body: Buffer) {
    const { db, catalog, auth, storage } = this.parts;
    const segments = path.split("/");
    const area = segments[1];

    if (method === "GET") {
      // /storage/{bucket}/signed/{path}?token=…: the only GET, served without a bearer.
      if (area === "storage" && segments[3] === "signed" && segments.length > 4) {
        const token = new URLSearchParams(query).get("token");
        return storage.signed(decodeName(segments[2]), segments.slice(4).join("/"), token);
      }
      throw notFound();
    }
    if (method !== "POST") throw new HttpError(405, { message: `${method} is not served here` });

    if (area === "auth") {
      const claims = bearerFree.has(path) ? null : await this.claimsOf(req);
      const request = asObject(parseJson(body));
      switch (path) {
        case "/auth/signup":
          return { status: 200, body: await auth.signUp(request) };
        case "/auth/signin":
          return { status: 200, body: await auth.signIn(request) };
        case "/auth/refresh":
          return { status: 200, body: await auth.refresh(request) };
        case "/auth/signout":
          return { status: 200, body: await auth.signOut(request) };
        case "/auth/reset-password-request":
          return { status: 200, body: {} };
        case "/auth/update-user":
          return { status: 200, body: await auth.updateUser(claims, request) };
        case "/auth/mfa/aal":
          return { status: 200, body: { currentLevel: "aal1", nextLevel: "aal1", currentAuthenticationMethods: [] } };
        case "/auth/mfa/list":
          return { status: 200, body: { all: [], totp: [], phone: [] } };
        default:
          throw new HttpError(404, { message: `There is no ${path.slice(1)} here`, code: "not_found" });
      }
    }

    if (area === "table" && segments.length === 3) {
      const claims = await this.claimsOf(req);
      const request = parseJson(body);
      return this.asCallerTagged(claims, () => db.asCaller(claims, (run) => handleTable(catalog, decodeName(segments[2]), request, run)));
    }

    if (area === "rpc" && segments.length === 3) {
      const claims = await this.claimsOf(req);
      const request = parseJson(body);
      return this.asCallerTagged(claims, () => db.asCaller(claims, (run) => handleRpc(catalog, decodeName(segments[2]), request, run)));
    }

    if (area === "storage" && segments.length > 4) {
      const claims = await this.claimsOf(req);
      const type = req.headers["content-type"];
      return this.asCallerTagged(claims, () => storage.handle(claims, decodeName(segments[2]), segments[3] ?? "", segments.slice(4).join("/"), body, type));
    }

    if (area === "functions" && segments[2] === "v1" && segments.length === 4) {
      const handler = findFunction(decodeName(segments[3]));
      if (!handler) throw new HttpError(404, { message: "Function not found" });
      const claims = await this.claimsOf(req);
      const request = parseJson(body);
      const result = await this.asCallerTagged(claims, () => db.asCaller(claims, (query) => handler({ body: request, claims, query })));
      return result === undefined ? { status: 204 } : { status: 200, body: result };
    }

    throw notFound();
  }

  private record(req: IncomingMessage, path: string, query: string, body: Buffer | null): LogEntry {
    let parsed: unknown = null;
    if (body && body.length) {
      const text = body.toString("utf8");
      try {
        parsed = JSON.parse(text);
      } catch {
        parsed = String(req.headers["content-type"] ?? "").startsWith("text/") || !text.includes("\uFFFD") ? text : null;
      }
    }
    const entry: LogEntry = {
      at: this.parts.clock.now().toISOString(),
      method: req.method ?? "GET",
      path,
      query,
      headers: { ...req.headers },
      body: parsed,
      bodySize: body?.length ?? 0,
      status: null,
      fault: false,
    };
    this.log.push(entry);
    return entry;
  }

  private takeFault(path: string): Fault | null {
    const matches = (f: Fault) => (f.path.endsWith("*") ? path.startsWith(f.path.slice(0, -1)) : path === f.path);
    // A fault still skipping counts every matching request it sees, whatever answers it.
    let index = -1;
    this.faults.forEach((f, i) => {
      if (!matches(f)) return;
      if (f.skip > 0) f.skip -= 1;
      else if (index < 0) index = i;
    });
    if (index < 0) return null;
    const fault = this.faults[index]!;
    fault.times -= 1;
    if (fault.times <= 0) this.faults.splice(index, 1);
    return fault;
  }

  private async testControl(path: string, body: Buffer): Promise<{ status: number; body?: unknown }> {
    const request = asObject(parseJson(body));
    const { admin, clock, auth } = this.parts;
    switch (path) {
      case "/__test/reset": {
        const seed = request.seed ?? null;
        const autoConfirm = request.autoConfirm ?? auth.defaults.autoConfirm;
        const ttl = request.accessTtlSeconds ?? auth.defaults.accessTtlSeconds;
        if (seed !== null && (typeof seed !== "string" || !/^[a-z0-9_]+$/.test(seed))) throw gatewayError(400, "22023", "seed must be a seed name");
        if (typeof autoConfirm !== "boolean") throw gatewayError(400, "22023", "autoConfirm must be true or false");
        if (typeof ttl !== "number" || !Number.isSafeInteger(ttl) || ttl <= 0) throw gatewayError(400, "22023", "accessTtlSeconds must be a positive whole number");
        clock.offsetSeconds = 0;
        this.faults = [];
        this.log = [];
        auth.settings.autoConfirm = autoConfirm;
        auth.settings.accessTtlSeconds = ttl;
        // A request still running from the previous test can deadlock with the
        // emptying; the database gives up one side, and when it is this one it is tried again.
        for (let attempt = 1; ; attempt += 1) {
          try {
            await admin.query("SELECT standin.reset_data()");
            break;
          } catch (error) {
            if (attempt >= 5 || !isDatabaseError(error) || error.code !== "40P01") throw error;
          }
        }
        if (seed === null) return { status: 200, body: { seed: null } };
        const password = randomBytes(12).toString("base64url");
        try {
          const made = await admin.query("SELECT standin.seed($1, $2) AS made", [seed, password]);
          return { status: 200, body: { seed, password, ...(made.rows[0]?.made as object) } };
        } catch (error) {
          if (isDatabaseError(error)) throw fromDatabaseError(error, false);
          throw error;
        }
      }
      case "/__test/log":
        return { status: 200, body: { entries: this.log } };
      case "/__test/fault": {
        const fault = checkFault(request);
        this.faults.push(fault);
        return { status: 200, body: fault };
      }
      case "/__test/faults/clear": {
        // Ends every injected fault without touching the data (an outage that is over).
        const cleared = this.faults.length;
        this.faults = [];
        return { status: 200, body: { cleared } };
      }
      case "/__test/clock": {
        const offset = request.offsetSeconds;
        if (typeof offset !== "number" || !Number.isFinite(offset)) throw gatewayError(400, "22023", "offsetSeconds must be a number");
        clock.offsetSeconds = offset;
        return { status: 200, body: { offsetSeconds: offset, now: clock.now().toISOString() } };
      }
      case "/__test/object": {
        const found = await admin.query("SELECT size, content_type FROM storage.objects WHERE bucket_id = $1 AND name = $2", [
          String(request.bucket ?? ""),
          String(request.path ?? ""),
        ]);
        const row = found.rows[0] as { size: string; content_type: string } | undefined;
        if (!row) throw new HttpError(404, { message: "Object not found" });
        return { status: 200, body: { size: Number(row.size), contentType: row.content_type } };
      }
      default:
        throw notFound();
    }
  }
}

function checkFault(request: Record<string, unknown>): Fault {
  const bad = (why: string) => gatewayError(400, "22023", `fault: ${why}`);
  const { path, times = 1, skip = 0, status, body, raw, empty, drop, delayMs, chunkBytes, chunkDelayMs } = request;
  if (typeof path !== "string" || !path.startsWith("/")) throw bad("path must start with /");
  if (typeof times !== "number" || !Number.isSafeInteger(times) || times < 1) throw bad("times must be a whole number from 1");
  if (typeof skip !== "number" || !Number.isSafeInteger(skip) || skip < 0) throw bad("skip must be a whole number from 0");
  if (delayMs !== undefined && (typeof delayMs !== "number" || !Number.isFinite(delayMs) || delayMs < 0)) throw bad("delayMs must be a number of milliseconds");
  if ((chunkBytes === undefined) !== (chunkDelayMs === undefined)) throw bad("give chunkBytes and chunkDelayMs together");
  if (chunkBytes !== undefined && (typeof chunkBytes !== "number" || !Number.isSafeInteger(chunkBytes) || chunkBytes < 1)) throw bad("chunkBytes must be a whole number from 1");
  if (chunkDelayMs !== undefined && (typeof chunkDelayMs !== "number" || !Number.isFinite(chunkDelayMs) || chunkDelayMs < 0)) throw bad("chunkDelayMs must be a number of milliseconds");
  const pace = chunkBytes === undefined ? undefined : { bytes: chunkBytes as number, delayMs: chunkDelayMs as number };
  const answers = [body !== undefined, raw !== undefined, empty === true, drop === true].filter(Boolean).length;
  if (answers > 1) throw bad("give at most one of body, raw, empty and drop");
  if (drop === true) {
    if (pace) throw bad("a dropped connection sends no pieces");
    return { path, times, skip, drop: true, delayMs: delayMs as number | undefined };
  }
  if (status === undefined) {
    if (answers > 0) throw bad("a body needs a status");
    if (delayMs === undefined && pace === undefined) throw bad("give a status, drop, delayMs or chunkBytes");
    return { path, times, skip, delayMs: delayMs as number | undefined, pace };
  }
  if (typeof status !== "number" || !Number.isInteger(status) || status < 100 || status > 599) throw bad("status must be an HTTP status");
  if (raw !== undefined && typeof raw !== "string") throw bad("raw must be a text");
  return { path, times, skip, status, body, raw: raw as string | undefined, empty: empty === true, delayMs: delayMs as number | undefined, pace };
}

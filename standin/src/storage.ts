// /storage/{bucket}/{download|upload|remove|sign}/{path} and the signed GET
// address. The path is percent-decoded segment by segment; empty, "." and ".."
// segments are refused, so a path always names one object under its bucket.
import type { Auth } from "./auth.ts";
import type { Claims, Database } from "./db.ts";
import { HttpError, gatewayError } from "./errors.ts";
import type { Answer } from "./table.ts";

export interface Bucket {
  id: string;
  size_limit: string;
  content_types: string[] | null;
  replaces: boolean;
}

/** The decoded segments of a raw path; refuses what could leave the object's place. */
export function decodeObjectPath(raw: string): string[] {
  const refuse = (why: string) => gatewayError(400, "InvalidKey", `Invalid object path: ${why}`);
  if (raw.length === 0) throw refuse("the path is empty");
  return raw.split("/").map((segment) => {
    let decoded: string;
    try {
      decoded = decodeURIComponent(segment);
    } catch {
      throw refuse(`"${segment}" is not percent-encoded correctly`);
    }
    if (decoded === "" || decoded === "." || decoded === "..") throw refuse(`a segment may not be "${decoded}"`);
    if (decoded.includes("/") || decoded.includes("\\") || decoded.includes("\0")) {
      throw refuse(`"${segment}" hides a separator or a NUL`);
    }
    return decoded;
  });
}

export function encodeObjectPath(path: string): string {
  return path.split("/").map(encodeURIComponent).join("/");
}

function mediaType(contentType: string | undefined): string {
  return (contentType ?? "application/octet-stream").split(";")[0]!.trim().toLowerCase() || "application/octet-stream";
}

/**
 * How a signed address hands its object to a browser: images (but SVG, which
 * may hold script) and PDF are shown, anything else is saved as a file.
 */
export function dispositionOf(contentType: string, path: string): string {
  const type = mediaType(contentType);
  const shown = (type.startsWith("image/") && type !== "image/svg+xml") || type === "application/pdf";
  const name = encodeURIComponent(path.split("/").pop() ?? "download");
  return `${shown ? "inline" : "attachment"}; filename*=UTF-8''${name}`;
}

const denied = (anonymous: boolean) =>
  gatewayError(anonymous ? 401 : 403, "42501", "new row violates row-level security policy");
const missing = () => new HttpError(404, { message: "Object not found", code: "404" });

export class Storage {
  constructor(
    private readonly db: Database,
    private readonly auth: Auth,
  ) {}

  /** The largest bucket's limit: the request body limit follows it. */
  async largestLimit(): Promise<number> {
    const result = await this.db.asGateway((run) => run("SELECT coalesce(max(size_limit), 0)::bigint AS n FROM storage.buckets", []));
    return Number(result.rows[0]?.n ?? 0);
  }

  async handle(claims: Claims | null, bucketId: string, action: string, rawPath: string, body: Buffer, contentType: string | undefined): Promise<Answer & { type?: string }> {
    if (!["upload", "download", "remove", "sign"].includes(action)) {
      throw new HttpError(404, { message: `There is no storage action "${action}"` });
    }
    const path = decodeObjectPath(rawPath).join("/");
    const anonymous = claims === null;
    return this.db.asCaller(claims, async (run) => {
      const found = await run("SELECT id, size_limit::text, content_types, replaces FROM storage.buckets WHERE id = $1", [bucketId]);
      const bucket = found.rows[0] as unknown as Bucket | undefined;
      if (!bucket) throw new HttpError(404, { message: "Bucket not found", code: "404" });
      const op = action === "upload" || action === "remove" ? "write" : "read";
      const allowed = await run("SELECT storage.allowed($1, $2, $3) AS ok", [bucket.id, path, op]);
      if (allowed.rows[0]?.ok !== true) throw denied(anonymous);

      switch (action) {
        case "upload": {
          if (body.length > Number(bucket.size_limit)) {
            throw new HttpError(413, { message: `The object exceeds the maximum allowed size of ${bucket.size_limit} bytes` });
          }
          const type = mediaType(contentType);
          if (bucket.content_types !== null && !bucket.content_types.includes(type)) {
            throw new HttpError(415, { message: `mime type ${type} is not supported` });
          }
          const insert = "INSERT INTO storage.objects (bucket_id, name, content_type, size, data) VALUES ($1, $2, $3, $4, $5)";
          const upsert = `${insert} ON CONFLICT (bucket_id, name) DO UPDATE SET content_type = EXCLUDED.content_type,
            size = EXCLUDED.size, data = EXCLUDED.data, updated_at = standin.standin_now()`;
          try {
            await run(bucket.replaces ? upsert : insert, [bucket.id, path, type, body.length, body]);
          } catch (error) {
            if ((error as { code?: string }).code === "23505") {
              throw new HttpError(409, { code: "23505", message: "The resource already exists" });
            }
            throw error;
          }
          return { status: 200, body: { Key: `${bucket.id}/${path}`, path } };
        }
        case "download": {
          const object = await run("SELECT content_type, data FROM storage.objects WHERE bucket_id = $1 AND name = $2", [bucket.id, path]);
          const row = object.rows[0] as { content_type: string; data: Buffer } | undefined;
          if (!row) throw missing();
          return { status: 200, body: row.data, type: row.content_type };
        }
        case "remove": {
          const removed = await run("DELETE FROM storage.objects WHERE bucket_id = $1 AND name = $2 RETURNING name", [bucket.id, path]);
          if (removed.rows.length === 0) throw missing();
          return { status: 200, body: {} };
        }
        case "sign": {
          let request: unknown = {};
          try {
            if (body.length) request = JSON.parse(body.toString("utf8"));
          } catch {
            throw gatewayError(400, "InvalidRequest", "The body is not JSON");
          }
          const expiresIn = (request as { expiresIn?: unknown } | null)?.expiresIn;
          if (typeof expiresIn !== "number" || !Number.isSafeInteger(expiresIn) || expiresIn <= 0) {
            throw gatewayError(400, "InvalidRequest", "expiresIn must be a positive whole number of seconds");
          }
          const object = await run("SELECT 1 FROM storage.objects WHERE bucket_id = $1 AND name = $2", [bucket.id, path]);
          if (object.rows.length === 0) throw missing();
          const token = await this.auth.signObject(bucket.id, path, expiresIn);
          return { status: 200, body: { path: `/storage/${encodeURIComponent(bucket.id)}/signed/${encodeObjectPath(path)}?token=${token}` } };
        }
        default:
          throw new Error(`unhandled storage action ${action}`);
      }
    });
  }

  /** GET of a signed address: no bearer, the address's token decides. */
  async signed(bucketId: string, rawPath: string, token: string | null): Promise<Answer & { type?: string; headers?: Record<string, string> }> {
    const path = decodeObjectPath(rawPath).join("/");
    if (token === null || !(await this.auth.objectTokenValid(token, bucketId, path))) {
      throw new HttpError(400, { message: "The signed address has expired or is not valid", code: "InvalidSignature" });
    }
    const result = await this.db.asGateway((run) => run("SELECT * FROM storage.signed_object($1, $2)", [bucketId, path]));
    const row = result.rows[0] as { content_type: string; data: Buffer } | undefined;
    if (!row) throw missing();
    return { status: 200, body: row.data, type: row.content_type, headers: { "content-disposition": dispositionOf(row.content_type, path) } };
  }
}

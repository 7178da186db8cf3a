// Small readers of remote-procedure answers shared by the API objects: an
// answer is a list, one row, a scalar or nothing, and each call says which.
import { toZeftError } from "../foundation/errors";
import type { Envelope } from "./gateway";
import type { ServiceClient } from "./calls";

/** Calls the procedure and answers its data; a failure is thrown as a ZeftError. */
export async function rpcData<T = unknown>(client: ServiceClient, name: string, args: Record<string, unknown> = {}): Promise<T | null> {
  const answer = (await client.driver.rpc(name, args)) as Envelope<T>;
  if (answer.error) throw toZeftError(answer.error);
  return answer.data ?? null;
}

/** The answer when it is a list, else an empty list. */
export function listOrEmpty<T>(data: unknown): T[] {
  return Array.isArray(data) ? (data as T[]) : [];
}

/** The rows of an answer: a list as it is, one row as a list of one, nothing as none. */
export function rowsOf<T>(data: unknown): T[] {
  if (data === null || data === undefined) return [];
  return Array.isArray(data) ? (data as T[]) : [data as T];
}

/** A text field, or null when it is absent. */
export function textOrNull(value: unknown): string | null {
  return value === null || value === undefined ? null : String(value);
}

/** A number field, or null when it is absent or not a number. */
export function numberOrNull(value: unknown): number | null {
  if (value === null || value === undefined || value === "") return null;
  const n = typeof value === "number" ? value : Number(value);
  return Number.isFinite(n) ? n : null;
}

/** The byte count of a file's content. */
export function byteCount(bytes: Blob | ArrayBuffer | Uint8Array): number {
  return bytes instanceof Blob ? bytes.size : bytes.byteLength;
}

/** A file's content as bytes. */
export async function bytesOf(content: Blob | ArrayBuffer | Uint8Array): Promise<Uint8Array> {
  if (content instanceof Uint8Array) return content;
  if (content instanceof ArrayBuffer) return new Uint8Array(content);
  return new Uint8Array(await content.arrayBuffer());
}

/** Megabytes (of 1,048,576 bytes) with one decimal, as the size messages show them. */
export function megabytes(bytes: number): string {
  return (bytes / 1048576).toFixed(1);
}

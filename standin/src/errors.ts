// Failures the gateway answers, and how database errors become HTTP answers.
import type { DatabaseError } from "pg";

/** A refusal with its status and JSON body. */
export class HttpError extends Error {
  constructor(
    readonly status: number,
    readonly body: Record<string, unknown>,
  ) {
    super(typeof body.message === "string" ? body.message : `HTTP ${status}`);
  }
}

/** The gateway's usual error body: {message, code, details, hint}. */
export function gatewayError(status: number, code: string | null, message: string, details: string | null = null): HttpError {
  const body: Record<string, unknown> = { message, code, details, hint: null };
  if (code === null) delete body.code;
  return new HttpError(status, body);
}

/**
 * The database did not answer in time: no free connection, no connection
 * made, a statement cancelled for running too long, or no answer at all.
 */
export function isDatabaseTimeout(error: unknown): boolean {
  if (!(error instanceof Error)) return false;
  if ((error as { code?: unknown }).code === "57014" && "severity" in error) return true;
  return /^(timeout exceeded when trying to connect|Connection terminated due to connection timeout|Query read timeout)$/.test(error.message);
}

export const databaseUnavailable = () => gatewayError(503, "PGRST003", "The database did not answer in time; try again");

/**
 * The database ended the connection under a request (a backend that crashed or
 * was killed, and the others the recovery ends with it), or would not take a
 * new one while it starts or recovers. The request is answered as when the
 * database does not answer in time.
 */
export class DatabaseConnectionLost extends Error {
  constructor(cause: unknown) {
    super(`the database connection was lost: ${(cause as Error)?.message ?? String(cause)}`, { cause });
  }
}

/** A connection refused for now: the server is starting, recovering or stopping, or not listening. */
export function isConnectionRefused(error: unknown): boolean {
  const code = (error as { code?: unknown } | null)?.code;
  return code === "57P03" || code === "ECONNREFUSED" || code === "ECONNRESET";
}

export function isDatabaseError(error: unknown): error is DatabaseError {
  return error instanceof Error && typeof (error as { code?: unknown }).code === "string" && "severity" in error;
}

/** The status of a database error by its SQLSTATE; a denial is 401 for an anonymous caller. */
export function statusOfSqlState(code: string, anonymous: boolean): number {
  switch (code) {
    case "23505":
    case "23503":
      return 409;
    case "42501":
      return anonymous ? 401 : 403;
    case "22P02":
    case "22023":
    case "23502":
    case "23514":
    case "P0001":
      return 400;
    case "42883":
    case "42P01":
      return 404;
    default:
      return 500;
  }
}

export function fromDatabaseError(error: DatabaseError, anonymous: boolean): HttpError {
  const code = error.code ?? "XX000";
  return new HttpError(statusOfSqlState(code, anonymous), {
    message: error.message,
    code,
    details: error.detail ?? null,
    hint: error.hint ?? null,
  });
}

// Service functions (/functions/v1/{name}): TypeScript handlers registered by
// name. A handler runs with the caller's claims; its queries run in one
// transaction as the caller. It refuses by throwing FunctionRefusal.
import type { Claims } from "../db.ts";
import type { RunSql } from "../table.ts";

export interface FunctionCall {
  body: unknown;
  /** The caller's claims, or null when anonymous. */
  claims: Claims | null;
  /** Runs a statement in the call's transaction as the caller. */
  query: RunSql;
}

export type FunctionHandler = (call: FunctionCall) => Promise<unknown>;

/** A handler's refusal: answered with its status as {code, message}. */
export class FunctionRefusal extends Error {
  constructor(
    readonly status: number,
    readonly code: `ZEFT_${string}`,
    message: string,
  ) {
    super(message);
  }
}

const handlers = new Map<string, FunctionHandler>();

export function registerFunction(name: string, handler: FunctionHandler): void {
  if (handlers.has(name)) throw new Error(`service function "${name}" is registered twice`);
  handlers.set(name, handler);
}

export function findFunction(name: string): FunctionHandler | undefined {
  return handlers.get(name);
}

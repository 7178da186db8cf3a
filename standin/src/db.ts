// Connections as zeft_gateway and the one-transaction-per-request rule: the
// request role by SET LOCAL ROLE, the claims and the clock by set_config(…, true).
import pg from "pg";
import type { Clock } from "./clock.ts";
import { DatabaseConnectionLost, isConnectionRefused, isDatabaseTimeout } from "./errors.ts";
import type { RunSql } from "./table.ts";

export interface Claims {
  sub: string;
  email?: string;
  iat?: number;
  exp?: number;
  [key: string]: unknown;
}

/** How long a request waits for a database connection, and for one statement. */
export const connectTimeoutMs = 5_000;
export const statementTimeoutMs = 15_000;

export class Database {
  readonly pool: pg.Pool;

  constructor(
    config: pg.PoolConfig,
    private readonly clock: Clock,
  ) {
    // A database that stalls must not hold a request for good: the caller gets 503 instead.
    this.pool = new pg.Pool({
      ...config,
      max: 10,
      connectionTimeoutMillis: connectTimeoutMs,
      statement_timeout: statementTimeoutMs,
      // A server that stops answering altogether never ends the statement itself.
      query_timeout: statementTimeoutMs + 2_000,
    });
    // An idle connection that fails must not take the process down.
    this.pool.on("error", () => {});
  }

  /** Runs work in one transaction as the caller: zeft_user with claims, or zeft_anon. */
  asCaller<T>(claims: Claims | null, work: (run: RunSql) => Promise<T>): Promise<T> {
    return this.transaction(claims === null ? "zeft_anon" : "zeft_user", claims, work);
  }

  /** Runs work in one transaction as the gateway itself (auth and signed objects). */
  asGateway<T>(work: (run: RunSql) => Promise<T>): Promise<T> {
    return this.transaction(null, null, work);
  }

  private async transaction<T>(role: "zeft_anon" | "zeft_user" | null, claims: Claims | null, work: (run: RunSql) => Promise<T>): Promise<T> {
    let client: pg.PoolClient;
    try {
      client = await this.pool.connect();
    } catch (error) {
      throw isConnectionRefused(error) ? new DatabaseConnectionLost(error) : error;
    }
    let broken = false;
    // PostgreSQL may end this connection at any moment (a backend that crashed or
    // was killed ends them all). The statement in progress fails with it; the
    // client's own error must not go unheard, or it ends the process.
    let lost = false;
    const onLost = () => {
      lost = true;
    };
    client.on("error", onLost);
    try {
      await client.query("BEGIN");
      if (role !== null) await client.query(role === "zeft_user" ? "SET LOCAL ROLE zeft_user" : "SET LOCAL ROLE zeft_anon");
      await client.query("SELECT set_config('request.jwt.claims', $1, true), set_config('standin.now', $2, true)", [
        claims === null ? "" : JSON.stringify(claims),
        this.clock.now().toISOString(),
      ]);
      const result = await work((sql, values) => client.query(sql, values));
      await client.query("COMMIT");
      return result;
    } catch (error) {
      // A connection that stopped answering is dropped, not asked to roll back.
      if (lost || (isDatabaseTimeout(error) && (error as { code?: unknown }).code !== "57014")) broken = true;
      else await client.query("ROLLBACK").catch(() => {
        broken = true;
      });
      // A session the server ended (its last word is a FATAL error, or nothing at all).
      if (lost || (error as { severity?: unknown }).severity === "FATAL") {
        broken = true;
        throw new DatabaseConnectionLost(error);
      }
      throw error;
    } finally {
      client.release(broken);
      // Released, the client is the pool's again, with the pool's own listener.
      client.removeListener("error", onLost);
    }
  }

  end(): Promise<void> {
    return this.pool.end();
  }
}

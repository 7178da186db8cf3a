// The SQL files of ../sql, loaded in name order by the superuser. A kept
// cluster (`standin up --data`) remembers the fingerprint of the files it holds
// in schema standin_state, which no file makes, and takes changed files in one
// transaction: the rows of every data table are set aside, everything the
// files made is dropped and made again, and the rows go back into the tables
// and columns that still exist. When any of it fails nothing changes.
import { createHash } from "node:crypto";
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import type pg from "pg";

export const sqlDir = fileURLToPath(new URL("../sql", import.meta.url));

/** The schemas whose tables hold data (standin holds declarations and functions only). */
const dataSchemas = ["api", "auth", "storage"];

export interface SqlFile {
  name: string;
  text: string;
}

export function readSqlFiles(dir = sqlDir): SqlFile[] {
  return readdirSync(dir)
    .filter((f) => f.endsWith(".sql"))
    .sort()
    .map((name) => ({ name, text: readFileSync(join(dir, name), "utf8") }));
}

/** Changes with any file's name or text, and with files added or removed. */
export function fingerprint(files: SqlFile[]): string {
  const hash = createHash("sha256");
  for (const file of files) hash.update(`${file.name}\0${file.text}\0`);
  return hash.digest("hex");
}

type Query = Pick<pg.ClientBase, "query">;

export async function loadSql(db: Query, files: SqlFile[]): Promise<void> {
  for (const file of files) {
    try {
      await db.query(file.text);
    } catch (error) {
      throw new Error(`sql/${file.name}: ${(error as Error).message}`);
    }
  }
}

const ident = (name: string) => `"${name.replaceAll('"', '""')}"`;

/** The fingerprint of the files a kept cluster holds, or null when none were loaded completely. */
export async function appliedFingerprint(db: Query): Promise<string | null> {
  const found = await db.query<{ present: boolean }>("SELECT to_regclass('standin_state.applied') IS NOT NULL AS present");
  if (!found.rows[0]?.present) return null;
  const row = await db.query<{ fingerprint: string }>("SELECT fingerprint FROM standin_state.applied");
  return row.rows[0]?.fingerprint ?? null;
}

async function recordFingerprint(db: Query, value: string): Promise<void> {
  await db.query("CREATE SCHEMA IF NOT EXISTS standin_state");
  await db.query("CREATE TABLE IF NOT EXISTS standin_state.applied (fingerprint text NOT NULL)");
  await db.query("DELETE FROM standin_state.applied");
  await db.query("INSERT INTO standin_state.applied (fingerprint) VALUES ($1)", [value]);
}

async function inTransaction<T>(client: pg.ClientBase, work: () => Promise<T>): Promise<T> {
  await client.query("BEGIN");
  try {
    const result = await work();
    await client.query("COMMIT");
    return result;
  } catch (error) {
    await client.query("ROLLBACK").catch(() => {});
    throw error;
  }
}

/**
 * First use of a kept cluster: the files and a seed, all or nothing.
 * `beforeCommit` runs last inside the transaction (a failure there undoes it all).
 */
export async function firstLoad(client: pg.ClientBase, files: SqlFile[], seed: string, password: string, beforeCommit: () => void): Promise<void> {
  await inTransaction(client, async () => {
    await loadSql(client, files);
    await client.query("SELECT standin.seed($1, $2)", [seed, password]);
    await recordFingerprint(client, fingerprint(files));
    beforeCommit();
  });
}

export interface Carried {
  /** Tables whose rows went back. */
  tables: number;
  rows: number;
  /** Tables the files no longer make: their rows are gone. */
  dropped: string[];
}

/** Applies changed files to a kept cluster, keeping its rows. */
export async function reapply(client: pg.ClientBase, files: SqlFile[]): Promise<Carried> {
  return inTransaction(client, async () => {
    const tables = (
      await client.query<{ schema: string; name: string }>(
        `SELECT n.nspname AS schema, c.relname AS name FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
          WHERE n.nspname = ANY($1) AND c.relkind IN ('r', 'p') AND NOT c.relispartition
            AND (to_regclass('standin.kept_tables') IS NULL
                 OR c.oid NOT IN (SELECT table_name FROM standin.kept_tables))
          ORDER BY 1, 2`,
        [dataSchemas],
      )
    ).rows;
    // Set the rows aside as JSON, which outlives the tables' own types.
    await client.query("CREATE SCHEMA standin_carry");
    for (const [i, t] of tables.entries()) {
      await client.query(`CREATE TABLE standin_carry.t${i} AS SELECT to_jsonb(x) AS r FROM ${ident(t.schema)}.${ident(t.name)} x`);
    }
    // Everything the files made: their schemas and their roles.
    const schemas = (
      await client.query<{ name: string }>(
        `SELECT nspname AS name FROM pg_namespace
          WHERE nspname NOT LIKE 'pg\\_%' AND nspname NOT IN ('information_schema', 'public', 'standin_state', 'standin_carry')`,
      )
    ).rows.map((r) => ident(r.name));
    if (schemas.length > 0) await client.query(`DROP SCHEMA ${schemas.join(", ")} CASCADE`);
    const roles = (
      await client.query<{ name: string }>("SELECT rolname AS name FROM pg_roles WHERE rolname NOT LIKE 'pg\\_%' AND rolname <> current_user")
    ).rows.map((r) => ident(r.name));
    if (roles.length > 0) {
      await client.query(`DROP OWNED BY ${roles.join(", ")} CASCADE`);
      await client.query(`DROP ROLE ${roles.join(", ")}`);
    }

    await loadSql(client, files);

    // The rows go back as they were: no triggers, no foreign-key checks, the identities as stored.
    await client.query("SET LOCAL session_replication_role = replica");
    const carried: Carried = { tables: 0, rows: 0, dropped: [] };
    const targets: Array<{ i: number; table: string; columns: string[] }> = [];
    for (const [i, t] of tables.entries()) {
      const table = `${ident(t.schema)}.${ident(t.name)}`;
      const now = await client.query<{ name: string }>(
        `SELECT a.attname AS name FROM pg_attribute a
          WHERE a.attrelid = to_regclass($1) AND a.attnum > 0 AND NOT a.attisdropped AND a.attgenerated = ''
          ORDER BY a.attnum`,
        [table],
      );
      if (now.rows.length === 0) {
        const count = await client.query<{ n: string }>(`SELECT count(*) AS n FROM standin_carry.t${i}`);
        if (Number(count.rows[0]?.n) > 0) carried.dropped.push(`${t.schema}.${t.name}`);
        continue;
      }
      const before = new Set(
        (await client.query<{ key: string }>(`SELECT DISTINCT jsonb_object_keys(r) AS key FROM standin_carry.t${i}`)).rows.map((r) => r.key),
      );
      const columns = now.rows.map((r) => r.name).filter((name) => before.has(name));
      if (columns.length > 0) targets.push({ i, table, columns });
    }
    if (targets.length > 0) await client.query(`TRUNCATE ${targets.map((t) => t.table).join(", ")} CASCADE`);
    for (const { i, table, columns } of targets) {
      const list = columns.map(ident).join(", ");
      const picked = columns.map((c) => `p.${ident(c)}`).join(", ");
      const inserted = await client.query(
        `INSERT INTO ${table} (${list}) OVERRIDING SYSTEM VALUE
         SELECT ${picked} FROM standin_carry.t${i} k CROSS JOIN LATERAL jsonb_populate_record(NULL::${table}, k.r) p`,
      );
      carried.tables += 1;
      carried.rows += inserted.rowCount ?? 0;
    }
    // Identity and serial columns continue after the rows that came back.
    const sequences = await client.query<{ tbl: string; col: string; seq: string }>(
      `SELECT format('%I.%I', n.nspname, c.relname) AS tbl, a.attname AS col,
              pg_get_serial_sequence(format('%I.%I', n.nspname, c.relname), a.attname) AS seq
         FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid JOIN pg_namespace n ON n.oid = c.relnamespace
        WHERE n.nspname = ANY($1) AND c.relkind = 'r' AND a.attnum > 0 AND NOT a.attisdropped
          AND pg_get_serial_sequence(format('%I.%I', n.nspname, c.relname), a.attname) IS NOT NULL`,
      [dataSchemas],
    );
    for (const s of sequences.rows) {
      await client.query(`SELECT setval($1, coalesce(max(${ident(s.col)}), 0) + 1, false) FROM ${s.tbl}`, [s.seq]);
    }
    await client.query("DROP SCHEMA standin_carry CASCADE");
    await recordFingerprint(client, fingerprint(files));
    return carried;
  });
}

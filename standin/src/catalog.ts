// What schema `api` offers, read once from the database after the SQL files
// are loaded. Every identifier the gateway writes into SQL comes from here and
// is quoted; names from a request are only ever looked up.
import type { ClientBase } from "pg";

export interface Column {
  name: string;
  /** The SQL type as format_type writes it, for casts of bound values. */
  type: string;
  /** numeric answers as text. */
  numeric: boolean;
  isArray: boolean;
}

export interface Relation {
  name: string;
  columns: Map<string, Column>;
  /** Column order as declared. */
  columnList: Column[];
  primaryKey: string[];
}

export interface ForeignKey {
  from: string;
  fromColumns: string[];
  to: string;
  toColumns: string[];
}

export interface FunctionArg {
  name: string;
  type: string;
  isArray: boolean;
  hasDefault: boolean;
}

export interface ApiFunction {
  name: string;
  args: FunctionArg[];
  returnsSet: boolean;
  /** The output columns when the function answers rows; null for a scalar. */
  columns: Column[] | null;
  /** The api table whose rows it answers, for embeds in __select. */
  rowsOf: string | null;
  returnType: string;
  returnsNumeric: boolean;
  returnsVoid: boolean;
}

export interface Catalog {
  relations: Map<string, Relation>;
  foreignKeys: ForeignKey[];
  functions: Map<string, ApiFunction[]>;
}

export function quoteIdent(name: string): string {
  return `"${name.replaceAll('"', '""')}"`;
}

const numericOid = 1700;

export async function readCatalog(db: ClientBase): Promise<Catalog> {
  const relations = new Map<string, Relation>();
  const relRows = await db.query<{ oid: number; name: string }>(
    `SELECT c.oid::int AS oid, c.relname AS name FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
      WHERE n.nspname = 'api' AND c.relkind IN ('r', 'p', 'v', 'm') ORDER BY c.relname`,
  );
  const byOid = new Map<number, Relation>();
  for (const r of relRows.rows) {
    const relation: Relation = { name: r.name, columns: new Map(), columnList: [], primaryKey: [] };
    relations.set(r.name, relation);
    byOid.set(r.oid, relation);
  }
  const columnsOf = await attributes(db, relRows.rows.map((r) => r.oid));
  for (const [oid, columns] of columnsOf) {
    const relation = byOid.get(oid)!;
    relation.columnList = columns;
    for (const c of columns) relation.columns.set(c.name, c);
  }
  const keys = await db.query<{ kind: string; from: number; to: number | null; fromcols: string[]; tocols: string[] | null }>(
    `SELECT k.contype AS kind, k.conrelid::int AS from, k.confrelid::int AS to,
            ARRAY(SELECT a.attname::text FROM unnest(k.conkey) WITH ORDINALITY u(n, i)
                    JOIN pg_attribute a ON a.attrelid = k.conrelid AND a.attnum = u.n ORDER BY u.i) AS fromcols,
            CASE WHEN k.contype = 'f' THEN ARRAY(SELECT a.attname::text FROM unnest(k.confkey) WITH ORDINALITY u(n, i)
                    JOIN pg_attribute a ON a.attrelid = k.confrelid AND a.attnum = u.n ORDER BY u.i) END AS tocols
       FROM pg_constraint k JOIN pg_namespace n ON n.oid = k.connamespace
      WHERE n.nspname = 'api' AND k.contype IN ('p', 'f') ORDER BY k.conname`,
  );
  const foreignKeys: ForeignKey[] = [];
  for (const k of keys.rows) {
    const from = byOid.get(k.from);
    if (!from) continue;
    if (k.kind === "p") {
      from.primaryKey = k.fromcols;
      continue;
    }
    const to = k.to === null ? undefined : byOid.get(k.to);
    if (to && k.tocols) foreignKeys.push({ from: from.name, fromColumns: k.fromcols, to: to.name, toColumns: k.tocols });
  }

  const fnRows = await db.query<{
    name: string; retset: boolean; rettype: string; retnumeric: boolean; retvoid: boolean; relid: number;
    names: string[]; modes: string[]; types: string[]; typearrays: boolean[]; typenumeric: boolean[]; ndefaults: number;
  }>(
    `SELECT p.proname AS name, p.proretset AS retset, format_type(p.prorettype, NULL) AS rettype,
            p.prorettype = ${numericOid} AS retnumeric, p.prorettype = 'void'::regtype AS retvoid,
            t.typrelid::int AS relid, p.pronargdefaults AS ndefaults,
            coalesce(p.proargnames, ARRAY[]::text[]) AS names,
            coalesce(p.proargmodes::text[], ARRAY[]::text[]) AS modes,
            ARRAY(SELECT format_type(x, NULL) FROM unnest(coalesce(p.proallargtypes, p.proargtypes::oid[])) WITH ORDINALITY u(x, i) ORDER BY i) AS types,
            ARRAY(SELECT EXISTS (SELECT 1 FROM pg_type e WHERE e.oid = x AND e.typcategory = 'A')
                    FROM unnest(coalesce(p.proallargtypes, p.proargtypes::oid[])) WITH ORDINALITY u(x, i) ORDER BY i) AS typearrays,
            ARRAY(SELECT x = ${numericOid} FROM unnest(coalesce(p.proallargtypes, p.proargtypes::oid[])) WITH ORDINALITY u(x, i) ORDER BY i) AS typenumeric
       FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace JOIN pg_type t ON t.oid = p.prorettype
      WHERE n.nspname = 'api' AND p.prokind = 'f' ORDER BY p.proname, p.oid`,
  );
  const returnRelids = [...new Set(fnRows.rows.map((f) => f.relid).filter((id) => id !== 0))];
  const returnColumns = await attributes(db, returnRelids);
  const functions = new Map<string, ApiFunction[]>();
  for (const f of fnRows.rows) {
    const inputs: FunctionArg[] = [];
    const outputs: Column[] = [];
    f.types.forEach((type, i) => {
      const mode = f.modes[i] ?? "i";
      const name = f.names[i] ?? "";
      const isArray = f.typearrays[i] ?? false;
      if (mode === "i" || mode === "b" || mode === "v") inputs.push({ name, type, isArray, hasDefault: false });
      if (mode === "o" || mode === "b" || mode === "t") outputs.push({ name, type, isArray, numeric: f.typenumeric[i] ?? false });
    });
    inputs.forEach((arg, i) => (arg.hasDefault = i >= inputs.length - f.ndefaults));
    let columns: Column[] | null = null;
    let rowsOf: string | null = null;
    if (outputs.length > 0) columns = outputs;
    else if (f.relid !== 0) {
      columns = returnColumns.get(f.relid) ?? [];
      rowsOf = byOid.get(f.relid)?.name ?? null;
    }
    const fn: ApiFunction = {
      name: f.name, args: inputs, returnsSet: f.retset, columns, rowsOf,
      returnType: f.rettype, returnsNumeric: f.retnumeric, returnsVoid: f.retvoid,
    };
    functions.set(f.name, [...(functions.get(f.name) ?? []), fn]);
  }
  return { relations, foreignKeys, functions };
}

async function attributes(db: ClientBase, relids: number[]): Promise<Map<number, Column[]>> {
  const out = new Map<number, Column[]>();
  if (relids.length === 0) return out;
  const rows = await db.query<{ relid: number; name: string; type: string; numeric: boolean; isarray: boolean }>(
    `SELECT a.attrelid::int AS relid, a.attname AS name, format_type(a.atttypid, a.atttypmod) AS type,
            a.atttypid = ${numericOid} AS numeric, t.typcategory = 'A' AS isarray
       FROM pg_attribute a JOIN pg_type t ON t.oid = a.atttypid
      WHERE a.attrelid = ANY($1::oid[]) AND a.attnum > 0 AND NOT a.attisdropped
      ORDER BY a.attrelid, a.attnum`,
    [relids],
  );
  for (const r of rows.rows) {
    out.set(r.relid, [...(out.get(r.relid) ?? []), { name: r.name, type: r.type, numeric: r.numeric, isArray: r.isarray }]);
  }
  return out;
}

// /table/{table}: one TableRequest becomes one statement (one per distinct
// key set for inserts) in the request's transaction.
import type { Catalog, Column, Relation } from "./catalog.ts";
import { quoteIdent } from "./catalog.ts";
import { gatewayError, HttpError } from "./errors.ts";
import { parseOrText } from "./orText.ts";
import { Params } from "./params.ts";
import { Aliases, parseSelectList, selectListSql, unknownColumn } from "./selectList.ts";

export type RunSql = (sql: string, values: unknown[]) => Promise<{ rows: Array<Record<string, unknown>> }>;

export interface Answer {
  status: number;
  /** undefined: no body. */
  body?: unknown;
}

const ops = ["select", "insert", "update", "upsert", "delete"] as const;
const filterTypes = ["eq", "neq", "gt", "gte", "lt", "lte", "in", "contains", "is", "match", "or"] as const;
const comparisons: Record<string, string> = { eq: "=", neq: "<>", gt: ">", gte: ">=", lt: "<", lte: "<=" };

function bad(message: string, code = "PGRST100"): HttpError {
  return gatewayError(400, code, message);
}

function isObject(v: unknown): v is Record<string, unknown> {
  return typeof v === "object" && v !== null && !Array.isArray(v);
}

function columnOf(relation: Relation, name: unknown): Column {
  if (typeof name !== "string") throw bad("A filter names no column.");
  const column = relation.columns.get(name);
  if (!column) throw unknownColumn(relation.name, name);
  return column;
}

function isCondition(column: Column, ref: string, value: unknown): string {
  if (value === null || value === "null") return `${ref} IS NULL`;
  if (value === true || value === "true") return `${ref} IS TRUE`;
  if (value === false || value === "false") return `${ref} IS FALSE`;
  throw bad(`\`is\` on ${column.name} takes null, true or false.`);
}

function filterSql(relation: Relation, alias: string, filter: unknown, params: Params): string {
  if (!isObject(filter)) throw bad("Each filter must be an object.");
  const type = filter.type;
  if (typeof type !== "string" || !(filterTypes as readonly string[]).includes(type)) {
    throw bad(`"${String(type)}" is not a filter type.`);
  }
  const ref = (column: Column) => `${alias}.${quoteIdent(column.name)}`;
  switch (type) {
    case "match": {
      if (!isObject(filter.value)) throw bad("A match filter takes an object of column values.");
      const parts = Object.entries(filter.value).map(([name, value]) => {
        const column = columnOf(relation, name);
        return `${ref(column)} = ${params.forColumn(column, value)}`;
      });
      return parts.length ? `(${parts.join(" AND ")})` : "TRUE";
    }
    case "or": {
      if (typeof filter.value !== "string") throw bad("An or filter takes a text.");
      const parts = parseOrText(filter.value).map((c) => {
        const column = columnOf(relation, c.column);
        if (c.op === "is") return isCondition(column, ref(column), c.value);
        if (c.op === "ilike" || c.op === "like") return `${ref(column)}::text ${c.op.toUpperCase()} ${params.add(c.value)}`;
        return `${ref(column)} ${comparisons[c.op]} ${params.forColumn({ type: column.type, isArray: false }, c.value)}`;
      });
      return `(${parts.join(" OR ")})`;
    }
    default: {
      const column = columnOf(relation, filter.column);
      if (type === "is") return isCondition(column, ref(column), filter.value);
      if (type === "in") {
        if (!Array.isArray(filter.value)) throw bad(`An in filter on ${column.name} takes a list.`);
        const elementType = column.isArray ? column.type : `${column.type}[]`;
        return `${ref(column)} = ANY(${params.add(filter.value.map((v) => (isObject(v) || Array.isArray(v) ? JSON.stringify(v) : v)))}::${elementType})`;
      }
      if (type === "contains") return `${ref(column)} @> ${params.forColumn(column, filter.value)}`;
      return `${ref(column)} ${comparisons[type]} ${params.forColumn(column, filter.value)}`;
    }
  }
}

function whereSql(relation: Relation, alias: string, filters: unknown, params: Params): string {
  if (filters === undefined || filters === null) return "";
  if (!Array.isArray(filters)) throw bad("filters must be a list.");
  const parts = filters.map((f) => filterSql(relation, alias, f, params));
  return parts.length ? ` WHERE ${parts.join(" AND ")}` : "";
}

function wholeNumber(value: unknown, name: string): number | undefined {
  if (value === undefined || value === null) return undefined;
  if (typeof value !== "number" || !Number.isSafeInteger(value) || value < 0) throw bad(`${name} must be a whole number.`);
  return value;
}

function orderSql(relation: Relation, alias: string, order: unknown): string {
  if (order === undefined || order === null) return "";
  if (!Array.isArray(order)) throw bad("order must be a list.");
  const parts = order.map((o) => {
    if (!isObject(o)) throw bad("Each order entry must be an object.");
    const column = columnOf(relation, o.column);
    return `${alias}.${quoteIdent(column.name)} ${o.ascending === false ? "DESC" : "ASC"}`;
  });
  return parts.length ? ` ORDER BY ${parts.join(", ")}` : "";
}

function rowsOf(values: unknown): Array<Record<string, unknown>> {
  const rows = Array.isArray(values) ? values : [values];
  if (!rows.every(isObject)) throw bad("values must be an object or a list of objects.");
  return rows as Array<Record<string, unknown>>;
}

function writtenColumns(relation: Relation, row: Record<string, unknown>): Column[] {
  return Object.keys(row).map((name) => {
    const column = relation.columns.get(name);
    if (!column) throw bad(`Could not find the '${name}' column of '${relation.name}' in the schema cache`, "PGRST204");
    return column;
  });
}

function conflictColumns(relation: Relation, onConflict: unknown): Column[] {
  let names: string[];
  if (onConflict === undefined || onConflict === null) names = relation.primaryKey;
  else if (typeof onConflict === "string") names = onConflict.split(",").map((n) => n.trim());
  else if (Array.isArray(onConflict) && onConflict.every((n) => typeof n === "string")) names = onConflict as string[];
  else throw bad("onConflict must name columns.");
  if (names.length === 0) throw bad(`'${relation.name}' has no key to decide a conflict on.`);
  return names.map((n) => columnOf(relation, n));
}

export async function handleTable(catalog: Catalog, tableName: string, request: unknown, run: RunSql): Promise<Answer> {
  const relation = catalog.relations.get(tableName);
  if (!relation) throw gatewayError(404, "42P01", `relation "api.${tableName}" does not exist`);
  if (!isObject(request)) throw bad("The request must be an object.");
  const op = request.op ?? "select";
  if (typeof op !== "string" || !(ops as readonly string[]).includes(op)) throw bad(`"${String(op)}" is not an operation.`);
  const wantsRows = op === "select" || request.columns !== undefined;
  if (request.columns !== undefined && typeof request.columns !== "string") throw bad("columns must be a text.");
  const items = parseSelectList((request.columns as string | undefined) ?? "*");
  const limit = wholeNumber(request.limit, "limit");
  const offset = wholeNumber(request.offset, "offset");

  const params = new Params();
  const aliases = new Aliases();
  const table = `api.${quoteIdent(relation.name)}`;
  const outer = (source: string) => {
    const list = selectListSql(catalog, { columns: relation.columnList, table: relation.name, alias: "_t0", label: relation.name }, items, aliases);
    return `SELECT coalesce(json_agg(_r), '[]'::json) AS rows FROM (SELECT ${list} FROM ${source}) AS _r`;
  };

  const statements: string[] = [];
  const statementParams: Params[] = [];
  if (op === "select") {
    const where = whereSql(relation, "_t0", request.filters, params);
    let tail = orderSql(relation, "_t0", request.order);
    if (limit !== undefined) tail += ` LIMIT ${params.add(limit)}::bigint`;
    if (offset !== undefined) tail += ` OFFSET ${params.add(offset)}::bigint`;
    statements.push(outer(`${table} AS _t0${where}${tail}`));
    statementParams.push(params);
  } else if (op === "insert" || op === "upsert") {
    const rows = rowsOf(request.values);
    // One statement per distinct key set, so that a key a row leaves out takes its default.
    const groups = new Map<string, Array<Record<string, unknown>>>();
    for (const row of rows) {
      const key = JSON.stringify(Object.keys(row).sort());
      groups.set(key, [...(groups.get(key) ?? []), row]);
    }
    for (const group of groups.values()) {
      const p = new Params();
      const columns = writtenColumns(relation, group[0]!);
      const names = columns.map((c) => quoteIdent(c.name)).join(", ");
      let insert =
        columns.length === 0
          ? `INSERT INTO ${table} AS _i DEFAULT VALUES`
          : `INSERT INTO ${table} AS _i (${names}) SELECT ${names} FROM json_populate_recordset(NULL::${table}, ${p.add(JSON.stringify(group))}::json)`;
      if (columns.length === 0 && group.length > 1) throw bad("Several rows without values cannot be inserted at once.");
      if (op === "upsert") {
        const keys = conflictColumns(relation, request.onConflict);
        const keyNames = new Set(keys.map((k) => k.name));
        const updates = columns.filter((c) => !keyNames.has(c.name)).map((c) => `${quoteIdent(c.name)} = EXCLUDED.${quoteIdent(c.name)}`);
        insert += ` ON CONFLICT (${keys.map((k) => quoteIdent(k.name)).join(", ")}) ${updates.length ? `DO UPDATE SET ${updates.join(", ")}` : "DO NOTHING"}`;
      }
      statements.push(`WITH _w AS (${insert} RETURNING _i.*) ${outer("_w AS _t0")}`);
      statementParams.push(p);
    }
  } else {
    const filters = request.filters;
    if (!Array.isArray(filters) || filters.length === 0) {
      throw gatewayError(400, "21000", `${op.toUpperCase()} requires a WHERE clause`);
    }
    const where = whereSql(relation, "_t0", filters, params);
    if (op === "delete") {
      statements.push(`WITH _w AS (DELETE FROM ${table} AS _t0${where} RETURNING _t0.*) ${outer("_w AS _t0")}`);
    } else {
      if (!isObject(request.values)) throw bad("An update takes one object of values.");
      const columns = writtenColumns(relation, request.values);
      if (columns.length === 0) {
        // Nothing to change: answer the rows the filters match.
        statements.push(outer(`${table} AS _t0${where}`));
      } else {
        const sets = columns.map((c) => `${quoteIdent(c.name)} = _v.${quoteIdent(c.name)}`).join(", ");
        const values = `json_populate_record(NULL::${table}, ${params.add(JSON.stringify(request.values))}::json) AS _v`;
        statements.push(`WITH _w AS (UPDATE ${table} AS _t0 SET ${sets} FROM ${values}${where} RETURNING _t0.*) ${outer("_w AS _t0")}`);
      }
    }
    statementParams.push(params);
  }

  const rows: unknown[] = [];
  for (const [i, sql] of statements.entries()) {
    const result = await run(sql, statementParams[i]!.values);
    rows.push(...((result.rows[0]?.rows as unknown[] | undefined) ?? []));
  }

  if (request.single === true || request.maybeSingle === true) {
    if (rows.length === 1) return { status: 200, body: rows[0] };
    if (rows.length === 0 && request.single !== true) return { status: 200, body: null };
    throw new HttpError(406, {
      message: "JSON object requested, multiple (or no) rows returned",
      code: "PGRST116",
      details: `The result contains ${rows.length} rows`,
      hint: null,
    });
  }
  if (!wantsRows) return { status: op === "insert" || op === "upsert" ? 201 : 204 };
  return { status: 200, body: rows };
}

// /rpc/{function}: named arguments to a function of schema `api`; `__select`
// narrows the rows it answers.
import type { ApiFunction, Catalog } from "./catalog.ts";
import { quoteIdent } from "./catalog.ts";
import { gatewayError } from "./errors.ts";
import { Params, bindable } from "./params.ts";
import { Aliases, parseSelectList, selectListSql } from "./selectList.ts";
import type { Answer, RunSql } from "./table.ts";

function notFound(name: string, argNames: string[]) {
  return gatewayError(
    404,
    "PGRST202",
    `Could not find the function api.${name}(${argNames.join(", ")}) in the schema cache`,
    `Searched for the function api.${name} with parameters ${argNames.join(", ") || "(none)"}, but no matches were found in the schema cache.`,
  );
}

/** The overload that takes exactly these named arguments (the others having defaults). */
function chooseOverload(candidates: ApiFunction[], given: string[]): ApiFunction | undefined {
  return candidates.find(
    (fn) =>
      fn.args.every((a) => a.name !== "") &&
      given.every((name) => fn.args.some((a) => a.name === name)) &&
      fn.args.every((a) => a.hasDefault || given.includes(a.name)),
  );
}

export async function handleRpc(catalog: Catalog, name: string, body: unknown, run: RunSql): Promise<Answer> {
  if (typeof body !== "object" || body === null || Array.isArray(body)) {
    throw gatewayError(400, "PGRST100", "The arguments must be a JSON object.");
  }
  const { __select: select, ...args } = body as Record<string, unknown>;
  const given = Object.keys(args).sort();
  const fn = chooseOverload(catalog.functions.get(name) ?? [], given);
  if (!fn) throw notFound(name, given);

  const params = new Params();
  const argSql = given
    .map((argName) => {
      const arg = fn.args.find((a) => a.name === argName)!;
      return `${quoteIdent(arg.name)} => ${params.add(bindable(args[argName], arg.isArray))}::${arg.type}`;
    })
    .join(", ");
  const call = `api.${quoteIdent(fn.name)}(${argSql})`;

  let sql: string;
  if (fn.columns !== null) {
    if (select !== undefined && typeof select !== "string") throw gatewayError(400, "PGRST100", "__select must be a text.");
    const items = parseSelectList(select ?? "*");
    const list = selectListSql(catalog, { columns: fn.columns, table: fn.rowsOf, alias: "_t0", label: fn.name }, items, new Aliases());
    sql = fn.returnsSet
      ? `SELECT coalesce(json_agg(_r), '[]'::json) AS v FROM (SELECT ${list} FROM ${call} AS _t0) AS _r`
      : `SELECT to_json(_r) AS v FROM (SELECT ${list} FROM ${call} AS _t0) AS _r`;
  } else if (fn.returnsVoid) {
    await run(`SELECT ${call}`, params.values);
    return { status: 204 };
  } else {
    const value = fn.returnsNumeric ? "_s::text" : "_s";
    sql = fn.returnsSet
      ? `SELECT coalesce(json_agg(${value}), '[]'::json) AS v FROM ${call} AS _s`
      : `SELECT to_json(${value}) AS v FROM ${call} AS _s`;
  }
  const result = await run(sql, params.values);
  return { status: 200, body: result.rows[0]?.v ?? null };
}

// The column list of a table request or of __select: names, "*", `alias:name`
// and embedded related rows `[alias:]table(list)`, with blanks around items.
// The list is read strictly and turned into SQL with names from the catalog only.
import { type Catalog, type Column, quoteIdent } from "./catalog.ts";
import { gatewayError } from "./errors.ts";

export type SelectItem =
  | { kind: "star" }
  | { kind: "column"; name: string; alias: string }
  | { kind: "embed"; table: string; alias: string; items: SelectItem[] };

const namePattern = /[A-Za-z_][A-Za-z0-9_]*/y;

function refuse(text: string, why: string): never {
  throw gatewayError(400, "PGRST100", `failed to parse select parameter (${text})`, why);
}

export function parseSelectList(text: string): SelectItem[] {
  if (typeof text !== "string") refuse(String(text), "The column list must be a text.");
  let at = 0;
  const blanks = () => {
    while (at < text.length && /\s/.test(text[at]!)) at++;
  };
  const name = (): string | null => {
    namePattern.lastIndex = at;
    const m = namePattern.exec(text);
    if (!m) return null;
    at += m[0].length;
    return m[0];
  };
  const list = (depth: number): SelectItem[] => {
    const items: SelectItem[] = [];
    for (;;) {
      blanks();
      if (text[at] === "*") {
        at++;
        items.push({ kind: "star" });
      } else {
        const first = name();
        if (first === null) refuse(text, `Expected a column name at character ${at + 1}.`);
        let alias = first;
        let target = first;
        blanks();
        if (text[at] === ":") {
          at++;
          blanks();
          const second = name();
          if (second === null) refuse(text, `Expected a name after "${first}:".`);
          target = second;
          blanks();
        }
        if (text[at] === "(") {
          at++;
          const inner = list(depth + 1);
          if (text[at] !== ")") refuse(text, `The list of "${target}" is not closed.`);
          at++;
          items.push({ kind: "embed", table: target, alias, items: inner });
        } else {
          items.push({ kind: "column", name: target, alias });
        }
      }
      blanks();
      if (text[at] === ",") {
        at++;
        continue;
      }
      if (depth > 0 && text[at] === ")") return items;
      if (depth === 0 && at === text.length) return items;
      refuse(text, `Unexpected "${text[at] ?? "end"}" at character ${at + 1}.`);
    }
  };
  if (text.trim() === "") return [{ kind: "star" }];
  return list(0);
}

/** The rows the list reads from: a table of the catalog, or a function's output. */
export interface SelectSource {
  columns: Column[];
  /** The api table the rows belong to (for embeds), or null. */
  table: string | null;
  /** The SQL alias of the rows in the enclosing query. */
  alias: string;
  /** For messages. */
  label: string;
}

export class Aliases {
  private next = 1;
  take(prefix: string): string {
    return `_${prefix}${this.next++}`;
  }
}

export function columnExpression(alias: string, column: Column, outputName: string): string {
  const ref = `${alias}.${quoteIdent(column.name)}`;
  return `${column.numeric ? `${ref}::text` : ref} AS ${quoteIdent(outputName)}`;
}

export function unknownColumn(label: string, name: string) {
  return gatewayError(400, "42703", `column ${label}.${name} does not exist`);
}

/** The SQL select list for the items over the source. */
export function selectListSql(catalog: Catalog, source: SelectSource, items: SelectItem[], aliases: Aliases): string {
  const parts: string[] = [];
  for (const item of items) {
    if (item.kind === "star") {
      for (const c of source.columns) parts.push(columnExpression(source.alias, c, c.name));
    } else if (item.kind === "column") {
      const column = source.columns.find((c) => c.name === item.name);
      if (!column) throw unknownColumn(source.label, item.name);
      parts.push(columnExpression(source.alias, column, item.alias));
    } else {
      parts.push(embedSql(catalog, source, item, aliases));
    }
  }
  if (parts.length === 0) throw gatewayError(400, "PGRST100", "failed to parse select parameter (empty list)");
  return parts.join(", ");
}

function noRelationship(parent: string, child: string) {
  return gatewayError(
    400,
    "PGRST200",
    `Could not find a relationship between '${parent}' and '${child}' in the schema cache`,
    `Searched for a foreign key relationship between '${parent}' and '${child}' in the schema 'api', but no matches were found.`,
  );
}

function embedSql(catalog: Catalog, source: SelectSource, item: Extract<SelectItem, { kind: "embed" }>, aliases: Aliases): string {
  const parentName = source.table;
  const child = catalog.relations.get(item.table);
  if (parentName === null || !child) throw noRelationship(parentName ?? source.label, item.table);
  const many = catalog.foreignKeys.filter((fk) => fk.from === child.name && fk.to === parentName);
  const one = catalog.foreignKeys.filter((fk) => fk.from === parentName && fk.to === child.name);
  if (many.length + one.length === 0) throw noRelationship(parentName, child.name);
  if (many.length + one.length > 1) {
    throw gatewayError(400, "PGRST201", `Could not embed because more than one relationship was found for '${parentName}' and '${child.name}'`);
  }
  const rowAlias = aliases.take("t");
  const outAlias = aliases.take("e");
  const inner = selectListSql(
    catalog,
    { columns: child.columnList, table: child.name, alias: rowAlias, label: child.name },
    item.items,
    aliases,
  );
  const from = `api.${quoteIdent(child.name)} AS ${rowAlias}`;
  if (many.length === 1) {
    const fk = many[0]!;
    const join = fk.fromColumns
      .map((c, i) => `${rowAlias}.${quoteIdent(c)} = ${source.alias}.${quoteIdent(fk.toColumns[i]!)}`)
      .join(" AND ");
    return `(SELECT coalesce(json_agg(${outAlias}), '[]'::json) FROM (SELECT ${inner} FROM ${from} WHERE ${join}) AS ${outAlias}) AS ${quoteIdent(item.alias)}`;
  }
  const fk = one[0]!;
  const join = fk.fromColumns
    .map((c, i) => `${rowAlias}.${quoteIdent(fk.toColumns[i]!)} = ${source.alias}.${quoteIdent(c)}`)
    .join(" AND ");
  return `(SELECT to_json(${outAlias}) FROM (SELECT ${inner} FROM ${from} WHERE ${join} LIMIT 1) AS ${outAlias}) AS ${quoteIdent(item.alias)}`;
}

// The strict reader of an `or` filter text: conditions `column.operator.value`
// separated by commas. A value is either bare (any characters but a comma or a
// double quote) or double-quoted, where \" and \\ are the only escapes. Anything
// else is refused; nothing in the text ever becomes SQL.
import { gatewayError } from "./errors.ts";

export const orOperators = ["eq", "neq", "gt", "gte", "lt", "lte", "is", "ilike", "like"] as const;
export type OrOperator = (typeof orOperators)[number];

export interface OrCondition {
  column: string;
  op: OrOperator;
  /** The value's text; for `is` one of null, true, false. */
  value: string;
}

const namePattern = /^[A-Za-z_][A-Za-z0-9_]*$/;

function refuse(text: string, why: string): never {
  throw gatewayError(400, "PGRST100", `failed to parse logic tree (${text})`, why);
}

export function parseOrText(text: string): OrCondition[] {
  if (typeof text !== "string" || text.length === 0) refuse(String(text), "An or filter needs at least one condition.");
  const conditions: OrCondition[] = [];
  let at = 0;
  for (;;) {
    const firstDot = text.indexOf(".", at);
    if (firstDot < 0) refuse(text, `Condition ${conditions.length + 1} has no operator.`);
    const column = text.slice(at, firstDot);
    if (!namePattern.test(column)) refuse(text, `"${column}" is not a column name.`);
    const secondDot = text.indexOf(".", firstDot + 1);
    if (secondDot < 0) refuse(text, `Condition ${conditions.length + 1} has no value.`);
    const op = text.slice(firstDot + 1, secondDot);
    if (!(orOperators as readonly string[]).includes(op)) refuse(text, `"${op}" is not an operator.`);
    at = secondDot + 1;
    let value = "";
    if (text[at] === '"') {
      at++;
      let closed = false;
      while (at < text.length) {
        const c = text[at]!;
        if (c === "\\") {
          const next = text[at + 1];
          if (next !== '"' && next !== "\\") refuse(text, "Only \\\" and \\\\ may follow a backslash.");
          value += next;
          at += 2;
        } else if (c === '"') {
          closed = true;
          at++;
          break;
        } else {
          value += c;
          at++;
        }
      }
      if (!closed) refuse(text, "A quoted value is not closed.");
      if (at < text.length && text[at] !== ",") refuse(text, "A quoted value must end its condition.");
    } else {
      const end = text.indexOf(",", at);
      value = text.slice(at, end < 0 ? text.length : end);
      if (value.length === 0) refuse(text, `Condition ${conditions.length + 1} has an empty value.`);
      if (value.includes('"')) refuse(text, "A double quote may only open a quoted value.");
      at += value.length;
    }
    if (op === "is" && !["null", "true", "false"].includes(value)) refuse(text, "`is` takes null, true or false.");
    conditions.push({ column, op: op as OrOperator, value });
    if (at >= text.length) return conditions;
    at++; // the comma
    if (at >= text.length) refuse(text, "The text ends with a comma.");
  }
}

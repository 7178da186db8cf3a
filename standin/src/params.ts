// Bound values of one statement. Values never enter the SQL text.
import type { Column } from "./catalog.ts";

export class Params {
  readonly values: unknown[] = [];

  /** A placeholder for the value; the caller writes the cast. */
  add(value: unknown): string {
    this.values.push(value);
    return `$${this.values.length}`;
  }

  /** A placeholder for a value of the column, cast to the column's type. */
  forColumn(column: Pick<Column, "type" | "isArray">, value: unknown): string {
    return `${this.add(bindable(value, column.isArray))}::${column.type}`;
  }
}

/** How a JSON value travels to PostgreSQL: arrays of array columns as arrays, other objects as JSON text. */
export function bindable(value: unknown, isArray: boolean): unknown {
  if (value === null || value === undefined) return null;
  if (Array.isArray(value) && isArray) return value;
  if (typeof value === "object") return JSON.stringify(value);
  return String(value);
}

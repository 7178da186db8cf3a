// Test support: texts as the readers show them, and the parts of a drawing's markup.
import { expect } from "vitest";
import { ruDictionary } from "../../../foundation/ruDictionary";
import { translate, type TextVars } from "../../../foundation/translate";
import { ImportError } from "../importError";
import type { ImportedDrawing } from "../drawing";

/** The shown form of an English text; fails when the text has no Russian entry. */
export function shown(key: string, vars?: TextVars): string {
  expect(ruDictionary.has(key), `no Russian entry for: ${key}`).toBe(true);
  return translate(key, vars);
}

/** The `ImportError` that `run` throws; fails when it throws nothing or something else. */
export function refusal(run: () => unknown): ImportError {
  try {
    run();
  } catch (error) {
    expect(error).toBeInstanceOf(ImportError);
    return error as ImportError;
  }
  throw new Error("expected an ImportError, but the reader returned");
}

export function expectRefusal(run: () => unknown, message: string, detail = "", vars?: TextVars): void {
  const error = refusal(run);
  expect(error.name).toBe("ImportError");
  expect(error.message).toBe(shown(message, vars));
  expect(error.detail).toBe(detail === "" ? "" : shown(detail, vars));
}

/** One byte per character (the low eight bits). */
export function ascii(text: string): Uint8Array {
  const out = new Uint8Array(text.length);
  for (let k = 0; k < text.length; k++) out[k] = text.charCodeAt(k) & 0xff;
  return out;
}

export interface Markup {
  readonly width: string;
  readonly height: string;
  readonly viewBox: number[];
  readonly paths: { d: string; fillRule: string | null; strokeWidth: string | null; stroke: string | null }[];
}

export function markupOf(drawing: ImportedDrawing): Markup {
  const root = /<svg\b([^>]*)>/.exec(drawing.markup);
  if (root === null) throw new Error("no root element");
  const attr = (text: string, name: string): string | null =>
    new RegExp(`\\s${name}="([^"]*)"`).exec(text)?.[1] ?? null;
  const paths = [...drawing.markup.matchAll(/<path\b([^>]*)\/>/g)].map((m) => ({
    d: attr(m[1] as string, "d") ?? "",
    fillRule: attr(m[1] as string, "fill-rule"),
    strokeWidth: attr(m[1] as string, "stroke-width"),
    stroke: attr(m[1] as string, "stroke"),
  }));
  return {
    width: attr(root[1] as string, "width") ?? "",
    height: attr(root[1] as string, "height") ?? "",
    viewBox: (attr(root[1] as string, "viewBox") ?? "").split(" ").map(Number),
    paths,
  };
}

/** The commands of path data: letter and numbers. */
export function commands(d: string): { op: string; args: number[] }[] {
  return [...d.matchAll(/([MLCZ])([^MLCZ]*)/g)].map((m) => ({
    op: m[1] as string,
    args: (m[2] as string).trim() === "" ? [] : (m[2] as string).trim().split(/\s+/).map(Number),
  }));
}

/** The smallest box around every number pair of the path data. */
export function dataBounds(d: string): [number, number, number, number] {
  const xs: number[] = [];
  const ys: number[] = [];
  for (const c of commands(d)) {
    for (let k = 0; k + 1 < c.args.length; k += 2) {
      xs.push(c.args[k] as number);
      ys.push(c.args[k + 1] as number);
    }
  }
  return [Math.min(...xs), Math.min(...ys), Math.max(...xs), Math.max(...ys)];
}

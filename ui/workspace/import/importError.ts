import { translate, type TextVars } from "../../foundation/translate";

/** A reader's refusal: `message` says what is wrong, `detail` what to do. Both are already translated. */
export class ImportError extends Error {
  readonly detail: string;

  constructor(message: string, detail = "") {
    super(message);
    this.name = "ImportError";
    this.detail = detail;
  }
}

/** Builds an `ImportError` from English keys, each translated with its own values. */
export function importError(message: string, detail = "", vars?: TextVars): ImportError {
  return new ImportError(translate(message, vars), detail === "" ? "" : translate(detail, vars));
}

/** The detail of most refusals for damaged files. */
export const damageHint = "The file may be damaged or only partly copied.";

export function isImportError(value: unknown): value is ImportError {
  return value instanceof ImportError;
}

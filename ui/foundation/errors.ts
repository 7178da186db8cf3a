// The one client error type. Every failure that is not a plot or import failure
// becomes a `ZeftError` with a code from a fixed vocabulary; screens turn it into
// a `FailureView` with `describeFailure` for display. Messages are English source
// texts, translated only when shown.
import { translate } from "./translate";

const messages = {
  ZEFT_UNAUTHENTICATED: "Sign in to continue.",
  ZEFT_NO_SHOP: "This account is not part of a shop yet.",
  ZEFT_ALREADY_IN_SHOP: "This account already belongs to a shop.",
  ZEFT_FORBIDDEN: "Your account cannot do that.",
  ZEFT_APPLICATION_PENDING: "An application from this account is already under review.",
  ZEFT_APPLICATION_DECIDED: "That application has already been decided.",
  ZEFT_INVALID_APPLICATION: "One of the details on this application was not accepted.",
  ZEFT_NOT_FOUND: "Not found.",
  ZEFT_BAD_EMAIL: "That is not a valid email address.",
  ZEFT_INVITE_INVALID: "That invite code is not valid for this account.",
  ZEFT_OUTREACH_INVALID:
    "That code from the letter is not valid or has expired. Check it, or send the application without it.",
  ZEFT_APPEND_ONLY: "That record is history and cannot be changed.",
  ZEFT_JOB_IMMUTABLE: "That record is history and cannot be changed.",
  ZEFT_JOB_CLOSED: "That job has already finished with a different result.",
  ZEFT_JOB_AMEND_CONFLICT:
    "This job already records a different amount of film. Correct it deliberately rather than resending.",
  ZEFT_BAD_STATUS: "That is not a status a job can be moved to.",
  ZEFT_LAST_OWNER: "A shop must keep at least one owner.",
  ZEFT_UNKNOWN_LIBRARY: "Unknown pattern library.",
  ZEFT_UNKNOWN_TIER: "That is not a tier on the ladder.",
  ZEFT_MISSING_FIELD: "Something this record needs is missing.",
  ZEFT_BAD_INPUT: "The server would not accept those values.",
  ZEFT_PAYMENT_PROVIDER:
    "The payment provider could not start a checkout. Nothing was charged — try again, and contact ZEFT if it persists.",
  ZEFT_MAIL_AUTH:
    "ZEFT's mail account would not accept our login, so nothing was sent. It needs a new app password — no letters are going out until then.",
  ZEFT_MAIL_REFUSED: "The mail server would not take that message. Check the address.",
  ZEFT_TOO_SOON: "A letter was sent a moment ago. Wait a minute before asking for another.",
  ZEFT_NOT_STAFF: "That action is only available to ZEFT staff.",
  ZEFT_LAST_STAFF_ADMIN: "That is the only staff administrator left. Grant another one first.",
  ZEFT_STAFF_ACCOUNT: "This is a ZEFT staff account and cannot belong to a customer shop.",
  ZEFT_STAFF_HAS_SHOP: "That account belongs to a customer shop and cannot be made staff.",
  ZEFT_MFA_REQUIRED:
    "This back office needs a second factor. Add an authenticator app under Security, then sign in again.",
  ZEFT_MFA_NOT_ENROLLED: "Somebody has not added an authenticator yet.",
  ZEFT_WEAK_PASSWORD: "That password is too short for an account that opens every customer.",
  ZEFT_OUT_OF_REGION: "That customer is not in a market this account works.",
  ZEFT_CHECKSUM_MISMATCH: "This pattern file does not match its checksum. It was not opened.",
  ZEFT_FILE_TOO_LARGE: "That file is too large to store.",
  ZEFT_PATTERN_IN_USE: "A job uses this file, so it cannot be deleted. Put it away instead.",
  ZEFT_NO_SUCH_SHOP: "No shop signs in with that address.",
  ZEFT_SAME_SHOP: "That is this shop's own address.",
  ZEFT_NOT_FRIENDS: "Files go only to a friend — send a friend request first.",
  ZEFT_TOO_MANY: "That is as many as one day allows. Try again tomorrow.",
  ZEFT_NO_SUPPORT_SESSION: "Open a support session on this shop first.",
  ZEFT_DENIED: "The server refused that. Your account's role does not allow it.",
  ZEFT_CONFLICT: "That already exists.",
  ZEFT_OFFLINE: "No connection to the ZEFT service.",
  ZEFT_INTERNAL: "Something went wrong on our side.",
  ZEFT_UNCONFIGURED: "No ZEFT service is configured for this build.",
  ZEFT_SERVICE_MISSING:
    "This ZEFT service is not available on the server yet. Cutting and saving stay off until it is deployed — nothing is wrong with this computer or its connection.",
} as const;

export type KnownErrorCode = keyof typeof messages;
/** A known code, or `ZEFT_UNKNOWN` for a failure nothing recognised (or any other code text). */
export type ErrorCode = KnownErrorCode | "ZEFT_UNKNOWN" | (string & {});

/** The codes recognised inside a text, and only these. */
export const knownErrorCodes: readonly KnownErrorCode[] = Object.keys(messages) as KnownErrorCode[];
const knownCodeSet: ReadonlySet<string> = new Set(knownErrorCodes);

export function isKnownErrorCode(code: string): code is KnownErrorCode {
  return knownCodeSet.has(code);
}

/** The English sentence of a code; "Unexpected error." for anything else. */
export function errorMessage(code: string): string {
  return isKnownErrorCode(code) ? messages[code] : "Unexpected error.";
}

export class ZeftError extends Error {
  readonly code: ErrorCode;
  readonly field?: string;

  constructor(code: ErrorCode, message?: string, cause?: unknown, field?: string) {
    super(message ?? errorMessage(code), cause === undefined ? undefined : { cause });
    this.name = "ZeftError";
    this.code = code;
    if (field !== undefined) this.field = field;
  }

  /** Shown as a warning; trying again may work. */
  get isTransient(): boolean {
    return this.code === "ZEFT_OFFLINE" || this.code === "ZEFT_INTERNAL";
  }

  /** An action that may wait is queued and sent later instead of being dropped. */
  get isQueueable(): boolean {
    return this.code === "ZEFT_OFFLINE";
  }
}

/** The codes shown as denied: always an error, and their notices stay until dismissed. */
export const deniedCodes: ReadonlySet<string> = new Set([
  "ZEFT_UNAUTHENTICATED",
  "ZEFT_NO_SHOP",
  "ZEFT_FORBIDDEN",
  "ZEFT_DENIED",
  "ZEFT_UNCONFIGURED",
  "ZEFT_JOB_CLOSED",
  "ZEFT_JOB_AMEND_CONFLICT",
  "ZEFT_ALREADY_IN_SHOP",
  "ZEFT_APPLICATION_PENDING",
  "ZEFT_APPLICATION_DECIDED",
]);

/** A second line that tells the operator what to do. */
export const failureHints: Readonly<Record<string, string>> = {
  ZEFT_UNAUTHENTICATED: "Sign in from the header.",
  ZEFT_NO_SHOP: "Apply for a shop account from the home screen, or ask its owner to invite you.",
  ZEFT_APPLICATION_PENDING: "ZEFT is still reviewing the application already on file.",
  ZEFT_APPLICATION_DECIDED: "That application has been decided; the home screen shows the answer.",
  ZEFT_CHECKSUM_MISMATCH: "The file was not opened. Try again; if it repeats it is a server fault.",
  ZEFT_INTERNAL: "Nothing was changed. Try again in a moment.",
  ZEFT_JOB_AMEND_CONFLICT:
    "The film figure on file was not overwritten. Correct it deliberately in File → Job/Cost Notes.",
  ZEFT_JOB_CLOSED: "The job on file already finished with a different result; nothing was changed.",
};

/** Database error codes (and two of the table interface's own) mapped onto codes. */
export function pgCodeToErrorCode(databaseCode: string): KnownErrorCode | null {
  switch (databaseCode) {
    case "42501":
      return "ZEFT_DENIED";
    case "23505":
      return "ZEFT_CONFLICT";
    case "23503":
    case "23502":
    case "23514":
    case "22P02":
    case "22023":
      return "ZEFT_BAD_INPUT";
    case "PGRST301":
      return "ZEFT_UNAUTHENTICATED";
    case "PGRST116":
      return "ZEFT_NOT_FOUND";
    case "57P01":
      return "ZEFT_OFFLINE";
    default:
      return databaseCode.startsWith("08") ? "ZEFT_OFFLINE" : null;
  }
}

export function httpStatusToErrorCode(status: number): KnownErrorCode | null {
  switch (status) {
    case 401:
      return "ZEFT_UNAUTHENTICATED";
    case 403:
      return "ZEFT_DENIED";
    case 404:
      return "ZEFT_NOT_FOUND";
    case 409:
      return "ZEFT_CONFLICT";
    case 413:
      return "ZEFT_FILE_TOO_LARGE";
    case 429:
      return "ZEFT_TOO_SOON";
    default:
      return status >= 500 ? "ZEFT_INTERNAL" : null;
  }
}

const sentenceOnlyCodes: ReadonlySet<string> = new Set([
  "ZEFT_DENIED",
  "ZEFT_INTERNAL",
  "ZEFT_UNAUTHENTICATED",
  "ZEFT_TOO_SOON",
]);

/** The message of an error mapped from a database code or an HTTP status: the sentence, then a short raw text in parentheses. */
export function errorMessageWithDetail(code: string, rawText: string): string {
  const sentence = errorMessage(code);
  if (sentenceOnlyCodes.has(code)) return sentence;
  if (rawText.length > 0 && rawText.length < 200) return `${sentence} (${rawText})`;
  return sentence;
}

const networkWords = [
  "network",
  "failed to fetch",
  "fetch failed",
  "failed to send a request",
  "load failed",
  "econnrefused",
  "enotfound",
  "eai_again",
  "etimedout",
  "timeout",
  "abort",
];

function field(value: unknown, key: string): unknown {
  if (value === null || (typeof value !== "object" && typeof value !== "function")) return undefined;
  return (value as Record<string, unknown>)[key];
}

function hasField(value: unknown, key: string): boolean {
  if (value === null || (typeof value !== "object" && typeof value !== "function")) return false;
  return key in (value as object);
}

function rawTextOf(thrown: unknown): string {
  if (typeof thrown === "string") return thrown;
  if (thrown === null || thrown === undefined) return String({});
  const message = field(thrown, "message");
  if (message !== undefined) return typeof message === "string" ? message : String(message);
  try {
    return String(thrown);
  } catch {
    return "";
  }
}

function statusOf(thrown: unknown): number | null {
  for (const key of ["status", "statusCode", "code"]) {
    if (!hasField(thrown, key)) continue;
    const value = field(thrown, key);
    if (value === undefined || value === null) continue;
    const n = typeof value === "number" ? value : typeof value === "string" && value.trim() !== "" ? Number(value) : NaN;
    return Number.isFinite(n) && n > 0 ? n : null;
  }
  return null;
}

const codeToken = /ZEFT_[A-Z_]+/;
const applicationField = /^([A-Za-z][A-Za-z0-9]*)\s/;

/** Turns anything thrown or answered into a `ZeftError`; never fails. */
export function toZeftError(thrown: unknown): ZeftError {
  if (thrown instanceof ZeftError) return thrown;
  const raw = rawTextOf(thrown);

  const match = codeToken.exec(raw);
  if (match && isKnownErrorCode(match[0])) {
    const code = match[0];
    let rest = raw.slice(match.index + code.length);
    if (rest.startsWith(":")) rest = rest.slice(1).replace(/^\s+/, "");
    const message = rest === "" ? errorMessage(code) : rest;
    let fieldName: string | undefined;
    if (code === "ZEFT_INVALID_APPLICATION") fieldName = applicationField.exec(rest)?.[1];
    return new ZeftError(code, message, thrown, fieldName);
  }

  const lower = raw.toLowerCase();
  const name = field(thrown, "name");
  if (networkWords.some((w) => lower.includes(w)) || name === "AbortError" || name === "FunctionsFetchError") {
    return new ZeftError("ZEFT_OFFLINE", errorMessage("ZEFT_OFFLINE"), thrown);
  }

  const dbCode = field(thrown, "code");
  if (typeof dbCode === "string") {
    const mapped = pgCodeToErrorCode(dbCode);
    if (mapped) return new ZeftError(mapped, errorMessageWithDetail(mapped, raw), thrown);
  }

  const status = statusOf(thrown);
  if (status !== null) {
    const mapped = httpStatusToErrorCode(status);
    if (mapped) return new ZeftError(mapped, errorMessageWithDetail(mapped, raw), thrown);
  }

  // A gateway answer carries its own code (a database's "XX000", "PGRST003") in
  // place of the status; a server failure whose code nothing maps is still a
  // failure on the service's side, not an unknown one.
  const answered = field(thrown, "httpStatus");
  if (typeof answered === "number" && answered >= 500) {
    return new ZeftError("ZEFT_INTERNAL", errorMessageWithDetail("ZEFT_INTERNAL", raw), thrown);
  }

  return new ZeftError("ZEFT_UNKNOWN", raw, thrown);
}

/**
 * Reads the reply of a service function that answered outside 200..299.
 * A coded body wins; a 404 otherwise means the function is not deployed.
 */
export function edgeFunctionError(status: number, body: unknown, cause: unknown): ZeftError | null {
  const code = field(body, "code");
  if (typeof code === "string" && code.startsWith("ZEFT_")) {
    const message = field(body, "message");
    const text = `${code}: ${typeof message === "string" ? message : ""}`;
    const e = toZeftError(text);
    return new ZeftError(e.code, e.message, text, e.field);
  }
  if (status === 404) return new ZeftError("ZEFT_SERVICE_MISSING", errorMessage("ZEFT_SERVICE_MISSING"), cause);
  return null;
}

export interface FailureView {
  code: string;
  kind: "error" | "warn";
  text: string;
  detail?: string;
  transient: boolean;
  denied: boolean;
}

/** Lowers the first letter, unless the first word is an abbreviation or a number ("ZEFT", "USB", "404"). */
export function lowerFirst(text: string): string {
  const firstWord = /^\S*/.exec(text)?.[0] ?? "";
  if (firstWord.length > 1 && firstWord === firstWord.toUpperCase()) return text;
  if (text === "") return text;
  const first = String.fromCodePoint(text.codePointAt(0) ?? 0);
  return first.toLowerCase() + text.slice(first.length);
}

/** What a screen shows for one failure; shows nothing itself. */
export function describeFailure(thrown: unknown, action: string): FailureView {
  const e = toZeftError(thrown);
  const denied = deniedCodes.has(e.code);
  if (e.code === "ZEFT_OFFLINE") {
    return {
      code: e.code,
      kind: "warn",
      text: translate("{action} could not reach the ZEFT service — this machine is offline.", {
        action: translate(action),
      }),
      detail: translate("The work on screen is untouched. Try again when the connection is back."),
      transient: true,
      denied: false,
    };
  }
  const message = e.message === "" ? errorMessage(e.code) : e.message;
  const kind = denied ? "error" : e.isTransient ? "warn" : "error";
  const view: FailureView = {
    code: e.code,
    kind,
    text: `${translate(action)} — ${lowerFirst(translate(message))}`,
    transient: e.isTransient,
    denied,
  };
  const hint = failureHints[e.code];
  if (hint !== undefined) view.detail = translate(hint);
  return view;
}

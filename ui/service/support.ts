// Diagnostic reports (`diagnosticsApi`) and support requests (`supportApi`),
// as the diagnostics and support dialogs file them.
import { isMissingFunction, type ServiceClient } from "./calls";
import { toZeftError } from "../foundation/errors";
import type { Envelope } from "./gateway";
import { rowsOf, rpcData, textOrNull } from "./answers";

/** The input of a diagnostic report. */
export interface DiagnosticReport {
  log?: string | null;
  /** What happened, in the user's words. */
  note?: string | null;
  appVersion?: string | null;
  platform?: string | null;
  arch?: string | null;
  hostname?: string | null;
  /** The per-computer identifier. */
  fingerprint?: string | null;
  /** The log was cut to its newest part. */
  truncated?: boolean;
  /** How many secrets of each kind were taken out of the log. */
  redactions?: Record<string, number>;
}

/** A filed support request as the service answered it. */
export interface SupportRequest {
  id: string;
  body: string;
  language: string;
  status: string;
  createdAt: string | null;
  /** The remote-desk id given, or null. */
  anydesk: string | null;
  /** The time window given, or null. */
  window: string | null;
}

/** What the callers tell about the computer: build, machine, platform, and for a cut problem cutProblem and cutJob. */
export type SupportFacts = Record<string, unknown>;

export function diagnosticsApi(client: ServiceClient) {
  return {
    async submit(report: DiagnosticReport): Promise<{ id: string; createdAt: string }> {
      const data = await rpcData(client, "submit_diagnostic_report", {
        p_log: report.log ?? null,
        p_note: report.note ?? null,
        p_app_version: report.appVersion ?? null,
        p_platform: report.platform ?? null,
        p_arch: report.arch ?? null,
        p_hostname: report.hostname ?? null,
        p_fingerprint: report.fingerprint ?? null,
        p_truncated: report.truncated ?? false,
        p_redactions: report.redactions ?? {},
      });
      // An empty answer still means the report went in.
      const first = rowsOf<Record<string, unknown>>(data)[0];
      const id = first?.id;
      const createdAt = first?.created_at;
      return {
        id: id === null || id === undefined ? "" : String(id),
        createdAt: typeof createdAt === "string" && createdAt !== "" ? createdAt : new Date().toISOString(),
      };
    },
  };
}

export function supportApi(client: ServiceClient) {
  return {
    /** The remote-desk id the service holds for this shop, or null (also when the service has no such call). */
    async myAnydesk(): Promise<string | null> {
      const answer = (await client.driver.rpc("my_anydesk", {})) as Envelope<unknown>;
      if (answer.error) {
        if (isMissingFunction(answer.error)) return null;
        throw toZeftError(answer.error);
      }
      return typeof answer.data === "string" && answer.data !== "" ? answer.data : null;
    },

    async file(body: string, facts?: SupportFacts | null, options: { anydesk?: string | null; window?: string | null } = {}): Promise<SupportRequest> {
      const args: Record<string, unknown> = { p_body: body, p_facts: facts ?? {} };
      const anydesk = options.anydesk?.trim() ?? "";
      const window = options.window?.trim() ?? "";
      if (anydesk !== "") args.p_anydesk = anydesk;
      if (window !== "") args.p_window = window;
      const row = rowsOf<Record<string, unknown>>(await rpcData(client, "file_support_request", args))[0];
      if (row === undefined || row === null) throw toZeftError("ZEFT_INTERNAL: the request was filed but the server said nothing back");
      return {
        id: String(row.id),
        body: String(row.body ?? body),
        language: String(row.language ?? ""),
        status: String(row.status ?? ""),
        createdAt: textOrNull(row.created_at),
        anydesk: textOrNull(row.anydesk_id),
        window: textOrNull(row.window_note),
      };
    },
  };
}

export type DiagnosticsApi = ReturnType<typeof diagnosticsApi>;
export type SupportApi = ReturnType<typeof supportApi>;

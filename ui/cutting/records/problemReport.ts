// The operator's report of a bad cut: a support request in Russian for the
// people at ZEFT, the program's log (secrets taken out) sent alongside, and a
// plotter check-in so that the back office sees this computer's set-up.
import { toZeftError } from "../../foundation/errors";
import { log } from "../../foundation/log";
import { productVersion } from "../../foundation/product";
import { diagnosticsLog } from "../../foundation/shell";
import { serviceClient, type ServiceClient } from "../../service/client";
import { sessionStore } from "../../service/session";
import { redactSecrets } from "../../service/support/redact";
import { diagnosticReportHeader } from "../../service/support/report";
import type { DiagnosticsLogReply } from "../../service/support/DiagnosticsPanel";
import { plotterCheckIn } from "../checkin/checkIn";

/** What the operator can say went wrong, in the order offered. */
export const cutProblemKinds = ["nothing", "wrong-place", "mirrored", "wrong-size", "torn", "other"] as const;
export type CutProblemChoice = (typeof cutProblemKinds)[number];
/** A report may also say that the send itself failed. */
export type CutProblemKind = CutProblemChoice | "send-failed";

/** Each kind's words in the report, as support reads them (Russian, never translated). */
export const cutProblemWords: Readonly<Record<CutProblemKind, string>> = {
  nothing: "плоттер ничего не сделал",
  "wrong-place": "вырезал не в том месте",
  mirrored: "вырезал зеркально",
  "wrong-size": "не тот размер",
  torn: "резал криво или рвал плёнку",
  other: "другое",
  "send-failed": "задание не ушло на плоттер",
};

export interface SentFacts {
  bytes: number;
  transport: string;
  delivery: string | null;
}

export interface CutProblem {
  kind: CutProblemKind;
  note: string;
  jobId: string | null;
  pattern: string | null;
  scope: "blank" | "selection" | null;
  machine: string | null;
  destination: string | null;
  driver: string | null;
  /** The driver that was replaced by `driver`, or null. */
  standInFor: string | null;
  sent: SentFacts | null;
  error: string | null;
  /** What the program fixed by itself, or null. */
  autoFix: string | null;
}

export interface CutProblemFiled {
  /** The support request was accepted. */
  filed: boolean;
  logSent: boolean;
  error: string | null;
}

/** The longest report text; a longer one is cut and ends in "…". */
export const reportMaxChars = 3900;
/** The longest note of the diagnostic report sent with it. */
export const logNoteMaxChars = 1000;
export const noServiceForReport = "no service is configured in this build";

const filled = (value: string | null | undefined): value is string => typeof value === "string" && value.trim() !== "";

/** The first `max` characters (whole characters, not halves of one). */
function firstChars(text: string, max: number): string {
  const chars = Array.from(text);
  return chars.length <= max ? text : chars.slice(0, max).join("");
}

/** The report text of a cut problem, at most 3900 characters. */
export function cutProblemReport(problem: CutProblem): string {
  const lines = [`Проблема с резкой: ${cutProblemWords[problem.kind]}.`];
  if (filled(problem.note)) lines.push("", problem.note.trim());
  lines.push("", "—");
  let job = `Задание: ${filled(problem.jobId) ? problem.jobId : "не создано"}`;
  if (filled(problem.pattern)) job += ` · ${problem.pattern}`;
  if (problem.scope === "blank") job += " · детали на бланке";
  else if (problem.scope === "selection") job += " · выбранные детали";
  lines.push(job);
  const plotter = [problem.machine, problem.destination].filter(filled);
  if (plotter.length > 0) lines.push(`Плоттер: ${plotter.join(" · ")}`);
  if (filled(problem.driver)) {
    lines.push(`Драйвер: ${problem.driver}${filled(problem.standInFor) ? ` (вместо непроверенного ${problem.standInFor})` : ""}`);
  }
  if (problem.sent) {
    const { bytes, transport, delivery } = problem.sent;
    lines.push(`Отправлено: ${bytes} байт, ${transport}${filled(delivery) ? `, ${delivery}` : ""}`);
  }
  if (filled(problem.error)) lines.push(`Ошибка: ${problem.error}`);
  if (filled(problem.autoFix)) lines.push(`Исправлено в программе автоматически: ${problem.autoFix}`);
  const text = lines.join("\n");
  return Array.from(text).length > reportMaxChars ? `${firstChars(text, reportMaxChars - 1)}…` : text;
}

function webViewPlatform(): string | null {
  const platform = typeof navigator !== "undefined" ? navigator.platform : "";
  return typeof platform === "string" && platform !== "" ? platform : null;
}

/** Files the support request; answers whether it was accepted and, if not, why. */
async function fileRequest(client: ServiceClient, text: string, problem: CutProblem): Promise<{ filed: boolean; error: string | null }> {
  const { machineLabel } = sessionStore.getState();
  const facts = { build: productVersion, machine: machineLabel ?? null, platform: webViewPlatform(), cutProblem: problem.kind, cutJob: problem.jobId };
  try {
    await client.support.file(text, facts);
    return { filed: true, error: null };
  } catch (thrown) {
    return { filed: false, error: toZeftError(thrown).message };
  }
}

/** Sends the program's log, secrets taken out, with the report as its note; answers whether it went. */
async function sendLog(client: ServiceClient, text: string): Promise<boolean> {
  try {
    const reply = await diagnosticsLog<DiagnosticsLogReply>();
    const logText = typeof reply?.text === "string" ? reply.text : "";
    if (logText.trim() === "") return false;
    const redacted = redactSecrets(logText);
    const { machineLabel, fingerprint, user } = sessionStore.getState();
    const head = diagnosticReportHeader(
      { appVersion: productVersion, platform: null, arch: null, hostname: machineLabel, fingerprint, shopName: user?.shopName ?? null, note: text },
      new Date(),
    );
    await client.diagnostics.submit({
      log: head + redacted.text,
      note: firstChars(text, logNoteMaxChars),
      appVersion: productVersion,
      platform: webViewPlatform(),
      arch: null,
      hostname: machineLabel,
      fingerprint,
      truncated: reply?.truncated === true,
      redactions: redacted.redactions,
    });
    return true;
  } catch (thrown) {
    log.info("cut problem: log not sent", { error: toZeftError(thrown).message });
    return false;
  }
}

/** Files the report and the log together, then checks in with the plotter service. */
export async function fileCutProblem(problem: CutProblem): Promise<CutProblemFiled> {
  const client = serviceClient();
  if (client === null) return { filed: false, logSent: false, error: noServiceForReport };
  const text = cutProblemReport(problem);
  const [request, logSent] = await Promise.all([fileRequest(client, text, problem), sendLog(client, text)]);
  await plotterCheckIn("cut-problem");
  return { filed: request.filed, logSent, error: request.error };
}

// The Diagnostics dialog: the program's log with its secrets taken out, a
// line from the user, and a head of facts, sent to ZEFT or copied.
import { useEffect, useMemo, useState } from "react";
import { DialogFrame } from "../../foundation/DialogFrame";
import { toZeftError } from "../../foundation/errors";
import { productVersion } from "../../foundation/product";
import { diagnosticsLog, diagnosticsSubmitHook, hasShop, inDesktopShell } from "../../foundation/shell";
import { translate } from "../../foundation/translate";
import { useLanguage } from "../../foundation/useLanguage";
import { serviceClient } from "../client";
import { sessionStore } from "../session";
import type { DiagnosticReport } from "../support";
import { describeRedactions, redactSecrets } from "./redact";
import { diagnosticReportHeader, formatBytes, type ReportFacts } from "./report";

/** The reply of `diagnostics_log`. */
export interface DiagnosticsLogReply {
  dir: string;
  files: Array<{ name: string; bytes: number }>;
  text: string;
  totalBytes: number;
  truncated: boolean;
}

// Shown in English whatever the interface language: support reads them back.
export const diagnosticsReasons = {
  browser: "Running in a browser — there is no log file here. The console has these lines instead.",
  signIn: "Sign in first — a report is filed against your shop.",
  noShop: "This account is not part of a shop yet, so there is nothing to file the report against.",
  emptyLog: "There is nothing in the log yet.",
  noService: "No service is configured in this build, so there is nowhere to send it. Copy it instead.",
} as const;

export const sentLineText = "Sent. ZEFT can see it now — mention the time if you ring them.";
export const redactedLineText = "{n} value(s) that looked like a key or a token were removed before this could be sent: {what}.";

type LogState = { status: "reading" } | { status: "ready"; log: DiagnosticsLogReply | null } | { status: "failed" };

function webViewPlatform(): string | null {
  const platform = typeof navigator !== "undefined" ? navigator.platform : "";
  return typeof platform === "string" && platform !== "" ? platform : null;
}

async function writeClipboard(text: string): Promise<void> {
  const clipboard = typeof navigator !== "undefined" ? navigator.clipboard : undefined;
  if (!clipboard || typeof clipboard.writeText !== "function") throw new Error("no clipboard");
  await clipboard.writeText(text);
}

export function DiagnosticsPanel({ onClose, initialNote = "" }: { onClose: () => void; initialNote?: string }) {
  useLanguage();
  const user = sessionStore((s) => s.user);
  const machineLabel = sessionStore((s) => s.machineLabel);
  const fingerprint = sessionStore((s) => s.fingerprint);
  const [logState, setLogState] = useState<LogState>({ status: "reading" });
  const [note, setNote] = useState(initialNote);
  const [sending, setSending] = useState(false);
  const [sentId, setSentId] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    diagnosticsLog<DiagnosticsLogReply>().then(
      (log) => live && setLogState({ status: "ready", log: log ?? null }),
      (thrown: unknown) => {
        if (!live) return;
        setLogState({ status: "failed" });
        setError(translate(toZeftError(thrown).message));
      },
    );
    return () => {
      live = false;
    };
  }, []);

  const log = logState.status === "ready" ? logState.log : null;
  const redacted = useMemo(() => (log ? redactSecrets(typeof log.text === "string" ? log.text : "") : null), [log]);
  const hookSubmit = diagnosticsSubmitHook();

  let reason: string | null = null;
  if (!inDesktopShell && !hookSubmit) reason = diagnosticsReasons.browser;
  else if (serviceClient() !== null || hookSubmit) {
    if (!user) reason = diagnosticsReasons.signIn;
    else if (!hasShop(user)) reason = diagnosticsReasons.noShop;
    else if (!redacted || redacted.text.trim() === "") reason = diagnosticsReasons.emptyLog;
  } else reason = diagnosticsReasons.noService;

  const head = (now: Date) => {
    const facts: ReportFacts = { appVersion: productVersion, platform: null, arch: null, hostname: machineLabel, fingerprint, shopName: user?.shopName ?? null, note };
    return diagnosticReportHeader(facts, now);
  };

  const send = async () => {
    if (reason !== null || sending || sentId !== null || !redacted) return;
    setError(null);
    setSending(true);
    const trimmed = note.trim();
    const report: DiagnosticReport = {
      log: head(new Date()) + redacted.text,
      note: trimmed === "" ? null : trimmed,
      appVersion: productVersion,
      platform: webViewPlatform(),
      arch: null,
      hostname: machineLabel,
      fingerprint,
      truncated: log?.truncated === true,
      redactions: redacted.redactions,
    };
    try {
      const answer = hookSubmit ? await hookSubmit(report) : await serviceClient()!.diagnostics.submit(report);
      const id = (answer as { id?: unknown } | null | undefined)?.id;
      if (typeof id === "string" && id !== "") setSentId(id);
    } catch (thrown) {
      setError(translate(toZeftError(thrown).message));
    } finally {
      setSending(false);
    }
  };

  const copy = () => {
    if (!redacted) return;
    writeClipboard(head(new Date()) + redacted.text).catch(() => {
      // The log stays on screen to be selected by hand.
    });
  };

  const sizeText = log ? `${formatBytes(log.totalBytes)}${log.truncated ? translate(" — the most recent part") : ""}` : "—";
  const facts: Array<[string, string]> = [
    ["Build", productVersion],
    ["Machine", machineLabel || "—"],
    ["Shop", user?.shopName || "—"],
    ["Log", sizeText],
  ];
  const counts = redacted ? describeRedactions(redacted.redactions) : { total: 0, what: "" };
  const sent = sentId !== null;

  return (
    <DialogFrame
      onClose={onClose}
      title={translate("Diagnostics")}
      titleId="diag-title"
      closeGlyph="×"
      className="diag"
      closeOnOutside
      boxProps={{ "aria-labelledby": "diag-title", "data-testid": "diagnostics" }}
    >
      <div className="dlg__body diag__body">
        <p className="fields__note">
          {translate(
            "This is what this computer has written down about what the app did. Sending it to ZEFT is how support sees what happened. Nothing is sent until you press the button.",
          )}
        </p>
        <dl className="facts">
          {facts.map(([label, value]) => (
            <div key={label} className="facts__row">
              <dt className="facts__label">{label}</dt>
              <dd className="facts__value">{value}</dd>
            </div>
          ))}
        </dl>
        {log && (
          <p className="fields__note" data-testid="diag-path">
            {translate("The files are in")} <code className="diag__dir">{log.dir}</code>
            {log.files.length > 1 ? ` (${translate("{n} of them", { n: log.files.length })})` : ""}.
          </p>
        )}
        <label className="fields__label" htmlFor="diag-note">
          {translate("What were you doing? One line is enough — it is usually the whole diagnosis.")}
        </label>
        <textarea
          id="diag-note"
          className="diag__note"
          data-testid="diag-note"
          rows={2}
          value={note}
          placeholder={translate("e.g. pressed Send in the Plot dialog and the window froze")}
          onChange={(e) => setNote(e.target.value)}
        />
        {counts.total > 0 && (
          <p className="diag__redacted" data-testid="diag-redacted">
            {translate(redactedLineText, { n: counts.total, what: counts.what })}
          </p>
        )}
        <pre className="diag__log" data-testid="diag-log">
          {logState.status === "reading" ? translate("Reading the log…") : (redacted?.text ?? "")}
        </pre>
        <p className="diag__error" data-testid="diag-error" role="alert">
          {error ?? ""}
        </p>
        {sent && (
          <p className="diag__sent" data-testid="diag-sent">
            {translate(sentLineText)}
          </p>
        )}
        {!sent && reason !== null && (
          <p className="diag__why" data-testid="diag-why">
            {reason}
          </p>
        )}
      </div>
      <div className="dlg__foot">
        <button type="button" className="btn" data-testid="diag-copy" disabled={!redacted} onClick={copy}>
          {translate("Copy")}
        </button>
        <span className="dlg__spacer" />
        <button
          type="button"
          className="btn btn--primary"
          data-testid="diag-send"
          title={reason ?? undefined}
          disabled={reason !== null || sending || sent}
          onClick={() => void send()}
        >
          {translate(sent ? "Sent" : sending ? "Sending…" : "Send to ZEFT")}
        </button>
        <button type="button" className="btn" onClick={onClose}>
          {translate("Close")}
        </button>
      </div>
    </DialogFrame>
  );
}

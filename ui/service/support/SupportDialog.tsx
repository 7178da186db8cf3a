// The Support dialog: a written request with a few facts about this computer,
// a remote-desk number for a connection, and the support e-mail address.
import { useEffect, useRef, useState } from "react";
import { DialogFrame } from "../../foundation/DialogFrame";
import { productVersion } from "../../foundation/product";
import { inDesktopShell, isWindowsShell, openRemoteDeskDownload, remoteSupportStart, shellInfo, type ShellInfo } from "../../foundation/shell";
import { translate } from "../../foundation/translate";
import { useLanguage } from "../../foundation/useLanguage";
import { toZeftError } from "../../foundation/errors";
import { serviceClient } from "../client";
import { sessionStore } from "../session";
import { supportAddress } from "../settings";

export type RemoteState = "idle" | "starting" | "on" | "noid" | "failed";

export const filedWithNumberText = "Sent. We will pick a time inside your window and email you when we will connect.";
export const filedText = "Sent. A person reads it and answers by email — nothing else is needed from you.";
export const tooShortText = "Write what happened — a line or two is enough.";
export const copiedText = "Copied.";
export const clipboardRefusedText = "This computer would not let the app write to the clipboard. The address is selected — press Ctrl+C.";

const minimumMessage = 5;

export function SupportDialog({ onClose, onDiagnostics }: { onClose: () => void; onDiagnostics: () => void }) {
  useLanguage();
  const user = sessionStore((s) => s.user);
  const machineLabel = sessionStore((s) => s.machineLabel);
  const [info, setInfo] = useState<ShellInfo | null | undefined>(undefined);
  const [message, setMessage] = useState("");
  const [anydesk, setAnydesk] = useState("");
  const [timeWindow, setTimeWindow] = useState("");
  const [sending, setSending] = useState(false);
  const [filed, setFiled] = useState<string | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  const [copied, setCopied] = useState<string | null>(null);
  const [remote, setRemote] = useState<RemoteState>("idle");
  const numberRef = useRef<HTMLInputElement>(null);
  const emailRef = useRef<HTMLInputElement>(null);
  const canFile = serviceClient() !== null && user !== null;
  const windows = isWindowsShell(info);

  useEffect(() => {
    let live = true;
    shellInfo().then(
      (answer) => live && setInfo(answer ?? null),
      () => live && setInfo(null),
    );
    return () => {
      live = false;
    };
  }, []);

  useEffect(() => {
    if (!canFile) return;
    let live = true;
    serviceClient()!
      .support.myAnydesk()
      .then((id) => {
        if (live && typeof id === "string" && id !== "") setAnydesk((typed) => (typed === "" ? id : typed));
      })
      .catch(() => {
        // Without the number the field simply stays empty.
      });
    return () => {
      live = false;
    };
  }, [canFile]);

  useEffect(() => {
    if (remote === "noid") numberRef.current?.focus();
  }, [remote]);

  const platformText = inDesktopShell ? (info === undefined ? "…" : info ? `${info.platform} · ${info.arch}` : "—") : translate("a browser (development build)");
  const trimmed = message.trim();

  const file = async () => {
    if (trimmed.length < minimumMessage) {
      setProblem(translate(tooShortText));
      return;
    }
    setProblem(null);
    setSending(true);
    try {
      await serviceClient()!.support.file(trimmed, { build: productVersion, machine: machineLabel ?? null, platform: platformText }, { anydesk, window: timeWindow });
      setMessage("");
      setFiled(translate(anydesk.trim() !== "" ? filedWithNumberText : filedText));
    } catch (thrown) {
      setProblem(thrown instanceof Error || (typeof thrown === "object" && thrown !== null && "message" in thrown) ? translate(toZeftError(thrown).message) : translate("The message did not go."));
    } finally {
      setSending(false);
    }
  };

  const startRemote = async () => {
    setRemote("starting");
    try {
      const id = await remoteSupportStart<unknown>();
      if (typeof id === "string" && id.trim() !== "") {
        setAnydesk(`RustDesk ${id.trim()}`);
        setRemote("on");
      } else {
        setAnydesk("RustDesk ");
        setRemote("noid");
      }
    } catch {
      setRemote("failed");
    }
  };

  const getAnyDesk = () => {
    openRemoteDeskDownload().catch((thrown: unknown) => setProblem(translate(toZeftError(thrown).message)));
  };

  const copyAddress = async () => {
    emailRef.current?.select();
    try {
      const clipboard = typeof navigator !== "undefined" ? navigator.clipboard : undefined;
      if (!clipboard || typeof clipboard.writeText !== "function") throw new Error("no clipboard");
      await clipboard.writeText(supportAddress);
      setCopied(translate(copiedText));
    } catch {
      emailRef.current?.select();
      setCopied(translate(clipboardRefusedText));
    }
  };

  const machineFact = machineLabel ? `${machineLabel} · ${platformText}` : platformText;
  const facts: Array<[string, string]> = [
    ["Build", productVersion],
    ["This machine", machineFact || "—"],
    ["Shop", user?.shopName || "—"],
  ];

  const lead = canFile
    ? "Write here and a person answers. Say what you were doing and what the screen said; the lines under the box go with your message."
    : "Write to ZEFT and a person answers. Say what you were doing and what the screen said, and quote the lines under the address.";

  return (
    <DialogFrame
      onClose={onClose}
      title={translate("Support")}
      titleId="support-title"
      closeGlyph="×"
      size="narrow"
      className="support"
      closeOnOutside
      boxProps={{ "aria-labelledby": "support-title", "data-testid": "support" }}
    >
      <div className="dlg__body support__body">
        <p className="fields__note">{translate(lead)}</p>
        {canFile && filed === null && (
          <div className="support__form">
            <label className="fields__label" htmlFor="support-body">
              {translate("What happened")}
            </label>
            <textarea
              id="support-body"
              className="support__text"
              data-testid="support-body"
              rows={4}
              value={message}
              placeholder={translate("The plotter stopped halfway through a cut and the window said nothing.")}
              onChange={(e) => setMessage(e.target.value)}
            />
            <label className="fields__label" htmlFor="support-anydesk">
              {translate(windows ? "Remote access number, if you want us to connect" : "AnyDesk number, if you want us to connect")}
            </label>
            <div className="support__row">
              <input
                ref={numberRef}
                id="support-anydesk"
                className="fields__in"
                data-testid="support-anydesk"
                maxLength={64}
                value={anydesk}
                placeholder="123 456 789"
                onChange={(e) => setAnydesk(e.target.value)}
              />
              {windows ? (
                <button type="button" className="btn btn--small" data-testid="support-remote" disabled={remote === "starting"} onClick={() => void startRemote()}>
                  {translate(remote === "starting" ? "Starting…" : "Turn on remote access")}
                </button>
              ) : (
                <button type="button" className="btn btn--small" data-testid="support-get-anydesk" onClick={getAnyDesk}>
                  {translate("Get AnyDesk")}
                </button>
              )}
            </div>
            {windows && remote === "starting" && (
              <p className="fields__note" data-testid="support-remote-starting">
                {translate("The first time, ZEFT downloads the remote access program (about 26 MB) — it can take a minute. After that it starts at once, updates included.")}
              </p>
            )}
            {windows && remote === "on" && (
              <p className="fields__note" data-testid="support-remote-on">
                {translate("Remote access is on: a RustDesk window has opened and its number is in the box. Keep it open — when ZEFT connects, press Accept in it.")}
              </p>
            )}
            {windows && remote === "noid" && (
              <p className="fields__note" data-testid="support-remote-noid">
                {translate("A RustDesk window has opened. Type the ID it shows into the box, keep the window open, and press Accept when ZEFT connects.")}
              </p>
            )}
            {windows && remote === "failed" && (
              <div className="support__row" data-testid="support-remote-failed">
                <p className="fields__note">{translate("Remote access did not start on this computer. AnyDesk does the same job:")}</p>
                <button type="button" className="btn btn--small" data-testid="support-get-anydesk" onClick={getAnyDesk}>
                  {translate("Get AnyDesk")}
                </button>
              </div>
            )}
            <label className="fields__label" htmlFor="support-window">
              {translate("When it suits you")}
            </label>
            <input
              id="support-window"
              className="fields__in"
              data-testid="support-window"
              maxLength={200}
              value={timeWindow}
              placeholder={translate("Today after 14:00, or tomorrow morning")}
              onChange={(e) => setTimeWindow(e.target.value)}
            />
            <div className="support__row">
              <button
                type="button"
                className="btn btn--primary btn--small"
                data-testid="support-send"
                disabled={sending || trimmed.length < minimumMessage}
                onClick={() => void file()}
              >
                {translate(sending ? "Sending…" : "Send to ZEFT")}
              </button>
            </div>
          </div>
        )}
        {filed !== null && (
          <p className="support__filed" data-testid="support-filed">
            {filed}
          </p>
        )}
        {problem !== null && (
          <p className="diag__error" data-testid="support-problem" role="alert">
            {problem}
          </p>
        )}
        <label className="fields__label" htmlFor="support-email">
          {translate(canFile ? "Or by email" : "Email")}
        </label>
        <div className="support__row">
          <input
            ref={emailRef}
            id="support-email"
            className="fields__in"
            data-testid="support-email"
            readOnly
            value={supportAddress}
            onFocus={(e) => e.currentTarget.select()}
          />
          <button type="button" className="btn btn--small" data-testid="support-copy" onClick={() => void copyAddress()}>
            {translate("Copy")}
          </button>
        </div>
        {copied !== null && (
          <p className="fields__note" data-testid="support-copied">
            {copied}
          </p>
        )}
        <h3 className="support__heading">{translate(canFile ? "Sent with your message" : "What to tell them")}</h3>
        <dl className="facts" data-testid="support-facts">
          {facts.map(([label, value]) => (
            <div key={label} className="facts__row">
              <dt className="facts__label">{translate(label)}</dt>
              <dd className="facts__value">{value}</dd>
            </div>
          ))}
        </dl>
        <p className="fields__note">
          {translate(
            "If something went wrong rather than being unclear, send the log with it: it carries what the app did and Diagnostics shows you all of it before anything leaves.",
          )}
        </p>
      </div>
      <div className="dlg__foot">
        <button
          type="button"
          className="btn"
          data-testid="support-diagnostics"
          onClick={() => {
            onClose();
            onDiagnostics();
          }}
        >
          {translate("Diagnostics…")}
        </button>
        <span className="dlg__spacer" />
        <button type="button" className="btn" onClick={onClose}>
          {translate("Close")}
        </button>
      </div>
    </DialogFrame>
  );
}

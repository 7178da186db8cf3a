// The legal gate: lists the documents this shop still has to accept, shows
// each one in full and records the acceptance. Every refresh sets the session
// store's `legalBlocking`, which the boot gate and the plot dialog read.
import { useCallback, useEffect, useRef, useState } from "react";
import { DialogFrame } from "../../foundation/DialogFrame";
import { log } from "../../foundation/log";
import { reportFailure } from "../../foundation/notices";
import { currentLanguage, translate } from "../../foundation/translate";
import { uiScaleStyle, uiSizeStore } from "../../foundation/uiSize";
import { useLanguage } from "../../foundation/useLanguage";
import { toZeftError } from "../../foundation/errors";
import { serviceClient } from "../client";
import { sessionStore } from "../session";
import { loadLegalText } from "./documents";
import { legalBlockingTitles, listedLegalRows, toLegalDocumentState, type LegalDocumentState } from "./rows";

/** A date-time text as a date in the interface's language. */
function localDate(iso: string): string {
  const when = new Date(iso);
  if (Number.isNaN(when.getTime())) return iso;
  return when.toLocaleDateString(currentLanguage() === "ru" ? "ru-RU" : "en-GB");
}

interface ReaderView {
  row: LegalDocumentState;
  /** The text, or null until it has loaded. */
  text: string | null;
}

export function LegalGate() {
  useLanguage();
  const scale = uiSizeStore((s) => s.scale);
  const shopId = sessionStore((s) => s.user?.shopId ?? null);
  const [rows, setRows] = useState<LegalDocumentState[]>([]);
  const [later, setLater] = useState(false);
  const [reading, setReading] = useState<ReaderView | null>(null);
  const [recording, setRecording] = useState(false);
  // Only the newest refresh and the newest opened text may land.
  const refreshes = useRef(0);
  const openings = useRef(0);

  const refresh = useCallback(async () => {
    const mine = ++refreshes.current;
    const { setLegalBlocking } = sessionStore.getState();
    const client = serviceClient();
    if (!client) {
      setRows([]);
      setLegalBlocking([]);
      return;
    }
    try {
      const answered = (await client.auth.legalState()).map(toLegalDocumentState);
      if (refreshes.current !== mine) return;
      const hasShop = Boolean(sessionStore.getState().user?.shopId);
      setRows(answered);
      setLegalBlocking(legalBlockingTitles(answered, hasShop));
    } catch (e) {
      if (refreshes.current !== mine) return;
      // Not being able to read the state never shuts the program.
      log.warn("legal state unreadable", { code: toZeftError(e).code });
      setRows([]);
      setLegalBlocking([]);
    }
  }, []);

  useEffect(() => {
    void refresh();
    // A gate that is gone, or whose user changed shop, must not set `legalBlocking` from an old answer.
    return () => {
      refreshes.current++;
    };
  }, [refresh, shopId]);

  const listed = listedLegalRows(rows);
  const anyBlocking = listed.some((row) => row.blocking);

  const read = (row: LegalDocumentState) => {
    const mine = ++openings.current;
    setReading({ row, text: null });
    loadLegalText(row.code).then(
      (text) => {
        if (openings.current === mine) setReading({ row, text: text ?? "" });
      },
      (e: unknown) => {
        if (openings.current === mine) reportFailure(e, "Reading the agreement");
      },
    );
  };

  const back = () => {
    openings.current++;
    setReading(null);
  };

  const accept = async () => {
    if (!reading || reading.text === null || recording) return;
    const client = serviceClient();
    if (!client) return;
    const { row } = reading;
    setRecording(true);
    try {
      await client.auth.acceptLegal(row.code, row.material_version, sessionStore.getState().fingerprint);
      await refresh();
      back();
    } catch (e) {
      reportFailure(e, "Accepting");
      await refresh();
    } finally {
      setRecording(false);
    }
  };

  if (!shopId || listed.length === 0 || (later && !anyBlocking)) return null;

  return (
    <DialogFrame
      title={reading ? reading.row.title : translate("Before you carry on")}
      titleId="legal-gate-title"
      size="wide"
      className="legal"
      overlayStyle={uiScaleStyle(scale)}
      boxProps={{ "aria-labelledby": "legal-gate-title", "data-testid": "legal-gate" }}
    >
      {reading ? (
        <>
          <div className="dlg__body">
            {reading.text === null ? (
              <p className="legal__wait" data-testid="legal-text">
                {translate("Reading…")}
              </p>
            ) : (
              <pre className="legal__text" data-testid="legal-text">
                {reading.text}
              </pre>
            )}
          </div>
          <div className="dlg__foot">
            <button type="button" className="btn" data-testid="legal-back" onClick={back}>
              {translate("Back")}
            </button>
            <span className="dlg__spacer" />
            <button
              type="button"
              className="btn btn--primary"
              data-testid="legal-accept"
              disabled={reading.text === null || recording}
              onClick={() => void accept()}
            >
              {recording ? translate("Recording…") : translate("I accept on behalf of this business")}
            </button>
          </div>
        </>
      ) : (
        <>
          <div className="dlg__body legal__list">
            <p className="legal__lead" data-testid="legal-lead">
              {anyBlocking
                ? translate("Until these are accepted the program stays shut. There is nothing to lose by reading them first — they are here, in full.")
                : translate("These need accepting. Nothing is blocked yet; you can carry on and come back to them.")}
            </p>
            <ul className="legal__items">
              {listed.map((row) => (
                <li key={row.code} className="legal__item" data-testid={`legal-item-${row.code}`}>
                  <div className="legal__what">
                    <div>
                      <strong>{row.title}</strong> <span className="legal__version">{translate("version {v}", { v: row.version })}</span>
                    </div>
                    <div className="legal__when" data-testid={`legal-when-${row.code}`} data-blocking={row.blocking ? "true" : undefined}>
                      {row.blocking
                        ? translate("needed now")
                        : translate("needed from {date}", { date: localDate(row.enforced_from ?? "") })}
                    </div>
                  </div>
                  <button type="button" className="btn" data-testid={`legal-read-${row.code}`} onClick={() => read(row)}>
                    {translate("Read")}
                  </button>
                </li>
              ))}
            </ul>
            <p className="fields__note">
              {translate("Each of these is in the program — no connection needed to read what you are agreeing to, now or in three years.")}
            </p>
          </div>
          {!anyBlocking && (
            <div className="dlg__foot">
              <span className="dlg__spacer" />
              <button type="button" className="btn" data-testid="legal-later" onClick={() => setLater(true)}>
                {translate("Not now")}
              </button>
            </div>
          )}
        </>
      )}
    </DialogFrame>
  );
}

// The reader of one legal document: the sign-up consent and other screens
// open it by code; it shows the text exactly as it travels in the program.
import { useCallback, useRef, useState, type ReactElement } from "react";
import { DialogFrame } from "../../foundation/DialogFrame";
import { reportFailure } from "../../foundation/notices";
import { translate } from "../../foundation/translate";
import { uiScaleStyle, uiSizeStore } from "../../foundation/uiSize";
import { useLanguage } from "../../foundation/useLanguage";
import { legalDocumentTitle, loadLegalText } from "./documents";

interface ReaderDialogProps {
  code: string;
  /** The text, or null while it is being read. */
  text: string | null;
  onClose(): void;
}

function ReaderDialog({ code, text, onClose }: ReaderDialogProps) {
  useLanguage();
  const scale = uiSizeStore((s) => s.scale);
  return (
    <DialogFrame
      onClose={onClose}
      title={translate(legalDocumentTitle(code))}
      titleId="consent-reader-title"
      closeGlyph={null}
      size="wide"
      className="legal"
      overlayStyle={uiScaleStyle(scale)}
      boxProps={{ "aria-labelledby": "consent-reader-title", "data-testid": "consent-reader" }}
    >
      <div className="dlg__body">
        {text === null ? (
          <p className="legal__wait">{translate("Reading…")}</p>
        ) : (
          <pre className="legal__text" data-testid="consent-text">
            {text}
          </pre>
        )}
      </div>
      <div className="dlg__foot">
        <span className="dlg__spacer" />
        <button type="button" className="btn btn--primary" data-testid="consent-close" onClick={onClose}>
          {translate("Close")}
        </button>
      </div>
    </DialogFrame>
  );
}

/** open(code) shows the reader for that document; `reader` is the dialog to place in the page, or null while closed. */
export function LegalReader(): { open(code: string): void; reader: ReactElement | null } {
  const [shown, setShown] = useState<{ code: string; text: string | null } | null>(null);
  // Each opening has its own number, so a text that arrives after its reader closed is dropped.
  const opening = useRef(0);

  const open = useCallback((code: string) => {
    const mine = ++opening.current;
    setShown({ code, text: null });
    loadLegalText(code).then(
      (text) => {
        if (opening.current === mine) setShown({ code, text: text ?? "" });
      },
      (e: unknown) => {
        if (opening.current === mine) reportFailure(e, "Reading the agreement");
      },
    );
  }, []);

  const close = useCallback(() => {
    opening.current++;
    setShown(null);
  }, []);

  const reader = shown ? <ReaderDialog code={shown.code} text={shown.text} onClose={close} /> : null;
  return { open, reader };
}

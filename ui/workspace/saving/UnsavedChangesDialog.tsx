// The question before a tab with unsaved changes closes: what is lost, and the
// choice between closing anyway, keeping the tab and saving first.
import { useEffect, useRef } from "react";
import { DialogFrame } from "../../foundation/DialogFrame";
import { translate } from "../../foundation/translate";
import { useLanguage } from "../../foundation/useLanguage";
import { lastWrittenText } from "./unsavedText";

export interface UnsavedChangesDialogProps {
  title: string;
  /** The last save, ISO time, or null when the tab was never saved. */
  savedAt: string | null;
  versionNumber: number | null;
  onCancel(): void;
  onDiscard(): void;
  onSave(): void;
  /** Tests: the time the dialog counts from. */
  now?: number;
}

export function UnsavedChangesDialog({ title, savedAt, versionNumber, onCancel, onDiscard, onSave, now }: UnsavedChangesDialogProps) {
  useLanguage();
  const cancelRef = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    cancelRef.current?.focus();
  }, []);
  const heading = translate("Unsaved changes");
  return (
    <DialogFrame onClose={onCancel} title={heading} closeGlyph={null} size="narrow" closeOnOutside boxProps={{ "aria-label": heading, "data-testid": "unsaved-changes" }}>
      <div className="dlg__body">
        <p className="fields__note">
          {translate("{title} has changes that are not saved to the pattern server. Closing the tab drops them — nothing is kept on this machine.", { title })}
        </p>
        <p className="fields__note" data-testid="unsaved-last">
          {lastWrittenText(savedAt, versionNumber, now ?? Date.now())}
        </p>
      </div>
      <div className="dlg__foot">
        <button type="button" className="btn btn--danger" onClick={onDiscard}>
          {translate("Close without saving")}
        </button>
        <span className="dlg__spacer" />
        <button ref={cancelRef} type="button" className="btn" onClick={onCancel}>
          {translate("Cancel")}
        </button>
        <button type="button" className="btn btn--primary" onClick={onSave}>
          {translate("Save…")}
        </button>
      </div>
    </DialogFrame>
  );
}

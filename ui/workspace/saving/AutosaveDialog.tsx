// Options → Autosave: on or off, and every how many minutes. Changes apply at once.
import { useState, type ReactElement } from "react";
import { DialogFrame } from "../../foundation/DialogFrame";
import { translate } from "../../foundation/translate";
import { useLanguage } from "../../foundation/useLanguage";
import { autosaveStore } from "./autosaveStore";
import { saveRefusal } from "./save";

export function AutosaveDialog({ onClose }: { onClose(): void }): ReactElement {
  useLanguage();
  const on = autosaveStore((s) => s.on);
  const minutes = autosaveStore((s) => s.minutes);
  const [typed, setTyped] = useState<string | null>(null);
  const refusal = saveRefusal();
  return (
    <DialogFrame onClose={onClose} title={translate("Autosave")} titleId="autosave-title" size="narrow" className="autosave" boxProps={{ "aria-labelledby": "autosave-title" }}>
      <div className="dlg__body fields">
        <label className="fields__row">
          <input type="checkbox" checked={on} onChange={(e) => autosaveStore.getState().setOn(e.target.checked)} />
          <span>{translate("Save open files automatically")}</span>
        </label>
        <label className="fields__row">
          <span className="fields__label">{translate("Every")}</span>
          <input
            className="fields__in autosave__minutes"
            type="number"
            min={1}
            max={60}
            step={1}
            disabled={!on}
            aria-label={translate("Every")}
            value={typed ?? String(minutes)}
            onChange={(e) => {
              setTyped(e.target.value);
              if (e.target.value.trim() !== "") autosaveStore.getState().setMinutes(e.target.value);
            }}
            onBlur={() => setTyped(null)}
          />
          <span className="fields__unit">{translate("min")}</span>
        </label>
        <p className="fields__note">
          {translate(
            "Only a file with unsaved changes is written, and only to the pattern server — a file left open and untouched is never saved, and nothing is ever written to this computer's disk.",
          )}
        </p>
        <p className="fields__note">
          {translate(
            "Each save adds a version, which stays in that pattern's history for good. Saving a catalogue kit for the first time makes this shop its own copy of it, the same as pressing Ctrl+S would.",
          )}
        </p>
        {refusal !== null && (
          <p className="autosave__refusal" role="alert">
            {translate("Saving is not available in this build:")} {translate(refusal)}
          </p>
        )}
      </div>
      <div className="dlg__foot">
        <span className="dlg__spacer" />
        <button type="button" className="btn btn--primary" onClick={onClose}>
          {translate("Close")}
        </button>
      </div>
    </DialogFrame>
  );
}

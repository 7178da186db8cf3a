// Choosing a new password while signed in; in prompt mode, the first one after
// the temporary password the maker issued.
import { useEffect, useRef, useState, type FormEvent } from "react";
import { DialogFrame } from "../../foundation/DialogFrame";
import { credentialsLoad, credentialsSave } from "../../foundation/shell";
import { translate } from "../../foundation/translate";
import { uiScaleStyle, uiSizeStore } from "../../foundation/uiSize";
import { useLanguage } from "../../foundation/useLanguage";
import { minPasswordLength } from "../account";
import { serviceClient } from "../client";
import { passwordErrorText } from "./errors";

export interface PasswordDialogProps {
  /** The signed-in address, shown and matched against the remembered sign-in. */
  email: string;
  prompt?: boolean;
  onClose(): void;
  onChanged?(): void;
}

const characters = (text: string) => [...text].length;

/** Puts the new password into the remembered sign-in when that is this account's; any failure is ignored. */
async function updateRemembered(email: string, password: string): Promise<void> {
  try {
    const stored = await credentialsLoad();
    if (!stored.supported || !stored.password || !stored.email) return;
    if (stored.email.toLowerCase() !== email.toLowerCase()) return;
    await credentialsSave(stored.email, password);
  } catch {
    // the password has changed; the keychain catches up at the next sign-in
  }
}

export function PasswordDialog({ email, prompt = false, onClose, onChanged }: PasswordDialogProps) {
  useLanguage();
  const scale = uiSizeStore((s) => s.scale);
  const [next, setNext] = useState("");
  const [again, setAgain] = useState("");
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [done, setDone] = useState(false);
  const firstField = useRef<HTMLInputElement>(null);

  useEffect(() => {
    firstField.current?.focus();
  }, []);

  const tooShort = next !== "" && characters(next) < minPasswordLength;
  const mismatch = again !== "" && again !== next;
  const ready = characters(next) >= minPasswordLength && next === again;

  const save = async (e?: FormEvent) => {
    e?.preventDefault();
    const client = serviceClient();
    if (!client || !ready || saving) return;
    setError(null);
    setSaving(true);
    try {
      await client.auth.changePassword(next);
      await updateRemembered(email, next);
      setNext("");
      setAgain("");
      setDone(true);
      onChanged?.();
    } catch (thrown) {
      setError(passwordErrorText(thrown));
    } finally {
      setSaving(false);
    }
  };

  const n = minPasswordLength;
  return (
    <DialogFrame
      onClose={onClose}
      title={prompt ? translate("Choose your own password") : translate("Change password")}
      titleId="password-dialog-title"
      closeGlyph="×"
      closeDisabled={saving}
      busy={saving}
      size="narrow"
      className="login-pw"
      closeOnOutside
      overlayStyle={uiScaleStyle(scale)}
      boxProps={{ "aria-labelledby": "password-dialog-title", "data-testid": "password-dialog" }}
      onSubmit={(e) => void save(e)}
    >
      {done ? (
        <>
          <div className="dlg__body">
            <p className="fields__note" data-testid="password-done">
              {translate("The password has been changed. Use the new one the next time you sign in.")}
            </p>
          </div>
          <div className="dlg__foot">
            <span className="dlg__spacer" />
            <button type="button" className="btn btn--primary" onClick={onClose}>
              {translate("Close")}
            </button>
          </div>
        </>
      ) : (
        <>
          <div className="dlg__body fields">
            {prompt && (
              <p className="fields__note login-pw__lead" data-testid="password-prompt">
                {translate("You signed in with a temporary password from ZEFT. Choose your own — nobody else should know it.")}
              </p>
            )}
            <div className="login-pw__row">
              <span className="fields__label">{translate("Signed in as")}</span>
              <span className="login-pw__email">{email}</span>
            </div>
            <label className="login-pw__row">
              <span className="fields__label">{translate("New password")}</span>
              <input
                ref={firstField}
                className="fields__in"
                type="password"
                autoComplete="new-password"
                data-testid="password-new"
                value={next}
                disabled={saving}
                onChange={(e) => setNext(e.target.value)}
              />
            </label>
            <label className="login-pw__row">
              <span className="fields__label">{translate("Repeat it")}</span>
              <input
                className="fields__in"
                type="password"
                autoComplete="new-password"
                data-testid="password-again"
                value={again}
                disabled={saving}
                onChange={(e) => setAgain(e.target.value)}
              />
            </label>
            <p className="fields__note">{translate("At least {n} characters.", { n })}</p>
            {tooShort && (
              <p className="login__problem" data-testid="password-short">
                {translate("Too short — at least {n} characters.", { n })}
              </p>
            )}
            {mismatch && (
              <p className="login__problem" data-testid="password-mismatch">
                {translate("The two do not match.")}
              </p>
            )}
            {error !== null && (
              <p className="login__problem" role="alert" data-testid="password-error">
                {error}
              </p>
            )}
          </div>
          <div className="dlg__foot">
            <span className="dlg__spacer" />
            <button type="button" className="btn" data-testid="password-later" disabled={saving} onClick={onClose}>
              {prompt ? translate("Later") : translate("Cancel")}
            </button>
            <button type="submit" className="btn btn--primary" data-testid="password-save" disabled={!ready || saving}>
              {saving ? translate("Saving…") : prompt ? translate("Save password") : translate("Change password")}
            </button>
          </div>
        </>
      )}
    </DialogFrame>
  );
}

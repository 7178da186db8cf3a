// The consent row of the invitation form: the tick, and the two documents as
// links that open them in the program's own reader.
import { Fragment } from "react";
import { translate } from "../../foundation/translate";
import { useLanguage } from "../../foundation/useLanguage";
import { LegalReader } from "../legal/LegalReader";

export const consentSentence = "I have read and agree to the {tos} and the {privacy}.";

interface ConsentTickProps {
  checked: boolean;
  onChange(checked: boolean): void;
}

export function ConsentTick({ checked, onChange }: ConsentTickProps) {
  useLanguage();
  const { open, reader } = LegalReader();
  // Split the translated sentence at its two placeholders, so a translation may order the links as it likes.
  const pieces = translate(consentSentence)
    .split(/(\{tos\}|\{privacy\})/)
    .filter((piece) => piece !== "");
  return (
    <div className="login__consent">
      <label className="login__tick">
        <input type="checkbox" data-testid="consent-tick" checked={checked} onChange={(e) => onChange(e.target.checked)} />
        <span>
          {pieces.map((piece, i) =>
            piece === "{tos}" ? (
              <button key={i} type="button" className="login__link" data-testid="consent-read-tos" onClick={() => open("eula")}>
                {translate("Terms of Service")}
              </button>
            ) : piece === "{privacy}" ? (
              <button key={i} type="button" className="login__link" data-testid="consent-read-privacy" onClick={() => open("privacy")}>
                {translate("Privacy Policy")}
              </button>
            ) : (
              <Fragment key={i}>{piece}</Fragment>
            ),
          )}
        </span>
      </label>
      <p className="login__hint">{translate("Both are in the program — you can read them here, now and in three years.")}</p>
      {reader}
    </div>
  );
}

// The "apply" mode of the sign-in screen: the shop application form on a wide
// sheet, filed without an account through the apply function.
import { translate } from "../../foundation/translate";
import { useLanguage } from "../../foundation/useLanguage";
import { ShopApplicationForm, submitApplication, type ApplicationRecord } from "../apply";

export const applyLeadText =
  "No account and no password yet — those come after ZEFT approves the shop, so nothing is created for an application that is turned down. A person reads every one of these, so anything unusual about the business is worth spelling out rather than abbreviating.";

interface ApplyModeProps {
  onCancel(): void;
  onFiled(application: ApplicationRecord): void;
}

export function ApplyMode({ onCancel, onFiled }: ApplyModeProps) {
  useLanguage();
  return (
    <div className="login__sheet">
      <ShopApplicationForm
        accountEmail={null}
        submit={submitApplication}
        cancelLabel="Back to sign in"
        onCancel={onCancel}
        onSubmitted={onFiled}
        onConflict={() => {}}
        lead={<p className="appform__lead">{translate(applyLeadText)}</p>}
      />
    </div>
  );
}

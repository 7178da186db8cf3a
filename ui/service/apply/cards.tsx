// The home page's cards while a signed-in account has no shop: where the
// account stands and what to do next, and the answers an application sent.
import { useState, type ReactNode } from "react";
import { toZeftError } from "../../foundation/errors";
import { notify } from "../../foundation/notices";
import { translate } from "../../foundation/translate";
import { useLanguage } from "../../foundation/useLanguage";
import { sessionStore } from "../session";
import { applicationWhen } from "./applicationWhen";
import { applicationSupportState } from "./calls";
import { applicationFieldShown, applicationFields, type ApplicationField, type ApplicationRecord } from "./fields";

/** The placeholder of the invitation code: the form of a code, not a real one. */
export const invitationCodeExample = "1A2B-3C4D-5E6F";

function Card(props: { testId: string; title: string; badge: string; children: ReactNode }) {
  return (
    <section className="card" data-testid={props.testId}>
      <header className="card__head">
        <h2 className="card__title">{props.title}</h2>
        <span className="badge">{props.badge}</span>
      </header>
      {props.children}
    </section>
  );
}

const dash = "—";

function sentValue(field: ApplicationField, application: ApplicationRecord): string {
  if (field.kind === "tick") return dash;
  const record = application as unknown as Record<string, unknown>;
  if (field.noneKey !== undefined && record[field.noneKey] === "none") return translate("none");
  if (field.key === "taxId" || field.key === "vatNumber") {
    const last4 = field.key === "taxId" ? application.taxIdLast4 : application.vatNumberLast4;
    return last4 ? `…${last4}` : dash;
  }
  const value = typeof record[field.key] === "string" ? (record[field.key] as string) : "";
  if (value === "") return dash;
  const choice = field.choices?.find((c) => c.value === value);
  return choice ? translate(choice.label) : value;
}

/** The answers an application sent, one row per field that applies to it, in form order. */
export function SubmittedApplicationView({ application }: { application: ApplicationRecord }) {
  useLanguage();
  const fields = applicationFields.filter((f) => applicationFieldShown(f.key, application));
  return (
    <dl className="sentview" data-testid="apply-submitted">
      {fields.map((field) => (
        <div key={field.key} className="sentview__row">
          <dt className="sentview__label">
            {translate(field.label)}
            {field.key === "taxId" || field.key === "vatNumber" ? ` ${translate("(last 4)")}` : ""}
          </dt>
          <dd className="sentview__value" data-testid={`apply-sent-${field.key}`}>
            {sentValue(field, application)}
          </dd>
        </div>
      ))}
    </dl>
  );
}

export const pendingLeadText =
  "Sent {when}. ZEFT's back office reviews every application by hand, which can take a few days. There is nothing more to do here: the shop account is created the moment it is approved, and this page fills in by itself.";

export const meanwhileNote =
  "What still works meanwhile: the bundled pattern library, the editor and every measurement in it. Opening a vehicle, editing it and measuring a job need no shop. Saving to the server, cutting and material tracking all do.";

export function ShopSetupCard(props: { email?: string | null; supported: boolean; withdrawn?: boolean; onApply: () => void }) {
  useLanguage();
  const { email, supported, withdrawn, onApply } = props;
  const state = supported ? null : (applicationSupportState() ?? "not-built");
  const who = email ? email : translate("This account");
  const applyTitle =
    state === null
      ? translate("Send a shop application to ZEFT for approval")
      : state === "no-service"
        ? translate("Apply for a shop account — no ZEFT service is configured in this build")
        : translate("Apply for a shop account — not built yet");
  const unsupportedText =
    state === "no-service"
      ? "This build has no ZEFT service configured, so there is nowhere to send an application. A shop is attached by whoever administers the service."
      : "The service this build talks to does not accept shop applications yet, so the form is switched off rather than posting into a void. This panel turns into the form by itself the moment the service does.";
  return (
    <Card testId="dash-setup" title={translate("This account is not attached to a shop yet")} badge={translate("nothing is broken")}>
      <p className="card__lead">
        {translate(
          "{who} is signed in and the ZEFT service answered normally. It simply does not belong to a shop — and cuts, material, rolls and projects all belong to a shop. That is why this page is empty. Nothing failed and nothing was lost.",
          { who },
        )}
      </p>
      {withdrawn && (
        <p className="card__text" data-testid="apply-withdrawn">
          {translate("An earlier application from this account is no longer needed — it was withdrawn, not refused. Sending a new one is fine.")}
        </p>
      )}
      <p className="card__text">
        {translate(
          "Shop accounts are set up by ZEFT's back office, not on this screen: you send an application, ZEFT reviews it, and the shop is created when it is approved. Saving and cutting stay off until then. If your shop already exists, its owner can invite you instead.",
        )}
      </p>
      <div className="card__actions">
        <button
          type="button"
          className={supported ? "btn btn--primary" : "btn"}
          data-testid="setup-create"
          title={applyTitle}
          disabled={!supported}
          onClick={supported ? onApply : undefined}
        >
          {translate("Apply for a shop account…")}
        </button>
        <button type="button" className="btn" data-testid="setup-invite" title={translate("Accept an invite — not built yet")} disabled>
          {translate("Accept an invite…")}
        </button>
        {!supported && <span className="badge badge--muted">not built yet</span>}
      </div>
      {!supported && (
        <p className="card__note" data-testid="setup-unsupported">
          {`${translate(unsupportedText)} ${translate("Accepting an invite has no screen either way.")}`}
        </p>
      )}
      <p className="card__note">{translate(meanwhileNote)}</p>
    </Card>
  );
}

export function ApplicationPendingCard(props: { application: ApplicationRecord; onRecheck: () => void; busy?: boolean }) {
  useLanguage();
  const { application, onRecheck, busy } = props;
  return (
    <Card testId="apply-pending" title={translate("Your shop application is with ZEFT")} badge={translate("awaiting approval")}>
      <p className="card__lead">
        {translate(
pendingLeadText, { when: applicationWhen(application.submittedAt) }
        )}
      </p>
      <SubmittedApplicationView application={application} />
      <div className="card__actions">
        <button type="button" className="btn" data-testid="apply-recheck" disabled={busy} onClick={onRecheck}>
          {translate(busy ? "Checking…" : "Check for an answer")}
        </button>
      </div>
      <p className="card__note">
        {translate(
          "Until it is approved this account has no shop, so saving to the server, cutting and material tracking stay off. The editor, the bundled patterns and every measurement in them keep working.",
        )}
      </p>
    </Card>
  );
}

export function ApplicationRejectedCard(props: { application: ApplicationRecord; onReapply: () => void }) {
  useLanguage();
  const { application, onReapply } = props;
  const reason = application.rejectionReason;
  return (
    <Card testId="apply-rejected" title={translate("ZEFT did not approve this application")} badge={translate("not approved")}>
      <p className="card__lead">{translate("Reviewed {when}.", { when: applicationWhen(application.decidedAt ?? application.submittedAt) })}</p>
      {reason ? (
        <blockquote className="card__quote" data-testid="apply-reason">
          {reason}
        </blockquote>
      ) : (
        <p className="card__text" data-testid="apply-noreason">
          {translate(
            "No reason was recorded with the decision. Contact ZEFT before re-applying — sending the same details again will most likely get the same answer.",
          )}
        </p>
      )}
      <SubmittedApplicationView application={application} />
      <div className="card__actions">
        <button type="button" className="btn btn--primary" data-testid="apply-again" onClick={onReapply}>
          {translate("Edit and re-apply")}
        </button>
      </div>
      <p className="card__note">
        {translate(
          "Re-applying opens the form with these answers still in it, so only what needs correcting — and the Tax ID, which ZEFT does not hand back in full — has to be retyped.",
        )}
      </p>
    </Card>
  );
}

export function ApplicationApprovedCard(props: { onRecheck: () => void; busy?: boolean }) {
  useLanguage();
  const { onRecheck, busy } = props;
  return (
    <Card testId="apply-approved" title={translate("Approved — setting this account up")} badge={translate("approved")}>
      <p className="card__lead">
        {translate(
          "ZEFT has approved the application. This program signed in before that and still runs without the shop; refreshing the account picks the new shop up.",
        )}
      </p>
      <div className="card__actions">
        <button type="button" className="btn btn--primary" data-testid="apply-refresh" disabled={busy} onClick={onRecheck}>
          {translate(busy ? "Refreshing…" : "Refresh this account")}
        </button>
      </div>
    </Card>
  );
}

export function JoinShopCard({ invite }: { invite: { shopName?: string | null } & Record<string, unknown> }) {
  useLanguage();
  const busy = sessionStore((s) => s.busy);
  const joinByInvite = sessionStore((s) => s.joinByInvite);
  const [code, setCode] = useState("");
  const [error, setError] = useState<string | null>(null);
  const shop = typeof invite.shopName === "string" ? invite.shopName : "";

  const join = async () => {
    if (code.trim() === "") {
      setError(translate("Enter the invitation code ZEFT sent you."));
      return;
    }
    setError(null);
    try {
      await joinByInvite(code);
      notify(translate("You have joined {shop}.", { shop }), "success");
    } catch (thrown) {
      setError(translate(toZeftError(thrown).message));
    }
  };

  return (
    <Card testId="invite-waiting" title={translate("You have been invited to {shop}", { shop })} badge={translate("invitation")}>
      <p className="card__lead">
        {translate(
          "ZEFT has approved this shop and sent an invitation code to this account's email address. Enter the code from that letter to join — there is no need to apply again.",
        )}
      </p>
      <form
        className="card__join"
        noValidate
        onSubmit={(e) => {
          e.preventDefault();
          void join();
        }}
      >
        <label className="appform__label" htmlFor="invite-join-code">
          {translate("Invitation code")}
        </label>
        <input
          id="invite-join-code"
          data-testid="invite-join-code"
          autoComplete="off"
          spellCheck={false}
          placeholder={invitationCodeExample}
          value={code}
          aria-invalid={error !== null ? true : undefined}
          onChange={(e) => setCode(e.target.value)}
        />
        <p className="appform__err" data-testid="invite-join-error" role="alert">
          {error ?? ""}
        </p>
        <div className="card__actions">
          <button type="submit" className="btn btn--primary" data-testid="invite-join" disabled={busy}>
            {translate(busy ? "Joining…" : "Join the shop")}
          </button>
        </div>
      </form>
    </Card>
  );
}

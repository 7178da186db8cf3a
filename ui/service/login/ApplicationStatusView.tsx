// The state of a shop application looked up by its reference.
import { currentLanguage, translate } from "../../foundation/translate";
import { useLanguage } from "../../foundation/useLanguage";

/** The apply status call's answer, as this screen reads it. */
export interface ApplicationStatus {
  status: string;
  businessName: string;
  submittedAt: string | null;
  rejectionReason: string;
  joined: boolean;
  email: string;
}

function text(value: unknown): string {
  return typeof value === "string" ? value : "";
}

export function toApplicationStatus(answer: Record<string, unknown>): ApplicationStatus {
  const submitted = text(answer.submittedAt);
  return {
    status: text(answer.status),
    businessName: text(answer.businessName),
    submittedAt: submitted === "" ? null : submitted,
    rejectionReason: text(answer.rejectionReason),
    joined: answer.joined === true,
    email: text(answer.email),
  };
}

function localDate(iso: string | null): string {
  if (iso === null) return "—";
  const when = new Date(iso);
  if (Number.isNaN(when.getTime())) return iso;
  return when.toLocaleDateString(currentLanguage() === "ru" ? "ru-RU" : "en-GB");
}

interface ApplicationStatusViewProps {
  found: ApplicationStatus;
  onJoin(): void;
}

export function ApplicationStatusView({ found, onJoin }: ApplicationStatusViewProps) {
  useLanguage();
  switch (found.status) {
    case "pending":
      return (
        <div className="login__status" data-testid="status-pending" role="status">
          <strong>{found.businessName}</strong>{" "}
          {translate("— in review. Sent {date}. A person reads every application, so this is not a queue that moves by itself.", {
            date: localDate(found.submittedAt),
          })}
        </div>
      );
    case "rejected":
      return (
        <div className="login__status" data-testid="status-rejected" role="status">
          <strong>{translate("Not approved.")}</strong>{" "}
          {found.rejectionReason !== "" ? found.rejectionReason : translate("No reason was recorded — please contact ZEFT.")}{" "}
          {translate("You can apply again once that is sorted.")}
        </div>
      );
    case "withdrawn":
      return (
        <div className="login__status" data-testid="status-withdrawn" role="status">
          {translate("This application is no longer needed — the account it was filed for has since joined a shop. It was not refused.")}
        </div>
      );
    default:
      return (
        <div className="login__status" data-testid="status-approved" role="status">
          <strong>{translate("Approved.")}</strong>{" "}
          {found.joined ? (
            translate("The shop is set up and somebody has already joined it — sign in instead.")
          ) : (
            <>
              {translate("ZEFT has sent an invitation code to {email}. Use it to choose a password and join the shop.", { email: found.email })}
              <div className="login__actions">
                <button type="button" className="btn btn--primary" onClick={onJoin}>
                  {translate("I have the code")}
                </button>
              </div>
            </>
          )}
        </div>
      );
  }
}

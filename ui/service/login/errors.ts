// The error texts of the sign-in screen and the password dialog.
import { toZeftError } from "../../foundation/errors";
import { translate } from "../../foundation/translate";
import { minPasswordLength } from "../account";

export const offlineSignInText =
  "No connection to the ZEFT server. If you are on mobile internet, access may be restricted — connect to Wi-Fi or wired internet.";

function isError(thrown: unknown): boolean {
  return thrown instanceof Error || (typeof thrown === "object" && thrown !== null && typeof (thrown as { message?: unknown }).message === "string");
}

/** The text the sign-in screen shows for a failure; the fallback (English source) for anything that is not an error. */
export function signInErrorText(thrown: unknown, fallback: string): string {
  if (!isError(thrown)) return translate(fallback);
  const error = toZeftError(thrown);
  if (error.code === "ZEFT_OFFLINE") return translate(offlineSignInText);
  return translate(error.message);
}

/** The text the password dialog shows for a failed change. */
export function passwordErrorText(thrown: unknown): string {
  const error = toZeftError(thrown);
  switch (error.code) {
    case "ZEFT_UNAUTHENTICATED":
      return translate("The session has ended. Sign in again, then change the password.");
    case "ZEFT_MFA_REQUIRED":
      return translate("This account has an authenticator. Sign in with it first, then change the password.");
    case "ZEFT_WEAK_PASSWORD":
      return translate("Too short — at least {n} characters.", { n: minPasswordLength });
    default:
      return error.message === "" ? translate("Could not change the password.") : translate(error.message);
  }
}

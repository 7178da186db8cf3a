import { describe, expect, it } from "vitest";
import { ZeftError } from "../../foundation/errors";
import { translate } from "../../foundation/translate";
import { offlineSignInText, passwordErrorText, signInErrorText } from "./errors";

describe("signInErrorText", () => {
  it.each([
    ["an offline error", new ZeftError("ZEFT_OFFLINE"), translate(offlineSignInText)],
    ["a network failure in plain words", new TypeError("Failed to fetch"), translate(offlineSignInText)],
    ["a refusal", new ZeftError("ZEFT_UNAUTHENTICATED", "Email or password is incorrect."), translate("Email or password is incorrect.")],
    ["a text that is not an error", "boom", translate("Sign-in failed.")],
    ["nothing", undefined, translate("Sign-in failed.")],
  ])("%s", (_, thrown, expected) => {
    expect(signInErrorText(thrown, "Sign-in failed.")).toBe(expected);
  });
});

describe("passwordErrorText", () => {
  it.each([
    ["ZEFT_UNAUTHENTICATED", new ZeftError("ZEFT_UNAUTHENTICATED"), translate("The session has ended. Sign in again, then change the password.")],
    ["ZEFT_MFA_REQUIRED", new ZeftError("ZEFT_MFA_REQUIRED"), translate("This account has an authenticator. Sign in with it first, then change the password.")],
    ["ZEFT_WEAK_PASSWORD", new ZeftError("ZEFT_WEAK_PASSWORD", "short"), translate("Too short — at least {n} characters.", { n: 8 })],
    ["another code keeps its message", new ZeftError("ZEFT_BAD_INPUT", "The server would not accept those values."), translate("The server would not accept those values.")],
    ["another code without a message", new ZeftError("ZEFT_UNKNOWN", ""), translate("Could not change the password.")],
  ])("%s", (_, thrown, expected) => {
    expect(passwordErrorText(thrown)).toBe(expected);
  });
});

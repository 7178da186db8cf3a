// The page at "/login": sign in, join a shop with an invitation code, file a
// shop application and look one up by its reference, or ask for a password
// reset letter.
import { useEffect, useRef, useState, type FormEvent } from "react";
import { useNavigate } from "react-router-dom";
import { reportFailure } from "../../foundation/notices";
import { credentialsClear, credentialsLoad, credentialsSave } from "../../foundation/shell";
import { translate } from "../../foundation/translate";
import { uiScaleStyle, uiSizeStore } from "../../foundation/uiSize";
import { useLanguage } from "../../foundation/useLanguage";
import { minPasswordLength } from "../account";
import { applicationsAvailable, checkApplication, type ApplicationRecord } from "../apply";
import { serviceClient } from "../client";
import { sessionStore } from "../session";
import { supportAddress } from "../settings";
import { ApplicationStatusView, toApplicationStatus, type ApplicationStatus } from "./ApplicationStatusView";
import { ApplyMode } from "./ApplyMode";
import { ConsentTick } from "./ConsentTick";
import { recordSignupConsent } from "./consent";
import { signInErrorText } from "./errors";
import { inviteCodeExample, inviteCodePattern, invitePreviewDelayMs } from "./invite";

export type LoginMode = "sign-in" | "invite" | "apply" | "filed" | "status";

function Mark() {
  return <img className="login__mark" src="/zeft.svg" width={36} height={36} alt="" />;
}

/** Selects the whole text of a read-only field when it takes the focus. */
const selectAll = (e: { currentTarget: HTMLInputElement }) => e.currentTarget.select();

export function LoginScreen() {
  useLanguage();
  const navigate = useNavigate();
  const scale = uiSizeStore((s) => s.scale);
  const busy = sessionStore((s) => s.busy);
  const signIn = sessionStore((s) => s.signIn);
  const redeemInvite = sessionStore((s) => s.redeemInvite);

  const [mode, setModeRaw] = useState<LoginMode>("sign-in");
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [fullName, setFullName] = useState("");
  const [code, setCode] = useState("");
  const [consent, setConsent] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [filed, setFiled] = useState<ApplicationRecord | null>(null);
  const [reference, setReference] = useState("");
  const [found, setFound] = useState<ApplicationStatus | null>(null);
  const [checking, setChecking] = useState(false);
  const [resetSentTo, setResetSentTo] = useState<string | null>(null);
  const [sendingReset, setSendingReset] = useState(false);
  const [remember, setRemember] = useState(false);
  const [keychainSupported, setKeychainSupported] = useState(false);
  const lastPreviewed = useRef("");

  const hasService = serviceClient() !== null;
  const applyAvailable = applicationsAvailable();

  const setMode = (next: LoginMode) => {
    setModeRaw(next);
    setError(null);
    setFound(null);
    setResetSentTo(null);
  };

  // The remembered sign-in fills only the fields nobody has typed into yet.
  useEffect(() => {
    let live = true;
    credentialsLoad().then(
      (stored) => {
        if (!live) return;
        setKeychainSupported(stored.supported === true);
        if (stored.email && stored.password) {
          const storedEmail = stored.email;
          const storedPassword = stored.password;
          setEmail((typed) => (typed === "" ? storedEmail : typed));
          setPassword((typed) => (typed === "" ? storedPassword : typed));
          setRemember(true);
        }
      },
      () => {},
    );
    return () => {
      live = false;
    };
  }, []);

  const preview = (text: string) => {
    lastPreviewed.current = text;
    const client = serviceClient();
    if (!client) return;
    client.apply.previewInvite(text).then(
      (answer) => {
        if (answer?.email) setEmail(answer.email);
        const name = answer?.fullName;
        if (name) setFullName((typed) => (typed === "" ? name : typed));
      },
      () => {},
    );
  };

  // A complete code is previewed once the field has rested, once per distinct code.
  useEffect(() => {
    if (mode !== "invite" || !inviteCodePattern.test(code) || code === lastPreviewed.current) return;
    const timer = setTimeout(() => preview(code), invitePreviewDelayMs);
    return () => clearTimeout(timer);
  }, [code, mode]);

  const leaveCode = () => {
    const text = code.trim();
    if (text !== "" && text !== lastPreviewed.current) preview(text);
  };

  const submitSignIn = async () => {
    if (!email.includes("@")) {
      setError(translate("Type the shop's work email address — the one you sign in with."));
      return;
    }
    setError(null);
    try {
      await signIn(email, password);
    } catch (thrown) {
      setError(signInErrorText(thrown, "Sign-in failed."));
      return;
    }
    if (keychainSupported) {
      try {
        if (remember) await credentialsSave(email.trim(), password);
        else await credentialsClear();
      } catch (thrown) {
        reportFailure(thrown, "Remembering the password");
      }
    }
    navigate("/home");
  };

  const submitInvite = async () => {
    const problem =
      code.trim() === ""
        ? translate("Enter the invitation code ZEFT sent you.")
        : !email.includes("@")
          ? translate("Enter the email address the invitation was sent to.")
          : [...password].length < minPasswordLength
            ? translate("Choose a password of at least {n} characters.", { n: minPasswordLength })
            : !consent
              ? translate("Read the Terms of Service and the Privacy Policy, and tick the box.")
              : null;
    if (problem !== null) {
      setError(problem);
      return;
    }
    setError(null);
    try {
      await redeemInvite(code, email, password, fullName.trim());
    } catch (thrown) {
      setError(signInErrorText(thrown, "Could not join the shop."));
      return;
    }
    try {
      await recordSignupConsent(sessionStore.getState().fingerprint);
    } catch (thrown) {
      reportFailure(thrown, "Recording what you agreed to");
    }
    navigate("/home");
  };

  const onSubmit = (e: FormEvent) => {
    e.preventDefault();
    if (busy) return;
    void (mode === "invite" ? submitInvite() : submitSignIn());
  };

  const sendReset = async () => {
    const client = serviceClient();
    if (!client) return;
    if (!email.includes("@")) {
      setError(translate("Type the account's email address above first, then press the link again."));
      return;
    }
    setError(null);
    setSendingReset(true);
    const to = email.trim();
    try {
      await client.auth.resetPassword(to);
      setResetSentTo(to);
    } catch (thrown) {
      setResetSentTo(null);
      setError(signInErrorText(thrown, "Could not send the letter."));
    } finally {
      setSendingReset(false);
    }
  };

  const lookUp = async (e: FormEvent) => {
    e.preventDefault();
    if (checking) return;
    if (reference.trim() === "") {
      setError(translate("Enter the reference from your confirmation screen."));
      return;
    }
    setError(null);
    setChecking(true);
    try {
      setFound(toApplicationStatus(await checkApplication(reference)));
    } catch (thrown) {
      setFound(null);
      setError(reportFailure(thrown, "Checking your application").text);
    } finally {
      setChecking(false);
    }
  };

  const errorLine = error !== null && (
    <p className="login__error" role="alert">
      {error}
    </p>
  );

  if (mode === "apply") {
    return (
      <div className="login login--wide" style={uiScaleStyle(scale)}>
        <ApplyMode
          onCancel={() => setMode("sign-in")}
          onFiled={(application) => {
            setFiled(application);
            setMode("filed");
          }}
        />
      </div>
    );
  }

  if (mode === "filed" && filed) {
    return (
      <div className="login" style={uiScaleStyle(scale)}>
        <div className="login__card" data-testid="apply-filed">
          <Mark />
          <h1 className="login__title">{translate("Application sent")}</h1>
          <p className="login__sub">{filed.businessName}</p>
          <p className="login__note">
            {translate("ZEFT's back office reviews it by hand. When it is approved you will be sent an invitation code — that is the point at which you choose a password.")}
          </p>
          <label className="login__field">
            <span className="login__label">{translate("Your reference")}</span>
            <input className="login__input login__input--code" readOnly data-testid="apply-reference" value={filed.referenceCode || "—"} onFocus={selectAll} />
            <span className="login__hint">{translate("Keep this. It is how you check what happened without an account.")}</span>
          </label>
          <div className="login__actions">
            <button
              type="button"
              className="btn btn--primary"
              onClick={() => {
                setReference(filed.referenceCode ?? "");
                setMode("status");
              }}
            >
              {translate("Check its status")}
            </button>
            <button type="button" className="login__link" onClick={() => setMode("sign-in")}>
              {translate("Back to sign in")}
            </button>
          </div>
        </div>
      </div>
    );
  }

  if (mode === "status") {
    return (
      <div className="login" style={uiScaleStyle(scale)}>
        <form className="login__card" onSubmit={(e) => void lookUp(e)}>
          <Mark />
          <h1 className="login__title">{translate("Your application")}</h1>
          <p className="login__sub">{translate("Look it up with the reference you were given")}</p>
          <label className="login__field">
            <span className="login__label">{translate("Reference")}</span>
            <input
              className="login__input login__input--code"
              data-testid="apply-status"
              placeholder={inviteCodeExample}
              autoCapitalize="characters"
              autoCorrect="off"
              spellCheck={false}
              value={reference}
              onChange={(e) => setReference(e.target.value)}
            />
          </label>
          {errorLine}
          {found && <ApplicationStatusView found={found} onJoin={() => setMode("invite")} />}
          <div className="login__actions">
            <button type="submit" className="btn btn--primary" disabled={checking}>
              {checking ? translate("Checking…") : translate("Check")}
            </button>
            <button type="button" className="login__link" onClick={() => setMode("sign-in")}>
              {translate("Back to sign in")}
            </button>
          </div>
        </form>
      </div>
    );
  }

  const inviting = mode === "invite";
  return (
    <div className="login" style={uiScaleStyle(scale)}>
      <form className="login__card" onSubmit={onSubmit} noValidate>
        <Mark />
        <h1 className="login__title">{translate("ZEFT Software")}</h1>
        <p className="login__sub">
          {inviting ? translate("Join your shop with the code ZEFT sent you") : translate("Sign in with your shop's ZEFT account")}
        </p>
        {inviting && (
          <>
            <label className="login__field">
              <span className="login__label">{translate("Invitation code")}</span>
              <input
                className="login__input login__input--code"
                data-testid="invite-code"
                placeholder={inviteCodeExample}
                autoCapitalize="characters"
                autoCorrect="off"
                spellCheck={false}
                value={code}
                onChange={(e) => setCode(e.target.value)}
                onBlur={leaveCode}
              />
              <span className="login__hint">{translate("It only works with the email address on the application.")}</span>
            </label>
            <label className="login__field">
              <span className="login__label">
                {translate("Your name")} <span className="login__optional">{translate("(optional)")}</span>
              </span>
              <input
                className="login__input"
                name="name"
                autoComplete="name"
                placeholder={translate("Anna Petrova")}
                value={fullName}
                onChange={(e) => setFullName(e.target.value)}
              />
            </label>
          </>
        )}
        <label className="login__field">
          <span className="login__label">{translate("Email")}</span>
          <input
            className="login__input"
            type="email"
            name="email"
            autoComplete="username"
            autoCapitalize="off"
            autoCorrect="off"
            spellCheck={false}
            placeholder={translate("office@your-shop.com")}
            value={email}
            onChange={(e) => setEmail(e.target.value)}
          />
        </label>
        <label className="login__field">
          <span className="login__label">{inviting ? translate("Choose a password") : translate("Password")}</span>
          <input
            className="login__input"
            type="password"
            name="password"
            autoComplete={inviting ? "new-password" : "current-password"}
            placeholder="••••••••"
            value={password}
            onChange={(e) => setPassword(e.target.value)}
          />
        </label>
        {!inviting && keychainSupported && (
          <label className="login__tick">
            <input type="checkbox" data-testid="remember-password" checked={remember} onChange={(e) => setRemember(e.target.checked)} />
            <span>{translate("Remember password")}</span>
          </label>
        )}
        {inviting && <ConsentTick checked={consent} onChange={setConsent} />}
        {errorLine}
        <button type="submit" className="btn btn--primary login__submit" data-testid="login-submit" disabled={busy || (inviting && !consent)}>
          {busy
            ? inviting
              ? translate("Joining the shop…")
              : translate("Signing in…")
            : inviting
              ? translate("Join the shop")
              : translate("Sign in")}
        </button>
        {hasService ? (
          inviting ? (
            <div className="login__more">
              <button type="button" className="login__link" onClick={() => setMode("sign-in")}>
                {translate("Back to sign in")}
              </button>
            </div>
          ) : (
            <div className="login__more">
              <div className="login__apply">
                <span>{translate("New to ZEFT Software?")}</span>
                <button
                  type="button"
                  className="btn"
                  data-testid="go-apply"
                  disabled={!applyAvailable}
                  title={applyAvailable ? translate("Apply for a shop account — no password needed yet") : translate("Applying is not available in this build")}
                  onClick={() => setMode("apply")}
                >
                  {translate("Apply for a shop account")}
                </button>
              </div>
              <div className="login__links">
                <button type="button" className="login__link" data-testid="go-invite" onClick={() => setMode("invite")}>
                  {translate("I have an invitation code")}
                </button>
                {applyAvailable && (
                  <>
                    {" · "}
                    <button type="button" className="login__link" data-testid="go-status" onClick={() => setMode("status")}>
                      {translate("Check an application")}
                    </button>
                  </>
                )}
              </div>
              <div className="login__links">
                <button type="button" className="login__link" data-testid="go-reset" disabled={sendingReset} onClick={() => void sendReset()}>
                  {sendingReset ? translate("Sending the link…") : translate("Forgotten your password?")}
                </button>
              </div>
              {resetSentTo !== null && (
                <p className="login__note" data-testid="reset-sent" role="status">
                  {translate("If we know {email}, a link is on its way to it. Open the link, choose a new password, then sign in here with the new one.", {
                    email: resetSentTo,
                  })}{" "}
                  {translate("Changing the password signs ZEFT Software out on every other machine.")}
                </p>
              )}
              <div className="login__support">
                <span className="login__hint">{translate("No letter, or the address has changed? Write to ZEFT.")}</span>
                <input
                  className="login__input login__input--support"
                  readOnly
                  data-testid="forgot-email"
                  aria-label={translate("ZEFT support address")}
                  value={supportAddress}
                  onFocus={selectAll}
                />
              </div>
            </div>
          )
        ) : (
          <div className="login__more">
            <p className="login__note">
              {translate(
                "This build has no ZEFT service configured, so there is nothing to sign in to. The editor and the bundled pattern library work offline; cutting stays disabled.",
              )}
            </p>
            <button
              type="button"
              className="btn"
              onClick={() => {
                navigate("/home");
              }}
            >
              {translate("Continue without an account")}
            </button>
          </div>
        )}
      </form>
    </div>
  );
}

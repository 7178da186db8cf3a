// Stands between the routes and the workspace: waits for the session, sends a
// signed-out user to the sign-in screen, holds the workspace behind a blocking
// legal document, and asks for a password of one's own after a temporary one.
import { useState, type ReactNode } from "react";
import { Navigate, useLocation } from "react-router-dom";
import { serviceClient } from "../service/client";
import { LegalGate } from "../service/legal/LegalGate";
import { PasswordDialog } from "../service/login/PasswordDialog";
import { sessionStore } from "../service/session";

// "Later" on the forced prompt lasts until the page is loaded again.
let promptDismissed = false;

/** Tests: as after a fresh page load. */
export function resetBootGateForTests(): void {
  promptDismissed = false;
}

function ForcedPasswordPrompt({ email }: { email: string }) {
  const [dismissed, setDismissed] = useState(promptDismissed);
  const [changed, setChanged] = useState(false);
  if (dismissed) return null;
  const close = () => {
    if (changed) {
      const user = sessionStore.getState().user;
      if (user) sessionStore.setState({ user: { ...user, mustChangePassword: false } });
    } else {
      promptDismissed = true;
      setDismissed(true);
    }
  };
  return <PasswordDialog email={email} prompt onClose={close} onChanged={() => setChanged(true)} />;
}

export function BootGate({ children }: { children: ReactNode }) {
  const ready = sessionStore((s) => s.ready);
  const user = sessionStore((s) => s.user);
  const blocked = sessionStore((s) => s.legalBlocking.length > 0);
  const location = useLocation();

  if (!ready) return <div className="boot" role="status" aria-live="polite" />;
  if (!user && serviceClient() !== null) return <Navigate to="/login" replace state={{ from: location.pathname }} />;
  // The gate keeps its place in the tree whether or not it blocks, so it is not rebuilt when it starts or stops blocking.
  return (
    <>
      {blocked ? null : children}
      <LegalGate />
      {!blocked && user?.mustChangePassword === true && <ForcedPasswordPrompt email={user.email} />}
    </>
  );
}

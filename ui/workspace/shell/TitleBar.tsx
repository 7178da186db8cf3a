// The editor's title bar: the window title, the shop, the update offer,
// Support, signing in or out, and in full screen the window's own buttons.
import type { ReactElement } from "react";
import { useInRouterContext, useNavigate } from "react-router-dom";
import { confirmAsk } from "../../foundation/ask";
import { translate } from "../../foundation/translate";
import { updateStore } from "../../foundation/update/updateStore";
import { useLanguage } from "../../foundation/useLanguage";
import { closeWindow, leaveFullscreen, minimiseWindow, useFullscreen } from "../../foundation/windowMode";
import { sessionStore } from "../../service/session";
import { dialogKinds } from "./dialogKinds";
import { forgetUnsavedWork } from "./keptDrawings";
import { saveThenInstallUpdate } from "./preUpdate";
import { dirtyTitles } from "../saving/programClose";
import { openDialog } from "./workspaceStore";

/** The update offer by the update's stage; nothing while there is none. */
export function UpdateOffer(): ReactElement | null {
  useLanguage();
  const stage = updateStore((s) => s.stage);
  const version = updateStore((s) => s.version);
  const notes = updateStore((s) => s.notes);
  const progress = updateStore((s) => s.progress);
  if (stage === "available" && version) {
    const title = notes && notes.trim() !== "" ? notes : translate("Install version {version} and restart", { version });
    return (
      <button type="button" className="ed__update" title={title} data-testid="update-offer" onClick={() => void saveThenInstallUpdate()}>
        {translate("Update to {version}", { version })}
      </button>
    );
  }
  if (stage === "installing") {
    return (
      <span className="ed__update ed__update--busy" data-testid="update-offer" title={translate("The update is being downloaded and installed")}>
        {progress === null ? translate("Installing…") : translate("Installing… {percent}%", { percent: progress })}
      </span>
    );
  }
  if (stage === "ready") {
    return (
      <span className="ed__update ed__update--busy" data-testid="update-offer" title={translate("The update is installed; the program starts again")}>
        {translate("Restarting…")}
      </span>
    );
  }
  return null;
}

/** Minimise, leave full screen and close: shown only in full screen. */
export function WindowButtons(): ReactElement | null {
  useLanguage();
  const fullscreen = useFullscreen();
  if (!fullscreen) return null;
  return (
    <span className="ed__winbtns" data-testid="window-buttons">
      <button type="button" className="ed__winbtn" title={translate("Minimise the window")} aria-label={translate("Minimise the window")} onClick={() => void minimiseWindow()}>
        –
      </button>
      <button
        type="button"
        className="ed__winbtn ed__winbtn--text"
        title={translate("Leave full screen and bring the window's own title bar back")}
        onClick={() => void leaveFullscreen()}
      >
        {translate("Exit full screen")}
      </button>
      <button
        type="button"
        className="ed__winbtn ed__winbtn--close"
        title={translate("Close the window")}
        aria-label={translate("Close the window")}
        onClick={() => void closeWindow()}
      >
        ✕
      </button>
    </span>
  );
}

export interface TitleBarProps {
  /** Opens the support dialog (the hosted support dialog unless given). */
  onSupport?(): void;
}

/**
 * Signing out closes every tab: with unsaved changes it asks first, as closing
 * the program does. Answers whether to go ahead.
 */
export async function mayDropUnsavedTabs(): Promise<boolean> {
  const titles = dirtyTitles();
  if (titles.length === 0) return true;
  return confirmAsk(translate("Unsaved changes in {titles}. Sign out and lose them?", { titles: titles.join(", ") }), translate("Sign out without saving"), {
    danger: true,
  });
}

/** "Sign out" (then "/login") for a signed-in user, else "Sign in" (to "/login"). */
function SignInOut({ go }: { go(path: string): void }): ReactElement {
  const user = sessionStore((s) => s.user);
  return user ? (
    <button
      type="button"
      className="ed__titlebtn"
      onClick={() => {
        void (async () => {
          if (!(await mayDropUnsavedTabs())) return;
          await sessionStore
            .getState()
            .signOut()
            .catch(() => {});
          forgetUnsavedWork();
          go("/login");
        })();
      }}
    >
      {translate("Sign out")}
    </button>
  ) : (
    <button type="button" className="ed__titlebtn" onClick={() => go("/login")}>
      {translate("Sign in")}
    </button>
  );
}

function RoutedSignInOut(): ReactElement {
  const navigate = useNavigate();
  return <SignInOut go={(path) => void navigate(path)} />;
}

/** What the title bar shows right of the window title. */
export function TitleBar({ onSupport = () => openDialog(dialogKinds.support) }: TitleBarProps): ReactElement {
  useLanguage();
  const inRouter = useInRouterContext();
  const shopName = sessionStore((s) => s.user?.shopName ?? null);
  return (
    <>
      {shopName && <span className="ed__shop">{shopName}</span>}
      <UpdateOffer />
      <button type="button" className="ed__titlebtn" title={translate("Reach ZEFT — the address, and what to tell them")} onClick={onSupport}>
        {translate("Support")}
      </button>
      {inRouter ? <RoutedSignInOut /> : <SignInOut go={(path) => window.location.assign(path)} />}
      <WindowButtons />
    </>
  );
}

// The shop pages' test page (browser tests only, never in the shipped
// bundle): signs in with `__signIn` {email, password} against the service the
// build names, then shows the view named by `?view=`: "library" (the pattern
// library with its request block), "friends", "settings", "store" (the film
// store card) or "home" (the Home tab, the session store started first).
import { StrictMode, useEffect, type ReactElement } from "react";
import { createRoot } from "react-dom/client";
import "../../foundation/style.css";
import "../../foundation/theme";
import { AskDialog } from "../../foundation/AskDialog";
import { Toasts } from "../../foundation/Toasts";
import { uiScaleStyle, uiSizeStore } from "../../foundation/uiSize";
import { serviceClient } from "../../service/client";
import { FriendsPage } from "../library/FriendsPage";
import { PatternLibrary } from "../library/PatternLibrary";
import { ShopSettingsPage } from "../settings/ShopSettingsPage";
import { FilmStore } from "../store/FilmStore";
import { HomeTab } from "../home/HomeTab";
import { sessionStore } from "../../service/session";

const page = window as unknown as { __signIn?: { email: string; password: string }; __opened?: string[]; __stock?: unknown[]; __setUp?: number };
const viewName = new URLSearchParams(window.location.search).get("view") ?? "";
page.__opened = [];
page.__stock = [];
page.__setUp = 0;

const views: Record<string, () => ReactElement> = {
  library: () => <PatternLibrary onOpen={(entry) => page.__opened!.push(entry.id)} openPatternIds={[]} />,
  friends: () => <FriendsPage active onOpenVehicle={(id) => page.__opened!.push(id)} />,
  settings: () => <ShopSettingsPage active />,
  home: () => <HomeTab active onSetUpPlotter={() => (page.__setUp = (page.__setUp ?? 0) + 1)} />,
  store: () => (
    <div style={{ maxWidth: "calc(620px * var(--k, 1))", padding: "calc(16px * var(--k, 1))" }}>
      <FilmStore active configured signedIn hasShop onStock={(stock) => page.__stock!.push(stock)} />
    </div>
  ),
};

function TestPage(): ReactElement {
  const scale = uiSizeStore((s) => s.scale);
  const view = views[viewName];
  useEffect(() => {
    if (view) document.body.dataset.view = viewName;
  }, [view]);
  return (
    <div className="testpage" data-view={viewName} style={{ ...uiScaleStyle(scale), height: "100%" }}>
      {view ? view() : <p>There is no view "{viewName}".</p>}
      <AskDialog />
      <Toasts />
    </div>
  );
}

async function start(): Promise<void> {
  const credentials = page.__signIn;
  const client = serviceClient();
  if (credentials && client) await client.auth.signIn(credentials.email, credentials.password);
  if (viewName === "home") await sessionStore.getState().init();
  const root = document.getElementById("root");
  if (!root) return;
  if (!Object.hasOwn(views, viewName)) document.body.dataset.view = "missing";
  createRoot(root).render(
    <StrictMode>
      <TestPage />
    </StrictMode>,
  );
}

start().catch((thrown: unknown) => {
  document.getElementById("root")!.textContent = thrown instanceof Error ? thrown.message : String(thrown);
  document.body.dataset.view = "failed";
});

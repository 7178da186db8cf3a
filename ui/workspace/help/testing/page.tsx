// The help dialogs' test page (tests only, never in the shipped bundle): shows
// About, What is new or Photo from Phone, named by `?view=`. The photo view
// answers the service's calls from a small table of its own.
import { StrictMode, useEffect, type ReactElement } from "react";
import { createRoot } from "react-dom/client";
import "../../../foundation/style.css";
import "../../../foundation/theme";
import { translate } from "../../../foundation/translate";
import { uiScaleStyle, uiSizeStore } from "../../../foundation/uiSize";
import { resetServiceClientForTests } from "../../../service/client";
import { AboutDialog } from "../AboutDialog";
import { PhotoFromPhoneDialog } from "../PhotoFromPhoneDialog";
import { releaseNotes } from "../releaseNotes";
import { WhatIsNewDialog } from "../WhatIsNewDialog";
import { defaultStats } from "../../../editor/engine/types";
import type { EditorEngine } from "../../../editor/engine/EditorEngine";
import { updateStore } from "../../../foundation/update/updateStore";
import { sessionStore } from "../../../service/session";
import { ColourStrip } from "../../shell/ColourStrip";
import { FootBar } from "../../shell/FootBar";
import { partColours } from "../../shell/partColours";
import { TitleBar } from "../../shell/TitleBar";

/** The shell's bars around an empty work area, with a few notes in the foot bar. */
function BarsView(): ReactElement {
  useEffect(() => {
    updateStore.getState().set({ stage: "available", version: "1.0.77" });
    sessionStore.setState({
      clockSkew: -3_720,
      supportUntil: new Date(Date.now() + 3_600_000).toISOString(),
      user: { id: "u", email: "a@b.c", shopId: "s", shopName: "Плёнка и Ко", role: "owner", mustChangePassword: false },
    });
  }, []);
  const stats = { ...defaultStats(), selected: 2, w: 12.5, h: 4.25, overlaps: { pairs: 2, worstSqIn: 1 }, nodeSel: { selected: 3, total: 10, shown: 2 }, quotePicked: 4, ghosts: ["edge-wrap", "earlier"] };
  const engine = { setPartColour() {}, setPartFillColour() {} } as unknown as EditorEngine;
  return (
    <div className="ed" data-view="document" data-strip="off" style={{ height: "100vh" }}>
      <header className="ed__title">
        <span className="ed__wintitle">ZEFT Software — hood.svg *</span>
        <TitleBar onSupport={() => {}} />
      </header>
      <div style={{ gridArea: "canvas", background: "var(--ground)" }} />
      <ColourStrip colours={partColours} engine={engine} selected={2} />
      <footer className="ed__foot">
        <FootBar stats={stats} strip="node" engine={null} />
      </footer>
    </div>
  );
}

/** The foot bar of a document with the engine's status line in the note's place and no strip open. */
function StatusView(): ReactElement {
  const stats = { ...defaultStats(), selected: 2, w: 12.5, h: 4.25, overlaps: { pairs: 2, worstSqIn: 1 }, quotePicked: 4, ghosts: ["edge-wrap"] };
  const engine = {} as EditorEngine;
  const status = translate("Paste — click where the {n} object(s) should go", { n: 2 });
  return (
    <div className="ed" data-view="document" data-strip="off" style={{ height: "100vh" }}>
      <header className="ed__title">
        <span className="ed__wintitle">ZEFT Software — hood.svg</span>
      </header>
      <div style={{ gridArea: "canvas", background: "var(--ground)" }} />
      <footer className="ed__foot">
        <FootBar stats={stats} strip={null} engine={engine} status={status} />
      </footer>
    </div>
  );
}

const hours = (h: number) => new Date(Date.UTC(2026, 10, 24, 9 + h, 41)).toISOString();

const photos = [
  { id: "p1", path: "s/p1.png", contentType: "image/png", note: "hood", createdAt: hours(0), placedAt: null },
  { id: "p2", path: "s/p2.jpg", contentType: "image/jpeg", note: null, createdAt: hours(1), placedAt: hours(2) },
  {
    id: "p3",
    path: "s/p3.jpg",
    contentType: "image/jpeg",
    note: "передний бампер, левая сторона, вместе с решёткой радиатора",
    createdAt: hours(3),
    placedAt: null,
  },
];

/** A small picture for each thumbnail. */
async function picture(): Promise<Blob> {
  const canvas = document.createElement("canvas");
  canvas.width = 96;
  canvas.height = 72;
  const g = canvas.getContext("2d")!;
  g.fillStyle = "#d9d4c7";
  g.fillRect(0, 0, 96, 72);
  g.fillStyle = "#333";
  g.beginPath();
  g.ellipse(48, 36, 30, 18, 0.3, 0, Math.PI * 2);
  g.fill();
  return new Promise((done) => canvas.toBlob((b) => done(b!), "image/png"));
}

const pageFetch: typeof fetch = async (input) => {
  const address = typeof input === "string" ? input : input instanceof URL ? input.href : input.url;
  if (address.includes("/rpc/my_shop_photos")) {
    const view = new URLSearchParams(window.location.search).get("view");
    return new Response(JSON.stringify(view === "phone-empty" ? [] : photos), { headers: { "content-type": "application/json" } });
  }
  if (address.includes("/storage/shop-photos/download/")) return new Response(await picture());
  return new Response(JSON.stringify({ message: "not on this page" }), { status: 404 });
};

const views: Record<string, () => ReactElement> = {
  about: () => <AboutDialog onClose={() => {}} />,
  whatsnew: () => <WhatIsNewDialog releases={releaseNotes} onClose={() => {}} />,
  phone: () => <PhotoFromPhoneDialog onPick={() => {}} onClose={() => {}} />,
  "phone-empty": () => <PhotoFromPhoneDialog onPick={() => {}} onClose={() => {}} />,
  bars: () => <BarsView />,
  "bars-status": () => <StatusView />,
};

function TestPage(): ReactElement {
  const scale = uiSizeStore((s) => s.scale);
  const name = new URLSearchParams(window.location.search).get("view") ?? "";
  const view = Object.hasOwn(views, name) ? views[name] : undefined;
  useEffect(() => {
    if (view) document.body.dataset.view = name;
  }, [view, name]);
  return (
    <div className="testpage" data-view={name} style={uiScaleStyle(scale)}>
      {view ? view() : <p>There is no view "{name}".</p>}
    </div>
  );
}

resetServiceClientForTests({ url: "http://127.0.0.1:9", driver: "gateway", sessionStorage: null, fetch: pageFetch });
const root = document.getElementById("root");
if (root) {
  const viewName = new URLSearchParams(window.location.search).get("view") ?? "";
  if (!Object.hasOwn(views, viewName)) document.body.dataset.view = "missing";
  createRoot(root).render(
    <StrictMode>
      <TestPage />
    </StrictMode>,
  );
}

// The quote dialogs' test page (browser tests only, never in the shipped
// bundle): signs in with `__signIn` {email, password} against the service the
// build names, opens the three-part drawing in a real engine, and shows the
// view named by `?view=`: "packages" (the roof and the door selected, the hood
// in "Front" and ticked) or "quote" (the same drawing priced: a film, hours,
// a piece, other work and a 10 % discount).
import { StrictMode, useEffect, type ReactElement } from "react";
import { createRoot } from "react-dom/client";
import "../../../foundation/style.css";
import "../../../foundation/theme";
import { Toasts } from "../../../foundation/Toasts";
import { uiScaleStyle, uiSizeStore } from "../../../foundation/uiSize";
import { EditorEngine } from "../../../editor/engine/EditorEngine";
import { serviceClient } from "../../../service/client";
import { PackagesDialog, type QuoteTab } from "../PackagesDialog";
import { QuoteDialog } from "../QuoteDialog";
import { threePartSvg } from "./threeParts";

const page = window as unknown as { __signIn?: { email: string; password: string } };
const viewName = new URLSearchParams(window.location.search).get("view") ?? "";
const tab: QuoteTab = { title: "Kia Rio 2019", projectId: null, serverPatternId: null, dirty: false };

function TestPage({ engine }: { engine: EditorEngine }): ReactElement {
  const scale = uiSizeStore((s) => s.scale);
  useEffect(() => {
    document.body.dataset.view = viewName;
  }, []);
  const view =
    viewName === "packages" ? (
      <PackagesDialog engine={engine} tab={tab} onClose={() => {}} save={async () => "saved"} openQuote={() => {}} />
    ) : viewName === "quote" ? (
      <QuoteDialog engine={engine} tab={tab} onClose={() => {}} save={async () => "saved"} />
    ) : (
      <p>There is no view "{viewName}".</p>
    );
  return (
    <div className="testpage" style={{ ...uiScaleStyle(scale), height: "100%" }}>
      {view}
      <Toasts />
    </div>
  );
}

async function start(): Promise<void> {
  const credentials = page.__signIn;
  const client = serviceClient();
  if (credentials && client) await client.auth.signIn(credentials.email, credentials.password);
  const engine = new EditorEngine({ width: 800, height: 600 });
  await engine.open(threePartSvg);
  const id = (name: string) => String(engine.items().find((i) => i.name === name)!.id);
  const [hood, roof, door] = [id("hood"), id("roof"), id("door")];
  if (viewName === "packages") {
    engine.setPackage([hood], "Front");
    engine.setPartInQuote([hood], true);
    engine.selectParts([roof, door]);
  } else {
    engine.setPackage([hood], "Front");
    engine.makePiece([roof, door], "Крыша и дверь");
    const films = client ? await client.files.listMaterials() : [];
    engine.setPartCosting([hood], "material", films[0]?.id ?? "");
    engine.setPartCosting([hood], "hours", 1.5);
    engine.setPartCosting([hood], "level", 2);
    engine.setQuoteTerms({ discountKind: "percent", discountValue: 10 });
    const work = engine.addOtherWork();
    engine.setOtherWork(work, { name: "Сетка на решётку", price: 500 });
  }
  const root = document.getElementById("root");
  if (!root) return;
  createRoot(root).render(
    <StrictMode>
      <TestPage engine={engine} />
    </StrictMode>,
  );
}

void start();

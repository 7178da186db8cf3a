// The dispatcher's test page (tests only, never in the shipped bundle): the
// canvas context menu and the Part Colour dialog, one per `?view=`, over a
// stand-in engine.
import { StrictMode, useEffect, type ReactElement } from "react";
import { createRoot } from "react-dom/client";
import "../../../foundation/style.css";
import "../../../foundation/theme";
import { uiScaleStyle, uiSizeStore } from "../../../foundation/uiSize";
import { docTabsStore } from "../../../service/documents/docTabs";
import { CanvasContextMenu, contextMenuEntries } from "../contextMenu";
import { PartColourDialog } from "../PartColourDialog";
import { engineDouble } from "./engineDouble";
import { workspaceStore } from "../workspaceStore";

function withDocument(selected: number): void {
  const tab = docTabsStore.getState().openPicker();
  workspaceStore.getState().attachEngine(tab, engineDouble().engine);
  workspaceStore.getState().setStats({ ...workspaceStore.getState().stats, selected });
}

const views: Record<string, () => ReactElement> = {
  "context-menu": () => (
    <CanvasContextMenu
      x={window.innerWidth - 40}
      y={window.innerHeight - 60}
      entries={contextMenuEntries(
        { nodeTool: true, nodesPicked: 3, selected: 1, nestedSelected: false, nestedOnBlank: true, measurements: 2 },
        { measurement: { index: 0, label: "12.500 in" }, guide: { axis: "v", index: 0, label: "4.000 in" }, blank: { id: "b", label: "60 in roll", active: true } },
      )}
      onPick={() => {}}
      onClose={() => {}}
    />
  ),
  "part-colour": () => {
    withDocument(2);
    return <PartColourDialog onClose={() => {}} />;
  },
  "part-colour-empty": () => {
    withDocument(0);
    return <PartColourDialog onClose={() => {}} />;
  },
};

function TestPage(): ReactElement {
  const scale = uiSizeStore((s) => s.scale);
  const name = new URLSearchParams(window.location.search).get("view") ?? "";
  const view = Object.hasOwn(views, name) ? views[name] : undefined;
  useEffect(() => {
    document.body.dataset.view = view ? name : "missing";
  }, [view, name]);
  return (
    <div className="testpage" data-view={name} style={uiScaleStyle(scale)}>
      {view ? view() : <p>There is no view "{name}".</p>}
    </div>
  );
}

const root = document.getElementById("root");
if (root)
  createRoot(root).render(
    <StrictMode>
      <TestPage />
    </StrictMode>,
  );

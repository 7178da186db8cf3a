// The dispatcher's test page (tests only, never in the shipped bundle): the
// canvas context menu, the menu bar and the Part Colour dialog, one per
// `?view=`, over a stand-in engine.
import { StrictMode, useEffect, type ReactElement } from "react";
import { createRoot } from "react-dom/client";
import "../../../foundation/style.css";
import "../../../foundation/theme";
import { uiScaleStyle, uiSizeStore } from "../../../foundation/uiSize";
import { docTabsStore, initialDocTabs } from "../../../service/documents/docTabs";
import { AskDialog } from "../../../foundation/AskDialog";
import { mayDropUnsavedTabs } from "../TitleBar";
import { guardProgramClose } from "../../saving/programClose";
import { CanvasContextMenu, contextMenuEntries } from "../contextMenu";
import { MenuBar } from "../../commands/MenuBar";
import { PartColourDialog } from "../PartColourDialog";
import { engineDouble } from "./engineDouble";
import { workspaceStore } from "../workspaceStore";
import { AutosaveDialog } from "../../saving/AutosaveDialog";
import { SaveDialog } from "../../saving/SaveDialog";
import type { DocTab } from "../../../service/documents/docTabs";
import type { EditorEngine } from "../../../editor/engine/EditorEngine";

const pageTab: DocTab = {
  id: "doc-2",
  kind: "document",
  patternId: null,
  title: "Toyota Camry 2018–2023 hood",
  dirty: true,
  serverPatternId: "p-1",
  versionId: null,
  versionNumber: 4,
  savedAt: null,
  projectId: null,
  projectName: null,
};

function pageEngine(): EditorEngine {
  return engineDouble({
    metrics: () => ({ bboxMm: [0, 0, 127, 101.6], nodeCount: 12480, unitsPerInch: 96, widthIn: 5, heightIn: 4, objects: 7 }),
  }).engine;
}

function withDocument(selected: number): void {
  const tab = docTabsStore.getState().openPicker();
  workspaceStore.getState().attachEngine(tab, engineDouble().engine);
  workspaceStore.getState().setStats({ ...workspaceStore.getState().stats, selected });
}

/** Two tabs with unsaved changes and one saved. */
function withUnsavedTabs(): void {
  const home = initialDocTabs().docs[0]!;
  const doc = (id: string, title: string, dirty: boolean): DocTab => ({ ...pageTab, id, patternId: id, title, dirty });
  docTabsStore.setState({
    docs: [home, doc("d1", "Toyota Camry 2018–2023 капот", true), doc("d2", "Kia Rio 2020 дверь", false), doc("d3", "Lada Vesta 2022 передний бампер", true)],
    activeId: "d1",
  });
}

/** Unsaved tabs, then the question signing out asks. */
function SignOutAsk(): ReactElement {
  useEffect(() => {
    withUnsavedTabs();
    void mayDropUnsavedTabs();
  }, []);
  return <AskDialog />;
}

/**
 * Unsaved tabs and the program's close guard, as the workspace installs it
 * (the test gives the page a stand-in of the shell's bridge); the body is
 * marked once the guard is on.
 */
function CloseAsk(): ReactElement {
  useEffect(() => {
    withUnsavedTabs();
    let remove: (() => void) | null = null;
    let live = true;
    void guardProgramClose().then((undo) => {
      if (!live) undo?.();
      else {
        remove = undo;
        document.body.dataset.guarded = undo === null ? "no" : "yes";
      }
    });
    return () => {
      live = false;
      remove?.();
    };
  }, []);
  return <AskDialog />;
}

const views: Record<string, () => ReactElement> = {
  "sign-out-ask": () => <SignOutAsk />,
  "close-ask": () => <CloseAsk />,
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
  // In the editor frame's grid, where the bar takes its row and text size.
  "menu-bar": () => (
    <div className="ed" data-view="document">
      <MenuBar onCommand={() => {}} hasSelection={true} isChecked={() => false} onScreen={true} />
    </div>
  ),
  "part-colour": () => {
    withDocument(2);
    return <PartColourDialog onClose={() => {}} />;
  },
  "save-as": () => <SaveDialog engine={pageEngine()} tab={{ ...pageTab, serverPatternId: null }} mode="saveAs" onClose={() => {}} />,
  save: () => <SaveDialog engine={pageEngine()} tab={pageTab} mode="save" onClose={() => {}} />,
  autosave: () => <AutosaveDialog onClose={() => {}} />,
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

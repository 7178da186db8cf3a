// Every open tab stays mounted; only the active one shows. Home shows the home
// page, a picker the pattern library, a document its canvas.
import { useEffect, useMemo, useState } from "react";
import { blanksStore } from "../../editor/blanks/blanksStore";
import { EditorCanvas, type EditorCanvasProps } from "../../editor/components/EditorCanvas";
import type { EditorEngine } from "../../editor/engine/EditorEngine";
import type { EditorStats } from "../../editor/engine/types";
import { notify } from "../../foundation/notices";
import { translate } from "../../foundation/translate";
import { patternCatalogue, type CatalogueEntry } from "../../service/documents/catalogue";
import { logPatternDownload } from "../../cutting/records/downloads";
import { docTabsStore, type DocTab } from "../../service/documents/docTabs";
import { PatternLibrary } from "../../shop/library/PatternLibrary";
import { reportBusy } from "./busyLine";
import { reportStatus } from "./statusLine";
import { openCanvasContextMenu } from "./contextMenu";
import { giveEngineSettings } from "./engineSettings";
import { forgetKeptDrawing, keptDrawingFor } from "./keptDrawings";
import { ShellSlotView } from "./slots";
import { engineToolChanged, refillTextStrip } from "./strips";
import { reportTabOpening, tabStackMounted } from "./tabOpenings";
import { workspaceStore } from "./workspaceStore";

/** "<make> <model>" of a vehicle, else its title or id. */
export function vehicleName(entry: CatalogueEntry): string {
  const name = [entry.make, entry.model].filter((part): part is string => typeof part === "string" && part !== "").join(" ");
  return name !== "" ? name : (entry.title ?? entry.id);
}

/** A picker's choice: the picker becomes the document (or the tab that already shows it); on failure it stays. */
export function choosePattern(tabId: string, entry: CatalogueEntry): string | null {
  let opened: string | null = null;
  try {
    opened = docTabsStore.getState().resolve(tabId, entry.id);
  } catch {
    opened = null;
  }
  if (opened === null) notify(translate("{vehicle} — could not be opened", { vehicle: vehicleName(entry) }), "error");
  return opened;
}

function PickerPane({ tab }: { tab: DocTab }) {
  const openIds = docTabsStore((s) => s.docs.filter((t) => t.kind === "document" && t.patternId !== null).map((t) => t.patternId!).join("\n"));
  return <PatternLibrary onOpen={(entry) => choosePattern(tab.id, entry)} openPatternIds={openIds === "" ? [] : openIds.split("\n")} />;
}

/** The strip's text field takes the focus with its text selected (after the strip has drawn). */
function focusStripText(): void {
  setTimeout(() => {
    const field = document.getElementById("strip-text");
    if (field instanceof HTMLInputElement || field instanceof HTMLTextAreaElement) {
      field.focus();
      field.select();
    }
  }, 0);
}

const isActive = (tabId: string) => docTabsStore.getState().activeId === tabId;

/** What a document tab's canvas tells the shell, by tab. */
export function documentCallbacks(tabId: string): Omit<EditorCanvasProps, "patternId" | "active"> {
  return {
    onEngine(engine: EditorEngine | null) {
      const store = workspaceStore.getState();
      if (engine === null) {
        store.detachEngine(tabId);
        reportBusy(tabId, null);
        return;
      }
      giveEngineSettings(engine);
      store.attachEngine(tabId, engine);
    },
    onBusy: (text) => reportBusy(tabId, text),
    onStatus(text) {
      // The settings an engine is given before it joins the map are no news to the user.
      if (workspaceStore.getState().engines[tabId] !== undefined) reportStatus(tabId, text);
    },
    onStats(stats: EditorStats) {
      if (!isActive(tabId)) return;
      workspaceStore.getState().setStats(stats);
      refillTextStrip();
    },
    onNotice: (text, kind) => notify(text, kind ?? "warn"),
    onDirty: (dirty) => docTabsStore.getState().setDirty(tabId, dirty),
    onToolChange(toolId) {
      if (isActive(tabId)) engineToolChanged(toolId);
    },
    onTextAnchor() {
      if (isActive(tabId)) focusStripText();
    },
    onActiveBlank: (blankId) => blanksStore.getState().setActive(blankId),
    onContextMenu: (at) => openCanvasContextMenu(tabId, at),
    onOpened: (outcome) => reportTabOpening(tabId, outcome),
    onCatalogueOpened(patternId) {
      // A pattern opened from the server is a download in the shop's log.
      const entry = patternCatalogue.get(patternId);
      if (entry !== undefined) void logPatternDownload(entry);
    },
  };
}

function DocumentPane({ tab, active }: { tab: DocTab; active: boolean }) {
  const callbacks = useMemo(() => documentCallbacks(tab.id), [tab.id]);
  // A drawing kept while the workspace was away opens in place of the stored file.
  const [kept] = useState(() => keptDrawingFor(tab.id, tab.patternId));
  // A tab closed before its pattern opened tells whoever waits on it.
  useEffect(
    () => () => {
      if (!docTabsStore.getState().docs.some((t) => t.id === tab.id && t.kind === "document")) reportTabOpening(tab.id, { kind: "closed" });
    },
    [tab.id],
  );
  return (
    <EditorCanvas patternId={tab.patternId} active={active} keptDrawing={kept} onKeptOpened={() => forgetKeptDrawing(tab.id)} {...callbacks} />
  );
}

export function TabStack() {
  useEffect(() => tabStackMounted(), []);
  const docs = docTabsStore((s) => s.docs);
  const activeId = docTabsStore((s) => s.activeId);
  return (
    <div className="docstack">
      {docs.map((tab) => {
        const active = tab.id === activeId;
        return (
          <div key={tab.id} className="docstack__pane" data-tab-id={tab.id} data-kind={tab.kind} hidden={!active}>
            {tab.kind === "home" && <ShellSlotView slot="home" />}
            {tab.kind === "picker" && <PickerPane tab={tab} />}
            {tab.kind === "document" && <DocumentPane tab={tab} active={active} />}
          </div>
        );
      })}
    </div>
  );
}

// Every open tab stays mounted; only the active one shows. Home shows the home
// page, a picker the pattern library, a document its canvas.
import { useCallback } from "react";
import { EditorCanvas } from "../../editor/components/EditorCanvas";
import type { EditorEngine } from "../../editor/engine/EditorEngine";
import { notify } from "../../foundation/notices";
import { translate } from "../../foundation/translate";
import type { CatalogueEntry } from "../../service/documents/catalogue";
import { docTabsStore, type DocTab } from "../../service/documents/docTabs";
import { PatternLibrary } from "../../shop/library/PatternLibrary";
import { attachEngine } from "./shellStore";
import { ShellSlotView } from "./slots";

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

function DocumentPane({ tab, active }: { tab: DocTab; active: boolean }) {
  const onEngine = useCallback((engine: EditorEngine | null) => attachEngine(tab.id, engine), [tab.id]);
  return (
    <EditorCanvas
      patternId={tab.patternId}
      active={active}
      onEngine={onEngine}
      onDirty={(dirty) => docTabsStore.getState().setDirty(tab.id, dirty)}
      onNotice={(text, kind) => notify(text, kind ?? "warn")}
    />
  );
}

export function TabStack() {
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

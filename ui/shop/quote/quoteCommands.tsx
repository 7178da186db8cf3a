// File → Packages (`cut.packages`) and File → Quote (`cut.quote`): the two
// dialogs hosted by the workspace, with the active tab's engine and tab, and
// the Save they run before a quote goes on the job.
import { dialogKinds, currentEngine, openDialog, registerCommand, registerDialog, runCommand, type HostedDialogProps } from "../../workspace";
import { isOwnFile } from "../../service/documents/catalogue";
import { docTabsStore, type DocTab } from "../../service/documents/docTabs";
import { PackagesDialog, type QuoteTab, type SaveAnswer } from "./PackagesDialog";
import { QuoteDialog } from "./QuoteDialog";

export type QuoteSave = (ask: boolean) => Promise<SaveAnswer>;

function activeTab(): DocTab | null {
  const { docs, activeId } = docTabsStore.getState();
  const tab = docs.find((d) => d.id === activeId);
  return tab && tab.kind === "document" ? tab : null;
}

function quoteTab(tab: DocTab | null): QuoteTab | null {
  return tab && { title: tab.title, projectId: tab.projectId, projectName: tab.projectName, serverPatternId: tab.serverPatternId, dirty: tab.dirty };
}

/**
 * Save through File → Save (the command row), read back from the tab: written
 * when the tab is clean with its own server copy afterwards; "asked" where
 * Save would have to ask for a name (no own copy: with ask it opens Save As);
 * otherwise refused.
 */
export const saveThroughCommand: QuoteSave = async (ask) => {
  const before = activeTab();
  if (!before || !currentEngine()) return "refused";
  const own = before.serverPatternId !== null && isOwnFile(before.serverPatternId);
  if (!own) {
    if (ask) await runCommand("file.save");
    return "asked";
  }
  await runCommand("file.save");
  const after = docTabsStore.getState().docs.find((d) => d.id === before.id);
  return after && !after.dirty && !currentEngine()?.isDirty() ? "saved" : "refused";
};

let save: QuoteSave = saveThroughCommand;

/** Replaces the Save the quote dialogs run (the workspace's own Save, once it answers what it did). */
export function setQuoteSave(next: QuoteSave): () => void {
  save = next;
  return () => {
    if (save === next) save = saveThroughCommand;
  };
}

function HostedPackages({ onClose }: HostedDialogProps) {
  return (
    <PackagesDialog
      engine={currentEngine()}
      tab={quoteTab(activeTab())}
      onClose={onClose}
      save={() => save(true)}
      openQuote={(warning) => openDialog(dialogKinds.quote, { warning })}
    />
  );
}

function HostedQuote({ onClose, warning }: HostedDialogProps & { warning?: string | null }) {
  return <QuoteDialog engine={currentEngine()} tab={quoteTab(activeTab())} warning={warning ?? null} onClose={onClose} save={(ask) => save(ask)} />;
}

registerDialog(dialogKinds.packages, HostedPackages);
registerDialog(dialogKinds.quote, HostedQuote);
registerCommand("cut.packages", () => openDialog(dialogKinds.packages), { needsDocument: true });
registerCommand("cut.quote", () => openDialog(dialogKinds.quote), { needsDocument: true });

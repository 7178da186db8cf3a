// The workspace's document tabs: the home tab, picker tabs still choosing a
// pattern, and document tabs with their save state and customer job.
import { create } from "zustand";
import { catalogueTitle, patternCatalogue, type CatalogueEntry } from "./catalogue";
import { currentJob } from "./currentJob";

export const homeTabId = "home";

export type DocTabKind = "home" | "picker" | "document";

export interface DocTab {
  id: string;
  kind: DocTabKind;
  patternId: string | null;
  /** "Home", "New tab" or the pattern's catalogue title (translated where shown). */
  title: string;
  dirty: boolean;
  serverPatternId: string | null;
  versionId: string | null;
  versionNumber: number | null;
  /** The last save, ISO 8601 UTC. */
  savedAt: string | null;
  projectId: string | null;
  projectName: string | null;
}

export interface DocTabsState {
  docs: DocTab[];
  activeId: string | null;
  /** The running number of the next new tab. */
  nextNumber: number;
  open(patternId: string): string | null;
  openPicker(): string;
  resolve(tabId: string, patternId: string): string | null;
  close(tabId: string): void;
  focus(tabId: string): void;
  goHome(): void;
  reorder(tabId: string, index: number): void;
  closeAll(): void;
  setDirty(tabId: string, dirty: boolean): void;
  bind(tabId: string, serverPatternId: string | null, title?: string | null): void;
  /** Records a stored version; `dirty` keeps the unsaved mark of a drawing changed during the save. */
  markSaved(tabId: string, versionId: string | null, versionNumber: number | null, dirty?: boolean): void;
  setProject(tabId: string, projectId: string | null, projectName: string | null): void;
}

const blankTab = {
  dirty: false,
  serverPatternId: null,
  versionId: null,
  versionNumber: null,
  savedAt: null,
  projectId: null,
  projectName: null,
} as const;

const homeTab = (): DocTab => ({ id: homeTabId, kind: "home", patternId: null, title: "Home", ...blankTab });

function jobFields(): Pick<DocTab, "projectId" | "projectName"> {
  const job = currentJob();
  return { projectId: job?.id ?? null, projectName: job?.name ?? null };
}

function documentTab(id: string, entry: CatalogueEntry): DocTab {
  return {
    ...blankTab,
    id,
    kind: "document",
    patternId: entry.id,
    title: catalogueTitle(entry),
    serverPatternId: entry.remote ? entry.id : null,
    versionId: entry.remote ? entry.versionId : null,
    ...jobFields(),
  };
}

/** The tab with the current job when it has no project yet. */
function withJobIfNone(tab: DocTab): DocTab {
  return tab.projectId === null ? { ...tab, ...jobFields() } : tab;
}

export function initialDocTabs(): Pick<DocTabsState, "docs" | "activeId" | "nextNumber"> {
  // The home tab takes the first number, so the first new tab is "doc-2".
  return { docs: [homeTab()], activeId: homeTabId, nextNumber: 2 };
}

export const docTabsStore = create<DocTabsState>()((set, get) => {
  const update = (tabId: string, change: (tab: DocTab) => DocTab) =>
    set({ docs: get().docs.map((t) => (t.id === tabId ? change(t) : t)) });
  const takeNumber = () => {
    const n = get().nextNumber;
    set({ nextNumber: n + 1 });
    return `doc-${n}`;
  };
  const openDocument = (tabId: string) => get().docs.find((t) => t.id === tabId);
  const showing = (patternId: string) => get().docs.find((t) => t.kind === "document" && t.patternId === patternId);

  return {
    ...initialDocTabs(),

    open(patternId) {
      const entry = patternCatalogue.get(patternId);
      if (!entry) return null;
      const existing = showing(patternId);
      if (existing) {
        update(existing.id, withJobIfNone);
        set({ activeId: existing.id });
        return existing.id;
      }
      const id = takeNumber();
      set({ docs: [...get().docs, documentTab(id, entry)], activeId: id });
      return id;
    },

    openPicker() {
      const id = takeNumber();
      const tab: DocTab = { ...blankTab, id, kind: "picker", patternId: null, title: "New tab", ...jobFields() };
      set({ docs: [...get().docs, tab], activeId: id });
      return id;
    },

    resolve(tabId, patternId) {
      const entry = patternCatalogue.get(patternId);
      if (!entry) return null;
      const picker = openDocument(tabId);
      if (!picker || picker.kind !== "picker") return get().open(patternId);
      const existing = showing(patternId);
      if (existing) {
        set({
          docs: get()
            .docs.filter((t) => t.id !== tabId)
            .map((t) => (t.id === existing.id ? withJobIfNone(t) : t)),
          activeId: existing.id,
        });
        return existing.id;
      }
      update(tabId, () => documentTab(tabId, entry));
      set({ activeId: tabId });
      return tabId;
    },

    close(tabId) {
      if (tabId === homeTabId) return;
      const docs = get().docs;
      const at = docs.findIndex((t) => t.id === tabId);
      if (at < 0) return;
      const rest = docs.filter((t) => t.id !== tabId);
      let activeId = get().activeId;
      if (activeId === tabId) activeId = rest[at]?.id ?? rest[at - 1]?.id ?? null;
      set({ docs: rest, activeId });
    },

    focus(tabId) {
      if (openDocument(tabId)) set({ activeId: tabId });
    },

    goHome() {
      if (openDocument(homeTabId)) set({ activeId: homeTabId });
    },

    reorder(tabId, index) {
      if (tabId === homeTabId) return;
      const docs = get().docs;
      const tab = docs.find((t) => t.id === tabId);
      if (!tab) return;
      const first = docs[0]?.id === homeTabId ? 1 : 0;
      const place = Math.min(Math.max(Math.trunc(index), first), docs.length - 1);
      const rest = docs.filter((t) => t.id !== tabId);
      rest.splice(place, 0, tab);
      set({ docs: rest });
    },

    closeAll() {
      const home = get().docs.find((t) => t.id === homeTabId) ?? homeTab();
      set({ docs: [home], activeId: homeTabId });
    },

    setDirty(tabId, dirty) {
      update(tabId, (t) => ({ ...t, dirty }));
    },

    bind(tabId, serverPatternId, title) {
      update(tabId, (t) => ({ ...t, serverPatternId, ...(title ? { title } : {}) }));
    },

    markSaved(tabId, versionId, versionNumber, dirty = false) {
      update(tabId, (t) => ({ ...t, dirty, versionId, versionNumber, savedAt: new Date().toISOString() }));
    },

    setProject(tabId, projectId, projectName) {
      update(tabId, (t) => ({ ...t, projectId, projectName }));
    },
  };
});

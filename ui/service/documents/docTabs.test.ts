// The document tabs: numbering, opening, pickers, closing, reordering and the
// current job new tabs take.
import { beforeEach, describe, expect, it } from "vitest";
import { addImportedEntry, type CatalogueEntry } from "./catalogue";
import { currentJobStore } from "./currentJob";
import { docTabsStore, initialDocTabs } from "./docTabs";

const tabs = () => docTabsStore.getState();
const ids = () => tabs().docs.map((t) => t.id);
let a: CatalogueEntry;
let b: CatalogueEntry;

beforeEach(() => {
  localStorage.clear();
  currentJobStore.setState({ job: null });
  docTabsStore.setState(initialDocTabs());
  a = addImportedEntry("hood.svg", "<svg/>");
  b = addImportedEntry("door.svg", "<svg/>");
});

describe("opening", () => {
  it("starts with the home tab active and numbers the first new tab 2", () => {
    expect(ids()).toEqual(["home"]);
    expect(tabs().activeId).toBe("home");
    expect(tabs().open(a.id)).toBe("doc-2");
    expect(tabs().openPicker()).toBe("doc-3");
    expect(tabs().docs[1]).toMatchObject({ kind: "document", title: "hood.svg", patternId: a.id, serverPatternId: null, dirty: false });
    expect(tabs().docs[2]).toMatchObject({ kind: "picker", title: "New tab", patternId: null });
  });

  it("answers null for a pattern the catalogue does not know", () => {
    expect(tabs().open("nothing")).toBeNull();
    expect(ids()).toEqual(["home"]);
  });

  it("activates an open pattern and gives it the current job only when it has none", () => {
    const first = tabs().open(a.id)!;
    tabs().goHome();
    currentJobStore.getState().setJob({ id: "j1", name: "Fleet" });
    expect(tabs().open(a.id)).toBe(first);
    expect(tabs().activeId).toBe(first);
    expect(tabs().docs[1]).toMatchObject({ projectId: "j1", projectName: "Fleet" });

    currentJobStore.getState().setJob({ id: "j2", name: "Other" });
    tabs().open(a.id);
    expect(tabs().docs[1]).toMatchObject({ projectId: "j1" });
    expect(ids()).toEqual(["home", first]);
  });

  it("gives new tabs the current job", () => {
    currentJobStore.getState().setJob({ id: "j1", name: "Fleet" });
    tabs().open(a.id);
    tabs().openPicker();
    expect(tabs().docs.slice(1).map((t) => t.projectId)).toEqual(["j1", "j1"]);
  });
});

describe("pickers", () => {
  it("turns a picker into the document, keeping its id", () => {
    const picker = tabs().openPicker();
    expect(tabs().resolve(picker, a.id)).toBe(picker);
    expect(tabs().docs[1]).toMatchObject({ id: picker, kind: "document", patternId: a.id, title: "hood.svg" });
  });

  it("removes the picker when its pattern is open already", () => {
    const open = tabs().open(a.id)!;
    const picker = tabs().openPicker();
    expect(tabs().resolve(picker, a.id)).toBe(open);
    expect(ids()).toEqual(["home", open]);
    expect(tabs().activeId).toBe(open);
  });

  it("opens as usual from a tab that is not a picker, and answers null without an entry", () => {
    const open = tabs().open(a.id)!;
    expect(tabs().resolve(open, b.id)).toBe("doc-3");
    expect(tabs().resolve(tabs().openPicker(), "nothing")).toBeNull();
  });
});

describe("closing and moving", () => {
  beforeEach(() => {
    tabs().open(a.id);
    tabs().open(b.id);
    tabs().openPicker();
  });

  it("activates the right neighbour of a closed active middle tab, the left one of the last", () => {
    tabs().focus("doc-3");
    tabs().close("doc-3");
    expect(tabs().activeId).toBe("doc-4");
    tabs().close("doc-4");
    expect(tabs().activeId).toBe("doc-2");
    expect(ids()).toEqual(["home", "doc-2"]);
  });

  it("keeps the active tab when another closes, and never closes home", () => {
    tabs().focus("doc-2");
    tabs().close("doc-4");
    expect(tabs().activeId).toBe("doc-2");
    tabs().close("home");
    tabs().close("nothing");
    expect(ids()).toEqual(["home", "doc-2", "doc-3"]);
  });

  it.each([
    ["doc-4", 0, ["home", "doc-4", "doc-2", "doc-3"]],
    ["doc-2", 99, ["home", "doc-3", "doc-4", "doc-2"]],
    ["doc-3", 1, ["home", "doc-3", "doc-2", "doc-4"]],
    ["home", 3, ["home", "doc-2", "doc-3", "doc-4"]],
    ["nothing", 1, ["home", "doc-2", "doc-3", "doc-4"]],
  ])("reorders %s to %i", (id, index, expected) => {
    tabs().reorder(id, index);
    expect(ids()).toEqual(expected);
  });

  it("closes all but home", () => {
    tabs().closeAll();
    expect(ids()).toEqual(["home"]);
    expect(tabs().activeId).toBe("home");
  });
});

describe("save state", () => {
  it("marks dirty, binds, marks saved with an ISO UTC time, and sets the project", () => {
    const id = tabs().open(a.id)!;
    tabs().setDirty(id, true);
    tabs().bind(id, "p-1", "Hood kit");
    tabs().markSaved(id, "v-1", 3);
    tabs().setProject(id, "j9", "Van");
    const tab = tabs().docs[1]!;
    expect(tab).toMatchObject({ dirty: false, serverPatternId: "p-1", title: "Hood kit", versionId: "v-1", versionNumber: 3, projectId: "j9", projectName: "Van" });
    expect(tab.savedAt).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    tabs().bind(id, "p-2");
    expect(tabs().docs[1]).toMatchObject({ serverPatternId: "p-2", title: "Hood kit" });
  });
});

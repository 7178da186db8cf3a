// Closing tabs with the unsaved-changes question, the {when} wording, the
// reopen list, the program's close guard through the fake shell, and the save
// before an update with a recording updater.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { askStore } from "../../foundation/ask";
import { noticeStore } from "../../foundation/notices";
import { clearHooks, installFakeShell } from "../../foundation/testing/fakeShell";
import { translate } from "../../foundation/translate";
import { patternCatalogue, type CatalogueEntry } from "../../service/documents/catalogue";
import { docTabsStore, homeTabId, initialDocTabs } from "../../service/documents/docTabs";
import type { EditorEngine } from "../../editor/engine/EditorEngine";
import { registerDialog, type HostedDialogProps } from "../shell/dialogs";
import { DialogHost } from "../shell/dialogs";
import { dialogKinds } from "../shell/dialogKinds";
import { resetWorkspace, workspaceStore } from "../shell/workspaceStore";
import { ClosePrompt } from "./ClosePrompt";
import { closeAll, closeTab, closingStore } from "./closing";
import { reopenLifetimeMs, reopenStorageKey, reopenTabs, takeReopenList, writeReopenList } from "./reopenList";
import { saveBeforeUpdateAndInstall } from "./preUpdate";
import "./register";
import { runCommand } from "../shell/runCommand";
import { lastWrittenText } from "./unsavedText";
import { resetServiceClientForTests } from "../../service/client";

const saving = vi.hoisted(() => ({ allowed: true, save: vi.fn(), installs: [] as Array<string | null> }));
vi.mock("../../service/documents/saving", async (original) => ({
  ...(await original<typeof import("../../service/documents/saving")>()),
  canSaveToServer: () => ({ allowed: saving.allowed, reason: saving.allowed ? null : "no service" }),
  savePattern: (...args: unknown[]) => saving.save(...args),
}));
vi.mock("../../foundation/update/updateFlow", async (original) => ({
  ...(await original<typeof import("../../foundation/update/updateFlow")>()),
  // The recording updater: what the reopen list held when the install started.
  installUpdate: async () => void saving.installs.push(localStorage.getItem("zeft.reopen.v1")),
}));

function known(id: string, extra: Partial<CatalogueEntry> = {}): void {
  patternCatalogue.set(id, { id, library: "Shop", make: "Audi", model: id, yearStart: 2020, yearEnd: null, area: "Exterior", title: id, remote: true, ownFile: false, imported: false, load: async () => "", ...extra } as CatalogueEntry);
}

const tabs = () => docTabsStore.getState();
const titles = () => tabs().docs.map((t) => t.title);
const button = (label: string) => screen.getByRole("button", { name: translate(label) });

/** Three document tabs "a", "b", "c", the second dirty. */
function threeTabs(): string[] {
  for (const id of ["a", "b", "c"]) {
    known(id);
    tabs().open(id);
  }
  const ids = tabs().docs.slice(1).map((t) => t.id);
  tabs().setDirty(ids[1]!, true);
  return ids;
}

beforeEach(() => {
  // No service: a pattern missing from the catalogue is simply not found.
  resetServiceClientForTests({ url: "" });
  localStorage.clear();
  patternCatalogue.clear();
  docTabsStore.setState(initialDocTabs());
  closingStore.setState({ asking: null, rest: [], savingTab: null });
  resetWorkspace();
  noticeStore.getState().clear();
  saving.allowed = true;
  saving.save.mockReset();
  saving.installs.length = 0;
});

afterEach(() => {
  cleanup();
  resetServiceClientForTests(null);
  clearHooks();
  vi.useRealTimers();
});

describe("closing tabs", () => {
  it("Close All closes the clean tabs, asks at the dirty one and goes on after “Close without saving”", () => {
    threeTabs();
    render(<ClosePrompt />);
    act(() => closeAll());
    expect(titles()).toEqual(["Home", "b", "c"]);
    expect(screen.getByTestId("unsaved-changes").textContent).toContain(translate("{title} has changes that are not saved to the pattern server. Closing the tab drops them — nothing is kept on this machine.", { title: "b" }));
    fireEvent.click(button("Close without saving"));
    expect(titles()).toEqual(["Home"]);
    expect(screen.queryByTestId("unsaved-changes")).toBeNull();
  });

  it("“Cancel” and a click outside stop and forget the rest; a clean tab's × closes at once, Home never", () => {
    const [a, b, c] = threeTabs();
    render(<ClosePrompt />);
    act(() => closeAll());
    fireEvent.click(button("Cancel"));
    expect(titles()).toEqual(["Home", "b", "c"]);
    expect(closingStore.getState().rest).toEqual([]);
    act(() => closeTab(b!));
    fireEvent.mouseDown(document.querySelector(".modal")!);
    expect(titles()).toEqual(["Home", "b", "c"]);
    act(() => closeTab(c!));
    act(() => closeTab(homeTabId));
    act(() => closeTab(a!));
    expect(titles()).toEqual(["Home", "b"]);
  });

  it("“Save…” focuses the tab and opens its Save dialog: saved, it closes and the rest goes on; closed unsaved, both stay", () => {
    const [, b] = threeTabs();
    let outcome: "save" | "close" = "save";
    const opened: Array<Record<string, unknown>> = [];
    const off = registerDialog<{ tabId: string; mode: string; onSaved(): void }>(dialogKinds.saveAs, (props: { tabId: string; mode: string; onSaved(): void } & HostedDialogProps) => {
      opened.push({ tabId: props.tabId, mode: props.mode, active: tabs().activeId });
      queueMicrotask(() => {
        if (outcome === "save") props.onSaved();
        props.onClose();
      });
      return null;
    });
    render(
      <>
        <ClosePrompt />
        <DialogHost />
      </>,
    );
    act(() => closeAll());
    return (async () => {
      await act(async () => fireEvent.click(button("Save…")));
      expect(opened).toEqual([{ tabId: b, mode: "save", active: b }]);
      expect(titles()).toEqual(["Home"]);

      threeTabs();
      outcome = "close";
      act(() => closeAll());
      await act(async () => fireEvent.click(button("Save…")));
      expect(titles()).toEqual(["Home", "b", "c"]);
      expect(closingStore.getState()).toMatchObject({ asking: null, rest: [], savingTab: null });
      expect(workspaceStore.getState().dialogs).toEqual([]);
      off();
    })();
  });
});

describe("the close commands", () => {
  it("file.close asks about the active dirty tab; file.closeAll closes the clean ones", async () => {
    const [, b] = threeTabs();
    await runCommand("file.closeAll");
    expect(titles()).toEqual(["Home", "b", "c"]);
    expect(closingStore.getState()).toMatchObject({ asking: b, rest: [tabs().docs[2]!.id] });
    closingStore.setState({ asking: null, rest: [] });
    tabs().focus(b!);
    await runCommand("file.close");
    expect(closingStore.getState().asking).toBe(b);
  });
});

describe("the unsaved-changes wording", () => {
  const now = Date.parse("2026-12-16T12:00:00Z");
  const ago = (ms: number) => new Date(now - ms).toISOString();
  const last = (when: string, as = "") => translate("Last written {when}{as} — only what changed after that is lost.", { when: translate(when), as });

  it.each([
    [ago(90 * 60_000), 7, last("an hour ago", translate(" as v{version}", { version: 7 }))],
    [ago(30_000), null, last("less than a minute ago")],
    [ago(60_000), null, last("1 minute ago")],
    [ago(59 * 60_000), null, translate("Last written {when}{as} — only what changed after that is lost.", { when: translate("{n} minutes ago", { n: 59 }), as: "" })],
    [ago(150 * 60_000), null, translate("Last written {when}{as} — only what changed after that is lost.", { when: translate("{n} hours ago", { n: 2 }), as: "" })],
    [new Date(now + 60_000).toISOString(), 3, last("a moment ago", translate(" as v{version}", { version: 3 }))],
    ["not a time", null, last("a moment ago")],
    [null, null, translate("This file has never been saved from this tab, so all of it is lost.")],
  ])("saved at %s as v%s", (savedAt, version, want) => {
    expect(lastWrittenText(savedAt, version, now)).toBe(want);
  });

  it("reads in English as the words were written", () => {
    // The English sources themselves: "Last written an hour ago as v7 — only what changed after that is lost."
    expect(translate("Last written {when}{as} — only what changed after that is lost.", { when: "X", as: "Y" })).toContain("X");
  });
});

describe("the reopen list", () => {
  const now = 1_800_000_000_000;

  it("keeps 30 minutes: older or dated in the future or malformed gives nothing, and is deleted either way", () => {
    const cases: Array<[unknown, string[]]> = [
      [{ at: now - 31 * 60_000, ids: ["a"] }, []],
      [{ at: now - reopenLifetimeMs, ids: ["a"] }, ["a"]],
      [{ at: now + 1, ids: ["a"] }, []],
      [{ at: "yesterday", ids: ["a"] }, []],
      [{ at: now, ids: "a" }, []],
      [{ at: now, ids: ["a", "", 7, null, "b"] }, ["a", "b"]],
    ];
    for (const [stored, want] of cases) {
      localStorage.setItem(reopenStorageKey, JSON.stringify(stored));
      expect(takeReopenList(now)).toEqual(want);
      expect(localStorage.getItem(reopenStorageKey)).toBeNull();
    }
    localStorage.setItem(reopenStorageKey, "{not json");
    expect(takeReopenList(now)).toEqual([]);
    expect(localStorage.getItem(reopenStorageKey)).toBeNull();
  });

  it("is written without repeats or empty ids, and opens the first 20 of 25 in order, skipping the missing", async () => {
    writeReopenList(["a", "", null, "a", "b"], now);
    expect(JSON.parse(localStorage.getItem(reopenStorageKey)!)).toEqual({ at: now, ids: ["a", "b"] });
    const ids = Array.from({ length: 25 }, (_, i) => `p${i + 1}`);
    for (const id of ids) if (id !== "p3") known(id);
    writeReopenList(ids, now);
    await reopenTabs(takeReopenList(now + 1000));
    expect(tabs().docs.slice(1).map((t) => t.patternId)).toEqual(ids.slice(0, 20).filter((id) => id !== "p3"));
  });
});

describe("the program's close guard", () => {
  async function freshGuard() {
    vi.resetModules();
    const tabsModule = await import("../../service/documents/docTabs");
    const ask = await import("../../foundation/ask");
    const catalogue = await import("../../service/documents/catalogue");
    const guard = await import("./programClose");
    return { store: tabsModule.docTabsStore, ask: ask.askStore, catalogue: catalogue.patternCatalogue, guard };
  }

  it("asks naming every dirty tab, and a no sends nothing; with nothing dirty the window goes at once", async () => {
    const shell = installFakeShell({ "window|close_guard": () => null, "window|destroy": () => null });
    const { store, ask, catalogue, guard } = await freshGuard();
    for (const id of ["Hood", "Door"]) {
      catalogue.set(id, { id, title: id, library: "Shop", make: "A", model: "B", yearStart: 2020, yearEnd: null, area: "Other", remote: false, imported: false, load: async () => "" } as CatalogueEntry);
      store.getState().open(id);
    }
    const remove = await guard.guardProgramClose();
    expect(remove).not.toBeNull();
    for (const t of store.getState().docs.slice(1)) store.getState().setDirty(t.id, true);
    shell.requestClose();
    await vi.waitFor(() => expect(ask.getState().pending).not.toBeNull());
    const question = ask.getState().pending!;
    expect(question.text).toBe(translate("Unsaved changes in {titles}. Close the program and lose them?", { titles: "Hood, Door" }));
    expect(question.danger).toBe(true);
    expect(question.ok).toBe(translate("Close without saving"));
    ask.getState().answer(false);
    await new Promise((r) => setTimeout(r, 0));
    expect(shell.names()).not.toContain("window|destroy");

    for (const t of store.getState().docs) store.getState().setDirty(t.id, false);
    shell.requestClose();
    await vi.waitFor(() => expect(shell.names()).toContain("window|destroy"));
    expect(ask.getState().pending).toBeNull();
    remove?.();
  });
});

describe("the save before an update", () => {
  function engineDouble(): EditorEngine {
    return {
      exportSVG: () => "<svg/>",
      metrics: () => ({ bboxMm: [0, 0, 1, 1], nodeCount: 4, unitsPerInch: 96, widthIn: 1, heightIn: 1, objects: 1 }),
      open: async () => {},
      revision: () => 0,
      isDirty: () => false,
      markSaved: () => true,
    } as unknown as EditorEngine;
  }

  /** An own file (saved first) and a catalogue kit, both dirty. */
  function twoDirty(): { own: string; kit: string } {
    known("own", { ownFile: true });
    known("kit", { ownFile: false, remote: false });
    const own = tabs().open("own")!;
    const kit = tabs().open("kit")!;
    for (const id of [own, kit]) {
      tabs().setDirty(id, true);
      workspaceStore.getState().attachEngine(id, engineDouble());
    }
    return { own, kit };
  }

  async function answerNext(answer: boolean) {
    await vi.waitFor(() => expect(askStore.getState().pending).not.toBeNull());
    const pending = askStore.getState().pending!;
    askStore.getState().answer(answer);
    return pending;
  }

  it("stops at a refused save, reporting it for Save, and installs nothing", async () => {
    twoDirty();
    saving.save.mockRejectedValue(new Error("the server said no"));
    expect(await saveBeforeUpdateAndInstall()).toBe(false);
    expect(saving.save).toHaveBeenCalledTimes(1);
    expect(saving.save.mock.calls[0]![1]).toMatchObject({ patternId: "own", note: "Saved before an update" });
    expect(noticeStore.getState().notices).toHaveLength(1);
    expect(saving.installs).toEqual([]);
    expect(localStorage.getItem(reopenStorageKey)).toBeNull();
  });

  it("saves the own file, asks about the rest: declining installs nothing, accepting lists the tabs before the install", async () => {
    const { own, kit } = twoDirty();
    saving.save.mockResolvedValue({ version: { id: "v9", version: 9 } });
    const declined = saveBeforeUpdateAndInstall();
    const question = await answerNext(false);
    expect(await declined).toBe(false);
    expect(question.text).toBe(translate("These tabs have changes with nowhere to save them, and the update closes them: {titles}. Update anyway?", { titles: "kit" }));
    expect(question).toMatchObject({ ok: translate("Update anyway"), danger: true });
    expect(tabs().docs.find((t) => t.id === own)).toMatchObject({ dirty: false, versionId: "v9", versionNumber: 9 });
    expect(tabs().docs.find((t) => t.id === kit)?.dirty).toBe(true);
    expect(saving.installs).toEqual([]);

    const accepted = saveBeforeUpdateAndInstall();
    await answerNext(true);
    expect(await accepted).toBe(true);
    expect(saving.installs).toHaveLength(1);
    expect(JSON.parse(saving.installs[0]!)).toMatchObject({ ids: ["own", "kit"] });
  });

  it("with saving not allowed, asks about every dirty tab", async () => {
    twoDirty();
    saving.allowed = false;
    const run = saveBeforeUpdateAndInstall();
    const question = await answerNext(true);
    await run;
    expect(saving.save).not.toHaveBeenCalled();
    expect(question.text).toContain("own, kit");
  });
});

import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { MemoryRouter } from "react-router-dom";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ToolStrip } from "../../editor/components/ToolStrip";
import { initialStripValues } from "../../editor/strips/stripValues";
import { toolStripDefs } from "../../editor/strips/toolStripDefs";
import { defaultStats } from "../../editor/engine/types";
import { ourFile, square } from "../../editor/testing/fixtures";
import { translate } from "../../foundation/translate";
import { resetServiceClientForTests } from "../../service/client";
import { patternCatalogue, type CatalogueEntry } from "../../service/documents/catalogue";
import { docTabsStore, initialDocTabs } from "../../service/documents/docTabs";
import { anyTabDirty, shellBusy } from "./bars";
import { dialogKinds } from "./dialogKinds";
import { EditorShell } from "./EditorShell";
import { runCommand } from "./runCommand";
import { openDialog, resetWorkspace, workspaceStore } from "./workspaceStore";

// Rendering is slow on a busy machine: allow for it.
vi.setConfig({ testTimeout: 30_000 });

beforeEach(() => {
  resetServiceClientForTests({ url: "" });
  localStorage.clear();
  docTabsStore.setState(initialDocTabs());
  resetWorkspace();
});

afterEach(() => {
  cleanup();
  resetServiceClientForTests(null);
});

describe("the shell's bars", () => {
  it("fill the title bar and the foot bar from the stores", () => {
    render(
      <MemoryRouter>
        <EditorShell />
      </MemoryRouter>,
    );
    const support = screen.getByRole("button", { name: translate("Support") });
    expect(support.closest(".ed__title")).toBeTruthy();
    expect(screen.getByRole("button", { name: translate("Sign in") })).toBeTruthy();
    expect(document.querySelector(".ed__foot [data-foot=units]")).toBeTruthy();
    act(() => workspaceStore.getState().setStats({ ...defaultStats(), placing: { count: 3, fromAnotherFile: false } }));
    expect(document.querySelector(".ed__foot [data-foot=placing]")!.textContent).toBe(
      translate("⌐ placing {n} — click to place · Esc to cancel", { n: 3 }),
    );
    fireEvent.click(support);
    expect(workspaceStore.getState().dialogs.map((d) => d.kind)).toEqual([dialogKinds.support]);
  });

  it("show the active engine's latest status line where a strip note goes, until another tab comes to the front", async () => {
    const load = async () => ourFile(square("p", 0, 0, 2));
    patternCatalogue.set("p1", { id: "p1", library: "Test Library", make: "Audi", model: "A4", yearStart: 2020, yearEnd: null, area: "Exterior", title: null, remote: false, load } as CatalogueEntry);
    render(
      <MemoryRouter>
        <EditorShell />
      </MemoryRouter>,
    );
    let tab = "";
    act(() => {
      tab = docTabsStore.getState().open("p1")!;
    });
    await waitFor(() => expect(workspaceStore.getState().engines[tab]).toBeDefined());
    const status = () => document.querySelector(".ed__foot [data-foot=status]")?.textContent ?? null;
    const note = () => document.querySelector(".ed__foot .foot__item--note")?.getAttribute("data-foot") ?? null;
    expect(status()).toBeNull();
    await act(() => runCommand("edit.undo"));
    expect(status()).toBe(translate("Nothing to undo"));
    // Stats without a status keep the line.
    act(() => workspaceStore.getState().engines[tab]!.emit());
    expect(status()).toBe(translate("Nothing to undo"));
    // A strip with a note of its own takes the place; without one the line is back.
    act(() => workspaceStore.getState().setStrip("node"));
    expect([note(), status()]).toEqual(["strip", null]);
    act(() => workspaceStore.getState().setStrip(null));
    expect(status()).toBe(translate("Nothing to undo"));
    // Another tab, and back: the line is gone.
    act(() => void docTabsStore.getState().openPicker());
    expect(status()).toBeNull();
    act(() => docTabsStore.getState().focus(tab));
    expect(status()).toBeNull();
  });

  it("count a plot or devices dialog as busy, and any dirty tab as unsaved work", () => {
    expect(shellBusy()).toBe(false);
    openDialog(dialogKinds.about);
    expect(shellBusy()).toBe(false);
    openDialog(dialogKinds.plot);
    expect(shellBusy()).toBe(true);
    resetWorkspace();
    openDialog(dialogKinds.devices);
    expect(shellBusy()).toBe(true);

    expect(anyTabDirty()).toBe(false);
    docTabsStore.setState({ docs: [...docTabsStore.getState().docs, { ...docTabsStore.getState().docs[0]!, id: "t2", kind: "document", dirty: true }] });
    expect(anyTabDirty()).toBe(true);
  });

  it("leave the node strip's eight node actions disabled while no node is picked", () => {
    const stats = { ...defaultStats(), selected: 1, nodeSel: { selected: 0, total: 10, shown: 10 } };
    const def = toolStripDefs.node;
    render(
      <ToolStrip
        id="node"
        values={initialStripValues(def, "imperial")}
        onChange={() => {}}
        onApply={() => {}}
        onClose={() => {}}
        selected={stats.selected}
        busy={false}
        nodePicks={stats.nodeSel.selected}
      />,
    );
    const keys = ["delete", "corner", "smooth", "round", "straighten", "break", "start", "insert"];
    for (const key of keys) {
      const button = document.querySelector<HTMLButtonElement>(`[data-extra="${key}"]`)!;
      expect(button.disabled, key).toBe(true);
      expect(button.title, key).toBe(translate("Pick a node first"));
    }
    expect(document.querySelector<HTMLButtonElement>('[data-extra="reverse"]')!.disabled).toBe(false);
  });
});

// @vitest-environment jsdom
// File → Packages and File → Quote through the workspace's dispatcher, and the
// Save they run read back from the tab.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { noticeStore } from "../../foundation/notices";
import { translate as t } from "../../foundation/translate";
import { docTabsStore, initialDocTabs } from "../../service/documents/docTabs";
import { resetServiceClientForTests } from "../../service/client";
import { DialogHost, registerCommand, resetWorkspace, runCommand, workspaceStore } from "../../workspace";
import { refusedSaveWarning } from "./PackagesDialog";
import { saveThroughCommand, setQuoteSave } from "./quoteCommands";
import { openThreeParts } from "./testing/threeParts";

vi.setConfig({ testTimeout: 20_000 });

beforeEach(() => {
  resetWorkspace();
  noticeStore.getState().clear();
  docTabsStore.setState(initialDocTabs());
  resetServiceClientForTests({ url: "http://127.0.0.1:9" });
});
afterEach(() => {
  cleanup();
  resetServiceClientForTests(null);
});

const kinds = () => workspaceStore.getState().dialogs.map((d) => d.kind);

describe("cut.packages and cut.quote", () => {
  it.each([
    ["cut.packages", "Packages"],
    ["cut.quote", "Quote"],
  ])("%s without a document warns \"%s — no document open.\" and opens nothing", async (id, label) => {
    render(<DialogHost />);
    await act(() => runCommand(id));
    expect(kinds()).toEqual([]);
    expect(noticeStore.getState().notices.map((n) => [n.kind, n.text])).toEqual([["warn", t(label) + t(" — no document open.")]]);
  });

  it("open their dialogs on the active document", async () => {
    const { engine } = await openThreeParts();
    workspaceStore.getState().attachEngine(docTabsStore.getState().openPicker(), engine);
    render(<DialogHost />);
    await act(() => runCommand("cut.packages"));
    expect(kinds()).toEqual(["packages"]);
    fireEvent.click(screen.getAllByRole("button", { name: t("Close") })[1]!);
    expect(kinds()).toEqual([]);
    await act(() => runCommand("cut.quote"));
    expect(kinds()).toEqual(["quote"]);
  });

  it("\"Apply to job\" with the save refused closes Packages and opens the Quote dialog with its warning", async () => {
    const { engine } = await openThreeParts();
    const tab = docTabsStore.getState().openPicker();
    workspaceStore.getState().attachEngine(tab, engine);
    const undo = setQuoteSave(async () => "refused");
    render(<DialogHost />);
    await act(() => runCommand("cut.packages"));
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: t("Apply to job") }));
    });
    expect(kinds()).toEqual(["quote"]);
    expect(workspaceStore.getState().dialogs[0]!.props).toEqual({ warning: refusedSaveWarning });
    undo();
  });
});

describe("the Save the quote runs", () => {
  it("answers refused without a document, and asked for a tab without its own copy, opening Save As only when asking", async () => {
    expect(await saveThroughCommand(true)).toBe("refused");
    const { engine } = await openThreeParts();
    const id = docTabsStore.getState().openPicker();
    docTabsStore.setState({ docs: docTabsStore.getState().docs.map((d) => (d.id === id ? { ...d, kind: "document" } : d)) });
    workspaceStore.getState().attachEngine(id, engine);
    let saves = 0;
    const off = registerCommand("file.save", () => saves++);
    expect(await saveThroughCommand(false)).toBe("asked");
    expect(saves).toBe(0);
    expect(await saveThroughCommand(true)).toBe("asked");
    expect(saves).toBe(1);
    off();
  });
});

import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { noticeStore } from "../../foundation/notices";
import { translate } from "../../foundation/translate";
import { docTabsStore, initialDocTabs } from "../../service/documents/docTabs";
import type { EditorEngine } from "../../editor/engine/EditorEngine";
import { DialogHost, openDialog, registerCommand, registerDialog, resetWorkspace, runCommand, workspaceStore, type HostedDialogProps } from "..";

function lastNotice(): { text: string; kind: string } | undefined {
  const list = noticeStore.getState().notices;
  const n = list[list.length - 1];
  return n && { text: n.text, kind: n.kind };
}

beforeEach(() => {
  resetWorkspace();
  noticeStore.setState({ notices: [] });
  docTabsStore.setState(initialDocTabs());
});
afterEach(cleanup);

describe("workspace shell contract", () => {
  it("starts from the shell defaults", () => {
    const s = workspaceStore.getState();
    expect([s.armedButton, s.strip, s.paletteShape, s.showGhosts, s.acrossDatum, s.contextMenu, s.dialogs]).toEqual([
      "select-tool",
      null,
      "square",
      true,
      "bottom",
      null,
      [],
    ]);
  });

  it("runs a registered row, and falls back once it is removed", async () => {
    let runs = 0;
    const off = registerCommand("help.about", () => {
      runs++;
    });
    await runCommand("help.about");
    expect(runs).toBe(1);
    off();
    await runCommand("help.about");
    expect(runs).toBe(1);
    expect(lastNotice()).toEqual({ text: translate("About ZEFT Software") + translate(" — no document open."), kind: "warn" });
  });

  it("keeps a document row from running without an engine", async () => {
    let runs = 0;
    const off = registerCommand("cut.quote", () => runs++, { needsDocument: true });
    await runCommand("cut.quote");
    expect(runs).toBe(0);
    expect(lastNotice()?.text).toBe(translate("Quote") + translate(" — no document open."));
    const tab = docTabsStore.getState().openPicker();
    workspaceStore.getState().attachEngine(tab, { content: {} } as unknown as EditorEngine);
    await runCommand("cut.quote");
    expect(runs).toBe(1);
    off();
  });

  it("hosts a registered dialog opened through the store and closes it", () => {
    function Hello({ name, onClose }: { name: string } & HostedDialogProps) {
      return (
        <div role="dialog">
          hello {name}
          <button onClick={onClose}>x</button>
        </div>
      );
    }
    const off = registerDialog<{ name: string }>("hello", Hello);
    render(<DialogHost />);
    act(() => void openDialog("hello", { name: "Ann" }));
    expect(screen.getByRole("dialog").textContent).toContain("hello Ann");
    fireEvent.click(screen.getByText("x"));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(workspaceStore.getState().dialogs).toEqual([]);
    off();
  });
});

import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { noticeStore } from "../../foundation/notices";
import { translate } from "../../foundation/translate";
import { uiSizeStore } from "../../foundation/uiSize";
import { docTabsStore } from "../../service/documents/docTabs";
import { f5Warning, installReloadGuard } from "../boot/pageGuards";
import { installShellKeys } from "../shell/shellKeys";
import { resetWorkspace, workspaceStore } from "../shell/workspaceStore";
import { shortcutStore } from "./shortcutStore";
import { keyCaptureActive, ShortcutsDialog } from "./ShortcutsDialog";

function row(command: string): HTMLElement {
  const el = document.querySelector<HTMLElement>(`[data-command="${command}"]`);
  if (!el) throw new Error(`no row ${command}`);
  return el;
}

function startCapture(command: string): void {
  fireEvent.click(within(row(command)).getByRole("button", { name: translate("Set") }));
  expect(within(row(command)).getByRole("button", { name: translate("Press a key…") })).toBeTruthy();
}

function note(): string {
  return screen.getByRole("status").textContent ?? "";
}

beforeEach(() => {
  localStorage.clear();
  shortcutStore.getState().clear();
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe("the Keyboard Shortcuts dialog", () => {
  it.each([
    ["a free chord", "file.save", { code: "KeyJ", ctrlKey: true }, () => {}, translate("{chord} bound.", { chord: "Ctrl+J" }), ["Ctrl+J"]],
    [
      "a chord taken from another command",
      "file.import",
      { code: "KeyK", ctrlKey: true },
      () => shortcutStore.getState().bind("cut.plot", "Ctrl+K"),
      translate('{chord} was on "{command}" and is now on this command.', { chord: "Ctrl+K", command: "cut.plot" }),
      ["Ctrl+K"],
    ],
    [
      "a reserved chord",
      "file.import",
      { code: "Tab" },
      () => {},
      translate("{chord} belongs to the window — it closes menus and dialogs. Pick another.", { chord: "Tab" }),
      [],
    ],
    ["Escape", "file.import", { code: "Escape", key: "Escape" }, () => {}, translate("Cancelled."), []],
  ])("binds %s and says so", (_what, command, press, before, said, chords) => {
    before();
    render(<ShortcutsDialog onClose={() => {}} />);
    startCapture(command);
    fireEvent.keyDown(window, press);
    expect(note()).toBe(said);
    expect(shortcutStore.getState().chordsFor(command)).toEqual(chords);
    expect(within(row(command)).getByRole("button", { name: translate("Set") })).toBeTruthy();
    expect(keyCaptureActive()).toBe(false);
  });

  it("keeps the English notes distinct in Russian", () => {
    for (const english of ["{chord} bound.", "Cancelled.", "All shortcuts cleared.", "Nothing matches “{what}”."])
      expect(translate(english)).not.toBe(english);
  });

  it("takes the captured key away from every other key handler and ignores a modifier alone", () => {
    const windowHandler = vi.fn();
    const docHandler = vi.fn();
    window.addEventListener("keydown", windowHandler);
    document.addEventListener("keydown", docHandler, true);
    render(<ShortcutsDialog onClose={() => {}} />);
    startCapture("cut.plot");
    expect(keyCaptureActive()).toBe(true);
    fireEvent.keyDown(document.body, { code: "ShiftLeft", shiftKey: true });
    expect(within(row("cut.plot")).getByRole("button", { name: translate("Press a key…") })).toBeTruthy();
    const event = new KeyboardEvent("keydown", { code: "KeyP", ctrlKey: true, bubbles: true, cancelable: true });
    act(() => {
      document.body.dispatchEvent(event);
    });
    expect(event.defaultPrevented).toBe(true);
    expect(windowHandler).not.toHaveBeenCalled();
    expect(docHandler).not.toHaveBeenCalled();
    expect(shortcutStore.getState().chordsFor("cut.plot")).toEqual(["Ctrl+P"]);
    fireEvent.keyDown(document.body, { code: "KeyQ" });
    expect(docHandler).toHaveBeenCalledTimes(1);
    window.removeEventListener("keydown", windowHandler);
    document.removeEventListener("keydown", docHandler, true);
  });

  it("shows chips that unbind, the menu's chord otherwise, and clears all", () => {
    shortcutStore.getState().bind("file.open", "F2");
    shortcutStore.getState().bind("file.open", "F3");
    render(<ShortcutsDialog onClose={() => {}} />);
    const chips = within(row("file.open")).getAllByTitle(translate("Remove this shortcut"));
    expect(chips.map((c) => c.textContent)).toEqual(["F2 ✕", "F3 ✕"]);
    expect(row("file.open").textContent).not.toContain("Ctrl+O");
    expect(row("file.save").textContent).toContain("Ctrl+S");
    fireEvent.click(chips[0]!);
    expect(shortcutStore.getState().chordsFor("file.open")).toEqual(["F3"]);
    fireEvent.click(screen.getByRole("button", { name: translate("Clear all") }));
    expect(shortcutStore.getState().bindings).toEqual({});
    expect(note()).toBe(translate("All shortcuts cleared."));
    expect(row("file.open").textContent).toContain("Ctrl+O");
  });

  it.each([
    ["a translated path", () => translate("Plot…").slice(0, 5).toUpperCase(), "cut.plot"],
    ["an English path", () => "cut › plot", "cut.plot"],
    ["a command id", () => "TOOLS.SEL", "tools.select"],
    ["a bound chord", () => "ctrl+shift+f1", "view.grid"],
  ])("filters by %s", (_what, text, command) => {
    shortcutStore.getState().bind("view.grid", "Ctrl+Shift+F1");
    render(<ShortcutsDialog onClose={() => {}} />);
    fireEvent.change(screen.getByRole("searchbox"), { target: { value: text() } });
    expect(screen.getAllByRole("listitem").map((r) => r.getAttribute("data-command"))).toContain(command);
    expect(screen.getAllByRole("listitem").length).toBeLessThan(20);
  });

  it("says when nothing matches, and closes by Close and by ✕", () => {
    const onClose = vi.fn();
    render(<ShortcutsDialog onClose={onClose} />);
    fireEvent.change(screen.getByRole("searchbox"), { target: { value: "zzz" } });
    expect(screen.queryAllByRole("listitem")).toEqual([]);
    expect(screen.getByText(translate("Nothing matches “{what}”.", { what: "zzz" }))).toBeTruthy();
    const closers = screen.getAllByRole("button", { name: translate("Close") });
    expect(closers.map((b) => b.textContent)).toEqual(["✕", translate("Close")]);
    for (const b of closers) fireEvent.click(b);
    expect(onClose).toHaveBeenCalledTimes(2);
  });
});

describe("capturing a key with the boot's and the shell's key listeners installed", () => {
  let undo: Array<() => void> = [];
  beforeEach(() => {
    // Installed first, as at start-up: they see every key before the dialog's own listener does.
    undo = [installReloadGuard(window), installShellKeys()];
    resetWorkspace();
    noticeStore.getState().clear();
  });
  afterEach(() => {
    for (const step of undo) step();
    resetWorkspace();
    noticeStore.getState().clear();
  });

  const press = (init: KeyboardEventInit) => {
    const event = new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init });
    act(() => {
      document.body.dispatchEvent(event);
    });
    return event;
  };
  const dialogs = () => workspaceStore.getState().dialogs.map((d) => d.kind);
  const notices = () => noticeStore.getState().notices.map((n) => n.text);

  it.each<[string, string, KeyboardEventInit, string, () => unknown]>([
    ["a chord bound to Plot…", "file.import", { code: "KeyK", key: "k", ctrlKey: true }, "Ctrl+K", () => shortcutStore.getState().bind("cut.plot", "Ctrl+K")],
    ["F5, which would warn about reloading", "view.zoomOut", { code: "F5", key: "F5" }, "F5", () => null],
    ["Ctrl+R, which would warn about reloading", "view.fitPage", { code: "KeyR", key: "r", ctrlKey: true }, "Ctrl+R", () => null],
    ["Ctrl+O, which would open a picker", "view.fitBlank", { code: "KeyO", key: "o", ctrlKey: true }, "Ctrl+O", () => null],
    ["Ctrl+Alt+=, which would grow the interface", "view.zoomIn", { code: "Equal", key: "=", ctrlKey: true, altKey: true }, "Ctrl+Alt+=", () => null],
  ])("takes %s for the command being set, and nothing else happens", async (_what, command, init, chord, before) => {
    before();
    const tabsBefore = docTabsStore.getState().docs.length;
    const size = uiSizeStore.getState().uiSize;
    render(<ShortcutsDialog onClose={() => {}} />);
    startCapture(command);
    const event = press(init);
    expect(event.defaultPrevented).toBe(true);
    expect(shortcutStore.getState().chordsFor(command)).toEqual([chord]);
    await new Promise((r) => setTimeout(r, 0));
    expect(dialogs()).toEqual([]);
    expect(notices()).toEqual([]);
    expect(docTabsStore.getState().docs.length).toBe(tabsBefore);
    expect(uiSizeStore.getState().uiSize).toBe(size);
    expect(keyCaptureActive()).toBe(false);
  });

  it("gives the keys back once the capture ends", async () => {
    shortcutStore.getState().bind("cut.plot", "Ctrl+K");
    render(<ShortcutsDialog onClose={() => {}} />);
    startCapture("file.import");
    fireEvent.keyDown(window, { code: "Escape", key: "Escape" });
    expect(note()).toBe(translate("Cancelled."));
    press({ code: "KeyK", key: "k", ctrlKey: true });
    await waitFor(() => expect(dialogs()).toEqual(["plot"]));
    press({ code: "F5", key: "F5" });
    expect(notices()).toEqual([translate(f5Warning)]);
  });
});


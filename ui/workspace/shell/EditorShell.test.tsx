import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { translate } from "../../foundation/translate";
import { resetServiceClientForTests } from "../../service/client";
import { docTabsStore, initialDocTabs } from "../../service/documents/docTabs";
import { EditorShell } from "./EditorShell";
import { registerShellPart, resetShellSlotsForTests } from "./slots";

beforeEach(() => {
  // No service: the picker's library lists the patterns the page already knows.
  resetServiceClientForTests({ url: "" });
  localStorage.clear();
  docTabsStore.setState(initialDocTabs());
});

afterEach(() => {
  cleanup();
  resetServiceClientForTests(null);
  resetShellSlotsForTests();
});

describe("the editor shell's frame", () => {
  it("starts on Home with an empty pane and says so in the window title", () => {
    render(<EditorShell />);
    const title = `ZEFT Software — ${translate("Home")}`;
    expect(document.title).toBe(title);
    expect(screen.getByTestId("window-title").textContent).toBe(title);
    expect(screen.getByText(translate("No file open"))).toBeTruthy();
    const home = document.querySelector<HTMLElement>(".docstack__pane[data-tab-id='home']")!;
    expect(home.hidden).toBe(false);
    expect(home.childElementCount).toBe(0);
  });

  it("renders what other modules register in each slot, and drops it again", () => {
    const off = [
      registerShellPart("titleBar", "shop", () => <span data-testid="shop-name">Alpha</span>),
      registerShellPart("footBar", "stats", () => <span data-testid="foot">foot</span>),
      registerShellPart("home", "home", () => <div data-testid="home-page">home</div>),
      registerShellPart("hiddenInputs", "import", () => <input type="file" data-testid="import-file" />),
      registerShellPart("dialogs", "about", () => <div data-testid="dialog-host" />),
    ];
    render(<EditorShell />);
    expect(screen.getByTestId("shop-name").closest(".ed__title")).toBeTruthy();
    expect(screen.getByTestId("foot").closest(".ed__foot")).toBeTruthy();
    expect(screen.getByTestId("home-page").closest(".docstack__pane[data-tab-id='home']")).toBeTruthy();
    expect(screen.getByTestId("import-file").closest("[hidden]")).toBeTruthy();
    expect(screen.getByTestId("dialog-host")).toBeTruthy();
    act(() => off.forEach((undo) => undo()));
    expect(screen.queryByTestId("shop-name")).toBeNull();
    expect(screen.queryByTestId("home-page")).toBeNull();
  });

  it("opens a picker from + and keeps Home mounted but hidden", () => {
    render(<EditorShell />);
    fireEvent.click(screen.getByRole("button", { name: translate("New tab — choose a vehicle (Ctrl+O)") }));
    expect(document.title).toBe(`ZEFT Software — ${translate("new tab — choose a vehicle")}`);
    expect(document.querySelector<HTMLElement>(".docstack__pane[data-tab-id='home']")!.hidden).toBe(true);
    expect(document.querySelector<HTMLElement>(".docstack__pane[data-kind='picker']")!.hidden).toBe(false);
    expect(screen.queryByText(translate("No file open"))).toBeNull();
  });
});

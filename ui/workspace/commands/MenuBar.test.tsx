import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setUnits } from "../../foundation/units";
import { translate } from "../../foundation/translate";
import { MenuBar, placeSubmenu, type MenuBarProps } from "./MenuBar";
import { gridSizeChecked } from "./menuLabels";
import { shortcutStore } from "./shortcutStore";

function renderBar(over: Partial<MenuBarProps> = {}) {
  const props: MenuBarProps = {
    onCommand: vi.fn(),
    hasSelection: false,
    isChecked: () => false,
    onScreen: true,
    ...over,
  };
  const view = render(<MenuBar {...props} />);
  return { props, view };
}

function openMenu(label: string): HTMLElement {
  fireEvent.mouseDown(screen.getByRole("button", { name: translate(label) }));
  return screen.getByRole("menu", { name: translate(label) });
}

function entry(command: string): HTMLButtonElement {
  const el = document.querySelector<HTMLButtonElement>(`[data-command="${command}"]`);
  if (!el) throw new Error(`no entry ${command}`);
  return el;
}

function openSubmenu(label: string): HTMLElement {
  const row = screen.getByRole("menuitem", { name: new RegExp(translate(label)) });
  fireEvent.mouseEnter(row.parentElement!);
  return screen.getByTestId("submenu");
}

beforeEach(() => {
  localStorage.clear();
  shortcutStore.getState().clear();
});

afterEach(() => {
  cleanup();
  setUnits("imperial");
  vi.restoreAllMocks();
});

describe("the menu bar", () => {
  it("keeps an entry needing a selection disabled without one, and picking it does nothing", () => {
    const { props } = renderBar();
    openMenu("Edit");
    expect(entry("edit.copy").disabled).toBe(true);
    fireEvent.click(entry("edit.copy"));
    expect(props.onCommand).not.toHaveBeenCalled();
    fireEvent.click(entry("edit.paste"));
    expect(props.onCommand).toHaveBeenCalledWith("edit.paste");
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it("runs a selection entry once something is selected", () => {
    const { props } = renderBar({ hasSelection: true });
    openMenu("Edit");
    fireEvent.click(entry("edit.copy"));
    expect(props.onCommand).toHaveBeenCalledWith("edit.copy");
  });

  it("prints the user's first chord in place of the menu's own", () => {
    renderBar();
    openMenu("Cut");
    expect(entry("cut.plot").textContent).toBe(translate("Plot…"));
    act(() => {
      shortcutStore.getState().bind("cut.plot", "F8");
    });
    expect(entry("cut.plot").textContent).toBe(`${translate("Plot…")}F8`);
    expect(entry("cut.printLayout").textContent).toContain("Ctrl+P");
  });

  it("words the clipboard Cut in Russian and carries the tooltips", () => {
    renderBar();
    openMenu("Edit");
    expect(entry("edit.cut").textContent).toContain(translate("Cut — the clipboard verb, not the plotter"));
    expect(translate("Cut — the clipboard verb, not the plotter")).not.toBe("Cut — the clipboard verb, not the plotter");
    expect(entry("edit.cut").querySelector(".menu__hint")?.textContent).toBe(
      translate("Holds the selected parts inside this application for Paste. Nothing is put on the system clipboard."),
    );
  });

  it("draws a tooltip inside its menu, so that it goes when the menu closes", () => {
    renderBar();
    openMenu("Edit");
    // No window tooltip (which can outstay the menu over a dialog): the hint is the menu's own.
    expect(entry("edit.cut").hasAttribute("title")).toBe(false);
    expect(document.querySelectorAll(".menu__hint").length).toBeGreaterThan(0);
    fireEvent.keyDown(window, { key: "Escape" });
    expect(document.querySelectorAll(".menu__hint")).toHaveLength(0);
  });

  it("reads the grid sizes in millimetres and ticks the current one", () => {
    setUnits("metric");
    const current = 50 / 25.4 + 0.0000000005;
    renderBar({ isChecked: (id) => gridSizeChecked(id, current) });
    openMenu("View");
    const sub = openSubmenu("Grid Size");
    const rows = [...sub.querySelectorAll<HTMLButtonElement>("[data-command^='view.gridSize.']")];
    expect(rows.map((r) => r.querySelector(".menu__label")?.textContent)).toEqual([
      "10 mm",
      "20 mm",
      "50 mm",
      "100 mm",
      "200 mm",
    ].map((t) => t.replace("mm", translate("mm"))));
    expect(rows.map((r) => r.getAttribute("aria-checked"))).toEqual(["false", "false", "true", "false", "false"]);
    expect(rows[2]?.querySelector(".menu__check")?.textContent).toBe("✓");
  });

  it.each([
    ["Escape", () => fireEvent.keyDown(window, { key: "Escape" })],
    ["a press outside", () => fireEvent.mouseDown(document.body)],
  ])("closes on %s", (_what, close) => {
    renderBar();
    openMenu("File");
    close();
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it("closes when the tab stops being a document, toggles on its title and follows the pointer across titles", () => {
    const { view, props } = renderBar();
    openMenu("File");
    fireEvent.mouseEnter(screen.getByRole("button", { name: translate("Help") }));
    expect(screen.getByRole("menu").getAttribute("aria-label")).toBe(translate("Help"));
    fireEvent.mouseDown(screen.getByRole("button", { name: translate("Help") }));
    expect(screen.queryByRole("menu")).toBeNull();
    openMenu("File");
    view.rerender(<MenuBar {...props} onScreen={false} />);
    expect(screen.queryByRole("menu")).toBeNull();
    view.rerender(<MenuBar {...props} onScreen={true} />);
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it("opens a submenu that would pass the right edge on the left, 4 px inside", () => {
    vi.spyOn(window, "innerWidth", "get").mockReturnValue(800);
    vi.spyOn(window, "innerHeight", "get").mockReturnValue(600);
    vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(function (this: HTMLElement) {
      const rect = this.classList.contains("menu--sub")
        ? { left: 0, top: 0, width: 200, height: 700 }
        : { left: 560, top: 100, width: 180, height: 24 };
      return { ...rect, right: rect.left + rect.width, bottom: rect.top + rect.height, x: rect.left, y: rect.top, toJSON: () => rect } as DOMRect;
    });
    renderBar();
    openMenu("View");
    const sub = openSubmenu("Theme");
    expect(sub.style.left).toBe("360px");
    expect(sub.style.top).toBe("4px");
  });
});

describe("submenu placement", () => {
  const win = { width: 800, height: 600 };
  it.each([
    ["right of its row when it fits", { left: 100, right: 300, top: 50 }, { width: 200, height: 100 }, { left: 300, top: 50 }],
    ["left of its row at the right edge", { left: 500, right: 700, top: 50 }, { width: 200, height: 100 }, { left: 300, top: 50 }],
    ["4 px from the left when neither side fits", { left: 100, right: 700, top: 50 }, { width: 300, height: 100 }, { left: 4, top: 50 }],
    ["4 px above the bottom", { left: 100, right: 300, top: 550 }, { width: 200, height: 100 }, { left: 300, top: 496 }],
    ["exactly reaching the margin", { left: 100, right: 596, top: 0 }, { width: 200, height: 100 }, { left: 596, top: 4 }],
  ])("%s", (_what, row, size, want) => {
    expect(placeSubmenu(row, size, win)).toEqual(want);
  });
});

import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { translate } from "../../foundation/translate";
import { CustomizeToolbar } from "./CustomizeToolbar";
import { defaultBars, toolbarLayout } from "./toolbarLayout";

function lists() {
  const [left, right] = screen.getAllByRole("listbox");
  return { left: left!, right: right! };
}

function ids(list: HTMLElement): string[] {
  return within(list).queryAllByRole("option").map((o) => o.getAttribute("data-id") ?? "");
}

function selected(list: HTMLElement): string[] {
  return within(list)
    .queryAllByRole("option")
    .flatMap((o, i) => (o.getAttribute("aria-selected") === "true" ? [`${i}:${o.getAttribute("data-id")}`] : []));
}

function option(list: HTMLElement, id: string, nth = 0): HTMLElement {
  const found = within(list).getAllByRole("option").filter((o) => o.getAttribute("data-id") === id);
  return found[nth]!;
}

const button = (label: string) => screen.getByRole("button", { name: translate(label) });

beforeEach(() => {
  localStorage.clear();
  toolbarLayout.setState({ bars: { workspace: ["save", "open", "copy"], palette: ["pan", "zoom-in"] } });
});

afterEach(() => cleanup());

describe("Customize Toolbar", () => {
  it("lists the separator and the buttons not on the bar, and titles the bar shown", () => {
    render(<CustomizeToolbar onClose={() => {}} />);
    const { left, right } = lists();
    expect(screen.getByRole("dialog").getAttribute("aria-label")).toBe(
      translate("Customize Toolbar — {bar}", { bar: translate("Workspace") }),
    );
    expect(ids(left)[0]).toBe("---");
    expect(ids(left)).not.toContain("save");
    expect(ids(left)).toHaveLength(1 + 50 - 3);
    expect(ids(right)).toEqual(["save", "open", "copy"]);
  });

  it("keeps a separator chosen after Add and lets a button go", () => {
    render(<CustomizeToolbar onClose={() => {}} />);
    const { left, right } = lists();
    fireEvent.click(option(right, "save"));
    fireEvent.click(option(left, "---"));
    fireEvent.click(button("Add →"));
    expect(ids(right)).toEqual(["save", "---", "open", "copy"]);
    expect(selected(right)).toEqual(["1:---"]);
    expect(selected(left)).toEqual(["0:---"]);
    fireEvent.click(option(left, "paste"));
    fireEvent.click(button("Add →"));
    expect(ids(right)).toEqual(["save", "---", "paste", "open", "copy"]);
    expect(selected(right)).toEqual(["2:paste"]);
    expect(selected(left)).toEqual([]);
    expect(button("Add →").hasAttribute("disabled")).toBe(true);
    expect(toolbarLayout.getState().bars.workspace).toEqual(ids(right));
  });

  it("adds at the top with no row selected, and by a double-click", () => {
    render(<CustomizeToolbar onClose={() => {}} />);
    const { left, right } = lists();
    fireEvent.doubleClick(option(left, "paste"));
    expect(ids(right)).toEqual(["paste", "save", "open", "copy"]);
    expect(selected(right)).toEqual(["0:paste"]);
  });

  it("keeps the selection on the row taking the removed one's place, the new last row at the end", () => {
    render(<CustomizeToolbar onClose={() => {}} />);
    const { right } = lists();
    fireEvent.click(option(right, "copy"));
    fireEvent.click(button("← Remove"));
    expect(ids(right)).toEqual(["save", "open"]);
    expect(selected(right)).toEqual(["1:open"]);
    fireEvent.doubleClick(option(right, "save"));
    expect(ids(right)).toEqual(["open"]);
    expect(selected(right)).toEqual(["0:open"]);
  });

  it("moves the selected row and disables the moves at the ends", () => {
    render(<CustomizeToolbar onClose={() => {}} />);
    const { right } = lists();
    fireEvent.click(option(right, "save"));
    expect(button("Move Up").hasAttribute("disabled")).toBe(true);
    expect(button("Move Down").hasAttribute("disabled")).toBe(false);
    fireEvent.click(button("Move Down"));
    fireEvent.click(button("Move Down"));
    expect(ids(right)).toEqual(["open", "copy", "save"]);
    expect(selected(right)).toEqual(["2:save"]);
    expect(button("Move Down").hasAttribute("disabled")).toBe(true);
  });

  it("switches the bar with the radio and resets only the bar shown", () => {
    render(<CustomizeToolbar onClose={() => {}} />);
    fireEvent.click(screen.getByRole("radio", { name: translate("Tool palette") }));
    expect(screen.getByRole("dialog").getAttribute("aria-label")).toBe(
      translate("Customize Toolbar — {bar}", { bar: translate("Tool palette") }),
    );
    expect(ids(lists().right)).toEqual(["pan", "zoom-in"]);
    fireEvent.click(button("Reset"));
    expect(ids(lists().right)).toEqual(defaultBars.palette);
    expect(toolbarLayout.getState().bars.workspace).toEqual(["save", "open", "copy"]);
  });
});

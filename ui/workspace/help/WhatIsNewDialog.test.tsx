import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ruDictionary } from "../../foundation/ruDictionary";
import { clearHooks, installFakeShell } from "../../foundation/testing/fakeShell";
import { translate, type TextVars } from "../../foundation/translate";
import type { Machine } from "../../cutting/machines/machine";

// Rendering is slow on a busy machine: allow for it.
vi.setConfig({ testTimeout: 30_000 });

function ru(english: string, vars?: TextVars): string {
  expect(ruDictionary.has(english), `no Russian for "${english}"`).toBe(true);
  return translate(english, vars);
}

const seenKey = "zeft.whatsNew.seen";
const machine: Machine = {
  id: "m1",
  name: "",
  driverId: "generic-hpgl",
  destination: { kind: "queue", queue: "Q", detail: null },
  condition: null,
  overcutIn: 0,
  proven: null,
};

/** Starts the workspace's What is new afresh: inside a fake shell unless told otherwise, with or without a machine. */
async function start({ seen, hasMachine = false, shell = true }: { seen?: string; hasMachine?: boolean; shell?: boolean }) {
  localStorage.clear();
  if (seen !== undefined) localStorage.setItem(seenKey, seen);
  localStorage.setItem("zeft.machines.v1", JSON.stringify({ machines: hasMachine ? [machine] : [], activeId: hasMachine ? "m1" : null }));
  if (shell) installFakeShell({ "log|log": () => null });
  vi.resetModules();
  const { WhatIsNewAtStart } = await import("./WhatIsNewAtStart");
  await act(async () => {
    render(<WhatIsNewAtStart />);
  });
}

const shownVersions = () => [...document.querySelectorAll<HTMLElement>("[data-version]")].map((e) => e.dataset.version);
const dialog = () => screen.queryByRole("dialog");

beforeEach(() => {
  localStorage.clear();
});

afterEach(() => {
  cleanup();
  clearHooks();
});

describe("What is new at the start of the workspace", () => {
  it("shows nothing on a fresh installation and records the running version", async () => {
    await start({});
    expect(dialog()).toBeNull();
    expect(localStorage.getItem(seenKey)).toBe("1.0.76");
  });

  it("shows the running version alone on an installation that has a machine but no seen version", async () => {
    await start({ hasMachine: true });
    expect(shownVersions()).toEqual(["1.0.76"]);
    expect(localStorage.getItem(seenKey)).toBeNull();
  });

  it("shows 1.0.76 and 1.0.75 after an update from 1.0.73, and nothing at the next start once closed with Got it", async () => {
    await start({ seen: "1.0.73", hasMachine: true });
    expect(shownVersions()).toEqual(["1.0.76", "1.0.75"]);
    const gotIt = screen.getByRole("button", { name: ru("Got it") });
    expect(document.activeElement).toBe(gotIt);
    fireEvent.click(gotIt);
    expect(dialog()).toBeNull();
    expect(localStorage.getItem(seenKey)).toBe("1.0.76");

    cleanup();
    const seen = localStorage.getItem(seenKey)!;
    await start({ seen, hasMachine: true });
    expect(dialog()).toBeNull();
  });

  it.each([
    ["a seen version newer than the running one", "1.0.80", []],
    ["a seen text that is no version", "abc", ["1.0.76", "1.0.75", "1.0.73"]],
  ])("with %s shows %j", async (_, seen, shown) => {
    await start({ seen, hasMachine: true });
    expect(shownVersions()).toEqual(shown);
  });

  it.each([
    ["Escape", () => fireEvent.keyDown(document.querySelector("dialog")!, { key: "Escape" })],
    ["a click outside", () => fireEvent.mouseDown(document.querySelector(".modal")!)],
    ["×", () => fireEvent.click(screen.getByRole("button", { name: ru("Close") }))],
  ])("records the running version when closed by %s", async (_, close) => {
    await start({ seen: "1.0.75" });
    expect(shownVersions()).toEqual(["1.0.76"]);
    close();
    expect(dialog()).toBeNull();
    expect(localStorage.getItem(seenKey)).toBe("1.0.76");
  });

  it("shows nothing outside the desktop shell, whatever is stored", async () => {
    await start({ seen: "abc", hasMachine: true, shell: false });
    expect(dialog()).toBeNull();
    expect(localStorage.getItem(seenKey)).toBe("abc");
  });
});

describe("WhatIsNewDialog", () => {
  it("shows each release's heading with its date, and leaves out a heading without sentences", async () => {
    const { WhatIsNewDialog } = await import("./WhatIsNewDialog");
    const onClose = vi.fn();
    render(
      <WhatIsNewDialog
        releases={[
          { version: "1.0.76", date: "2026-11-24", added: ["Новое"], fixed: [] },
          { version: "1.0.75", date: "2026-11-21", added: [], fixed: ["Исправлено одно", "И другое"] },
        ]}
        onClose={onClose}
      />,
    );
    expect(screen.getByRole("dialog", { name: ru("What is new") })).toBeTruthy();
    const sections = [...document.querySelectorAll<HTMLElement>("[data-version]")];
    expect(sections.map((s) => s.querySelector("h3")!.textContent)).toEqual([
      `${ru("Version {version}", { version: "1.0.76" })} 24.11.2026`,
      `${ru("Version {version}", { version: "1.0.75" })} 21.11.2026`,
    ]);
    expect(sections.map((s) => [...s.querySelectorAll("h4")].map((h) => h.textContent))).toEqual([[ru("Added")], [ru("Fixed")]]);
    expect(sections[1]!.querySelectorAll("li").length).toBe(2);
    fireEvent.keyDown(document.querySelector("dialog")!, { key: "Escape" });
    fireEvent.click(screen.getByRole("button", { name: ru("Got it") }));
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});

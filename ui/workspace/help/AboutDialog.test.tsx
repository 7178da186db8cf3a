import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { fontCatalogue } from "../../editor/text/fontCatalogue";
import { ruDictionary } from "../../foundation/ruDictionary";
import { clearHooks, installFakeShell } from "../../foundation/testing/fakeShell";
import { translate, type TextVars } from "../../foundation/translate";

// Rendering is slow on a busy machine: allow for it.
vi.setConfig({ testTimeout: 30_000 });

function ru(english: string, vars?: TextVars): string {
  expect(ruDictionary.has(english), `no Russian for "${english}"`).toBe(true);
  return translate(english, vars);
}

const g = globalThis as Record<string, unknown>;

/** The dialog from fresh modules, inside a fake desktop shell when `shell`. */
async function show(shell: boolean) {
  if (shell) installFakeShell({ "log|log": () => null });
  vi.resetModules();
  const { AboutDialog } = await import("./AboutDialog");
  const onClose = vi.fn();
  render(<AboutDialog onClose={onClose} />);
  return onClose;
}

afterEach(() => {
  cleanup();
  clearHooks();
  vi.unstubAllGlobals();
});

describe("AboutDialog", () => {
  it("leads with the running version and lists one row per bundled font", async () => {
    await show(false);
    expect(screen.getByRole("dialog", { name: ru("About ZEFT Software") })).toBeTruthy();
    const lead = ru(
      "ZEFT Software {version} — pattern editor, material nesting and plotter output for vehicle wrap and paint protection film.",
      { version: "1.0.76" },
    );
    expect(lead.startsWith("ZEFT Software 1.0.76 — ")).toBe(true);
    expect(screen.getByText(lead)).toBeTruthy();

    const table = screen.getByRole("table");
    expect(within(table).getAllByRole("columnheader").map((h) => h.textContent)).toEqual(
      ["Face", "Style", "Coverage", "Licence"].map((t) => ru(t)),
    );
    const rows = [...table.querySelectorAll<HTMLElement>("tbody tr")];
    expect(rows.map((r) => r.dataset.font)).toEqual(fontCatalogue.map((f) => f.id));
    expect([...rows[0]!.querySelectorAll("td")].map((c) => c.textContent)).toEqual([
      "Roboto Regular",
      ru("Sans"),
      ru("Latin + Cyrillic"),
      "Apache-2.0",
    ]);
    expect([...rows[8]!.querySelectorAll("td")].map((c) => c.textContent)).toEqual(["Yellowtail", ru("Script"), ru("Latin"), "Apache-2.0"]);
  });

  it("names each attribution notice once, in catalogue order", async () => {
    await show(false);
    const notices = [...screen.getByTestId("about-attribution").children].map((n) => n.textContent);
    expect(notices).toEqual([
      "Copyright 2011 Google Inc. All Rights Reserved. Licensed under Apache-2.0.",
      "Copyright (c) 2010 by Font Diner, Inc. All rights reserved. Licensed under Apache-2.0.",
      "Copyright (c) 2010 by Brian J. Bonislawsky DBA Astigmatic (AOETI). All rights reserved. Licensed under Apache-2.0.",
      "Copyright (c) 2011 by Brian J. Bonislawsky DBA Astigmatic (AOETI). All rights reserved. Licensed under Apache-2.0.",
    ]);
  });

  it("shows this machine inside the shell: … until shell_info answers, then platform, arch and the web engine", async () => {
    let answer!: (info: unknown) => void;
    g.__shell = new Promise((done) => (answer = done));
    await show(true);
    expect(screen.getByText(ru("This machine"))).toBeTruthy();
    expect(screen.getByTestId("about-machine").textContent).toBe("… · … · …");
    await act(async () => answer({ appVersion: "1.0.76", frameworkVersion: "2.50.0", platform: "linux", arch: "x86_64", hostname: "bench" }));
    expect(screen.getByTestId("about-machine").textContent).toBe("linux · x86_64 · WebKitGTK 2.50.0");
  });

  it("leaves this machine out in a plain browser", async () => {
    g.__shell = { appVersion: "1.0.76", frameworkVersion: "2.50.0", platform: "linux", arch: "x86_64", hostname: null };
    await show(false);
    expect(screen.queryByText(ru("This machine"))).toBeNull();
  });

  it("keeps the licence text collapsed and reads it when opened", async () => {
    const fetch = vi.fn(async () => new Response("Apache License\nVersion 2.0, January 2004", { status: 200 }));
    vi.stubGlobal("fetch", fetch);
    await show(false);
    const details = screen.getByText(ru("Apache License 2.0 — full text")).closest("details")!;
    expect(details.open).toBe(false);
    expect(fetch).not.toHaveBeenCalled();
    await act(async () => {
      details.open = true;
      details.dispatchEvent(new Event("toggle"));
    });
    expect(fetch).toHaveBeenCalledWith("/fonts/Apache-2.0.txt");
    expect(details.querySelector("pre")!.textContent).toBe("Apache License\nVersion 2.0, January 2004");
  });

  it("says so when the licence text cannot be read", async () => {
    vi.stubGlobal("fetch", vi.fn(async () => new Response("", { status: 404 })));
    await show(false);
    const details = screen.getByText(ru("Apache License 2.0 — full text")).closest("details")!;
    await act(async () => {
      details.open = true;
      details.dispatchEvent(new Event("toggle"));
    });
    expect(within(details).getByText(ru("Could not read the font licence text"))).toBeTruthy();
  });

  it("closes on × and on a click outside, not on a click inside", async () => {
    const onClose = await show(false);
    fireEvent.mouseDown(screen.getByRole("dialog"));
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.mouseDown(screen.getByTestId("about-backdrop"));
    fireEvent.click(screen.getByRole("button", { name: ru("Close") }));
    expect(onClose).toHaveBeenCalledTimes(2);
  });
});

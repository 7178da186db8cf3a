import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { ruDictionary } from "../../foundation/ruDictionary";
import { clearHooks } from "../../foundation/testing/fakeShell";
import { translate, type TextVars } from "../../foundation/translate";
import { SetUpSteps } from "./SetUpSteps";

const g = globalThis as Record<string, unknown>;

function ru(english: string, vars?: TextVars): string {
  expect(ruDictionary.has(english), `no Russian for "${english}"`).toBe(true);
  return translate(english, vars);
}

function onPlatform(platform: string | null): void {
  g.__shell = platform === null ? undefined : { appVersion: "1.0.76", frameworkVersion: "1", platform, arch: "x86_64", hostname: "shop" };
}

async function steps(): Promise<string[]> {
  const list = await screen.findByTestId("setup-steps-list");
  return [...list.querySelectorAll("li")].map((li) => li.textContent ?? "");
}

afterEach(() => {
  cleanup();
  clearHooks();
});

const plugIn = "Plug the plotter into the computer with the USB cable and switch it on.";
const macSix = "Give it the name below and press Add. This window finds it by itself within a couple of seconds — you do not have to start again.";
const macSeven =
  "If the machine never appears in that list at all, it is not a USB printer but a cutter on a serial adapter, and it needs no printer: it appears in this window by the adapter's port name. Choose it there, then set the port speed on the machine's row to the one in the plotter's own menu.";
const testPage = "Do not press “Print a test page.”";

describe("the steps that install the plotter in the system first", () => {
  it("on Linux: eight steps, a queue name without blanks, and no test-page warning", async () => {
    onPlatform("linux");
    render(<SetUpSteps example="Graphtec  CE6000" />);
    expect(await steps()).toEqual([
      ru(plugIn),
      ru(
        "Open the system's printer settings (Settings → Printers, or the print system's page at http://localhost:631). A USB plotter usually appears there by itself — if it is already in that list, it is done and you can close this.",
      ),
      ru("If it is not there, press “Add Printer” and wait a few seconds for the machine to appear among the local printers."),
      ru("If the plotter is on the network instead of the cable, choose “AppSocket/HP JetDirect”, type its address, and leave the port at 9100."),
      ru(
        "Whatever it offers as a driver is fine — this program sends the cutting file untouched and the driver never sees it. If it asks, choose “Raw Queue” or “Generic PostScript Printer”.",
      ),
      ru(macSix),
      ru(macSeven),
      ru(
        "Adding a printer needs a user in the group “lpadmin”, and a serial adapter one in the group “dialout”. Ask whoever looks after this computer if either is refused.",
      ),
    ]);
    expect(screen.getByRole("heading").textContent).toBe(ru("Install the plotter in Linux first"));
    expect(screen.getByTestId("setup-steps-name").textContent).toBe(ru("Name it “ZEFT-{example}”", { example: "Graphtec-CE6000" }));
    expect(screen.getByTestId("setup-steps-name").textContent).toContain("ZEFT-Graphtec-CE6000");
    expect(screen.queryByText(ru(testPage))).toBeNull();
  });

  it.each([
    ["linux", "Name it “ZEFT-”, then your own make and model"],
    ["macos", "Name it “ZEFT”, then your own make and model"],
    ["windows", "Name it “ZEFT”, then your own make and model"],
  ])("on %s without an example: “%s”", async (platform, line) => {
    onPlatform(platform);
    render(<SetUpSteps example="  " />);
    expect((await screen.findByTestId("setup-steps-name")).textContent).toBe(ru(line));
  });

  it("on macOS: its seven steps and the name with a blank", async () => {
    onPlatform("macos");
    render(<SetUpSteps example="Graphtec CE6000" />);
    const shown = await steps();
    expect(shown).toHaveLength(7);
    expect(shown[0]).toBe(ru(plugIn));
    expect(shown[1]).toBe(
      ru(
        "Open “System Settings → Printers & Scanners”. A USB plotter usually appears there by itself — if it is already in that list, it is done and you can close this.",
      ),
    );
    expect(shown.slice(5)).toEqual([ru(macSix), ru(macSeven)]);
    expect(screen.getByRole("heading").textContent).toBe(ru("Install the plotter in macOS first"));
    expect(screen.getByTestId("setup-steps-name").textContent).toBe(ru("Name it “ZEFT {example}”", { example: "Graphtec CE6000" }));
    expect(screen.queryByText(ru(testPage))).toBeNull();
  });

  it.each([["windows"], [null]])("on %s (and outside the shell): nine Windows steps and the test-page warning", async (platform) => {
    onPlatform(platform);
    render(<SetUpSteps />);
    const shown = await steps();
    expect(shown).toHaveLength(9);
    expect(shown[7]).toBe(ru("Name it, do not share it, and finish."));
    expect(screen.getByRole("heading").textContent).toBe(ru("Install the plotter in Windows first"));
    expect(screen.getByTestId("setup-steps-test-page").textContent).toBe(
      ru(testPage) +
        ru(
          "Windows would send a page of text to the plotter, and the plotter would try to cut it. Load film for a real part instead: the first cut is the test.",
        ),
    );
  });

  it("compact, is one button until opened, and hides again; not compact, it is open with no hide button", async () => {
    onPlatform("linux");
    render(<SetUpSteps compact />);
    expect(screen.getAllByRole("button").map((b) => b.textContent)).toEqual([ru("My plotter is not in this list…")]);
    expect(screen.queryByTestId("setup-steps")).toBeNull();
    fireEvent.click(screen.getByText(ru("My plotter is not in this list…")));
    expect(await steps()).toHaveLength(8);
    expect(
      screen.getByText(
        ru(
          "This program talks to a plotter through the print queue the operating system makes for it, so the machine has to exist there before it can appear here. It is set up once and never again.",
        ),
      ),
    ).toBeTruthy();
    fireEvent.click(screen.getByText(ru("Hide these steps")));
    expect(screen.queryByTestId("setup-steps")).toBeNull();
    expect(screen.getByText(ru("My plotter is not in this list…"))).toBeTruthy();
    cleanup();

    render(<SetUpSteps />);
    expect(await steps()).toHaveLength(8);
    expect(screen.queryByRole("button")).toBeNull();
  });
});

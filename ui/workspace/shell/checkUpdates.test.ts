import { afterEach, describe, expect, it, vi } from "vitest";
import { clearHooks, installFakeShell, type Answerer } from "../../foundation/testing/fakeShell";

// Fresh module loads are slow on a busy machine; the checks below wait, they never race.
vi.setConfig({ testTimeout: 30_000 });

type Commands = typeof import("./workspaceCommands");
type Notices = typeof import("../../foundation/notices");
type Translate = typeof import("../../foundation/translate");

/** Fresh modules (the shell flag is decided at load) with a fake shell answering `answers`, or none. */
async function load(answers?: Record<string, Answerer>): Promise<{ commands: Commands; notices: Notices; t: Translate["translate"] }> {
  if (answers) installFakeShell({ "log|log": () => null, ...answers });
  vi.resetModules();
  const commands = (await import("./workspaceCommands")) as Commands;
  const notices = (await import("../../foundation/notices")) as Notices;
  const { translate } = (await import("../../foundation/translate")) as Translate;
  return { commands, notices, t: translate };
}

function said(notices: Notices): Array<[string, string]> {
  return notices.noticeStore.getState().notices.map((n) => [n.kind, n.text]);
}

afterEach(() => {
  clearHooks();
  vi.restoreAllMocks();
});

describe("Check for Updates", () => {
  it("outside the desktop shell says the installed program does it", async () => {
    const { commands, notices, t } = await load();
    await commands.checkForUpdates();
    expect(said(notices)).toEqual([["warn", t("Updates are handled by the installed application — a browser cannot replace its own binary.")]]);
  });

  it("a current build names its version", async () => {
    const { commands, notices, t } = await load({ "updater|check": () => null });
    await commands.checkForUpdates();
    expect(said(notices)).toEqual([
      ["info", t("Checking for updates…")],
      ["success", t("This build is current — version {version}.", { version: "1.0.76" })],
    ]);
    expect(said(notices)[1]![1]).toContain("1.0.76");
  });

  it("an offer points at the title bar", async () => {
    const offer = { rid: 7, version: "1.0.77", currentVersion: "1.0.76", date: "2026-12-01T10:00:00Z", body: "" };
    const { commands, notices, t } = await load({ "updater|check": () => offer });
    await commands.checkForUpdates();
    expect(said(notices).at(-1)).toEqual(["info", t("Version {version} is available — use the button in the title bar to install it.", { version: "1.0.77" })]);
  });

  it.each([
    ["without a reason", "", "no reason given"],
    ["with a reason", "the update server answered 503.", "the update server answered 503"],
  ])("a failure %s is a warning", async (_name, reason, shown) => {
    const { commands, notices, t } = await load({ "updater|check": () => Promise.reject(reason) });
    await commands.checkForUpdates();
    expect(said(notices).at(-1)).toEqual(["warn", t("Could not check for updates — {error}.", { error: t(shown) })]);
  });
});

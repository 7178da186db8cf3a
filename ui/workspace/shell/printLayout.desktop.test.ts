// File → Print Layout inside the desktop shell: what the shell's print dialog
// answered decides what is said. Cancel says nothing, a failed or empty print
// is said to have failed, and only a print that went to the printer is
// reported as sent.
import { afterEach, describe, expect, it, vi } from "vitest";
import { clearHooks, installFakeShell } from "../../foundation/testing/fakeShell";

// Each case loads the workspace's modules afresh, inside the shell: slow on a busy machine.
vi.setConfig({ testTimeout: 60_000 });

afterEach(() => {
  clearHooks();
  vi.restoreAllMocks();
});

/** Print Layout on a blank with one part, the shell's print answering with `answer`; the notices shown. */
async function printLayoutAnswering(answer: () => unknown): Promise<Array<[string, string]>> {
  const shell = installFakeShell({ "webview|print": answer, "log|log": () => null });
  vi.resetModules();
  const { printLayout } = await import("./workspaceCommands");
  const { noticeStore } = await import("../../foundation/notices");
  const { activate, engineDouble } = await import("./testing/engineDouble");
  const part = { id: "1", colour: "#000000", closed: true, points: [[2, 2], [10, 2], [10, 8], [2, 8]] };
  const { engine } = engineDouble({
    currentBlank: () => ({ widthIn: 48, heightIn: 24, atYIn: 0, material: "" }),
    cutGeometry: () => ({ contours: [part] }),
    partRows: () => [],
  });
  activate(engine);
  await printLayout();
  expect(shell.names().filter((n) => n !== "log|log")).toEqual(["webview|print"]);
  return noticeStore.getState().notices.map((n): [string, string] => [n.kind, n.text]);
}

describe("Print Layout in the desktop shell", () => {
  it("reports the layout as sent once the print went to the printer", async () => {
    const { translate } = await import("../../foundation/translate");
    expect(await printLayoutAnswering(() => "printed")).toEqual([
      ["success", translate("Layout sent to the printer — {n} part(s) on {pages}.", { n: 1, pages: translate("{n} A4 page(s)", { n: 1 }) })],
    ]);
  });

  it("says nothing after Cancel in the print dialog", async () => {
    expect(await printLayoutAnswering(() => "cancelled")).toEqual([]);
  });

  it.each([
    ["a print that failed", "printing failed: the printer “Office” is not accepting jobs", "the printer “Office” is not accepting jobs"],
    ["a print that left an empty file", "printing failed: /home/shop/layout.pdf was left empty.", "/home/shop/layout.pdf was left empty"],
  ])("reports %s as failed, and not as sent", async (_what, rejection, reason) => {
    expect(
      await printLayoutAnswering(() => {
        throw rejection;
      }),
    ).toEqual([["warn", `Ничего не напечатано — ${reason}.`]]);
  });
});

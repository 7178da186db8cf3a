// The Diagnostics and Support dialogs with a fake desktop shell or none, the
// `__diag` hook, and no service or an unreachable one.
import { act, cleanup, configure, fireEvent, render, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { clearHooks, installFakeShell, type Answerer } from "../../foundation/testing/fakeShell";

// Fresh module loads and renders are slow on a busy machine; the checks wait, they never race.
vi.setConfig({ testTimeout: 30_000 });
configure({ asyncUtilTimeout: 10_000 });

const g = globalThis as Record<string, unknown>;
const unreachable = "http://127.0.0.1:9";

interface Loaded {
  translate: typeof import("../../foundation/translate").translate;
  sessionStore: typeof import("../session").sessionStore;
  resetServiceClientForTests: typeof import("../client").resetServiceClientForTests;
  DiagnosticsPanel: typeof import("./DiagnosticsPanel").DiagnosticsPanel;
  SupportDialog: typeof import("./SupportDialog").SupportDialog;
  reasons: typeof import("./DiagnosticsPanel").diagnosticsReasons;
  support: typeof import("./SupportDialog");
}

/** Loads the dialogs afresh, inside a fake shell when answers are given, with a service at `url` ("" for none). */
async function load(options: { shell?: Record<string, Answerer>; url?: string; user?: "none" | "no-shop" | "shop" } = {}): Promise<Loaded> {
  vi.resetModules();
  if (options.shell) installFakeShell(options.shell);
  const client = await import("../client");
  const session = await import("../session");
  const diagnostics = await import("./DiagnosticsPanel");
  const support = await import("./SupportDialog");
  const { translate } = await import("../../foundation/translate");
  client.resetServiceClientForTests({ url: options.url ?? "" });
  // The unreachable service holds no remote-desk number; asking it would only fail.
  const service = client.serviceClient();
  if (service) service.support = { ...service.support, myAnydesk: async () => null };
  const who = options.user ?? "none";
  session.sessionStore.setState({
    machineLabel: "shop-pc",
    fingerprint: "fp-1",
    user:
      who === "none"
        ? null
        : { id: "u1", email: "owner@beta.test", shopId: who === "shop" ? "s1" : null, shopName: who === "shop" ? "Beta Wraps" : null, role: "owner", mustChangePassword: false },
  });
  return {
    translate,
    sessionStore: session.sessionStore,
    resetServiceClientForTests: client.resetServiceClientForTests,
    DiagnosticsPanel: diagnostics.DiagnosticsPanel,
    SupportDialog: support.SupportDialog,
    reasons: diagnostics.diagnosticsReasons,
    support,
  };
}

const byTestId = (id: string) => {
  const el = document.querySelector<HTMLElement>(`[data-testid="${id}"]`);
  if (!el) throw new Error(`no element ${id}`);
  return el;
};
const queryTestId = (id: string) => document.querySelector<HTMLElement>(`[data-testid="${id}"]`);
const button = (id: string) => byTestId(id) as HTMLButtonElement;

function logReply(text: string, extra: Record<string, unknown> = {}) {
  return { dir: "/home/shop/.local/share/app.zeft/logs", files: [{ name: "zeft.log", bytes: 2048 }], text, totalBytes: 2048, truncated: false, ...extra };
}

afterEach(() => {
  cleanup();
  clearHooks();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("DiagnosticsPanel", () => {
  it("shows \"Reading the log…\" while the log is on its way", async () => {
    g.__diag = { log: () => new Promise(() => {}) };
    const t = await load();
    render(<t.DiagnosticsPanel onClose={() => {}} />);
    expect(byTestId("diag-log").textContent).toBe(t.translate("Reading the log…"));
    expect(button("diag-copy").disabled).toBe(true);
  });

  it.each<[string, Parameters<typeof load>[0], string, keyof Loaded["reasons"]]>([
    ["a browser without the hook", { url: unreachable, user: "shop" }, "log text\n", "browser"],
    ["nobody signed in", { shell: {}, url: unreachable, user: "none" }, "log text\n", "signIn"],
    ["an account without a shop", { shell: {}, url: unreachable, user: "no-shop" }, "log text\n", "noShop"],
    ["an empty log", { shell: {}, url: unreachable, user: "shop" }, " \n\n", "emptyLog"],
    ["no service and no hook", { shell: {}, url: "", user: "shop" }, "log text\n", "noService"],
  ])("says why nothing can be sent: %s", async (_what, options, text, reason) => {
    const shell = options?.shell ? { ...options.shell, diagnostics_log: () => logReply(text) } : undefined;
    const t = await load({ ...options, ...(shell ? { shell } : {}) });
    render(<t.DiagnosticsPanel onClose={() => {}} />);
    await waitFor(() => expect(byTestId("diag-why").textContent).toBe(t.reasons[reason]));
    expect(button("diag-send").disabled).toBe(true);
    expect(button("diag-send").title).toBe(t.reasons[reason]);
  });

  it("shows the facts, the log's place, the redacted log and what was taken out", async () => {
    const text = "GET /x?token=abc123\nAuthorization: Bearer abcdefghij0123456789\n";
    const t = await load({
      shell: { diagnostics_log: () => logReply(text, { files: [{ name: "a.log", bytes: 1 }, { name: "b.log", bytes: 2 }], totalBytes: 1572864, truncated: true }) },
      url: unreachable,
      user: "shop",
    });
    render(<t.DiagnosticsPanel onClose={() => {}} initialNote="it froze" />);
    await waitFor(() => expect(byTestId("diag-log").textContent).toBe("GET /x?token=[redacted:query-token]\nAuthorization: Bearer [redacted:bearer]\n"));
    const facts = [...byTestId("diagnostics").querySelectorAll(".facts__row")].map((row) => row.textContent);
    expect(facts).toEqual(["Build1.0.76", "Machineshop-pc", "ShopBeta Wraps", `Log1.5 MB${t.translate(" — the most recent part")}`]);
    expect(byTestId("diag-path").textContent).toBe(`${t.translate("The files are in")} /home/shop/.local/share/app.zeft/logs (${t.translate("{n} of them", { n: 2 })}).`);
    expect(byTestId("diag-redacted").textContent).toBe(
      t.translate("{n} value(s) that looked like a key or a token were removed before this could be sent: {what}.", { n: 2, what: "1 × bearer, 1 × query-token" }),
    );
    expect((byTestId("diag-note") as HTMLTextAreaElement).value).toBe("it froze");
    expect(queryTestId("diag-why")).toBeNull();
    expect(button("diag-send").disabled).toBe(false);
  });

  it("shows a log that cannot be read as its failure, and keeps the note", async () => {
    const t = await load({ shell: { diagnostics_log: () => Promise.reject("the log directory could not be resolved: no home") }, url: unreachable, user: "shop" });
    render(<t.DiagnosticsPanel onClose={() => {}} initialNote="x" />);
    await waitFor(() => expect(byTestId("diag-error").textContent).toBe("the log directory could not be resolved: no home"));
    expect(byTestId("diag-why").textContent).toBe(t.reasons.emptyLog);
    expect(queryTestId("diag-path")).toBeNull();
  });

  describe("with the hook's submit", () => {
    it("sends the head taken at the press and the redacted log, then reads Sent", async () => {
      vi.useFakeTimers({ toFake: ["Date"] });
      vi.setSystemTime(new Date("2026-03-14T09:00:00.000Z"));
      const submit = vi.fn(async (_report: Record<string, unknown>) => ({ id: "r1" }));
      g.__diag = { log: () => logReply("a\npassword=hunter2\n", { truncated: true }), submit };
      const t = await load({ user: "shop" });
      render(<t.DiagnosticsPanel onClose={() => {}} initialNote="  " />);
      await waitFor(() => expect(button("diag-send").disabled).toBe(false));
      vi.setSystemTime(new Date("2026-03-14T09:05:07.123Z"));
      fireEvent.click(button("diag-send"));
      await waitFor(() => expect(byTestId("diag-sent").textContent).toBe(t.translate("Sent. ZEFT can see it now — mention the time if you ring them.")));
      expect(submit).toHaveBeenCalledTimes(1);
      expect(submit.mock.calls[0]![0]).toEqual({
        log:
          "ZEFT Software — diagnostic report\napp         1.0.76\nmachine     shop-pc\nfingerprint fp-1\nshop        Beta Wraps\nreported    2026-03-14T09:05:07.123Z\n\n---- log ----\n" +
          "a\npassword=[redacted:password]\n",
        note: null,
        appVersion: "1.0.76",
        platform: navigator.platform || null,
        arch: null,
        hostname: "shop-pc",
        fingerprint: "fp-1",
        truncated: true,
        redactions: { password: 1 },
      });
      expect(button("diag-send").textContent).toBe(t.translate("Sent"));
      expect(button("diag-send").disabled).toBe(true);
      expect(queryTestId("diag-why")).toBeNull();
    });

    it("keeps Send available after an answer with an empty id", async () => {
      const submit = vi.fn(async () => ({ id: "" }));
      g.__diag = { log: () => logReply("line\n"), submit };
      const t = await load({ user: "shop" });
      render(<t.DiagnosticsPanel onClose={() => {}} />);
      await waitFor(() => expect(button("diag-send").disabled).toBe(false));
      fireEvent.click(button("diag-send"));
      await waitFor(() => expect(submit).toHaveBeenCalledTimes(1));
      await waitFor(() => expect(button("diag-send").textContent).toBe(t.translate("Send to ZEFT")));
      expect(button("diag-send").disabled).toBe(false);
      expect(queryTestId("diag-sent")).toBeNull();
    });

    it("shows a refused send and keeps the note for another try", async () => {
      const submit = vi.fn().mockRejectedValueOnce("ZEFT_INTERNAL: the report store is down").mockResolvedValueOnce({ id: "r2" });
      g.__diag = { log: () => logReply("line\n"), submit };
      const t = await load({ user: "shop" });
      render(<t.DiagnosticsPanel onClose={() => {}} />);
      await waitFor(() => expect(button("diag-send").disabled).toBe(false));
      fireEvent.change(byTestId("diag-note"), { target: { value: "the cut stopped" } });
      fireEvent.click(button("diag-send"));
      await waitFor(() => expect(byTestId("diag-error").textContent).toBe("the report store is down"));
      expect((byTestId("diag-note") as HTMLTextAreaElement).value).toBe("the cut stopped");
      fireEvent.click(button("diag-send"));
      await waitFor(() => expect(queryTestId("diag-sent")).not.toBeNull());
      expect(byTestId("diag-error").textContent).toBe("");
      expect(submit.mock.calls[1]![0]).toMatchObject({ note: "the cut stopped", log: expect.stringContaining("\nwhat happened\nthe cut stopped\n\n---- log ----\nline\n") });
    });
  });

  it("copies the head taken at the press with the redacted log, and ignores a refused clipboard", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date("2026-03-14T09:00:00.000Z"));
    const writeText = vi.fn().mockResolvedValueOnce(undefined).mockRejectedValueOnce(new Error("denied"));
    vi.stubGlobal("navigator", { ...navigator, platform: navigator.platform, clipboard: { writeText } });
    g.__diag = { log: () => logReply("Bearer abcdefghij0123456789\n") };
    const t = await load({ user: "shop" });
    render(<t.DiagnosticsPanel onClose={() => {}} />);
    await waitFor(() => expect(button("diag-copy").disabled).toBe(false));
    vi.setSystemTime(new Date("2026-03-14T10:11:12.013Z"));
    fireEvent.click(button("diag-copy"));
    expect(writeText).toHaveBeenCalledWith(expect.stringContaining("reported    2026-03-14T10:11:12.013Z\n\n---- log ----\nBearer [redacted:bearer]\n"));
    fireEvent.click(button("diag-copy"));
    await act(async () => {});
    expect(byTestId("diag-error").textContent).toBe("");
  });

  it("closes from the backdrop and the close buttons", async () => {
    const t = await load();
    const onClose = vi.fn();
    render(<t.DiagnosticsPanel onClose={onClose} />);
    fireEvent.mouseDown(byTestId("diagnostics").parentElement!);
    fireEvent.click(byTestId("diagnostics").querySelector(".dlg__x")!);
    expect(onClose).toHaveBeenCalledTimes(2);
  });
});

describe("SupportDialog", () => {
  it("cannot send four letters and a blank; five letters can", async () => {
    const t = await load({ url: unreachable, user: "shop" });
    render(<t.SupportDialog onClose={() => {}} onDiagnostics={() => {}} />);
    fireEvent.change(byTestId("support-body"), { target: { value: " abcd " } });
    expect(button("support-send").disabled).toBe(true);
    fireEvent.change(byTestId("support-body"), { target: { value: "abcde" } });
    expect(button("support-send").disabled).toBe(false);
  });

  it("without a service or a user: no form, the e-mail and what to tell them", async () => {
    const t = await load({ url: "", user: "shop" });
    const onClose = vi.fn();
    const onDiagnostics = vi.fn();
    render(<t.SupportDialog onClose={onClose} onDiagnostics={onDiagnostics} />);
    expect(queryTestId("support-body")).toBeNull();
    expect((byTestId("support-email") as HTMLInputElement).value).toBe("support@zeft.app");
    const facts = [...byTestId("support-facts").querySelectorAll(".facts__row")].map((row) => row.textContent);
    expect(facts).toEqual([
      `${t.translate("Build")}1.0.76`,
      `${t.translate("This machine")}shop-pc · ${t.translate("a browser (development build)")}`,
      `${t.translate("Shop")}Beta Wraps`,
    ]);
    fireEvent.click(byTestId("support-diagnostics"));
    expect(onClose).toHaveBeenCalled();
    expect(onDiagnostics).toHaveBeenCalled();
  });

  it.each<[string, Answerer, string, string]>([
    ["an id", () => "1 234 567", "RustDesk 1 234 567", "support-remote-on"],
    ["no id", () => null, "RustDesk ", "support-remote-noid"],
    ["a failure", () => Promise.reject("ZEFT_UNAVAILABLE: no remote access"), "", "support-remote-failed"],
  ])("on a Windows shell, remote access with %s", async (_what, start, field, shown) => {
    const t = await load({
      shell: { shell_info: () => ({ app_version: "1.0.76", framework_version: "1", platform: "windows", arch: "x86_64" }), remote_support_start: start },
      url: unreachable,
      user: "shop",
    });
    render(<t.SupportDialog onClose={() => {}} onDiagnostics={() => {}} />);
    await waitFor(() => expect(queryTestId("support-remote")).not.toBeNull());
    expect(byTestId("support-facts").textContent).toContain("shop-pc · windows · x86_64");
    fireEvent.click(button("support-remote"));
    await waitFor(() => expect(queryTestId(shown)).not.toBeNull());
    expect((byTestId("support-anydesk") as HTMLInputElement).value).toBe(field);
    // The field takes the focus in an effect after the state shows, which a busy machine may run a moment later.
    if (shown === "support-remote-noid") await waitFor(() => expect(document.activeElement).toBe(byTestId("support-anydesk")));
    expect(button("support-remote").disabled).toBe(false);
  });

  it("shows the starting state while remote access starts", async () => {
    const t = await load({
      shell: { shell_info: () => ({ app_version: "1", framework_version: "1", platform: "windows", arch: "x86_64" }), remote_support_start: () => new Promise(() => {}) },
      url: unreachable,
      user: "shop",
    });
    render(<t.SupportDialog onClose={() => {}} onDiagnostics={() => {}} />);
    await waitFor(() => expect(queryTestId("support-remote")).not.toBeNull());
    fireEvent.click(button("support-remote"));
    await waitFor(() => expect(queryTestId("support-remote-starting")).not.toBeNull());
    expect(button("support-remote").textContent).toBe(t.translate("Starting…"));
    expect(button("support-remote").disabled).toBe(true);
  });

  it("elsewhere in the shell, Get AnyDesk opens the download page through the shell", async () => {
    const calls: string[] = [];
    const t = await load({
      shell: { shell_info: () => ({ app_version: "1", framework_version: "1", platform: "linux", arch: "x86_64" }), open_anydesk: () => (calls.push("open_anydesk"), null) },
      url: unreachable,
      user: "shop",
    });
    render(<t.SupportDialog onClose={() => {}} onDiagnostics={() => {}} />);
    await waitFor(() => expect(byTestId("support-facts").textContent).toContain("linux · x86_64"));
    expect(queryTestId("support-remote")).toBeNull();
    expect(byTestId("support").textContent).toContain(t.translate("AnyDesk number, if you want us to connect"));
    fireEvent.click(button("support-get-anydesk"));
    await waitFor(() => expect(calls).toEqual(["open_anydesk"]));
  });

  it("copies the address, and explains a refused clipboard with the address selected", async () => {
    const writeText = vi.fn().mockResolvedValueOnce(undefined).mockRejectedValueOnce(new Error("denied"));
    vi.stubGlobal("navigator", { ...navigator, platform: navigator.platform, clipboard: { writeText } });
    const t = await load({ url: "" });
    render(<t.SupportDialog onClose={() => {}} onDiagnostics={() => {}} />);
    fireEvent.click(button("support-copy"));
    await waitFor(() => expect(byTestId("support-copied").textContent).toBe(t.translate("Copied.")));
    expect(writeText).toHaveBeenCalledWith("support@zeft.app");
    fireEvent.click(button("support-copy"));
    await waitFor(() =>
      expect(byTestId("support-copied").textContent).toBe(
        t.translate("This computer would not let the app write to the clipboard. The address is selected — press Ctrl+C."),
      ),
    );
    const email = byTestId("support-email") as HTMLInputElement;
    expect([email.selectionStart, email.selectionEnd]).toEqual([0, "support@zeft.app".length]);
  });
});

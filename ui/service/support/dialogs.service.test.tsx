// Filing a diagnostic report and a support request against the service stand-in.
import { cleanup, configure, fireEvent, render, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, inject, it, vi } from "vitest";
import { fault, log, reset, type CallsSeed } from "../../../standin/testing/index";
import { clearHooks, installFakeShell } from "../../foundation/testing/fakeShell";
import { MemoryLocks, MemoryStorage } from "../testing/doubles";

// Fresh module loads and renders are slow on a busy machine; the checks wait, they never race.
vi.setConfig({ testTimeout: 30_000 });
configure({ asyncUtilTimeout: 10_000 });

const url = inject("standinUrl");
let seed: CallsSeed;

beforeEach(async () => {
  seed = await reset(url, { seed: "calls" });
});

afterEach(() => {
  cleanup();
  clearHooks();
});

/** The dialogs loaded afresh (inside a fake shell when a log is given), signed in as Beta's owner. */
async function load(logText?: string) {
  vi.resetModules();
  if (logText !== undefined) {
    installFakeShell({
      shell_info: () => ({ app_version: "1.0.76", framework_version: "1", platform: "linux", arch: "x86_64", hostname: "shop-pc" }),
      diagnostics_log: () => ({ dir: "/logs", files: [{ name: "zeft.log", bytes: 4096 }], text: logText, totalBytes: 4096, truncated: true }),
    });
  }
  const client = await import("../client");
  const session = await import("../session");
  const { translate } = await import("../../foundation/translate");
  client.resetServiceClientForTests({ url, driver: "gateway", sessionStorage: new MemoryStorage(), locks: new MemoryLocks() });
  await session.sessionStore.getState().init();
  await session.sessionStore.getState().signIn(seed.accounts.betaOwner.email, seed.password);
  return {
    translate,
    sessionStore: session.sessionStore,
    DiagnosticsPanel: (await import("./DiagnosticsPanel")).DiagnosticsPanel,
    SupportDialog: (await import("./SupportDialog")).SupportDialog,
  };
}

const byTestId = (id: string) => {
  const el = document.querySelector<HTMLElement>(`[data-testid="${id}"]`);
  if (!el) throw new Error(`no element ${id}`);
  return el;
};
const queryTestId = (id: string) => document.querySelector<HTMLElement>(`[data-testid="${id}"]`);
const sent = async (path: string) => (await log(url)).filter((e) => e.path === path && !e.fault).map((e) => e.body as Record<string, unknown>);

describe("DiagnosticsPanel", () => {
  it("files the head and the redacted log with the counts and the truncation", async () => {
    const t = await load("started\nAuthorization: Bearer abcdefghij0123456789\n");
    render(<t.DiagnosticsPanel onClose={() => {}} initialNote=" the window froze " />);
    await waitFor(() => expect((byTestId("diag-send") as HTMLButtonElement).disabled).toBe(false));
    fireEvent.click(byTestId("diag-send"));
    await waitFor(() => expect(queryTestId("diag-sent")).not.toBeNull());
    const [body] = await sent("/rpc/submit_diagnostic_report");
    expect(body).toMatchObject({
      p_note: "the window froze",
      p_app_version: "1.0.76",
      p_arch: null,
      p_hostname: "shop-pc",
      p_fingerprint: t.sessionStore.getState().fingerprint,
      p_truncated: true,
      p_redactions: { bearer: 1 },
    });
    expect(body!.p_log).toMatch(/^ZEFT Software — diagnostic report\napp {9}1\.0\.76\nmachine {5}shop-pc\n/);
    expect(body!.p_log).toMatch(/\nshop {8}Beta Wraps\nreported {4}\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z\n\nwhat happened\nthe window froze\n\n---- log ----\nstarted\nAuthorization: Bearer \[redacted:bearer\]\n$/);
    expect((byTestId("diag-send") as HTMLButtonElement).textContent).toBe(t.translate("Sent"));
  });
});

describe("SupportDialog", () => {
  it("fills the number the service holds and files with it", async () => {
    const t = await load();
    render(<t.SupportDialog onClose={() => {}} onDiagnostics={() => {}} />);
    await waitFor(() => expect((byTestId("support-anydesk") as HTMLInputElement).value).toBe(seed.anydesk.beta));
    fireEvent.change(byTestId("support-body"), { target: { value: "  The cutter stopped.  " } });
    fireEvent.change(byTestId("support-window"), { target: { value: " after 14:00 " } });
    fireEvent.click(byTestId("support-send"));
    await waitFor(() =>
      expect(byTestId("support-filed").textContent).toBe(t.translate("Sent. We will pick a time inside your window and email you when we will connect.")),
    );
    expect(queryTestId("support-body")).toBeNull();
    const [body] = await sent("/rpc/file_support_request");
    expect(body).toEqual({
      p_body: "The cutter stopped.",
      p_facts: { build: "1.0.76", machine: t.sessionStore.getState().machineLabel, platform: t.translate("a browser (development build)") },
      p_anydesk: seed.anydesk.beta,
      p_window: "after 14:00",
    });
  });

  it("files without a number, and keeps the message when the service refuses", async () => {
    const t = await load();
    render(<t.SupportDialog onClose={() => {}} onDiagnostics={() => {}} />);
    await waitFor(() => expect((byTestId("support-anydesk") as HTMLInputElement).value).toBe(seed.anydesk.beta));
    fireEvent.change(byTestId("support-anydesk"), { target: { value: "   " } });
    fireEvent.change(byTestId("support-body"), { target: { value: "Where is the calibration figure?" } });
    await fault(url, { path: "/rpc/file_support_request", times: 1, status: 500, body: { code: "XX000", message: "support desk down" } });
    fireEvent.click(byTestId("support-send"));
    await waitFor(() => expect(queryTestId("support-problem")).not.toBeNull());
    expect((byTestId("support-body") as HTMLTextAreaElement).value).toBe("Where is the calibration figure?");
    fireEvent.click(byTestId("support-send"));
    await waitFor(() =>
      expect(byTestId("support-filed").textContent).toBe(t.translate("Sent. A person reads it and answers by email — nothing else is needed from you.")),
    );
    expect(queryTestId("support-problem")).toBeNull();
    const bodies = await sent("/rpc/file_support_request");
    expect(bodies.at(-1)).not.toHaveProperty("p_anydesk");
  });
});

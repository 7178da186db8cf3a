// The sign-in screen against the service stand-in, inside a fake desktop shell
// whose keychain commands are recorded.
import { act, cleanup, configure, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { MemoryRouter, Route, Routes, useLocation } from "react-router-dom";
import { afterEach, beforeEach, describe, expect, inject, it, vi } from "vitest";
import { fault, log, reset, type LegalSeed } from "../../../standin/testing/index";
import type { Credentials } from "../../foundation/shell";
import { noticeStore } from "../../foundation/notices";
import { clearHooks, installFakeShell, type FakeShell } from "../../foundation/testing/fakeShell";
import { translate } from "../../foundation/translate";
import { resetServiceClientForTests, serviceClient } from "../client";
import { sessionStore } from "../session";
import { completeApplication, fillForm } from "../apply/testing/formDriver";
import { MemoryLocks, MemoryStorage } from "../testing/doubles";
import { applyLeadText } from "./ApplyMode";
import { LoginScreen } from "./LoginScreen";

// The page runs inside the desktop shell: the bridge is there before any module reads it.
vi.hoisted(() => {
  (globalThis as Record<string, unknown>).__zeftBridge = { invoke: async () => null };
});

vi.setConfig({ testTimeout: 30_000 });
configure({ asyncUtilTimeout: 10_000 });

const url = inject("standinUrl");
let seed: LegalSeed;
let shell: FakeShell;
let keychain: Credentials;
/** Set to hold back the keychain's answer until the test releases it. */
let keychainGate: Promise<void> | null;

const keychainCalls = () => shell.calls.filter(([name]) => name.startsWith("credentials_") && name !== "credentials_load");
const requests = async () => (await log(url)).length;
const since = async (before: number) => (await log(url)).slice(before);

function useService(address: string): void {
  resetServiceClientForTests({ url: address, driver: "gateway", sessionStorage: new MemoryStorage(), locks: new MemoryLocks() });
}

function Home() {
  const location = useLocation();
  return <div data-testid="home">{location.pathname}</div>;
}

function show(): void {
  render(
    <MemoryRouter initialEntries={["/login"]}>
      <Routes>
        <Route path="/login" element={<LoginScreen />} />
        <Route path="/home" element={<Home />} />
      </Routes>
    </MemoryRouter>,
  );
}

const field = (label: string) => screen.getByLabelText(translate(label)) as HTMLInputElement;
const type = (el: HTMLElement, value: string) => fireEvent.change(el, { target: { value } });
const submit = () => fireEvent.submit(screen.getByTestId("login-submit").closest("form")!);
const alertText = () => screen.queryByRole("alert")?.textContent ?? null;

async function shown(): Promise<void> {
  show();
  // the keychain has answered once the remember tick (or its absence) is settled
  await waitFor(() => expect(shell.calls.some(([name]) => name === "credentials_load")).toBe(true));
  await act(async () => {});
}

beforeEach(async () => {
  seed = await reset(url, { seed: "legal" });
  sessionStore.setState(sessionStore.getInitialState(), true);
  sessionStore.setState({ fingerprint: "computer-1" });
  noticeStore.getState().clear();
  keychain = { supported: true, email: null, password: null };
  keychainGate = null;
  shell = installFakeShell({
    "log|log": () => null,
    credentials_load: async () => {
      if (keychainGate) await keychainGate;
      return keychain;
    },
    credentials_save: (a) => {
      keychain = { supported: true, email: String(a.email), password: String(a.password) };
      return null;
    },
    credentials_clear: () => {
      keychain = { supported: true, email: null, password: null };
      return null;
    },
  });
  useService(url);
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
  clearHooks();
  resetServiceClientForTests(null);
});

describe("signing in", () => {
  it("a wrong password shows the service's refusal and leaves the keychain alone; the right one goes home and forgets the entry when remember is unticked", async () => {
    keychain = { supported: true, email: seed.accounts.betaOwner.email, password: seed.password };
    await shown();
    expect(field("Email").value).toBe(seed.accounts.betaOwner.email);
    const remember = screen.getByTestId("remember-password") as HTMLInputElement;
    expect(remember.checked).toBe(true);
    fireEvent.click(remember);

    type(field("Password"), "not-the-password");
    submit();
    await waitFor(() => expect(alertText()).toBe(translate("Email or password is incorrect.")));
    expect(keychainCalls()).toEqual([]);
    expect(screen.queryByTestId("home")).toBeNull();

    type(field("Password"), seed.password);
    submit();
    await waitFor(() => expect(screen.getByTestId("home").textContent).toBe("/home"));
    expect(keychainCalls()).toEqual([["credentials_clear", {}]]);
  });

  it("remember ticked saves the email trimmed with the password as typed", async () => {
    await shown();
    fireEvent.click(screen.getByTestId("remember-password"));
    type(field("Email"), `  ${seed.accounts.betaOwner.email} `);
    type(field("Password"), seed.password);
    submit();
    await waitFor(() => expect(screen.getByTestId("home")).toBeTruthy());
    expect(keychainCalls()).toEqual([["credentials_save", { email: seed.accounts.betaOwner.email, password: seed.password }]]);
  });

  it("a stored sign-in fills only what is still empty", async () => {
    keychain = { supported: true, email: "stored@alpha.test", password: "stored-password" };
    let release = () => {};
    keychainGate = new Promise((done) => (release = done));
    show();
    type(field("Email"), "typed@alpha.test");
    await act(async () => release());
    await waitFor(() => expect((screen.getByTestId("remember-password") as HTMLInputElement).checked).toBe(true));
    expect(field("Email").value).toBe("typed@alpha.test");
    expect(field("Password").value).toBe("stored-password");
  });

  it("an email without @ asks for the work address and sends nothing", async () => {
    await shown();
    const before = await requests();
    type(field("Email"), "beta-owner");
    type(field("Password"), seed.password);
    submit();
    expect(alertText()).toBe(translate("Type the shop's work email address — the one you sign in with."));
    expect(await since(before)).toEqual([]);
  });

  it("a dropped connection says so in words that point at the network", async () => {
    await shown();
    await fault(url, { path: "/auth/signin", drop: true });
    type(field("Email"), seed.accounts.betaOwner.email);
    type(field("Password"), seed.password);
    submit();
    await waitFor(() =>
      expect(alertText()).toBe(
        translate("No connection to the ZEFT server. If you are on mobile internet, access may be restricted — connect to Wi-Fi or wired internet."),
      ),
    );
  });

  it("without a service the form sends nothing and goes home", async () => {
    useService("");
    await shown();
    expect(screen.getByText(translate("Continue without an account"))).toBeTruthy();
    expect(screen.queryByTestId("go-reset")).toBeNull();
    const before = await requests();
    type(field("Email"), seed.accounts.betaOwner.email);
    type(field("Password"), seed.password);
    submit();
    await waitFor(() => expect(screen.getByTestId("home")).toBeTruthy());
    expect(sessionStore.getState().user).toBeNull();
    expect(await since(before)).toEqual([]);
  });
});

describe("the password reset letter", () => {
  it("without @ asks for the address first and sends nothing; with one, says where the link went", async () => {
    await shown();
    const before = await requests();
    type(field("Email"), "owner");
    fireEvent.click(screen.getByTestId("go-reset"));
    expect(alertText()).toBe(translate("Type the account's email address above first, then press the link again."));
    expect(await since(before)).toEqual([]);

    type(field("Email"), ` ${seed.accounts.betaOwner.email} `);
    fireEvent.click(screen.getByTestId("go-reset"));
    await waitFor(() => expect(screen.getByTestId("reset-sent").textContent).toContain(seed.accounts.betaOwner.email));
    expect(alertText()).toBeNull();
    const sent = (await since(before)).filter((e) => e.path === "/auth/reset-password-request");
    expect(sent.map((e) => e.body)).toEqual([{ email: seed.accounts.betaOwner.email }]);
  });
});

describe("joining with an invitation", () => {
  async function inviteMode(): Promise<void> {
    await shown();
    fireEvent.click(screen.getByTestId("go-invite"));
  }

  it("checks the fields in order, each with its text, and sends nothing", async () => {
    await inviteMode();
    const before = await requests();
    const steps: Array<[() => void, string]> = [
      [() => {}, translate("Enter the invitation code ZEFT sent you.")],
      [() => type(screen.getByTestId("invite-code"), "X"), translate("Enter the email address the invitation was sent to.")],
      [() => type(field("Email"), "invited@nowhere.test"), translate("Choose a password of at least {n} characters.", { n: 8 })],
      [() => type(field("Choose a password"), "1234567"), translate("Choose a password of at least {n} characters.", { n: 8 })],
      [() => type(field("Choose a password"), "12345678"), translate("Read the Terms of Service and the Privacy Policy, and tick the box.")],
    ];
    for (const [act, expected] of steps) {
      act();
      submit();
      expect(alertText()).toBe(expected);
    }
    expect((screen.getByTestId("login-submit") as HTMLButtonElement).disabled).toBe(true);
    expect(await since(before)).toEqual([]);
  });

  it("previews a lower-case code once, 300 ms after the last keystroke", async () => {
    await inviteMode();
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const preview = vi.spyOn(serviceClient()!.apply, "previewInvite");
    const code = screen.getByTestId("invite-code");
    type(code, "invt-alph-000");
    type(code, "invt-alph-0001");
    act(() => {
      vi.advanceTimersByTime(299);
    });
    expect(preview).not.toHaveBeenCalled();
    act(() => {
      vi.advanceTimersByTime(1);
    });
    expect(preview.mock.calls).toEqual([["invt-alph-0001"]]);

    // the same code again, by typing or by leaving the field, is not previewed again
    type(code, "invt-alph-000");
    type(code, "invt-alph-0001");
    act(() => {
      vi.advanceTimersByTime(1000);
    });
    fireEvent.blur(code);
    expect(preview).toHaveBeenCalledTimes(1);
    vi.useRealTimers();
    await waitFor(() => expect(field("Email").value).toBe("invited@nowhere.test"));
    expect((screen.getByLabelText(`${translate("Your name")} ${translate("(optional)")}`) as HTMLInputElement).value).toBe("Invited Person");
  });

  it("previews an incomplete code once on leaving the field", async () => {
    await inviteMode();
    const preview = vi.spyOn(serviceClient()!.apply, "previewInvite");
    const code = screen.getByTestId("invite-code");
    type(code, " INVT-AL ");
    fireEvent.blur(code);
    fireEvent.blur(code);
    expect(preview.mock.calls).toEqual([["INVT-AL"]]);
  });

  it("joins, records the consent to both documents for this computer, and goes home", async () => {
    await inviteMode();
    type(screen.getByTestId("invite-code"), seed.inviteCode);
    type(field("Email"), seed.more.invited.email);
    type(field("Choose a password"), seed.password);
    fireEvent.click(screen.getByTestId("consent-tick"));
    const before = await requests();
    submit();
    await waitFor(() => expect(screen.getByTestId("home")).toBeTruthy());
    const accepted = (await since(before)).filter((e) => e.path === "/rpc/accept_legal").map((e) => e.body);
    expect(accepted).toEqual([
      { p_document: "eula", p_version: "2026-03", p_fingerprint: "computer-1", p_context: "signup" },
      { p_document: "privacy", p_version: "2026-03", p_fingerprint: "computer-1", p_context: "signup" },
    ]);
    expect(sessionStore.getState().user).toMatchObject({ shopId: seed.shops.alpha });
    expect(noticeStore.getState().notices).toEqual([]);
  });

  it("a join whose consent recording is refused still goes home, with a notice", async () => {
    await inviteMode();
    await fault(url, { path: "/rpc/accept_legal", status: 403, body: { code: "42501", message: "permission denied" } });
    type(screen.getByTestId("invite-code"), seed.inviteCode);
    type(field("Email"), seed.more.invited.email);
    type(field("Choose a password"), seed.password);
    fireEvent.click(screen.getByTestId("consent-tick"));
    submit();
    await waitFor(() => expect(screen.getByTestId("home")).toBeTruthy());
    const notices = noticeStore.getState().notices;
    expect(notices).toHaveLength(1);
    expect(notices[0]!.text.startsWith(translate("Recording what you agreed to"))).toBe(true);
  });

  it("a refused code keeps the screen with the service's words", async () => {
    await inviteMode();
    type(screen.getByTestId("invite-code"), "NOPE-NOPE-NOPE");
    type(field("Email"), "newcomer@nowhere.test");
    type(field("Choose a password"), "12345678");
    fireEvent.click(screen.getByTestId("consent-tick"));
    submit();
    await waitFor(() => expect(alertText()).toBe(translate("That invite code is not valid for this account.")));
    expect(screen.queryByTestId("home")).toBeNull();
  });

  it("the consent links open the documents in the program's reader", async () => {
    await inviteMode();
    fireEvent.click(screen.getByTestId("consent-read-privacy"));
    expect(screen.getByTestId("consent-reader").textContent).toContain(translate("Privacy Policy — the document"));
    await waitFor(() => expect(screen.getByTestId("consent-text").textContent).toContain("ZEFT Software"));
    fireEvent.click(screen.getByTestId("consent-close"));
    fireEvent.click(screen.getByTestId("consent-read-tos"));
    expect(screen.getByTestId("consent-reader").textContent).toContain(translate("Terms of Service and Licence Agreement"));
    expect((screen.getByTestId("consent-tick") as HTMLInputElement).checked).toBe(false);
  });
});

describe("applying for a shop account", () => {
  it("files without an account, shows the reference, and looks it up", async () => {
    await shown();
    const apply = screen.getByTestId("go-apply") as HTMLButtonElement;
    expect(apply.disabled).toBe(false);
    expect(apply.title).toBe(translate("Apply for a shop account — no password needed yet"));
    fireEvent.click(apply);
    expect(screen.getByText(translate(applyLeadText))).toBeTruthy();
    expect(screen.getByTestId("apply-cancel").textContent).toBe(translate("Back to sign in"));

    fillForm({ ...completeApplication, businessName: "Gamma Tint", email: "gamma@apply.test" });
    const before = await requests();
    fireEvent.click(screen.getByTestId("apply-submit"));
    await waitFor(() => expect(screen.getByTestId("apply-filed")).toBeTruthy());
    const filed = (await since(before)).filter((e) => e.path === "/functions/v1/apply");
    expect(filed.map((e) => (e.body as { action: string }).action)).toEqual(["submit"]);
    expect(filed[0]!.headers.authorization).toBeUndefined();
    expect(screen.getByTestId("apply-filed").textContent).toContain("Gamma Tint");
    const reference = (screen.getByTestId("apply-reference") as HTMLInputElement).value;
    expect(reference).toMatch(/^[A-Z0-9]{4}-[A-Z0-9]{4}-[A-Z0-9]{4}$/);

    fireEvent.click(screen.getByText(translate("Check its status")));
    expect((screen.getByTestId("apply-status") as HTMLInputElement).value).toBe(reference);
    fireEvent.submit(screen.getByTestId("apply-status").closest("form")!);
    await waitFor(() => expect(screen.getByTestId("status-pending").textContent).toContain("Gamma Tint"));
  });

  it("Back to sign in leaves the form without sending", async () => {
    await shown();
    fireEvent.click(screen.getByTestId("go-apply"));
    const before = await requests();
    fireEvent.click(screen.getByTestId("apply-cancel"));
    expect(screen.getByTestId("login-submit")).toBeTruthy();
    expect(await since(before)).toEqual([]);
  });
});

describe("looking an application up", () => {
  async function statusMode(): Promise<void> {
    await shown();
    fireEvent.click(screen.getByTestId("go-status"));
  }
  const lookUp = (reference: string) => {
    type(screen.getByTestId("apply-status"), reference);
    fireEvent.submit(screen.getByTestId("apply-status").closest("form")!);
  };

  it("an empty reference asks for it; an approved one not yet joined offers the code, which leads to the invitation form", async () => {
    await statusMode();
    lookUp("  ");
    expect(alertText()).toBe(translate("Enter the reference from your confirmation screen."));
    lookUp("appr-0000-0003");
    await waitFor(() => expect(screen.getByTestId("status-approved")).toBeTruthy());
    expect(screen.getByTestId("status-approved").textContent).toContain("approved@apply.test");
    fireEvent.click(screen.getByText(translate("I have the code")));
    expect(screen.getByTestId("invite-code")).toBeTruthy();
  });

  it("an approved application somebody has joined offers no code", async () => {
    await statusMode();
    await fault(url, {
      path: "/functions/v1/apply",
      status: 200,
      body: { status: "approved", businessName: "Joined Tint", submittedAt: "2026-01-02T10:00:00Z", rejectionReason: null, joined: true, email: "j@apply.test" },
    });
    lookUp("JOIN-0000-0001");
    await waitFor(() => expect(screen.getByTestId("status-approved")).toBeTruthy());
    expect(screen.getByTestId("status-approved").textContent).toContain(translate("The shop is set up and somebody has already joined it — sign in instead."));
    expect(screen.queryByText(translate("I have the code"))).toBeNull();
  });

  it.each([
    ["PEND-0000-0001", "status-pending", "Pending Tint"],
    ["REJE-0000-0002", "status-rejected", "We could not confirm the business."],
  ])("%s shows %s", async (reference, testid, words) => {
    await statusMode();
    lookUp(reference);
    await waitFor(() => expect(screen.getByTestId(testid).textContent).toContain(words));
  });

  it("an unknown reference shows the failure inline and as a notice", async () => {
    await statusMode();
    lookUp("NONE-0000-0000");
    await waitFor(() => expect(alertText()).toMatch(new RegExp(`^${translate("Checking your application")}`)));
    expect(noticeStore.getState().notices).toHaveLength(1);
  });
});

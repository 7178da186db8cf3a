// The legal gate against the service stand-in, signed in through the session store.
import { act, cleanup, configure, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { afterEach, beforeEach, describe, expect, inject, it, vi } from "vitest";
import { fault, log, reset, type LegalSeed } from "../../../standin/testing/index";
import { noticeStore } from "../../foundation/notices";
import { translate } from "../../foundation/translate";
import { resetServiceClientForTests, serviceClient } from "../client";
import { sessionStore } from "../session";
import { MemoryLocks, MemoryStorage } from "../testing/doubles";
import { LegalGate } from "./LegalGate";

// Each case signs in and reads the state through the stand-in; a busy machine makes that slow.
vi.setConfig({ testTimeout: 30_000 });
configure({ asyncUtilTimeout: 10_000 });

const url = inject("standinUrl");
const fingerprint = "5d0c1f7e-test-computer";
const eulaText = readFileSync(resolve(process.cwd(), "service/legal/texts/eula.md"), "utf8");
let seed: LegalSeed;

const state = () => sessionStore.getState();
const gate = () => screen.queryByTestId("legal-gate");
const text = (id: string) => screen.getByTestId(id).textContent ?? "";
const accept = () => screen.getByTestId("legal-accept") as HTMLButtonElement;

function useService(address: string): void {
  resetServiceClientForTests({ url: address, driver: "gateway", sessionStorage: new MemoryStorage(), locks: new MemoryLocks() });
}

async function signIn(email: string): Promise<void> {
  await state().signIn(email, seed.password);
  sessionStore.setState({ fingerprint });
}

/** Requests made from here on, by path. */
async function since(before: number) {
  return (await log(url)).slice(before);
}

beforeEach(async () => {
  seed = await reset(url, { seed: "legal" });
  sessionStore.setState(sessionStore.getInitialState(), true);
  noticeStore.getState().clear();
  useService(url);
});

afterEach(() => {
  cleanup();
  resetServiceClientForTests(null);
});

describe("the list", () => {
  it("lists the enforced outstanding rows, blocks on the listed blocking one, and offers no way past it", async () => {
    await signIn(seed.accounts.betaOwner.email);
    render(<LegalGate />);
    await waitFor(() => expect(gate()).not.toBeNull());

    expect(screen.getByText(translate("Before you carry on"))).toBeTruthy();
    expect(text("legal-lead")).toBe(
      translate("Until these are accepted the program stays shut. There is nothing to lose by reading them first — they are here, in full."),
    );
    expect(text("legal-item-eula")).toContain("Terms of Service and Licence Agreement");
    expect(text("legal-item-eula")).toContain(translate("version {v}", { v: "2026-03" }));
    expect(text("legal-when-eula")).toBe(translate("needed now"));
    const from = new Date("2031-06-15T09:00:00Z").toLocaleDateString("ru-RU");
    expect(text("legal-when-terms_of_sale")).toBe(translate("needed from {date}", { date: from }));
    expect(screen.queryByTestId("legal-later")).toBeNull();

    // the privacy row is outstanding and marked blocking but has no enforcement date: not listed, and it blocks nothing
    expect(screen.queryByTestId("legal-item-privacy")).toBeNull();
    expect(state().legalBlocking).toEqual(["Terms of Service and Licence Agreement"]);
  });

  it("the rows a service answers: only listed blocking rows enter legalBlocking, in row order", async () => {
    await signIn(seed.accounts.betaOwner.email);
    const row = (code: string, enforced: string | null, blocking: boolean, outstanding = true) => ({
      code,
      title: `Title ${code}`,
      material_version: "7",
      outstanding,
      enforced_from: enforced,
      blocking,
    });
    await fault(url, {
      path: "/rpc/my_legal_state",
      status: 200,
      body: [row("b", "2026-01-01T00:00:00Z", true), row("unlisted", null, true), row("accepted", "2026-01-01T00:00:00Z", true, false), row("a", "2026-01-01T00:00:00Z", true)],
    });
    render(<LegalGate />);
    await waitFor(() => expect(state().legalBlocking).toEqual(["Title b", "Title a"]));
    expect(screen.queryByTestId("legal-item-unlisted")).toBeNull();
    expect(screen.queryByTestId("legal-item-accepted")).toBeNull();
    expect(text("legal-item-b")).toContain(translate("version {v}", { v: "7" }));
  });

  it("with only non-blocking rows, says so and hides on Not now", async () => {
    await signIn(seed.accounts.betaOwner.email);
    await fault(url, {
      path: "/rpc/my_legal_state",
      status: 200,
      body: [{ code: "terms_of_sale", title: "Terms of Sale", material_version: "2026-04", outstanding: true, enforced_from: "2031-06-15T09:00:00Z", blocking: false }],
    });
    render(<LegalGate />);
    await waitFor(() => expect(gate()).not.toBeNull());
    expect(text("legal-lead")).toBe(translate("These need accepting. Nothing is blocked yet; you can carry on and come back to them."));
    expect(state().legalBlocking).toEqual([]);
    fireEvent.click(screen.getByTestId("legal-later"));
    expect(gate()).toBeNull();
  });
});

describe("reading and accepting", () => {
  it("reads, then records the acceptance with the recorded version and this computer, and unblocks", async () => {
    await signIn(seed.accounts.betaOwner.email);
    render(<LegalGate />);
    await waitFor(() => expect(gate()).not.toBeNull());

    fireEvent.click(screen.getByTestId("legal-read-eula"));
    expect(text("legal-text")).toBe(translate("Reading…"));
    expect(accept().disabled).toBe(true);
    await waitFor(() => expect(text("legal-text")).toBe(eulaText));
    expect(screen.getByRole("dialog").textContent).toContain("Terms of Service and Licence Agreement");
    expect(accept().disabled).toBe(false);

    const before = (await log(url)).length;
    fireEvent.click(accept());
    expect(accept().textContent).toBe(translate("Recording…"));
    expect(accept().disabled).toBe(true);
    await waitFor(() => expect(screen.queryByTestId("legal-accept")).toBeNull());

    const calls = await since(before);
    const recorded = calls.find((e) => e.path === "/rpc/accept_legal");
    expect(recorded?.body).toEqual({ p_document: "eula", p_version: "2026-03", p_fingerprint: fingerprint });
    expect(calls.map((e) => e.path)).toEqual(["/rpc/accept_legal", "/rpc/my_legal_state"]);
    expect(state().legalBlocking).toEqual([]);

    // back to the list: only the terms of sale are left, and they can wait
    expect(screen.queryByTestId("legal-item-eula")).toBeNull();
    expect(screen.getByTestId("legal-item-terms_of_sale")).toBeTruthy();
    expect(screen.getByTestId("legal-later")).toBeTruthy();
  });

  it("Back leaves the reader without recording anything", async () => {
    await signIn(seed.accounts.betaOwner.email);
    render(<LegalGate />);
    await waitFor(() => expect(gate()).not.toBeNull());
    const before = (await log(url)).length;
    fireEvent.click(screen.getByTestId("legal-read-terms_of_sale"));
    fireEvent.click(screen.getByTestId("legal-back"));
    expect(screen.getByTestId("legal-lead")).toBeTruthy();
    expect(await since(before)).toEqual([]);
  });

  it("a refused acceptance gives a notice, reads the state again and keeps the reader open", async () => {
    await signIn(seed.accounts.betaOwner.email);
    render(<LegalGate />);
    await waitFor(() => expect(gate()).not.toBeNull());
    fireEvent.click(screen.getByTestId("legal-read-eula"));
    await waitFor(() => expect(accept().disabled).toBe(false));

    await fault(url, { path: "/rpc/accept_legal", status: 403, body: { code: "42501", message: "permission denied" } });
    const before = (await log(url)).length;
    fireEvent.click(accept());
    await waitFor(() => expect(noticeStore.getState().notices).toHaveLength(1));
    await waitFor(() => expect(accept().disabled).toBe(false));

    const notice = noticeStore.getState().notices[0]!;
    expect(notice.kind).toBe("error");
    expect(notice.text.startsWith(translate("Accepting"))).toBe(true);
    expect((await since(before)).map((e) => e.path)).toEqual(["/rpc/accept_legal", "/rpc/my_legal_state"]);
    expect(text("legal-text")).toBe(eulaText);
    expect(accept().textContent).toBe(translate("I accept on behalf of this business"));
    expect(state().legalBlocking).toEqual(["Terms of Service and Licence Agreement"]);
  });

  it("a document without a text in the program reads as empty and can still be accepted", async () => {
    seed = (await reset(url, { seed: "account" })) as unknown as LegalSeed; // its blocking row has the code "terms"
    await signIn(seed.accounts.betaOwner.email);
    render(<LegalGate />);
    await waitFor(() => expect(gate()).not.toBeNull());
    expect(state().legalBlocking).toEqual(["Terms of service"]);

    fireEvent.click(screen.getByTestId("legal-read-terms"));
    await waitFor(() => expect(accept().disabled).toBe(false));
    expect(text("legal-text")).toBe("");
    fireEvent.click(accept());
    await waitFor(() => expect(state().legalBlocking).toEqual([]));
    await waitFor(() => expect(gate()).toBeNull());
  });
});

describe("when the gate stays away", () => {
  it("a state read that fails lists nothing and blocks nothing", async () => {
    await signIn(seed.accounts.betaOwner.email);
    sessionStore.setState({ legalBlocking: ["left over"] });
    await fault(url, { path: "/rpc/my_legal_state", status: 500, body: { code: "XX000", message: "boom" } });
    render(<LegalGate />);
    await waitFor(() => expect(state().legalBlocking).toEqual([]));
    expect(gate()).toBeNull();
    expect(noticeStore.getState().notices).toEqual([]);
  });

  it("a user without a shop is never shown the gate nor blocked, until joining a shop", async () => {
    await signIn(seed.more.invited.email);
    const before = (await log(url)).length;
    render(<LegalGate />);
    await waitFor(async () => expect((await since(before)).map((e) => e.path)).toContain("/rpc/my_legal_state"));
    expect(state().legalBlocking).toEqual([]);
    expect(gate()).toBeNull();

    await act(() => state().joinByInvite(seed.inviteCode));
    await waitFor(() => expect(state().legalBlocking).toEqual(["Terms of Service and Licence Agreement"]));
    expect(gate()).not.toBeNull();
  });

  it("a gate taken away before its answer arrives leaves legalBlocking alone", async () => {
    await signIn(seed.accounts.betaOwner.email);
    await fault(url, {
      path: "/rpc/my_legal_state",
      delayMs: 600,
      status: 200,
      body: [{ code: "eula", title: "Late", material_version: "1", outstanding: true, enforced_from: "2026-01-01T00:00:00Z", blocking: true }],
    });
    const before = (await log(url)).length;
    const legalState = vi.spyOn(serviceClient()!.auth, "legalState");
    const { unmount } = render(<LegalGate />);
    await waitFor(async () => expect((await since(before)).map((e) => e.path)).toContain("/rpc/my_legal_state"));
    unmount();
    // The answer arrives after the gate went; the gate's own handling of it, asked for first, has run once it is awaited here.
    expect(legalState).toHaveBeenCalledTimes(1);
    await act(async () => {
      await legalState.mock.results[0]!.value;
    });
    expect(state().legalBlocking).toEqual([]);
  });

  it("without a configured service: nothing blocks and nothing is asked", async () => {
    useService("");
    sessionStore.setState({ legalBlocking: ["left over"] });
    const before = (await log(url)).length;
    render(<LegalGate />);
    await waitFor(() => expect(state().legalBlocking).toEqual([]));
    expect(gate()).toBeNull();
    expect(await since(before)).toEqual([]);
  });
});

// The boot gate against the service stand-in.
import { act, cleanup, configure, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { MemoryRouter, Route, Routes, useLocation } from "react-router-dom";
import { afterEach, beforeEach, describe, expect, inject, it, vi } from "vitest";
import { reset, type LegalSeed } from "../../standin/testing/index";
import { translate } from "../foundation/translate";
import { resetServiceClientForTests, serviceClient } from "../service/client";
import { sessionStore } from "../service/session";
import { MemoryLocks, MemoryStorage } from "../service/testing/doubles";
import { BootGate, resetBootGateForTests } from "./BootGate";

vi.setConfig({ testTimeout: 30_000 });
configure({ asyncUtilTimeout: 10_000 });

const url = inject("standinUrl");
let seed: LegalSeed;
const state = () => sessionStore.getState();
const workspace = () => screen.queryByTestId("workspace");

function LoginPage() {
  const location = useLocation();
  return <div data-testid="login">{(location.state as { from?: string } | null)?.from ?? ""}</div>;
}

function show(path = "/editor") {
  return render(
    <MemoryRouter initialEntries={["/home", path]} initialIndex={1}>
      <Routes>
        <Route path="/login" element={<LoginPage />} />
        {["/home", "/editor"].map((p) => (
          <Route
            key={p}
            path={p}
            element={
              <BootGate>
                <div data-testid="workspace" />
              </BootGate>
            }
          />
        ))}
      </Routes>
    </MemoryRouter>,
  );
}

function useService(address: string): void {
  resetServiceClientForTests({ url: address, driver: "gateway", sessionStorage: new MemoryStorage(), locks: new MemoryLocks() });
}

beforeEach(async () => {
  seed = await reset(url, { seed: "legal" });
  sessionStore.setState(sessionStore.getInitialState(), true);
  resetBootGateForTests();
  useService(url);
});

afterEach(() => {
  cleanup();
  resetServiceClientForTests(null);
});

describe("the boot gate", () => {
  it("shows only the status element until the session is ready", () => {
    show();
    const status = screen.getByRole("status");
    expect(status.className).toBe("boot");
    expect(status.textContent).toBe("");
    expect(workspace()).toBeNull();
  });

  it("sends a signed-out user to the sign-in screen, remembering where from", async () => {
    await state().init();
    show("/editor");
    expect(screen.getByTestId("login").textContent).toBe("/editor");
  });

  it("without a configured service opens the workspace without a user", async () => {
    useService("");
    await state().init();
    show();
    expect(workspace()).toBeTruthy();
    expect(state().user).toBeNull();
  });

  it("holds the workspace behind a blocking document until it is accepted", async () => {
    await state().signIn(seed.accounts.betaOwner.email, seed.password);
    await state().init();
    show();
    await waitFor(() => expect(screen.getByTestId("legal-gate")).toBeTruthy());
    await waitFor(() => expect(workspace()).toBeNull());
    expect(state().legalBlocking).toEqual(["Terms of Service and Licence Agreement"]);

    fireEvent.click(screen.getByTestId("legal-read-eula"));
    await waitFor(() => expect((screen.getByTestId("legal-accept") as HTMLButtonElement).disabled).toBe(false));
    fireEvent.click(screen.getByTestId("legal-accept"));
    await waitFor(() => expect(workspace()).toBeTruthy());
    // the document that can wait is offered on top, and can be put off
    expect(screen.getByTestId("legal-item-terms_of_sale")).toBeTruthy();
    fireEvent.click(screen.getByTestId("legal-later"));
    expect(screen.queryByTestId("legal-gate")).toBeNull();
    expect(workspace()).toBeTruthy();
  });
});

describe("the forced password prompt", () => {
  async function mustChange(): Promise<void> {
    await state().signIn(seed.more.mustChange.email, seed.password);
    await serviceClient()!.auth.acceptLegal("eula", "2026-03", null);
    await state().init();
  }

  it("asks on top of the workspace; Later puts it off until the page is loaded again", async () => {
    await mustChange();
    const first = show();
    await waitFor(() => expect(screen.getByTestId("password-prompt")).toBeTruthy());
    expect(workspace()).toBeTruthy();
    expect(screen.getByTestId("password-dialog").textContent).toContain(seed.more.mustChange.email);
    fireEvent.click(screen.getByTestId("password-later"));
    expect(screen.queryByTestId("password-dialog")).toBeNull();
    expect(state().user?.mustChangePassword).toBe(true);

    first.unmount();
    show(); // the workspace drawn again in the same page
    await act(async () => {});
    expect(screen.queryByTestId("password-dialog")).toBeNull();
    cleanup();

    resetBootGateForTests(); // a new page load
    show();
    expect(screen.getByTestId("password-prompt")).toBeTruthy();
  });

  it("closed after a change, the user no longer must change the password", async () => {
    await mustChange();
    show();
    const password = "my-own-password-9";
    fireEvent.change(screen.getByTestId("password-new"), { target: { value: password } });
    fireEvent.change(screen.getByTestId("password-again"), { target: { value: password } });
    fireEvent.click(screen.getByTestId("password-save"));
    await waitFor(() => expect(screen.getByTestId("password-done")).toBeTruthy());
    fireEvent.click(screen.getByText(translate("Close"), { selector: ".dlg__foot .btn" }));
    expect(screen.queryByTestId("password-dialog")).toBeNull();
    expect(state().user?.mustChangePassword).toBe(false);
  });
});

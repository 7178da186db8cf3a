// The password dialog against the service stand-in, inside a fake desktop
// shell whose keychain commands are recorded.
import { cleanup, configure, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, inject, it, vi } from "vitest";
import { fault, log, reset, signIn, type AccountSeed } from "../../../standin/testing/index";
import type { Credentials } from "../../foundation/shell";
import { clearHooks, installFakeShell, type FakeShell } from "../../foundation/testing/fakeShell";
import { translate } from "../../foundation/translate";
import { resetServiceClientForTests } from "../client";
import { sessionStore } from "../session";
import { MemoryLocks, MemoryStorage } from "../testing/doubles";
import { PasswordDialog } from "./PasswordDialog";

vi.hoisted(() => {
  (globalThis as Record<string, unknown>).__zeftBridge = { invoke: async () => null };
});

vi.setConfig({ testTimeout: 30_000 });
configure({ asyncUtilTimeout: 10_000 });

const url = inject("standinUrl");
const newPassword = "a-new-password-1";
let seed: AccountSeed;
let shell: FakeShell;
let keychain: Credentials;

const saves = () => shell.calls.filter(([name]) => name === "credentials_save");
const input = (id: string) => screen.getByTestId(id) as HTMLInputElement;
const type = (id: string, value: string) => fireEvent.change(input(id), { target: { value } });
const save = () => screen.getByTestId("password-save") as HTMLButtonElement;

async function signedIn(options: { accessTtlSeconds?: number } = {}): Promise<string> {
  seed = await reset(url, { seed: "account", ...options });
  await sessionStore.getState().signIn(seed.more.mustChange.email, seed.password);
  return seed.more.mustChange.email;
}

function showDialog(email: string, prompt = false) {
  const onClose = vi.fn();
  const onChanged = vi.fn();
  render(<PasswordDialog email={email} prompt={prompt} onClose={onClose} onChanged={onChanged} />);
  return { onClose, onChanged };
}

beforeEach(() => {
  sessionStore.setState(sessionStore.getInitialState(), true);
  keychain = { supported: true, email: null, password: null };
  shell = installFakeShell({
    "log|log": () => null,
    credentials_load: () => keychain,
    credentials_save: (a) => {
      keychain = { supported: true, email: String(a.email), password: String(a.password) };
      return null;
    },
  });
  resetServiceClientForTests({ url, driver: "gateway", sessionStorage: new MemoryStorage(), locks: new MemoryLocks() });
});

afterEach(() => {
  cleanup();
  clearHooks();
  resetServiceClientForTests(null);
});

describe("the password dialog", () => {
  it("seven characters are too short and keep save disabled; a different repeat says so", async () => {
    const email = await signedIn();
    showDialog(email, true);
    expect(screen.getByTestId("password-prompt")).toBeTruthy();
    expect(document.activeElement).toBe(input("password-new"));
    type("password-new", "1234567");
    type("password-again", "1234567");
    expect(screen.getByTestId("password-short").textContent).toBe(translate("Too short — at least {n} characters.", { n: 8 }));
    expect(save().disabled).toBe(true);
    type("password-new", "12345678");
    expect(screen.queryByTestId("password-short")).toBeNull();
    expect(screen.getByTestId("password-mismatch").textContent).toBe(translate("The two do not match."));
    expect(save().disabled).toBe(true);
    type("password-again", "12345678");
    expect(save().disabled).toBe(false);
    expect(save().textContent).toBe(translate("Save password"));
    expect(screen.getByTestId("password-later").textContent).toBe(translate("Later"));
  });

  it("saves through the service, tells it the user chose a password, and updates this account's keychain entry", async () => {
    const email = await signedIn();
    keychain = { supported: true, email: email.toUpperCase(), password: "old" };
    const { onChanged } = showDialog(email);
    const before = (await log(url)).length;
    type("password-new", newPassword);
    type("password-again", newPassword);
    fireEvent.click(save());
    await waitFor(() => expect(screen.getByTestId("password-done")).toBeTruthy());
    expect(onChanged).toHaveBeenCalledTimes(1);
    const paths = (await log(url)).slice(before).map((e) => e.path);
    expect(paths.indexOf("/auth/update-user")).toBeGreaterThanOrEqual(0);
    expect(paths.indexOf("/rpc/my_password_changed")).toBeGreaterThan(paths.indexOf("/auth/update-user"));
    expect(saves()).toEqual([["credentials_save", { email: email.toUpperCase(), password: newPassword }]]);
    await expect(signIn(url, email, newPassword)).resolves.toBeTruthy();
  });

  it("leaves a keychain entry of another account alone", async () => {
    const email = await signedIn();
    keychain = { supported: true, email: "someone.else@alpha.test", password: "theirs" };
    showDialog(email);
    type("password-new", newPassword);
    type("password-again", newPassword);
    fireEvent.click(save());
    await waitFor(() => expect(screen.getByTestId("password-done")).toBeTruthy());
    expect(saves()).toEqual([]);
    expect(keychain).toEqual({ supported: true, email: "someone.else@alpha.test", password: "theirs" });
  });

  it("a session that has ended asks to sign in again first", async () => {
    const email = await signedIn({ accessTtlSeconds: 30 }); // every request refreshes first
    await fault(url, { path: "/auth/refresh", status: 400, body: { code: "invalid_grant", message: "refresh token revoked" }, times: 5 });
    const { onChanged } = showDialog(email);
    type("password-new", newPassword);
    type("password-again", newPassword);
    fireEvent.click(save());
    await waitFor(() => expect(screen.getByTestId("password-error").textContent).toBe(translate("The session has ended. Sign in again, then change the password.")));
    expect(onChanged).not.toHaveBeenCalled();
    expect(save().disabled).toBe(false);
    expect(input("password-new").value).toBe(newPassword);
  });

  it("Cancel and a press outside close it; nothing is sent", async () => {
    const email = await signedIn();
    const { onClose } = showDialog(email);
    fireEvent.click(screen.getByTestId("password-later"));
    fireEvent.mouseDown(screen.getByTestId("password-dialog").parentElement!);
    expect(onClose).toHaveBeenCalledTimes(2);
  });
});

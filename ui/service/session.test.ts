// The session store's pure parts: the user of a snapshot, and this computer's
// identifier inside and outside the desktop shell.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { clearHooks, installFakeShell } from "../foundation/testing/fakeShell";
import type { AuthSnapshot } from "./account";

const fingerprintKey = "zeft.fingerprint.v1";

beforeEach(() => {
  localStorage.clear();
  vi.resetModules();
});

afterEach(() => {
  clearHooks();
});

function snapshot(profile: Partial<AuthSnapshot["profile"]>, shop: AuthSnapshot["shop"] = null): AuthSnapshot {
  return {
    user: { id: "u1", email: null },
    profile: { id: "u1", email: "row@x.test", shop_id: null, role: "operator", must_change_password: null, created_at: "", ...profile },
    shop,
    accessToken: "t",
    expiresAt: null,
  };
}

describe("toSessionUser", () => {
  it.each([
    [null, false],
    [false, false],
    [true, true],
  ])("must_change_password %j gives %j", async (flag, expected) => {
    const { toSessionUser } = await import("./session");
    expect(toSessionUser(snapshot({ must_change_password: flag })).mustChangePassword).toBe(expected);
  });

  it("takes the row's email when the session has none, and hands the shop's units on", async () => {
    const { toSessionUser } = await import("./session");
    const units = await import("../foundation/units");
    const user = toSessionUser(snapshot({ shop_id: "s1" }, { id: "s1", name: "Shop", units: "imperial", language: "en", tier_detail: null }));
    expect(user).toEqual({ id: "u1", email: "row@x.test", shopId: "s1", shopName: "Shop", role: "operator", mustChangePassword: false });
    expect(units.currentUnits()).toBe("imperial");
  });
});

describe("this computer's identifier", () => {
  it("is made once inside the shell and kept across a reload", async () => {
    installFakeShell();
    const first = (await import("./session")).computerFingerprint();
    expect(first).toMatch(/^[0-9a-f-]{36}$/);
    expect(localStorage.getItem(fingerprintKey)).toBe(first);
    vi.resetModules();
    expect((await import("./session")).computerFingerprint()).toBe(first);
  });

  it("is null outside the shell", async () => {
    const { computerFingerprint } = await import("./session");
    expect(computerFingerprint()).toBeNull();
    expect(localStorage.getItem(fingerprintKey)).toBeNull();
  });

  it("is null inside the shell when storage refuses", async () => {
    installFakeShell();
    const spy = vi.spyOn(localStorage, "setItem").mockImplementation(() => {
      throw new Error("quota");
    });
    try {
      expect((await import("./session")).computerFingerprint()).toBeNull();
    } finally {
      spy.mockRestore();
    }
  });
});

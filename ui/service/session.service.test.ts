// The session store against the service stand-in.
import { afterEach, beforeEach, describe, expect, inject, it } from "vitest";
import { log, reset, type AccountSeed } from "../../standin/testing/index";
import { resetServiceClientForTests, serviceClient } from "./client";
import { sessionKey } from "./gateway";
import { noServiceText, sessionStore } from "./session";
import { MemoryLocks, MemoryStorage } from "./testing/doubles";

const url = inject("standinUrl");
/** Nothing listens here: requests to it fail at once, as with no network. */
const unreachable = "http://127.0.0.1:9";
let seed: AccountSeed;
let storage: MemoryStorage;

function useService(address: string): void {
  resetServiceClientForTests({ url: address, driver: "gateway", sessionStorage: storage, locks: new MemoryLocks() });
}

const state = () => sessionStore.getState();
const requestCount = async () => (await log(url)).length;

beforeEach(async () => {
  seed = await reset(url, { seed: "account" });
  storage = new MemoryStorage();
  sessionStore.setState(sessionStore.getInitialState(), true);
  useService(url);
});

afterEach(() => {
  resetServiceClientForTests(null);
});

describe("without a service", () => {
  beforeEach(() => useService(""));

  it("starts ready and signed out, and signIn only keeps the text", async () => {
    const before = await requestCount();
    await state().init();
    expect(state()).toMatchObject({ ready: true, user: null, busy: false, error: null });
    await expect(state().signIn(seed.accounts.betaOwner.email, seed.password)).resolves.toBeUndefined();
    expect(state()).toMatchObject({ error: noServiceText, user: null });
    await expect(state().signUp("a@b.test", "12345678", "A")).rejects.toThrow(noServiceText);
    expect(await requestCount()).toBe(before);
  });
});

describe("start", () => {
  it("restores a stored session with the shop's support window and the clock skew", async () => {
    await serviceClient()!.auth.signIn(seed.accounts.betaOwner.email, seed.password);
    useService(url); // a fresh page on the same storage
    await state().init();
    expect(state()).toMatchObject({
      ready: true,
      user: { id: seed.accounts.betaOwner.id, shopId: seed.shops.beta, shopName: "Beta Wraps", role: "owner", mustChangePassword: false },
      supportUntil: expect.stringMatching(/^2031-03-01T12:00:00/),
      clockSkew: expect.any(Number),
    });
    expect(Math.abs(state().clockSkew)).toBeLessThan(5);
  });

  it("starts signed out when the service cannot be reached", async () => {
    await serviceClient()!.auth.signIn(seed.accounts.betaOwner.email, seed.password);
    expect(await storage.getItem(sessionKey)).not.toBeNull();
    useService(unreachable);
    await state().init();
    expect(state()).toMatchObject({ ready: true, user: null, busy: false, error: null });
  });
});

describe("sign-in", () => {
  it("keeps the text of a wrong password, rejects and ends not busy", async () => {
    const attempt = state().signIn(seed.accounts.betaOwner.email, "wrong-password");
    expect(state().busy).toBe(true);
    await expect(attempt).rejects.toMatchObject({ code: "ZEFT_UNAUTHENTICATED" });
    expect(state()).toMatchObject({ error: "Email or password is incorrect.", user: null, busy: false });
  });

  it("signs in a user who must change the password, with a shop without a support window", async () => {
    await state().signIn(seed.more.mustChange.email, seed.password);
    expect(state()).toMatchObject({ user: { shopName: "Alpha Film", role: "operator", mustChangePassword: true }, supportUntil: null, error: null });
  });

  it("signs up a new account and is signed in at once when the service confirms", async () => {
    await expect(state().signUp("fresh@nowhere.test", "12345678", "Fresh Face")).resolves.toBe("signed-in");
    expect(state().user).toMatchObject({ email: "fresh@nowhere.test", shopId: null });
  });
});

describe("invitations", () => {
  it("redeems a code for an account that exists already", async () => {
    await state().redeemInvite(` ${seed.inviteCode} `, seed.more.invited.email, seed.password, "Invited Person");
    expect(state()).toMatchObject({ user: { id: seed.more.invited.id, shopId: seed.shops.alpha, shopName: "Alpha Film" }, error: null, busy: false });
  });

  it("ends signed in without a shop when the service refuses the code", async () => {
    await expect(state().redeemInvite("NOPE-NOPE-NOPE", "newcomer@nowhere.test", "12345678", "New Comer")).rejects.toMatchObject({ code: "ZEFT_INVITE_INVALID" });
    expect(state()).toMatchObject({ user: { email: "newcomer@nowhere.test", shopId: null }, error: "That invite code is not valid for this account.", busy: false });
  });

  it("joinByInvite refused: the refusal is not kept as the error text, nothing is re-read", async () => {
    await state().signIn(seed.more.invited.email, seed.password);
    sessionStore.setState({ error: "earlier text" });
    const before = await requestCount();
    await expect(state().joinByInvite("NOPE-NOPE-NOPE")).rejects.toMatchObject({ code: "ZEFT_INVITE_INVALID" });
    expect(state()).toMatchObject({ error: null, busy: false, user: { shopId: null } });
    expect((await log(url)).slice(before).map((e) => e.path)).toEqual(["/rpc/accept_invite"]);
  });

  it("joinByInvite accepted: the user carries the shop", async () => {
    await state().signIn(seed.more.invited.email, seed.password);
    await state().joinByInvite(seed.inviteCode);
    expect(state().user).toMatchObject({ shopId: seed.shops.alpha, shopName: "Alpha Film", role: "operator" });
  });
});

describe("re-reading and signing out", () => {
  it("fills the shop after the user was added to one elsewhere", async () => {
    await state().signIn(seed.more.invited.email, seed.password);
    expect(state().user!.shopId).toBeNull();
    await serviceClient()!.auth.acceptInvite(seed.inviteCode);
    expect(state().user!.shopId).toBeNull();
    await state().refreshUser();
    expect(state()).toMatchObject({ user: { shopId: seed.shops.alpha, shopName: "Alpha Film" }, busy: false });
  });

  it("signs out at once while offline", async () => {
    await state().signIn(seed.accounts.betaOwner.email, seed.password);
    useService(unreachable);
    await state().signOut();
    expect(state()).toMatchObject({ user: null, error: null, supportUntil: null });
  });

  it("a refresh that finds no session signs out", async () => {
    await state().signIn(seed.accounts.betaOwner.email, seed.password);
    await serviceClient()!.driver.auth.signOut();
    await state().refreshUser();
    expect(state().user).toBeNull();
  });
});

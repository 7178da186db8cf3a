// /auth/*: sign-up and sign-in, refresh rotation, sign-out, bearer checks.
import { beforeEach, describe, expect, it } from "vitest";
import { clock, reset, signIn, type BaseSeed } from "../testing/index.ts";
import { post, table, url } from "./support.ts";

let seed: BaseSeed;

beforeEach(async () => {
  seed = await reset(url(), { seed: "base" });
});

const weak = { code: "weak_password", message: "ZEFT_WEAK_PASSWORD: A password needs at least 8 characters." };

describe("sign-in and sign-up", () => {
  it("answers a session with tokens, an expiry and the user", async () => {
    const before = Math.floor(Date.now() / 1000);
    const reply = await post("/auth/signin", { email: "Owner@Alpha.test", password: seed.password });
    expect(reply.status).toBe(200);
    expect(reply.body).toMatchObject({ token_type: "bearer", user: { id: seed.accounts.alphaOwner.id, email: "owner@alpha.test" } });
    expect(reply.body.expires_at - before).toBeGreaterThanOrEqual(3600);
    expect(reply.body.expires_at - before).toBeLessThan(3610);
    const [, payload] = reply.body.access_token.split(".");
    expect(JSON.parse(Buffer.from(payload, "base64url").toString())).toEqual({
      sub: seed.accounts.alphaOwner.id, email: "owner@alpha.test", iat: expect.any(Number), exp: reply.body.expires_at, session_id: expect.stringMatching(/^[0-9a-f-]{36}$/),
    });
  });

  it.each([
    ["a wrong password", { email: "owner@alpha.test", password: "wrong-password" }, "invalid_credentials"],
    ["an unknown address", { email: "nobody@alpha.test", password: "whatever1" }, "invalid_credentials"],
    ["no password", { email: "owner@alpha.test" }, "invalid_credentials"],
  ])("refuses %s with 400", async (_, body, code) => {
    const reply = await post("/auth/signin", body);
    expect(reply.status).toBe(400);
    expect(reply.body.code).toBe(code);
  });

  it("signs up into a session when accounts confirm themselves, and refuses the address twice", async () => {
    const reply = await post("/auth/signup", { email: "new@shop.test", password: "long enough", full_name: "New Person" });
    expect(reply.status).toBe(200);
    expect(reply.body.access_token).toEqual(expect.any(String));
    const me = await table("users", { columns: "email, full_name, shop_id" }, reply.body.access_token);
    expect(me.body).toEqual([{ email: "new@shop.test", full_name: "New Person", shop_id: null }]);
    const again = await post("/auth/signup", { email: "NEW@shop.test", password: "long enough" });
    expect(again.status).toBe(422);
    expect(again.body.code).toBe("user_already_exists");
  });

  it("answers only the user when accounts need confirming, and refuses that account's sign-in", async () => {
    await reset(url(), { autoConfirm: false });
    const reply = await post("/auth/signup", { email: "wait@shop.test", password: "long enough" });
    expect(reply.status).toBe(200);
    expect(Object.keys(reply.body)).toEqual(["user"]);
    const signin = await post("/auth/signin", { email: "wait@shop.test", password: "long enough" });
    expect(signin.status).toBe(400);
    expect(signin.body.code).toBe("email_not_confirmed");
  });

  it.each([
    ["sign-up", "/auth/signup", { email: "short@shop.test", password: "1234567" }],
    ["sign-up without a password", "/auth/signup", { email: "short@shop.test" }],
    ["a password change", "/auth/update-user", { password: "seven77" }],
  ])("refuses a short password at %s with 422", async (_, path, body) => {
    const token = (await signIn(url(), seed.accounts.alphaOwner.email, seed.password)).access_token;
    const reply = await post(path, body, token);
    expect(reply.status).toBe(422);
    expect(reply.body).toEqual(weak);
  });

  it("changes the password through update-user", async () => {
    const token = (await signIn(url(), seed.accounts.alphaOwner.email, seed.password)).access_token;
    const reply = await post("/auth/update-user", { password: "a new password" }, token);
    expect(reply.body).toMatchObject({ id: seed.accounts.alphaOwner.id, email: "owner@alpha.test" });
    expect((await post("/auth/signin", { email: "owner@alpha.test", password: seed.password })).status).toBe(400);
    expect((await post("/auth/signin", { email: "owner@alpha.test", password: "a new password" })).status).toBe(200);
  });
});

describe("refresh tokens", () => {
  it("rotates: the new token works once, the spent one never again", async () => {
    const first = await signIn(url(), seed.accounts.betaOwner.email, seed.password);
    const second = await post("/auth/refresh", { refresh_token: first.refresh_token });
    expect(second.status).toBe(200);
    expect(second.body.refresh_token).not.toBe(first.refresh_token);
    expect(second.body.user.id).toBe(seed.accounts.betaOwner.id);
    const reused = await post("/auth/refresh", { refresh_token: first.refresh_token });
    expect(reused.status).toBe(400);
    expect(reused.body.code).toBe("invalid_grant");
    expect((await post("/auth/refresh", { refresh_token: second.body.refresh_token })).status).toBe(200);
  });

  it("lives 30 days from its issue; a rotated one lives 30 days more", async () => {
    const first = await signIn(url(), seed.accounts.betaOwner.email, seed.password);
    const kept = await signIn(url(), seed.accounts.betaOwner.email, seed.password);
    await clock(url(), 29 * 86400);
    const rotated = await post("/auth/refresh", { refresh_token: kept.refresh_token });
    expect(rotated.status).toBe(200);
    await clock(url(), 30 * 86400 + 60);
    const late = await post("/auth/refresh", { refresh_token: first.refresh_token });
    expect([late.status, late.body.code]).toEqual([400, "invalid_grant"]);
    expect((await post("/auth/refresh", { refresh_token: rotated.body.refresh_token })).status).toBe(200);
  });

  it("a password change ends every other sign-in of the account, keeping the one that changed it and other accounts'", async () => {
    const changer = await signIn(url(), seed.accounts.betaOwner.email, seed.password);
    const other = await signIn(url(), seed.accounts.betaOwner.email, seed.password);
    const otherRotated = (await post("/auth/refresh", { refresh_token: other.refresh_token })).body;
    const stranger = await signIn(url(), seed.accounts.alphaOwner.email, seed.password);
    // The changing session may itself have been refreshed before the change.
    const changerNow = (await post("/auth/refresh", { refresh_token: changer.refresh_token })).body;
    expect((await post("/auth/update-user", { password: "a new password" }, changerNow.access_token)).status).toBe(200);
    const refused = await post("/auth/refresh", { refresh_token: otherRotated.refresh_token });
    expect([refused.status, refused.body.code]).toEqual([400, "invalid_grant"]);
    expect((await post("/auth/refresh", { refresh_token: changerNow.refresh_token })).status).toBe(200);
    expect((await post("/auth/refresh", { refresh_token: stranger.refresh_token })).status).toBe(200);
    // A change of the name alone ends nothing.
    const again = await signIn(url(), seed.accounts.betaOwner.email, "a new password");
    const third = await signIn(url(), seed.accounts.betaOwner.email, "a new password");
    expect((await post("/auth/update-user", { data: { full_name: "B. Owner" } }, again.access_token)).status).toBe(200);
    expect((await post("/auth/refresh", { refresh_token: third.refresh_token })).status).toBe(200);
  });

  it.each([
    ["an unknown token", { refresh_token: "not-a-token" }],
    ["no token", {}],
  ])("refuses %s with invalid_grant", async (_, body) => {
    const reply = await post("/auth/refresh", body);
    expect(reply.status).toBe(400);
    expect(reply.body.code).toBe("invalid_grant");
  });

  it("revokes the refresh token at sign-out", async () => {
    const session = await signIn(url(), seed.accounts.betaOwner.email, seed.password);
    expect((await post("/auth/signout", { refresh_token: session.refresh_token })).status).toBe(200);
    expect((await post("/auth/refresh", { refresh_token: session.refresh_token })).body.code).toBe("invalid_grant");
  });
});

describe("bearer tokens", () => {
  it("refuses an access token once its short lifetime has passed", async () => {
    seed = await reset(url(), { seed: "base", accessTtlSeconds: 2 });
    const session = await signIn(url(), seed.accounts.betaOwner.email, seed.password);
    expect((await table("shops", { columns: "name" }, session.access_token)).status).toBe(200);
    await clock(url(), 3);
    const reply = await table("shops", { columns: "name" }, session.access_token);
    expect(reply.status).toBe(401);
    expect(reply.body).toMatchObject({ code: "PGRST301", message: "JWT expired" });
  });

  it("a password change ends the other sign-ins' access tokens as expired; the changer's and other accounts' go on", async () => {
    const changer = await signIn(url(), seed.accounts.betaOwner.email, seed.password);
    const copied = await signIn(url(), seed.accounts.betaOwner.email, seed.password);
    // A sign-in refreshed before the change is ended all the same.
    const copiedLater = (await post("/auth/refresh", { refresh_token: copied.refresh_token })).body;
    const stranger = await signIn(url(), seed.accounts.alphaOwner.email, seed.password);
    expect((await table("shops", { columns: "name" }, copied.access_token)).status).toBe(200);
    expect((await post("/auth/update-user", { password: "the owner's new one" }, changer.access_token)).status).toBe(200);

    for (const token of [copied.access_token, copiedLater.access_token]) {
      for (const [path, body] of [["/table/shops", { columns: "name" }], ["/rpc/probe_now", {}], ["/auth/update-user", { password: "a thief's password" }]] as const) {
        const reply = await post(path, body, token);
        expect([path, reply.status, reply.body]).toEqual([path, 401, expect.objectContaining({ code: "PGRST301", message: "JWT expired" })]);
      }
    }
    // The thief's change never happened: the owner still signs in with the new password and works on.
    expect((await post("/auth/signin", { email: seed.accounts.betaOwner.email, password: "a thief's password" })).status).toBe(400);
    expect((await table("shops", { columns: "name" }, changer.access_token)).status).toBe(200);
    const refreshed = await post("/auth/refresh", { refresh_token: changer.refresh_token });
    expect((await table("shops", { columns: "name" }, refreshed.body.access_token)).status).toBe(200);
    expect((await table("shops", { columns: "name" }, stranger.access_token)).status).toBe(200);
    const fresh = await signIn(url(), seed.accounts.betaOwner.email, "the owner's new one");
    expect((await table("shops", { columns: "name" }, fresh.access_token)).status).toBe(200);
  });

  it.each([
    ["a token that is not one", "Bearer nonsense"],
    ["a token signed with another key", "Bearer eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ4In0.c2lnbmF0dXJl"],
    ["another scheme", "Basic dXNlcjpwdw=="],
  ])("refuses %s with 401 PGRST301 where the bearer counts", async (_, header) => {
    for (const path of ["/table/shop_tiers", "/rpc/probe_now", "/auth/update-user", "/auth/mfa/aal", "/storage/probe-keep/download/x"]) {
      const reply = await post(path, {}, undefined, { authorization: header });
      expect(reply.status, path).toBe(401);
      expect(reply.body.code, path).toBe("PGRST301");
    }
  });

  it.each(["/auth/signin", "/auth/signup", "/auth/refresh", "/auth/signout", "/auth/reset-password-request"])(
    "ignores a bad bearer at %s",
    async (path) => {
      const reply = await post(path, { email: "owner@alpha.test", password: seed.password }, "expired.or.wrong");
      expect(reply.status).not.toBe(401);
      expect(reply.body?.code).not.toBe("PGRST301");
    },
  );

  it.each([
    ["/auth/mfa/aal", 200, { currentLevel: "aal1", nextLevel: "aal1", currentAuthenticationMethods: [] }],
    ["/auth/mfa/list", 200, { all: [], totp: [], phone: [] }],
    ["/auth/mfa/enroll", 404, undefined],
    ["/auth/mfa/verify", 404, undefined],
  ])("%s answers %i", async (path, status, body) => {
    const token = (await signIn(url(), seed.accounts.betaOwner.email, seed.password)).access_token;
    const reply = await post(path, {}, token);
    expect(reply.status).toBe(status);
    if (body) expect(reply.body).toEqual(body);
  });
});

// Row rules of the account tables: applications, invitations and legal
// acceptances are seen only by their own account or shop; the anonymous
// caller reaches them only through the "apply" function.
import { beforeEach, describe, expect, it } from "vitest";
import { reset, signIn, type AccountSeed } from "../testing/index.ts";
import { post, rpc, table, url } from "./support.ts";

let seed: AccountSeed;

beforeEach(async () => {
  seed = await reset(url(), { seed: "account" });
});

const tokenOf = async (email: string) => (await signIn(url(), email, seed.password)).access_token;

describe("who sees the account tables", () => {
  it.each([
    ["an applicant sees only its own application", "pending@apply.test", "shop_applications", "business_name", ["Pending Tint"]],
    ["a shop member sees none of them", "owner@alpha.test", "shop_applications", "business_name", []],
    ["alpha's owner sees alpha's invitation", "owner@alpha.test", "shop_invites", "email", ["invited@nowhere.test"]],
    ["beta's owner does not", "owner@beta.test", "shop_invites", "email", []],
    ["the invited account does not read the table either", "invited@nowhere.test", "shop_invites", "email", []],
  ])("%s", async (_name, who, name, column, expected) => {
    const reply = await table(name, { columns: column }, await tokenOf(who));
    expect(reply.body.map((r: Record<string, unknown>) => r[column])).toEqual(expected);
  });

  it.each([
    ["submit_shop_application", { p_business_name: "X" }],
    ["accept_invite", { p_code: "INVT-ALPH-0001" }],
    ["my_password_changed", {}],
  ])("refuses %s without an account", async (name, args) => {
    const reply = await rpc(name, args);
    expect(reply.status).toBeGreaterThanOrEqual(400);
  });

  it("keeps one account's acceptances from another", async () => {
    await rpc("accept_legal", { p_document: "terms", p_version: "2026-01", p_fingerprint: "fp" }, await tokenOf("owner@beta.test"));
    const other = await rpc("my_legal_acceptances", {}, await tokenOf("owner@alpha.test"));
    expect(other.body).toEqual([]);
    const stale = await rpc("accept_legal", { p_document: "terms", p_version: "2025-01", p_fingerprint: null }, await tokenOf("owner@alpha.test"));
    expect(stale.body.message).toMatch(/^ZEFT_BAD_INPUT: /);
  });

  it("takes the code through the apply function, whatever the letter case, once", async () => {
    const preview = await post("/functions/v1/apply", { action: "invitePreview", inviteCode: "invt-alph-0001" });
    expect(preview.body).toMatchObject({ email: "invited@nowhere.test", shopName: "Alpha Film" });
    const token = await tokenOf("invited@nowhere.test");
    expect((await rpc("accept_invite", { p_code: " invt-alph-0001 " }, token)).status).toBe(200);
    expect((await rpc("accept_invite", { p_code: "INVT-ALPH-0001" }, token)).body.message).toMatch(/^ZEFT_INVITE_INVALID: /);
    expect((await post("/functions/v1/apply", { action: "invitePreview", inviteCode: "INVT-ALPH-0001" })).body.code).toBe("ZEFT_INVITE_INVALID");
  });
});

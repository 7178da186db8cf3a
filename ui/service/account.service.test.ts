// The account, shop and application calls against the service stand-in.
import { afterEach, beforeEach, describe, expect, inject, it, vi } from "vitest";
import { fault, log, reset, type AccountSeed } from "../../standin/testing/index";
import { createServiceClient, type ServiceClient } from "./client";
import { MemoryLocks, MemoryStorage } from "./testing/doubles";

const url = inject("standinUrl");
let seed: AccountSeed;
let client: ServiceClient;
let mark = 0;

beforeEach(async () => {
  seed = await reset(url, { seed: "account" });
  client = createServiceClient({ url, anonKey: "", driver: "gateway", sessionStorage: new MemoryStorage(), locks: new MemoryLocks() });
});

afterEach(() => {
  vi.restoreAllMocks();
});

async function markLog(): Promise<void> {
  mark = (await log(url)).length;
}
const sentSince = async () => (await log(url)).slice(mark);

const application = {
  businessName: "Gamma Tint",
  firstName: "Gina",
  lastName: "Gamma",
  address: "  5 Long   Road,\n Leeds ",
  phone: "+44 113 496 0001",
  email: "LONER@nowhere.test",
  country: "GB",
  website: "gamma.example.com",
  socialNone: true,
  mapNone: true,
  affiliated: false,
  termsAccepted: true,
  b2bConfirmed: true,
  units: "imperial",
};

describe("sign-in", () => {
  it("answers the snapshot with the shop's tier embedded", async () => {
    const snapshot = await client.auth.signIn(seed.accounts.betaOwner.email, seed.password);
    expect(snapshot.user).toEqual({ id: seed.accounts.betaOwner.id, email: seed.accounts.betaOwner.email });
    expect(snapshot.profile).toMatchObject({ shop_id: seed.shops.beta, role: "owner", must_change_password: false });
    expect(snapshot.shop).toMatchObject({ name: "Beta Wraps", units: "imperial", tier_detail: { code: "gold", rank: 2, discount_bp: 1500 } });
    expect(snapshot.accessToken).toEqual(expect.any(String));
  });

  it("reads the shop again without the tier when the service cannot embed it", async () => {
    await fault(url, { path: "/table/shops", times: 1, status: 400, body: { code: "PGRST200", message: "Could not find a relationship between 'shops' and 'shop_tiers'" } });
    const snapshot = await client.auth.signIn(seed.accounts.betaOwner.email, seed.password);
    expect(snapshot.shop).toMatchObject({ name: "Beta Wraps", tier: "gold", tier_detail: null });
  });

  it.each([
    ["a wrong password", null, "ZEFT_UNAUTHENTICATED", "Email or password is incorrect."],
    ["a dropped connection", { drop: true }, "ZEFT_OFFLINE", "No connection to the ZEFT service."],
    ["a server failure", { status: 503, body: { message: "down for maintenance", code: "503" } }, "ZEFT_INTERNAL", undefined],
  ])("turns %s into its own error", async (_name, injected, code, message) => {
    if (injected) await fault(url, { path: "/auth/signin", times: 1, ...injected });
    const password = injected ? seed.password : "not-the-password";
    const failure = await client.auth.signIn(seed.accounts.betaOwner.email, password).catch((e: unknown) => e);
    expect(failure).toMatchObject({ code, ...(message ? { message } : {}) });
  });
});

describe("password change", () => {
  it("refuses seven characters before sending anything", async () => {
    await client.auth.signIn(seed.more.mustChange.email, seed.password);
    await markLog();
    await expect(client.auth.changePassword("1234567")).rejects.toMatchObject({ code: "ZEFT_WEAK_PASSWORD", message: "A password needs at least 8 characters." });
    expect(await sentSince()).toEqual([]);
  });

  it("sends update-user, then tells the service, and the prompt flag is gone", async () => {
    const before = await client.auth.signIn(seed.more.mustChange.email, seed.password);
    expect(before.profile.must_change_password).toBe(true);
    await markLog();
    await client.auth.changePassword("12345678");
    expect((await sentSince()).map((e) => e.path)).toEqual(["/auth/update-user", "/rpc/my_password_changed"]);
    expect((await client.auth.current())!.profile.must_change_password).toBe(false);
    const again = createServiceClient({ url, anonKey: "", driver: "gateway", sessionStorage: null, locks: new MemoryLocks() });
    await expect(again.auth.signIn(seed.more.mustChange.email, "12345678")).resolves.toBeTruthy();
  });
});

describe("shop details", () => {
  it("lets the second member of a two-member shop update it; a blank contact email is stored as null", async () => {
    await client.auth.signIn(seed.accounts.alphaMember.email, seed.password);
    const shop = await client.auth.updateShop({ name: "  Alpha Film Ltd ", country: " gb ", contactEmail: "   " });
    expect(shop).toMatchObject({ id: seed.shops.alpha, name: "Alpha Film Ltd", country: "GB", contact_email: null, tier_detail: null });
    await client.auth.signIn(seed.accounts.alphaOwner.email, seed.password);
    expect((await client.auth.current())!.shop).toMatchObject({ name: "Alpha Film Ltd", contact_email: null });
  });

  it.each([
    ["nothing to change", {}, "ZEFT_MISSING_FIELD", (seed: AccountSeed) => seed.accounts.alphaOwner.email],
    ["an account without a shop", { phone: "1" }, "ZEFT_NO_SHOP", (seed: AccountSeed) => seed.accounts.noShop.email],
  ] as const)("refuses %s", async (_name, changes, code, who) => {
    await client.auth.signIn(who(seed), seed.password);
    await expect(client.auth.updateShop(changes)).rejects.toMatchObject({ code });
  });

  it("lists tiers by rank and the shop's members", async () => {
    await client.auth.signIn(seed.accounts.alphaOwner.email, seed.password);
    expect((await client.auth.listShopTiers()).map((t) => t.code)).toEqual(["standard", "gold"]);
    expect((await client.auth.members()).map((m) => m.email).sort()).toEqual(["member@alpha.test", "newpass@alpha.test", "owner@alpha.test"]);
  });
});

describe("applications from an account", () => {
  it("files a normalised application and records the consent", async () => {
    await client.auth.signIn(seed.accounts.noShop.email, seed.password);
    await markLog();
    const row = await client.auth.submitShopApplication(application);
    expect(row).toMatchObject({ business_name: "Gamma Tint", email: "loner@nowhere.test", status: "pending", units: "imperial" });
    const sent = await sentSince();
    expect(sent.map((e) => e.path)).toEqual(["/rpc/submit_shop_application", "/rpc/record_my_application_consent"]);
    expect(sent[0]!.body).toMatchObject({ p_address: "5 Long Road, Leeds", p_tax_id: null, p_social_none: true, p_website_none: null });
    expect(Object.keys(sent[0]!.body as object)).toHaveLength(34);
    expect(await client.auth.myShopApplication()).toMatchObject({ id: row.id, terms_accepted: true, b2b_confirmed: true });
  });

  it("files the application even when the consent record is refused, and says so on the console", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    await client.auth.signIn(seed.accounts.noShop.email, seed.password);
    await fault(url, { path: "/rpc/record_my_application_consent", times: 1, status: 500, body: { message: "consent store down", code: "XX000" } });
    const row = await client.auth.submitShopApplication(application);
    expect(warn).toHaveBeenCalledWith(`record_my_application_consent failed for ${String(row.id)}: consent store down`);
    expect(await client.auth.myShopApplication()).toMatchObject({ id: row.id, terms_accepted: null });
  });

  it.each([
    ["pending", "ZEFT_APPLICATION_PENDING"],
    ["approved", "ZEFT_APPLICATION_DECIDED"],
  ] as const)("refuses a second filing while one is %s", async (who, code) => {
    await client.auth.signIn(seed.more[who].email, seed.password);
    await expect(client.auth.submitShopApplication({ ...application, email: seed.more[who].email })).rejects.toMatchObject({ code });
  });

  it("refuses an account already in a shop, and a bad application before sending", async () => {
    await client.auth.signIn(seed.accounts.alphaOwner.email, seed.password);
    await expect(client.auth.submitShopApplication(application)).rejects.toMatchObject({ code: "ZEFT_ALREADY_IN_SHOP" });
    await markLog();
    await expect(client.auth.submitShopApplication({ ...application, phone: "12-34" })).rejects.toMatchObject({
      code: "ZEFT_INVALID_APPLICATION",
      message: "phone does not look like a complete number",
      field: "phone",
    });
    expect(await sentSince()).toEqual([]);
  });
});

describe("legal documents", () => {
  it("accepts a document, with the context only when given, and the state follows", async () => {
    await client.auth.signIn(seed.accounts.betaOwner.email, seed.password);
    expect((await client.auth.legalState()).map((d) => [d.code, d.outstanding, d.blocking])).toEqual([
      ["privacy", true, false],
      ["terms", true, true],
    ]);
    await markLog();
    await client.auth.acceptLegal("terms", "2026-01", "fp-1");
    await client.auth.acceptLegal("privacy", "2026-02", null, "sign-up");
    const sent = (await sentSince()).map((e) => e.body);
    expect(sent).toEqual([
      { p_document: "terms", p_version: "2026-01", p_fingerprint: "fp-1" },
      { p_document: "privacy", p_version: "2026-02", p_fingerprint: null, p_context: "sign-up" },
    ]);
    expect((await client.auth.legalState()).every((d) => d.outstanding === false)).toBe(true);
    expect((await client.auth.myLegalAcceptances()).map((a) => [a.document, a.context])).toEqual([
      ["terms", null],
      ["privacy", "sign-up"],
    ]);
  });
});

describe("invitations", () => {
  it("lets an owner invite, shows the invitation to the invited account, and the member joins", async () => {
    await client.auth.signIn(seed.accounts.betaOwner.email, seed.password);
    const invite = await client.auth.invite("Loner@Nowhere.test");
    expect(invite).toEqual({ code: expect.stringMatching(/^[A-Z0-9]{4}-[A-Z0-9]{4}-[A-Z0-9]{4}$/), email: "loner@nowhere.test" });
    await client.auth.signIn(seed.accounts.noShop.email, seed.password);
    expect(await client.auth.myPendingInvite()).toMatchObject({ code: invite.code, shopName: "Beta Wraps", role: "operator" });
    await client.auth.acceptInvite(invite.code);
    expect((await client.auth.current())!.profile).toMatchObject({ shop_id: seed.shops.beta, role: "operator" });
    expect(await client.auth.myPendingInvite()).toBeNull();
  });

  it.each([
    ["a member invites", "alphaMember", () => client.auth.invite("x@y.test"), "ZEFT_DENIED"],
    ["a code for another account", "noShop", () => client.auth.acceptInvite(seed.inviteCode), "ZEFT_INVITE_INVALID"],
  ] as const)("refuses when %s", async (_name, who, call, code) => {
    await client.auth.signIn(seed.accounts[who].email, seed.password);
    await expect(call()).rejects.toMatchObject({ code });
  });
});

describe("applications without an account", () => {
  it("files one and looks it up by its reference code", async () => {
    const filed = await client.apply.submit({ ...normalisedForApply(), email: "walkin2@apply.test" });
    expect(filed).toMatchObject({ referenceCode: expect.stringMatching(/^[A-Z0-9]{4}-[A-Z0-9]{4}-[A-Z0-9]{4}$/), businessName: "Gamma Tint" });
    const status = await client.apply.status(`  ${(filed as { referenceCode: string }).referenceCode} `);
    expect(status).toMatchObject({ status: "pending", businessName: "Gamma Tint", joined: false, email: "walkin2@apply.test" });
  });

  it("answers the seeded record, refuses a second pending filing, and previews an invitation", async () => {
    expect(await client.apply.status(seed.referenceCode)).toMatchObject({ status: "pending", businessName: "Walk-in Wraps", rejectionReason: null });
    await expect(client.apply.submit({ ...normalisedForApply(), email: "walkin@apply.test" })).rejects.toMatchObject({ code: "ZEFT_APPLICATION_PENDING" });
    expect(await client.apply.previewInvite(` ${seed.inviteCode.toLowerCase()} `)).toMatchObject({ email: seed.more.invited.email, fullName: "Invited Person" });
    await expect(client.apply.previewInvite("NONE-NONE-NONE")).rejects.toMatchObject({ code: "ZEFT_INVITE_INVALID" });
  });

  it.each([
    ["an empty body", { status: 200, empty: true }],
    ["a body of null", { status: 200, raw: "null" }],
  ])("answers a look-up that comes back with %s as not found", async (_name, answer) => {
    await fault(url, { path: "/functions/v1/apply", ...answer });
    await expect(client.apply.status(seed.referenceCode)).rejects.toMatchObject({ code: "ZEFT_NOT_FOUND", message: "Not found." });
  });

  it.each([
    ["status of blanks", () => client.apply.status("   "), "ZEFT_MISSING_FIELD", "A reference code is required."],
    ["an empty invitation code", () => client.apply.previewInvite(""), "ZEFT_MISSING_FIELD", "An invitation code is required."],
    ["an invalid application", () => client.apply.submit({ ...normalisedForApply(), b2bConfirmed: false }), "ZEFT_INVALID_APPLICATION", "b2bConfirmed has to be confirmed — ZEFT sells business to business"],
  ])("refuses %s before sending", async (_name, call, code, message) => {
    await markLog();
    const failure = await call().catch((e: unknown) => e);
    expect(failure).toMatchObject({ code, message });
    expect((failure as { field?: string }).field).toBeUndefined();
    expect(await sentSince()).toEqual([]);
  });
});

/** The application as the form hands it over after its own normalising. */
function normalisedForApply(): Record<string, unknown> {
  return { ...application, address: "5 Long Road, Leeds", email: "loner@nowhere.test" };
}

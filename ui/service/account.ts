// The account, shop and legal calls of the ServiceClient (`auth`), and the
// shop application filed without an account (`apply`, the service function
// "apply"). Client-side refusals are thrown before anything is sent.
import { ZeftError, errorMessage, toZeftError } from "../foundation/errors";
import type { Envelope, GatewayError, GatewaySession } from "./gateway";
import {
  normaliseShopApplication,
  applicationTextFields,
  validateShopApplication,
  type ShopApplication,
} from "./application";
import { firstRow, unwrapList, unwrapOne, type ServiceClient } from "./calls";

export interface ProfileRow {
  id: string;
  email: string | null;
  shop_id: string | null;
  role: string;
  must_change_password: boolean | null;
  created_at: string;
  [key: string]: unknown;
}

export interface TierRow {
  code: string;
  name: string;
  rank: number;
  discount_bp: number;
}

export interface ShopRow {
  id: string;
  name: string;
  units: "metric" | "imperial" | null;
  language: string | null;
  tier_detail: TierRow | null;
  [key: string]: unknown;
}

export interface AuthSnapshot {
  user: { id: string; email: string | null };
  profile: ProfileRow;
  shop: ShopRow | null;
  accessToken: string;
  expiresAt: number | null;
}

export const shopTierSelect = "*, tier_detail:shop_tiers(code,name,rank,discount_bp)";
export const minPasswordLength = 8;

/** True when the service could not embed the shop's tier. */
export function cannotEmbedTier(error: GatewayError | null | undefined): boolean {
  if (!error) return false;
  return error.code === "PGRST200" || /could not find a relationship/i.test(error.message ?? "");
}

/** Runs a shop read or write with the tier embedded, again with "*" when the tier cannot be. */
async function withTier(run: (columns: string) => PromiseLike<Envelope<ShopRow>>): Promise<ShopRow> {
  const embedded = await run(shopTierSelect);
  if (!cannotEmbedTier(embedded.error)) return unwrapOne(embedded);
  return { ...unwrapOne(await run("*")), tier_detail: null };
}

async function snapshotOf(client: ServiceClient, session: GatewaySession | null): Promise<AuthSnapshot | null> {
  const sessionUser = session?.user;
  if (!session || !sessionUser?.id) return null;
  const profile = unwrapOne(await client.driver.from("users").select("*").eq("id", sessionUser.id).single().returns<ProfileRow>());
  const shop = profile.shop_id
    ? await withTier((columns) => client.driver.from("shops").select(columns).eq("id", profile.shop_id).single().returns<ShopRow>())
    : null;
  return {
    user: { id: sessionUser.id, email: sessionUser.email || profile.email },
    profile,
    shop,
    accessToken: session.access_token,
    expiresAt: typeof session.expires_at === "number" ? session.expires_at : null,
  };
}

async function rpcRows<T>(client: ServiceClient, name: string, args: Record<string, unknown> = {}): Promise<T[]> {
  const answer = (await client.driver.rpc(name, args)) as Envelope<T[] | T>;
  if (answer.error) throw toZeftError(answer.error);
  const data = answer.data;
  if (data === null || data === undefined) return [];
  return Array.isArray(data) ? data : [data];
}

async function rpcOne<T>(client: ServiceClient, name: string, args: Record<string, unknown>): Promise<T> {
  const answer = (await client.driver.rpc(name, args)) as Envelope<T[] | T>;
  if (answer.error) throw toZeftError(answer.error);
  return firstRow(answer.data);
}

function textOrNull(value: string | undefined): string | null {
  return value === undefined || value === "" ? null : value;
}

function flagOrNull(value: boolean | undefined): boolean | null {
  return value === undefined ? null : value;
}

function invalid(field: string, reason: string, withField: boolean): ZeftError {
  return new ZeftError("ZEFT_INVALID_APPLICATION", `${field} ${reason}`, undefined, withField ? field : undefined);
}

/** The arguments of `submit_shop_application`, empty texts sent as null. */
export function applicationArguments(a: ShopApplication): Record<string, unknown> {
  return {
    p_business_name: a.businessName,
    p_address: textOrNull(a.address),
    p_phone: a.phone,
    p_email: a.email,
    p_tax_id: textOrNull(a.taxId),
    p_first_name: textOrNull(a.firstName),
    p_last_name: textOrNull(a.lastName),
    p_job_title: textOrNull(a.jobTitle),
    p_address_line1: textOrNull(a.addressLine1),
    p_address_line2: textOrNull(a.addressLine2),
    p_city: textOrNull(a.city),
    p_region: textOrNull(a.region),
    p_postal_code: textOrNull(a.postalCode),
    p_country: textOrNull(a.country),
    p_ship_line1: textOrNull(a.shipLine1),
    p_ship_line2: textOrNull(a.shipLine2),
    p_ship_city: textOrNull(a.shipCity),
    p_ship_region: textOrNull(a.shipRegion),
    p_ship_postal_code: textOrNull(a.shipPostalCode),
    p_ship_country: textOrNull(a.shipCountry),
    p_ship_attention: textOrNull(a.shipAttention),
    p_website: textOrNull(a.website),
    p_heard_about: textOrNull(a.heardAbout),
    p_units: a.units ?? null,
    p_language: a.language ?? null,
    p_vat_number: textOrNull(a.vatNumber),
    p_website_none: flagOrNull(a.websiteNone),
    p_social_url: textOrNull(a.socialUrl),
    p_social_none: flagOrNull(a.socialNone),
    p_map_url: textOrNull(a.mapUrl),
    p_map_none: flagOrNull(a.mapNone),
    p_affiliated: flagOrNull(a.affiliated),
    p_affiliation_note: textOrNull(a.affiliationNote),
    p_affiliation_version: textOrNull(a.affiliationVersion),
  };
}

export interface ShopChanges {
  name?: string;
  country?: string | null;
  address?: string | null;
  phone?: string | null;
  contactEmail?: string | null;
}

function shopPatch(changes: ShopChanges): Record<string, unknown> {
  const blankToNull = (v: string | null | undefined) => {
    const t = (v ?? "").trim();
    return t === "" ? null : t;
  };
  const patch: Record<string, unknown> = {};
  if ("name" in changes) patch.name = (changes.name ?? "").trim();
  if ("country" in changes) patch.country = blankToNull(changes.country)?.toUpperCase() ?? null;
  if ("address" in changes) patch.address = blankToNull(changes.address);
  if ("phone" in changes) patch.phone = blankToNull(changes.phone);
  if ("contactEmail" in changes) patch.contact_email = blankToNull(changes.contactEmail)?.toLowerCase() ?? null;
  return patch;
}

export function authApi(client: ServiceClient) {
  const { driver } = client;
  return {
    legalState: () => rpcRows<Record<string, unknown>>(client, "my_legal_state"),

    acceptLegal: (document: string, version: string, fingerprint: string | null, context?: string) =>
      (async () => {
        const args: Record<string, unknown> = { p_document: document, p_version: version, p_fingerprint: fingerprint ?? null };
        if (context !== undefined) args.p_context = context;
        const answer = (await driver.rpc("accept_legal", args)) as Envelope<unknown>;
        if (answer.error) throw toZeftError(answer.error);
        return Array.isArray(answer.data) ? answer.data[0] : answer.data;
      })(),

    myLegalAcceptances: () => rpcRows<Record<string, unknown>>(client, "my_legal_acceptances"),

    async signIn(email: string, password: string): Promise<AuthSnapshot> {
      const answer = await driver.auth.signInWithPassword({ email, password });
      if (answer.error) {
        const { code, httpStatus } = answer.error;
        // A connection or server failure is not a wrong password. The gateway marks
        // every failed request "network", whatever words the page's fetch used.
        if (code === "network") throw new ZeftError("ZEFT_OFFLINE", errorMessage("ZEFT_OFFLINE"), answer.error);
        if (httpStatus !== undefined && httpStatus >= 500) throw toZeftError(answer.error);
        throw new ZeftError("ZEFT_UNAUTHENTICATED", "Email or password is incorrect.", answer.error);
      }
      const snapshot = await snapshotOf(client, answer.data?.session ?? null);
      if (!snapshot) throw new ZeftError("ZEFT_UNAUTHENTICATED");
      return snapshot;
    },

    async signUp(email: string, password: string, fullName?: string): Promise<void> {
      const options = fullName ? { data: { full_name: fullName } } : undefined;
      const answer = await driver.auth.signUp({ email, password, ...(options ? { options } : {}) });
      if (answer.error) throw toZeftError(answer.error);
    },

    async resetPassword(email: string): Promise<void> {
      const answer = await driver.auth.resetPasswordForEmail(email);
      if (answer.error) throw toZeftError(answer.error);
    },

    async changePassword(password: unknown): Promise<void> {
      if (typeof password !== "string" || [...password].length < minPasswordLength) {
        throw new ZeftError("ZEFT_WEAK_PASSWORD", `A password needs at least ${minPasswordLength} characters.`);
      }
      const answer = await driver.auth.updateUser({ password });
      if (answer.error) {
        // Refused for want of a session (it ended, or its refresh was refused): the user must sign in again.
        if (answer.error.httpStatus === 401) throw new ZeftError("ZEFT_UNAUTHENTICATED", errorMessage("ZEFT_UNAUTHENTICATED"), answer.error);
        throw toZeftError(answer.error);
      }
      try {
        await driver.rpc("my_password_changed", {});
      } catch {
        // best effort: the prompt asks again on the next start
      }
    },

    async signOut(): Promise<void> {
      await driver.auth.signOut();
    },

    async current(): Promise<AuthSnapshot | null> {
      const { data } = await driver.auth.getSession();
      return snapshotOf(client, data.session);
    },

    onChange(listener: (snapshot: AuthSnapshot | null) => void): () => void {
      const { data } = driver.auth.onAuthStateChange(async (_event, session) => {
        let snapshot: AuthSnapshot | null;
        try {
          snapshot = await snapshotOf(client, session);
        } catch {
          snapshot = null;
        }
        listener(snapshot);
      });
      return () => data.subscription.unsubscribe();
    },

    async submitShopApplication(raw: Record<string, unknown>): Promise<Record<string, unknown>> {
      const application = normaliseShopApplication(raw);
      const problem = validateShopApplication(application);
      if (problem) throw invalid(problem.field, problem.reason, true);
      const row = await rpcOne<Record<string, unknown>>(client, "submit_shop_application", applicationArguments(application));
      if (row.id !== undefined && row.id !== null && (application.termsAccepted === true || application.b2bConfirmed === true)) {
        const consent = (await driver.rpc("record_my_application_consent", {
          p_application_id: row.id,
          p_terms_accepted: application.termsAccepted === true,
          p_b2b_confirmed: application.b2bConfirmed === true,
        })) as Envelope<unknown>;
        if (consent.error) console.warn(`record_my_application_consent failed for ${String(row.id)}: ${consent.error.message}`);
      }
      return row;
    },

    async myShopApplication(): Promise<Record<string, unknown> | null> {
      const rows = await rpcRows<Record<string, unknown>>(client, "my_shop_application");
      return rows[0] ?? null;
    },

    async updateShop(changes: ShopChanges): Promise<ShopRow> {
      const patch = shopPatch(changes);
      if (Object.keys(patch).length === 0) throw new ZeftError("ZEFT_MISSING_FIELD", "Nothing to change.");
      const { data } = await driver.auth.getUser();
      const userId = data.user?.id;
      if (!userId) throw new ZeftError("ZEFT_UNAUTHENTICATED");
      const me = unwrapOne(await driver.from("users").select("shop_id").eq("id", userId).single().returns<{ shop_id: string | null }>());
      if (!me.shop_id) throw new ZeftError("ZEFT_NO_SHOP");
      return withTier((columns) => driver.from("shops").update(patch).eq("id", me.shop_id).select(columns).single().returns<ShopRow>());
    },

    async listShopTiers(): Promise<TierRow[]> {
      return unwrapList(await driver.from("shop_tiers").select("code,name,rank,discount_bp").order("rank").returns<TierRow[]>());
    },

    async invite(email: string, role?: string): Promise<{ code: string; email: string }> {
      const row = await rpcOne<{ code: string; email: string }>(client, "invite_operator", { p_email: email, p_role: role ?? "operator" });
      return { code: row.code, email: row.email };
    },

    acceptInvite: (code: string) => rpcOne<Record<string, unknown>>(client, "accept_invite", { p_code: code }),

    async myPendingInvite(): Promise<Record<string, unknown> | null> {
      const rows = await rpcRows<Record<string, unknown>>(client, "my_pending_invite");
      return rows[0] ?? null;
    },

    async members(): Promise<ProfileRow[]> {
      return unwrapList(await driver.from("users").select("*").order("created_at").returns<ProfileRow[]>());
    },
  };
}

export type AuthApi = ReturnType<typeof authApi>;

export function applyApi(client: ServiceClient) {
  return {
    submit(application: Record<string, unknown>): Promise<Record<string, unknown>> {
      // Checked as given; an absent text counts as empty so the rules never read past it.
      const filled: Record<string, unknown> = { ...application };
      for (const f of applicationTextFields) if (typeof filled[f] !== "string") filled[f] = "";
      const problem = validateShopApplication(filled as unknown as ShopApplication);
      if (problem) return Promise.reject(invalid(problem.field, problem.reason, false));
      return client.invoke("apply", { action: "submit", application });
    },
    status(referenceCode: string): Promise<Record<string, unknown>> {
      const code = (referenceCode ?? "").trim();
      if (code === "") return Promise.reject(new ZeftError("ZEFT_MISSING_FIELD", "A reference code is required."));
      // An answer without a body is the client's "not found", never a record to read fields from.
      return client.invoke<Record<string, unknown> | null>("apply", { action: "status", referenceCode: code }).then((answer) => firstRow<Record<string, unknown>>(answer));
    },
    previewInvite(inviteCode: string): Promise<{ email: string; fullName: string | null }> {
      const code = (inviteCode ?? "").trim();
      if (code === "") return Promise.reject(new ZeftError("ZEFT_MISSING_FIELD", "An invitation code is required."));
      return client.invoke("apply", { action: "invitePreview", inviteCode: code });
    },
  };
}

export type ApplyApi = ReturnType<typeof applyApi>;


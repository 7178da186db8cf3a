// The gateway client against the service stand-in: freshness and refresh
// across clients, the exact requests it sends, failures and the mended paths.
import { afterEach, beforeEach, describe, expect, inject, it, vi } from "vitest";
import { clock, fault, log, reset, signIn, type BaseSeed } from "../../standin/testing/index";
import { createServiceClient, currentShopId, currentUserId, resetServiceClientForTests, serviceClient } from "./client";
import { createGatewayClient, sessionKey, type AuthEvent, type GatewayClient, type GatewaySession } from "./gateway";
import { toZeftError } from "../foundation/errors";
import { MemoryLocks, MemoryStorage, recordingFetch } from "./testing/doubles";

const url = inject("standinUrl");
let seed: BaseSeed;
let logMark = 0;

beforeEach(async () => {
  seed = await reset(url, { seed: "base" });
});

afterEach(() => {
  vi.useRealTimers();
  resetServiceClientForTests(null);
});

/** A stored session for beta's owner whose stored expiry lies `ahead` seconds from now. */
async function storedSession(ahead: number): Promise<{ storage: MemoryStorage; session: GatewaySession }> {
  const answered = await signIn(url, seed.accounts.betaOwner.email, seed.password);
  const session = { ...answered, expires_at: Math.floor(Date.now() / 1000) + ahead } as GatewaySession;
  const storage = new MemoryStorage();
  await storage.setItem(sessionKey, JSON.stringify(session));
  logMark = (await log(url)).length;
  return { storage, session };
}

/** Requests the stand-in saw since the session was stored. */
const seen = async () => (await log(url)).slice(logMark);

async function clientOn(storage: MemoryStorage | null, locks = new MemoryLocks()): Promise<GatewayClient> {
  const client = createGatewayClient(url, "", { storage, locks });
  await client.restored;
  return client;
}

function events(client: GatewayClient): AuthEvent[] {
  const seenEvents: AuthEvent[] = [];
  client.auth.onAuthStateChange((event) => void seenEvents.push(event));
  return seenEvents;
}

describe("freshness", () => {
  it.each([
    [61, ["/table/shops"]],
    [60, ["/auth/refresh", "/table/shops"]],
  ])("a session ending %i s ahead sends %j", async (ahead, expected) => {
    vi.useFakeTimers({ toFake: ["Date"], now: Date.now() });
    const { storage } = await storedSession(ahead);
    const client = await clientOn(storage);
    const answer = await client.from("shops").select("name");
    expect(answer.error).toBeNull();
    expect((await seen()).map((e) => e.path)).toEqual(expected);
  });

  it("refreshes once for five requests on a stale session, and all five carry the new token", async () => {
    const { storage, session } = await storedSession(10);
    const client = await clientOn(storage);
    const answers = await Promise.all(Array.from({ length: 5 }, () => client.from("shop_tiers").select("code")));
    expect(answers.every((a) => a.error === null)).toBe(true);
    const requests = await seen();
    expect(requests.filter((e) => e.path === "/auth/refresh")).toHaveLength(1);
    const stored = JSON.parse((await storage.getItem(sessionKey))!) as GatewaySession;
    expect(stored.refresh_token).not.toBe(session.refresh_token);
    const tokens = requests.filter((e) => e.path === "/table/shop_tiers").map((e) => e.headers.authorization);
    expect(tokens).toEqual(Array(5).fill(`Bearer ${stored.access_token}`));
  });

  it("lets two clients on one storage and lock refresh once; the other adopts the stored tokens", async () => {
    const { storage } = await storedSession(10);
    const locks = new MemoryLocks();
    const [first, second] = [await clientOn(storage, locks), await clientOn(storage, locks)];
    const secondEvents = events(second);
    await Promise.all([first.from("shop_tiers").select("code"), second.from("shop_tiers").select("code")]);
    expect((await seen()).filter((e) => e.path === "/auth/refresh")).toHaveLength(1);
    const stored = JSON.parse((await storage.getItem(sessionKey))!) as GatewaySession;
    expect((await second.auth.getSession()).data.session?.access_token).toBe(stored.access_token);
    expect((await first.auth.getSession()).data.session?.access_token).toBe(stored.access_token);
    expect(secondEvents.filter((e) => e !== "INITIAL_SESSION").length).toBeLessThanOrEqual(1);
  });

  it.each([
    ["401 with a body code", "signed out", { status: 401, body: { code: "anything" } }],
    ["400 invalid_grant", "signed out", null],
    ["503 with a body code", "kept", { status: 503, body: { code: "invalid_grant", message: "x" } }],
    ["429", "kept", { status: 429, body: { code: "over_request_rate_limit" } }],
    ["408", "kept", { status: 408, empty: true }],
    ["a dropped connection", "kept", { drop: true }],
    ["an empty 2xx", "kept", { status: 200, empty: true }],
  ] as const)("a refresh answered %s leaves the session %s", async (_, outcome, answer) => {
    const { storage, session } = await storedSession(10);
    // Every refresh in the test meets the same answer (getSession below tries again).
    if (answer) await fault(url, { path: "/auth/refresh", times: 10, ...answer });
    else await storage.setItem(sessionKey, JSON.stringify({ ...session, refresh_token: "spent" }));
    const client = await clientOn(storage);
    const told = events(client);
    await client.from("shop_tiers").select("code");
    const held = (await client.auth.getSession()).data.session;
    if (outcome === "signed out") {
      expect(told).toContain("SIGNED_OUT");
      expect(held).toBeNull();
      expect(await storage.getItem(sessionKey)).toBeNull();
    } else {
      expect(told).not.toContain("SIGNED_OUT");
      expect(held?.refresh_token).toBe(session.refresh_token);
      expect(await storage.getItem(sessionKey)).not.toBeNull();
    }
  });

  it("signs a client out at its next refresh when another removed the key", async () => {
    const { storage } = await storedSession(10);
    const client = await clientOn(storage);
    await storage.removeItem(sessionKey);
    const told = events(client);
    await client.from("shop_tiers").select("code");
    expect(told).toContain("SIGNED_OUT");
    expect((await seen()).map((e) => e.path)).toEqual(["/table/shop_tiers"]);
  });

  it("keeps a session it could not store in memory, refreshes it and warns once", async () => {
    vi.useFakeTimers({ toFake: ["Date"], now: Date.now() });
    const storage = new MemoryStorage();
    storage.setItem = async () => {
      throw new Error("The quota has been exceeded.");
    };
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const client = await clientOn(storage);
    const told = events(client);
    const signed = await client.auth.signInWithPassword({ email: seed.accounts.betaOwner.email, password: seed.password });
    expect(signed.error).toBeNull();
    const first = (await client.auth.getSession()).data.session!;
    // Past the access token's life: the next request refreshes.
    vi.setSystemTime(first.expires_at! * 1000);
    logMark = (await log(url)).length;
    expect((await client.from("shop_tiers").select("code")).error).toBeNull();
    vi.setSystemTime((first.expires_at! + 3600) * 1000);
    expect((await client.from("shop_tiers").select("code")).error).toBeNull();
    expect(told).not.toContain("SIGNED_OUT");
    expect((await seen()).map((e) => e.path)).toEqual(["/auth/refresh", "/table/shop_tiers", "/auth/refresh", "/table/shop_tiers"]);
    expect((await client.auth.getSession()).data.session?.refresh_token).not.toBe(first.refresh_token);
    expect(warn.mock.calls.map((c) => String(c[0]))).toEqual(["the session could not be kept on this computer: The quota has been exceeded."]);
    warn.mockRestore();
  });

  it.each([
    ["without refresh_token", JSON.stringify({ access_token: "a", expires_at: 1 })],
    ["that is not JSON", "{nope"],
  ])("starts with no session from a stored value %s", async (_, text) => {
    const storage = new MemoryStorage();
    await storage.setItem(sessionKey, text);
    const client = await clientOn(storage);
    expect((await client.auth.getSession()).data.session).toBeNull();
  });

  it("sets the clock skew from an answered session's token", async () => {
    await clock(url, 3600);
    const client = await clientOn(new MemoryStorage());
    await client.auth.signInWithPassword({ email: seed.accounts.betaOwner.email, password: seed.password });
    expect(Math.abs(client.clockSkew - 3600)).toBeLessThanOrEqual(2);
  });
});

describe("requests as sent", () => {
  async function recorded(work: (client: GatewayClient) => PromiseLike<unknown>) {
    const { fetch, requests } = recordingFetch(url);
    const client = createGatewayClient(url, "", { fetch, storage: null });
    await client.auth.signInWithPassword({ email: seed.accounts.betaOwner.email, password: seed.password });
    requests.length = 0;
    await work(client);
    return requests.map((r) => [r.path, r.body === null ? null : r.body.startsWith("<") ? r.body : JSON.parse(r.body)]);
  }

  it.each([
    ["rpc without select", (c: GatewayClient) => c.rpc("probe_echo", { p_text: "a" }), [["/rpc/probe_echo", { p_text: "a" }]]],
    ["rpc with select", (c: GatewayClient) => c.rpc("probe_list", { p_min_qty: null }).select("name"), [["/rpc/probe_list", { p_min_qty: null, __select: "name" }]]],
    ["rpc single", (c: GatewayClient) => c.rpc("probe_echo", { p_text: "a" }).single(), [["/rpc/probe_echo", { p_text: "a" }]]],
    ["range(0, 999)", (c: GatewayClient) => c.from("probe").select("id").range(0, 999), [["/table/probe", { op: "select", columns: "id", filters: [], offset: 0, limit: 1000 }]]],
    ["order without options", (c: GatewayClient) => c.from("shop_tiers").select().order("rank"), [["/table/shop_tiers", { op: "select", columns: "*", filters: [], order: [{ column: "rank" }] }]]],
  ])("%s", async (_, work, expected) => {
    expect(await recorded(work)).toEqual(expected);
  });

  it("sends the same upload whether or not it is asked to overwrite", async () => {
    const path = `${seed.shops.beta}/a.txt`;
    const plain = await recorded((c) => c.storage.from("probe-replace").upload(path, new Uint8Array([1, 2]), { contentType: "text/plain" }));
    const overwrite = await recorded((c) => c.storage.from("probe-replace").upload(path, new Uint8Array([1, 2]), { contentType: "text/plain", upsert: true }));
    expect(overwrite).toEqual(plain);
  });

  it("removes three paths of which the second fails: the first goes, no third request", async () => {
    const base = seed.shops.beta;
    const { fetch, requests } = recordingFetch(url);
    const client = createGatewayClient(url, "", { fetch, storage: null });
    await client.auth.signInWithPassword({ email: seed.accounts.betaOwner.email, password: seed.password });
    const bucket = client.storage.from("probe-replace");
    await bucket.upload(`${base}/1.txt`, new Uint8Array([1]), { contentType: "text/plain" });
    await bucket.upload(`${base}/3.txt`, new Uint8Array([3]), { contentType: "text/plain" });
    requests.length = 0;
    const answer = await bucket.remove([`${base}/1.txt`, `${base}/2.txt`, `${base}/3.txt`]);
    expect(answer.data).toEqual([{ name: `${base}/1.txt` }]);
    expect(answer.error?.code).toBe("404");
    expect(requests.map((r) => r.path)).toEqual([`/storage/probe-replace/remove/${base}/1.txt`, `/storage/probe-replace/remove/${base}/2.txt`]);
  });

  it("drops the token before the sign-out request", async () => {
    const requests = await (async () => {
      const { fetch, requests } = recordingFetch(url);
      const client = createGatewayClient(url, "", { fetch, storage: null });
      await client.auth.signInWithPassword({ email: seed.accounts.betaOwner.email, password: seed.password });
      await client.auth.signOut();
      return requests;
    })();
    const signout = requests.find((r) => r.path === "/auth/signout")!;
    expect(signout.headers.authorization).toBeUndefined();
    expect(Object.keys(JSON.parse(signout.body!))).toEqual(["refresh_token"]);
  });
});

describe("failures", () => {
  const anonymous = () => createGatewayClient(url, "", { storage: null });

  it.each([
    ["no answer", { drop: true }, { code: "network" }],
    ["a non-2xx JSON body", { status: 503, body: { message: "maintenance", code: "X1", details: "d", hint: "h" } }, { message: "maintenance", code: "X1", details: "d", hint: "h", httpStatus: 503 }],
    ["a non-2xx body that is not JSON", { status: 502, raw: "<html>" }, { code: "502", httpStatus: 502 }],
  ])("answers %s as an error", async (_, answer, expected) => {
    await fault(url, { path: "/table/shop_tiers", ...answer });
    const { data, error } = await anonymous().from("shop_tiers").select();
    expect(data).toBeNull();
    expect(error).toMatchObject(expected);
  });

  it.each([
    ["404 JSON without a ZEFT code", "/functions/v1/nothing", null, "ZEFT_SERVICE_MISSING"],
    ["404 that is not JSON", "/functions/v1/probe", { status: 404, raw: "not here" }, "ZEFT_UNKNOWN"],
    ["400 with a ZEFT code", "/functions/v1/probe", null, "ZEFT_BAD_INPUT"],
    ["a failure to connect", "/functions/v1/probe", null, "ZEFT_OFFLINE"],
  ])("invoke turns %s into its ZeftError", async (label, path, answer, code) => {
    if (answer) await fault(url, { path, ...answer });
    // A page's fetch that cannot connect rejects with "Failed to fetch".
    const offline: typeof fetch = () => Promise.reject(new TypeError("Failed to fetch"));
    const client = createServiceClient({ url, anonKey: "", driver: "gateway", sessionStorage: null, ...(label === "a failure to connect" ? { fetch: offline } : {}) });
    const name = path.split("/").pop()!;
    const error = await client.invoke(name, { refuse: "ZEFT_BAD_INPUT" }).then(
      () => null,
      (e: unknown) => e as { code: string; message: string },
    );
    expect(error?.code).toBe(code);
    if (code === "ZEFT_BAD_INPUT") expect(error?.message).toBe("The probe refuses on request.");
  });

  it("answers getUser from a preset token with a sub and no exp", async () => {
    const payload = btoa(JSON.stringify({ sub: "someone" })).replace(/=+$/, "");
    const client = createGatewayClient(url, "", { storage: null, authorization: `bearer x.${payload}.y` });
    expect((await client.auth.getUser()).data.user).toEqual({ id: "someone", email: null });
  });

  it("throws from enroll for a factor other than totp", () => {
    expect(() => anonymous().auth.mfa.enroll({ factorType: "phone" })).toThrow(/^@zeft\/backend-client: .*phone.* is not implemented yet/);
  });

  it("has no service client and sends nothing with an empty address", async () => {
    const { fetch, requests } = recordingFetch(url);
    resetServiceClientForTests({ url: "", fetch });
    expect(serviceClient()).toBeNull();
    expect(requests).toEqual([]);
  });
});

describe("the page's service client", () => {
  it.each([
    ["beta's owner", "betaOwner", "shop"],
    ["an account without a shop", "noShop", "ZEFT_NO_SHOP"],
    ["nobody", null, "ZEFT_UNAUTHENTICATED"],
  ] as const)("currentShopId for %s", async (_, who, expected) => {
    resetServiceClientForTests({ url, sessionStorage: new MemoryStorage() });
    const client = serviceClient()!;
    if (who) await client.driver.auth.signInWithPassword({ email: seed.accounts[who].email, password: seed.password });
    const outcome = await currentShopId().then(
      (id) => (id === seed.shops.beta ? "shop" : id),
      (e: { code: string }) => e.code,
    );
    expect(outcome).toBe(expected);
    if (who) expect(await currentUserId()).toBe(seed.accounts[who].id);
  });
});

describe("mends", () => {
  it.each([
    ["a .. segment", "b/../../rpc/x", false],
    ["an empty segment", "a//b", false],
    ["a dot segment", "./a", false],
    ["a blank", "a b.txt", true],
    ["a uuid path", "b2b2b2b2-0000-4000-8000-000000000002/logo.png", true],
  ])("an object path with %s", async (_, path, usable) => {
    const { fetch, requests } = recordingFetch(url);
    const client = createGatewayClient(url, "", { fetch, storage: null });
    const answer = await client.storage.from("probe-keep").download(path);
    if (usable) {
      expect(requests.map((r) => r.path)).toEqual([`/storage/probe-keep/download/${path.split("/").map(encodeURIComponent).join("/")}`]);
    } else {
      expect(requests).toEqual([]);
      expect(answer.error).toEqual({ message: `ZEFT_BAD_INPUT: "${path}" is not a usable service path`, code: "ZEFT_BAD_INPUT" });
    }
  });

  it.each([
    ["a table", (c: GatewayClient) => c.from("../rpc/x").select(), false],
    ["a procedure", (c: GatewayClient) => c.rpc("Probe-Echo"), false],
    ["a function with a dash", (c: GatewayClient) => c.functions.invoke("yookassa-checkout"), true],
    ["a bucket with a slash", (c: GatewayClient) => c.storage.from("a/b").download("x"), false],
  ])("a name of %s", async (_, work, usable) => {
    const { fetch, requests } = recordingFetch(url);
    await work(createGatewayClient(url, "", { fetch, storage: null }));
    expect(requests.length).toBe(usable ? 1 : 0);
  });

  it("refuses a signed address outside the gateway", async () => {
    const token = (await signIn(url, seed.accounts.betaOwner.email, seed.password)).access_token;
    await fault(url, { path: "/storage/probe-keep/sign/*", status: 200, body: { path: "@evil.host/x" } });
    const client = createGatewayClient(url, "", { storage: null, authorization: `Bearer ${token}` });
    const answer = await client.storage.from("probe-keep").createSignedUrl(`${seed.shops.beta}/a.txt`, 60);
    expect(answer.error?.message).toBe("ZEFT_BAD_INPUT: the service answered a signed address outside the gateway");
  });

  it("stores nothing and tells nothing for a sign-up answered without tokens", async () => {
    await reset(url, { autoConfirm: false });
    const storage = new MemoryStorage();
    const client = await clientOn(storage);
    const told = events(client);
    const answer = await client.auth.signUp({ email: "wait@shop.test", password: "long enough" });
    expect(answer.error).toBeNull();
    expect(answer.data?.session).toBeNull();
    expect(answer.data?.user?.email).toBe("wait@shop.test");
    expect(await storage.getItem(sessionKey)).toBeNull();
    expect(told.filter((e) => e !== "INITIAL_SESSION")).toEqual([]);
  });
});

describe("slow lines", () => {
  // The limits shortened for the test: an answer must begin within 3 s and never
  // go 2 s without a byte; a download once had 3 s for the whole.
  const limits = { callMs: 3_000, silenceMs: 2_000, transferMinMs: 3_000 };
  const kit = Uint8Array.from({ length: 1_000 }, (_, i) => (i * 7) % 251);

  async function slowClient(): Promise<{ client: GatewayClient; path: string }> {
    const token = (await signIn(url, seed.accounts.betaOwner.email, seed.password)).access_token;
    const client = createGatewayClient(url, "", { storage: null, authorization: `Bearer ${token}`, limits });
    const path = `${seed.shops.beta}/kit.bin`;
    const stored = await client.storage.from("probe-keep").upload(path, kit, { contentType: "application/octet-stream" });
    expect(stored.error).toBeNull();
    return { client, path };
  }

  it("receives a download whole that trickles for longer than a whole transfer was once given", async () => {
    const { client, path } = await slowClient();
    // Ten pieces 400 ms apart: more than 3.6 s in all, never 2 s without a byte.
    await fault(url, { path: "/storage/probe-keep/download/*", chunkBytes: 100, chunkDelayMs: 400 });
    const started = Date.now();
    const answer = await client.storage.from("probe-keep").download(path);
    expect(answer.error).toBeNull();
    expect(Date.now() - started).toBeGreaterThan(limits.transferMinMs);
    expect(new Uint8Array(await answer.data!.arrayBuffer())).toEqual(kit);
  });

  it("receives a long answer whole that keeps coming past the limit of its first byte", async () => {
    const { client } = await slowClient();
    const whole = await client.from("shop_tiers").select("*");
    expect(whole.error).toBeNull();
    const size = JSON.stringify(whole.data).length;
    await fault(url, { path: "/table/shop_tiers", chunkBytes: Math.ceil(size / 10), chunkDelayMs: 400 });
    const started = Date.now();
    const slow = await client.from("shop_tiers").select("*");
    expect(slow).toEqual(whole);
    expect(Date.now() - started).toBeGreaterThan(limits.callMs);
  });

  it("gives up a download that stalls past the silence limit as offline", async () => {
    const { client, path } = await slowClient();
    // The first piece at once, the next long after the line went silent.
    await fault(url, { path: "/storage/probe-keep/download/*", chunkBytes: 500, chunkDelayMs: 20_000 });
    const started = Date.now();
    const answer = await client.storage.from("probe-keep").download(path);
    expect(Date.now() - started).toBeLessThan(10_000);
    expect(answer.data).toBeNull();
    expect(answer.error).toMatchObject({ code: "network", message: expect.stringContaining("timeout") });
    expect(toZeftError(answer.error).code).toBe("ZEFT_OFFLINE");
  });
});

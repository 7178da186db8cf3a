// Service functions, injected faults and the test clock.
import { beforeEach, describe, expect, it } from "vitest";
import { clearFaults, clock, fault, log, reset, signIn, type BaseSeed } from "../testing/index.ts";
import { post, rpc, table, url } from "./support.ts";

let seed: BaseSeed;

beforeEach(async () => {
  seed = await reset(url(), { seed: "base" });
});

describe("service functions", () => {
  it("runs a handler with the caller's claims", async () => {
    const token = (await signIn(url(), seed.accounts.alphaMember.email, seed.password)).access_token;
    const reply = await post("/functions/v1/probe", { hello: 1 }, token);
    expect(reply.status).toBe(200);
    expect(reply.body).toEqual({ body: { hello: 1 }, sub: seed.accounts.alphaMember.id, shop: seed.shops.alpha });
    expect((await post("/functions/v1/probe", {})).body).toEqual({ body: {}, sub: null, shop: null });
  });

  it.each([
    ["an unknown name", "/functions/v1/nothing", {}, 404, { message: "Function not found" }],
    ["a refusal", "/functions/v1/probe", { refuse: "ZEFT_BAD_INPUT" }, 400, { code: "ZEFT_BAD_INPUT", message: "The probe refuses on request." }],
    ["a refusal with its own status", "/functions/v1/probe", { refuse: "ZEFT_CONFLICT", status: 409 }, 409, { code: "ZEFT_CONFLICT", message: "The probe refuses on request." }],
  ])("answers %s as JSON", async (_, path, body, status, expected) => {
    const reply = await post(path, body);
    expect(reply.status).toBe(status);
    expect(reply.headers.get("content-type")).toMatch(/^application\/json/);
    expect(reply.body).toEqual(expected);
  });
});

/** What a client sees: a status and body text, or the rejection of fetch. */
async function seen(path: string) {
  try {
    const response = await fetch(`${url()}${path}`, { method: "POST", headers: { "content-type": "application/json" }, body: JSON.stringify({ p_text: "ok" }) });
    return { status: response.status, text: await response.text(), type: response.headers.get("content-type") };
  } catch (error) {
    return { rejected: (error as Error).name };
  }
}

describe("faults", () => {
  it("affects exactly `times` requests on the exact path", async () => {
    await fault(url(), { path: "/rpc/probe_echo", times: 2, status: 503, body: { message: "down" } });
    expect((await seen("/rpc/probe_echo")).status).toBe(503);
    expect((await seen("/table/shop_tiers")).status).toBe(200);
    expect((await seen("/rpc/probe_echo")).status).toBe(503);
    expect(await seen("/rpc/probe_echo")).toMatchObject({ status: 200, text: '"ok"' });
  });

  it.each([
    ["a prefix ending in *", "/rpc/probe_*", ["/rpc/probe_echo", "/rpc/probe_total"], ["/table/shop_tiers"]],
    ["an exact path, not its longer neighbours", "/rpc/probe", [], ["/rpc/probe_echo"]],
  ])("matches %s", async (_, path, hit, missed) => {
    await fault(url(), { path, times: 5, status: 418, empty: true });
    for (const p of hit) expect((await seen(p)).status, p).toBe(418);
    for (const p of missed) expect((await seen(p)).status, p).not.toBe(418);
  });

  it.each([
    ["a 503 JSON body", { status: 503, body: { message: "maintenance", code: "X1" } }, { status: 503, text: '{"message":"maintenance","code":"X1"}', type: "application/json; charset=utf-8" }],
    ["a raw text body", { status: 502, raw: "<html>Bad gateway</html>" }, { status: 502, text: "<html>Bad gateway</html>", type: "text/plain; charset=utf-8" }],
    ["an empty 200", { status: 200, empty: true }, { status: 200, text: "", type: null }],
    ["a dropped connection", { drop: true }, { rejected: "TypeError" }],
  ])("gives %s as the client sees it", async (_, options, expected) => {
    await fault(url(), { path: "/rpc/probe_echo", ...options });
    expect(await seen("/rpc/probe_echo")).toEqual(expected);
  });

  it("lets `skip` matching requests through before it applies", async () => {
    await fault(url(), { path: "/rpc/probe_*", skip: 2, status: 503, body: { message: "down" } });
    expect((await seen("/table/shop_tiers")).status).toBe(200);
    expect((await seen("/rpc/probe_echo")).status).toBe(200);
    expect((await seen("/rpc/probe_echo")).status).toBe(200);
    expect((await seen("/rpc/probe_echo")).status).toBe(503);
    expect((await seen("/rpc/probe_echo")).status).toBe(200);
  });

  it("delays a request and then answers it", async () => {
    await fault(url(), { path: "/rpc/probe_echo", delayMs: 400 });
    const started = performance.now();
    expect(await seen("/rpc/probe_echo")).toMatchObject({ status: 200, text: '"ok"' });
    expect(performance.now() - started).toBeGreaterThanOrEqual(390);
  });

  it("sends an answer in pieces some time apart", async () => {
    await fault(url(), { path: "/rpc/probe_echo", chunkBytes: 1, chunkDelayMs: 150 });
    const started = performance.now();
    const response = await fetch(`${url()}/rpc/probe_echo`, {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: JSON.stringify({ p_text: "ok" }),
    });
    const reader = response.body!.getReader();
    let text = "";
    let reads = 0;
    for (let read = await reader.read(); !read.done; read = await reader.read()) {
      text += Buffer.from(read.value).toString("utf8");
      reads += 1;
    }
    // The four bytes of '"ok"', with three gaps between them: the answer has begun before it ends.
    expect(text).toBe('"ok"');
    expect(reads).toBeGreaterThan(1);
    expect(performance.now() - started).toBeGreaterThanOrEqual(3 * 140);
    expect((await log(url())).map((e) => [e.path, e.status, e.fault])).toEqual([["/rpc/probe_echo", 200, true]]);
  });

  it("logs faulted requests, and reset clears the faults", async () => {
    await fault(url(), { path: "/rpc/*", times: 3, status: 500, body: {} });
    await seen("/rpc/probe_echo");
    expect((await log(url())).map((e) => [e.path, e.status, e.fault])).toEqual([["/rpc/probe_echo", 500, true]]);
    await reset(url());
    expect((await seen("/rpc/probe_echo")).status).toBe(200);
  });

  it("clearing ends every fault at once and keeps the log", async () => {
    await fault(url(), { path: "/rpc/probe_echo", times: 1000, drop: true });
    await fault(url(), { path: "/table/*", times: 1000, status: 503, body: {} });
    expect(await seen("/rpc/probe_echo")).toEqual({ rejected: "TypeError" });
    expect(await clearFaults(url())).toEqual({ cleared: 2 });
    expect(await seen("/rpc/probe_echo")).toMatchObject({ status: 200, text: '"ok"' });
    expect((await seen("/table/shop_tiers")).status).toBe(200);
    expect((await log(url())).map((e) => [e.path, e.fault])).toEqual([
      ["/rpc/probe_echo", true],
      ["/rpc/probe_echo", false],
      ["/table/shop_tiers", false],
    ]);
  });

  it.each([
    ["no path", { status: 500 }],
    ["a path without a slash", { path: "rpc/x", status: 500 }],
    ["zero times", { path: "/x", times: 0, status: 500 }],
    ["a negative skip", { path: "/x", skip: -1, status: 500 }],
    ["two answers", { path: "/x", status: 500, raw: "a", empty: true }],
    ["a body without a status", { path: "/x", body: {} }],
    ["nothing to do", { path: "/x" }],
    ["a status out of range", { path: "/x", status: 99 }],
    ["pieces without their delay", { path: "/x", chunkBytes: 10 }],
    ["pieces of no bytes", { path: "/x", chunkBytes: 0, chunkDelayMs: 10 }],
    ["pieces of a dropped connection", { path: "/x", drop: true, chunkBytes: 10, chunkDelayMs: 10 }],
  ])("refuses a fault with %s", async (_, options) => {
    expect((await post("/__test/fault", options)).status).toBe(400);
  });
});

describe("test clock", () => {
  it("expires an access token early while its refresh token still works, and reset puts it back", async () => {
    const session = await signIn(url(), seed.accounts.betaOwner.email, seed.password);
    const before = Date.parse((await rpc("probe_now", {}, session.access_token)).body);
    await clock(url(), 2 * 3600);
    const refused = await table("shops", { columns: "name" }, session.access_token);
    expect(refused.status).toBe(401);
    expect(refused.body.code).toBe("PGRST301");
    const renewed = await post("/auth/refresh", { refresh_token: session.refresh_token });
    expect(renewed.status).toBe(200);
    expect(renewed.body.expires_at - session.expires_at).toBeGreaterThanOrEqual(2 * 3600);
    const shifted = Date.parse((await rpc("probe_now", {}, renewed.body.access_token)).body);
    expect(shifted - before).toBeGreaterThanOrEqual(2 * 3600 * 1000);
    expect(shifted - before).toBeLessThan(2 * 3600 * 1000 + 60_000);
    await reset(url());
    const now = Date.parse((await rpc("probe_now", {})).body);
    expect(Math.abs(now - Date.now())).toBeLessThan(60_000);
  });

  it("refuses an offset that is not a number", async () => {
    expect((await post("/__test/clock", { offsetSeconds: "soon" })).status).toBe(400);
  });
});

// The gateway itself: CORS for local pages, the request log, unknown routes.
import { request as httpRequest } from "node:http";
import { beforeEach, describe, expect, it } from "vitest";
import { log, reset } from "../testing/index.ts";
import { post, url } from "./support.ts";

beforeEach(async () => {
  await reset(url());
});

describe("CORS", () => {
  it.each(["http://localhost:3000", "http://127.0.0.1:5173", "http://localhost", "zeft://localhost"])("answers a preflight from %s", async (origin) => {
    const reply = await fetch(`${url()}/table/shop_tiers`, {
      method: "OPTIONS",
      headers: { origin, "access-control-request-method": "POST", "access-control-request-headers": "authorization, content-type" },
    });
    expect(reply.status).toBe(204);
    expect(reply.headers.get("access-control-allow-origin")).toBe(origin);
    expect(reply.headers.get("access-control-allow-methods")).toContain("POST");
    expect(reply.headers.get("access-control-allow-headers")).toEqual(expect.stringMatching(/authorization.*content-type/));
    const answer = await post("/table/shop_tiers", {}, undefined, { origin });
    expect(answer.headers.get("access-control-allow-origin")).toBe(origin);
  });

  it.each(["http://evil.test", "https://localhost:3000", "http://localhost.evil.test:3000", "null", "zeft://localhost.evil.test", "zeft://evil.test"])("gives %s no CORS answer", async (origin) => {
    const reply = await fetch(`${url()}/table/shop_tiers`, { method: "OPTIONS", headers: { origin, "access-control-request-method": "POST" } });
    expect(reply.status).toBe(403);
    expect(reply.headers.get("access-control-allow-origin")).toBeNull();
    const answer = await post("/table/shop_tiers", {}, undefined, { origin });
    expect(answer.headers.get("access-control-allow-origin")).toBeNull();
  });
});

describe("request log", () => {
  it("records each request's method, path, headers, body and status, and reset empties it", async () => {
    await post("/rpc/probe_echo", { p_text: "hi" }, undefined, { authorization: "Bearer not-a-token" });
    await post("/table/nothing", { op: "select" });
    const entries = await log(url());
    expect(entries).toEqual([
      expect.objectContaining({ method: "POST", path: "/rpc/probe_echo", body: { p_text: "hi" }, status: 401, fault: false }),
      expect.objectContaining({ method: "POST", path: "/table/nothing", body: { op: "select" }, status: 404 }),
    ]);
    expect(entries[0]!.headers.authorization).toBe("Bearer not-a-token");
    await reset(url());
    expect(await log(url())).toEqual([]);
  });
});

describe("routes", () => {
  it.each([
    ["an unknown area", "POST", "/nothing/here", 404],
    ["a table path with more segments", "POST", "/table/shops/extra", 404],
    ["GET on a table", "GET", "/table/shop_tiers", 404],
    ["PUT", "PUT", "/table/shop_tiers", 405],
  ])("answers %s with %i", async (_, method, path, status) => {
    const reply = await fetch(`${url()}${path}`, { method, body: method === "GET" ? undefined : "{}" });
    expect(reply.status).toBe(status);
  });

  it("refuses a body that is not JSON with 400", async () => {
    const reply = await fetch(`${url()}/table/shop_tiers`, { method: "POST", body: "{not json" });
    expect(reply.status).toBe(400);
  });
});

/** A request with the Host header given as is (fetch always sends the address's own). */
function withHost(host: string | undefined, method = "POST", path = "/table/shop_tiers"): Promise<{ status: number; headers: Record<string, unknown>; body: string }> {
  const target = new URL(url());
  return new Promise((resolve, reject) => {
    const headers: Record<string, string> = { "content-type": "application/json" };
    if (host !== undefined) headers.host = host;
    const request = httpRequest({ host: target.hostname, port: target.port, method, path, headers, setHost: host === undefined ? false : undefined }, (response) => {
      let text = "";
      response.on("data", (c: Buffer) => (text += c.toString("utf8")));
      response.on("end", () => resolve({ status: response.statusCode ?? 0, headers: response.headers, body: text }));
    });
    request.on("error", reject);
    request.end(method === "POST" ? '{"op":"select"}' : undefined);
  });
}

describe("host names", () => {
  it("answers the loopback names with the service's own port", async () => {
    const port = new URL(url()).port;
    for (const host of [`127.0.0.1:${port}`, `[::1]:${port}`, `localhost:${port}`, `LOCALHOST:${port}`]) {
      expect([host, (await withHost(host)).status]).toEqual([host, 200]);
    }
  });

  it("refuses any other name or port with 421 and a JSON error, for every method", async () => {
    const port = Number(new URL(url()).port);
    const others = ["evil.test", `evil.test:${port}`, "127.0.0.1", `127.0.0.1:${port + 1}`, "localhost", `localhost.evil.test:${port}`, `127.0.0.1:${port}.evil.test`, undefined];
    for (const host of others) {
      for (const method of ["POST", "GET", "OPTIONS"]) {
        const reply = await withHost(host, method);
        expect([host, method, reply.status]).toEqual([host, method, 421]);
        expect(reply.headers["content-type"]).toMatch(/^application\/json/);
        expect(JSON.parse(reply.body).message).toEqual(expect.any(String));
        expect(reply.headers["x-content-type-options"]).toBe("nosniff");
      }
    }
    // Nothing behind the refusal ran: not even the test controls answer another name.
    expect((await withHost("evil.test", "POST", "/__test/reset")).status).toBe(421);
  });

  it("sends nosniff with every kind of answer", async () => {
    const answers = [
      await fetch(`${url()}/table/shop_tiers`, { method: "POST", body: "{}" }),
      await fetch(`${url()}/nothing/here`, { method: "POST", body: "{}" }),
      await fetch(`${url()}/table/shop_tiers`, { method: "OPTIONS", headers: { origin: "http://evil.test" } }),
      await fetch(`${url()}/table/shop_tiers`, { method: "OPTIONS", headers: { origin: "http://localhost:3000", "access-control-request-method": "POST" } }),
      await fetch(`${url()}/table/shop_tiers`, { method: "PUT", body: "{}" }),
    ];
    expect(answers.map((a) => a.headers.get("x-content-type-options"))).toEqual(answers.map(() => "nosniff"));
  });
});

// The gateway itself: CORS for local pages, the request log, unknown routes.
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

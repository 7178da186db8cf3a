// A database that does not answer in time: the request ends with the
// gateway's JSON error and 503 instead of waiting for good.
import { beforeEach, describe, expect, it, vi } from "vitest";
import { log, reset } from "../testing/index.ts";
import { post, url } from "./support.ts";

beforeEach(async () => {
  await reset(url());
});

const sleepFor = (seconds: number) => post("/functions/v1/probe", { sleepSeconds: seconds });

describe("database time limits", { timeout: 60_000 }, () => {
  it("cancels a statement past 15 s and answers 503 with a JSON error; the next request is served", async () => {
    const startedAt = Date.now();
    const reply = await sleepFor(25);
    const took = Date.now() - startedAt;
    expect(reply.status).toBe(503);
    expect(reply.body).toEqual(expect.objectContaining({ message: expect.any(String), code: expect.any(String) }));
    expect(took).toBeGreaterThanOrEqual(14_000);
    expect(took).toBeLessThan(22_000);
    expect((await post("/table/shop_tiers", { op: "select" })).status).toBe(200);
  });

  it("answers 503 when no database connection comes within 5 s", async () => {
    // Every connection of the pool is busy for longer than the wait for one.
    const before = (await log(url())).length;
    const busy = Array.from({ length: 10 }, () => sleepFor(25));
    // All ten have reached the gateway, each on its way to a connection of its own.
    await vi.waitFor(async () => expect((await log(url())).slice(before).filter((r) => r.path === "/functions/v1/probe")).toHaveLength(10), {
      timeout: 10_000,
      interval: 20,
    });
    const startedAt = Date.now();
    const reply = await post("/table/shop_tiers", { op: "select" });
    const took = Date.now() - startedAt;
    expect(reply.status).toBe(503);
    expect(reply.body.message).toEqual(expect.any(String));
    expect(took).toBeGreaterThanOrEqual(4_000);
    expect(took).toBeLessThan(10_000);
    expect((await Promise.all(busy)).map((r) => r.status)).toEqual(Array(10).fill(503));
    expect((await post("/table/shop_tiers", { op: "select" })).status).toBe(200);
  });
});

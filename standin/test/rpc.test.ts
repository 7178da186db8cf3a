// /rpc/{fn} and the mapping of database failures to HTTP.
import { beforeEach, describe, expect, it } from "vitest";
import { statusOfSqlState } from "../src/errors.ts";
import { reset, signIn, type BaseSeed } from "../testing/index.ts";
import { rpc, table, url } from "./support.ts";

let seed: BaseSeed;
let beta: string;

beforeEach(async () => {
  seed = await reset(url(), { seed: "base" });
  beta = (await signIn(url(), seed.accounts.betaOwner.email, seed.password)).access_token;
  await table("probe", { op: "insert", values: [{ name: "a", qty: 2, price: "1.25" }, { name: "b", qty: 4, price: "2.00" }] }, beta);
});

describe("rpc", () => {
  it.each([
    ["a scalar with every argument", "probe_echo", { p_text: "ab", p_times: 3 }, "ababab"],
    ["a scalar leaving out a defaulted argument", "probe_echo", { p_text: "ab" }, "ab"],
    ["a numeric scalar as text", "probe_total", {}, "10.50"],
    ["rows of a table type", "probe_list", { p_min_qty: 3 }, [expect.objectContaining({ name: "b", qty: 4, price: "2.00" })]],
    ["rows narrowed by __select", "probe_list", { __select: "name, price" }, [{ name: "a", price: "1.25" }, { name: "b", price: "2.00" }]],
    ["rows narrowed with an embed", "probe_list", { p_min_qty: 3, __select: "name,shops(name)" }, [{ name: "b", shops: { name: "Beta Wraps" } }]],
    ["an empty text", "probe_echo", { p_text: "", p_times: 0 }, ""],
  ])("answers %s", async (_, name, args, expected) => {
    const reply = await rpc(name, args, beta);
    expect(reply.status, JSON.stringify(reply.body)).toBe(200);
    expect(reply.body).toEqual(expected);
  });

  it.each([
    ["an unknown function", "probe_nothing", {}],
    ["an unknown argument", "probe_echo", { p_text: "a", p_nope: 1 }],
    ["a missing argument", "probe_echo", { p_times: 2 }],
    ["a function outside api", "seed_base", { p_password: "x" }],
  ])("answers 404 PGRST202 for %s", async (_, name, args) => {
    const reply = await rpc(name, args, beta);
    expect(reply.status).toBe(404);
    expect(reply.body.code).toBe("PGRST202");
    expect(reply.body.message).toContain(`api.${name}`);
  });

  it("passes a raised ZEFT text on as a 400 message", async () => {
    const reply = await rpc("probe_refuse", { p_why: "too wide" }, beta);
    expect(reply.status).toBe(400);
    expect(reply.body).toEqual({ message: 'ZEFT_BAD_INPUT: The probe refuses "too wide".', code: "P0001", details: null, hint: null });
  });

  it.each([
    ["a value that is not of the argument's type", { p_text: "a", p_times: "x" }, 400, "22P02"],
    ["an argument that looks like SQL, taken as a value", { p_text: "'); select 1; --" }, 200, undefined],
  ])("handles %s", async (_, args, status, code) => {
    const reply = await rpc("probe_echo", args, beta);
    expect(reply.status).toBe(status);
    if (code) expect(reply.body.code).toBe(code);
    else expect(reply.body).toBe("'); select 1; --");
  });

  it("refuses a function the caller may not run: 401 anonymous, 403 signed in", async () => {
    const anonymous = await rpc("probe_list", {});
    expect(anonymous.status).toBe(401);
    expect(anonymous.body.code).toBe("42501");
    const noShop = (await signIn(url(), seed.accounts.noShop.email, seed.password)).access_token;
    const denied = await table("shops", { op: "update", values: { tier: "gold" }, filters: [{ type: "eq", column: "id", value: seed.shops.beta }] }, noShop);
    expect(denied.status).toBe(403);
    expect(denied.body.code).toBe("42501");
  });
});

describe("status of a database failure", () => {
  it.each([
    ["23505", 409], ["23503", 409], ["42501", 403], ["22P02", 400], ["22023", 400], ["23502", 400],
    ["23514", 400], ["P0001", 400], ["42883", 404], ["42P01", 404], ["42703", 500], ["XX000", 500],
  ])("%s answers %i", (code, status) => {
    expect(statusOfSqlState(code, false)).toBe(status);
  });

  it("answers 401 for a denial of an anonymous caller", () => {
    expect(statusOfSqlState("42501", true)).toBe(401);
  });
});

// Row rules: a shop sees and changes only its own rows.
import { beforeEach, describe, expect, it } from "vitest";
import { reset, signIn, type BaseSeed } from "../testing/index.ts";
import { table, url } from "./support.ts";

let seed: BaseSeed;
let alpha: string;
let beta: string;
let betaProbe: number;

beforeEach(async () => {
  seed = await reset(url(), { seed: "base" });
  alpha = (await signIn(url(), seed.accounts.alphaOwner.email, seed.password)).access_token;
  beta = (await signIn(url(), seed.accounts.betaOwner.email, seed.password)).access_token;
  betaProbe = (await table("probe", { op: "insert", values: { name: "b-row", qty: 1 }, columns: "id" }, beta)).body[0].id;
});

const byId = (id: unknown) => [{ type: "eq", column: "id", value: id }];

describe("shop A and shop B", () => {
  it.each([
    ["probe", () => byId(betaProbe), { qty: 99 }],
    ["shops", () => byId(seed.shops.beta), { name: "Taken" }],
  ])("A can neither read nor update B's %s row", async (name, filters, values) => {
    expect((await table(name, { filters: filters() }, alpha)).body).toEqual([]);
    const update = await table(name, { op: "update", values, columns: "*", filters: filters() }, alpha);
    expect(update.status).toBe(200);
    expect(update.body).toEqual([]);
    const remove = await table(name, { op: "delete", columns: "*", filters: filters() }, alpha);
    expect(remove.body?.length ?? 0).toBe(0);
    const own = await table(name, { columns: Object.keys(values)[0], filters: filters() }, beta);
    expect(own.body).toHaveLength(1);
    expect(own.body[0]).not.toEqual(values);
  });

  it("refuses A writing a row into B's shop with 403 42501", async () => {
    const reply = await table("probe", { op: "insert", values: { name: "planted", shop_id: seed.shops.beta } }, alpha);
    expect(reply.status).toBe(403);
    expect(reply.body.code).toBe("42501");
  });

  it.each([
    ["alpha's member sees the shop's two members", "alphaMember", ["member@alpha.test", "owner@alpha.test"]],
    ["beta's owner sees only himself", "betaOwner", ["owner@beta.test"]],
    ["an account without a shop sees only its own row", "noShop", ["loner@nowhere.test"]],
  ] as const)("users: %s", async (_, who, emails) => {
    const token = (await signIn(url(), seed.accounts[who].email, seed.password)).access_token;
    const reply = await table("users", { columns: "email", order: [{ column: "email" }] }, token);
    expect(reply.body.map((u: { email: string }) => u.email)).toEqual(emails);
  });

  it("shows an anonymous caller the tiers and nothing of the shops", async () => {
    expect((await table("shop_tiers", { columns: "code" })).body).toHaveLength(2);
    const shops = await table("shops", {});
    expect(shops.status).toBe(401);
  });
});

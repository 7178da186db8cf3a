// /table/{t}: filters and or-texts, column lists and embeds, single rows,
// writes, and how numbers and times answer.
import { beforeEach, describe, expect, it } from "vitest";
import { reset, signIn, type BaseSeed } from "../testing/index.ts";
import { table, url } from "./support.ts";

let seed: BaseSeed;
let beta: string;

const probeRows = [
  { name: "alpha", qty: 1, price: "1.50", tags: ["red"], meta: { kind: "film" }, flag: true, made_at: "2026-01-01T00:00:00Z" },
  { name: "beta, gamma", qty: 5, price: "10.00", tags: ["red", "blue"], meta: { kind: "sheet" }, flag: false },
  { name: "x);drop", qty: null, price: null, tags: [], flag: null },
  { name: 'say "hi"\\', qty: 9, price: "0.25", tags: ["blue"], flag: null },
];

beforeEach(async () => {
  seed = await reset(url(), { seed: "base" });
  beta = (await signIn(url(), seed.accounts.betaOwner.email, seed.password)).access_token;
  const inserted = await table("probe", { op: "insert", values: probeRows }, beta);
  expect(inserted.status).toBe(201);
});

async function names(filters: unknown[]): Promise<string[]> {
  const reply = await table("probe", { columns: "name", filters, order: [{ column: "name" }] }, beta);
  expect(reply.status, JSON.stringify(reply.body)).toBe(200);
  return (reply.body as Array<{ name: string }>).map((r) => r.name);
}

describe("filters", () => {
  it.each([
    ["eq", [{ type: "eq", column: "name", value: "alpha" }], ["alpha"]],
    ["neq leaves out nulls", [{ type: "neq", column: "qty", value: 1 }], ["beta, gamma", 'say "hi"\\']],
    ["gt", [{ type: "gt", column: "qty", value: 1 }], ["beta, gamma", 'say "hi"\\']],
    ["gte", [{ type: "gte", column: "qty", value: 9 }], ['say "hi"\\']],
    ["lt", [{ type: "lt", column: "qty", value: 5 }], ["alpha"]],
    ["lte on numeric text", [{ type: "lte", column: "price", value: "1.50" }], ["alpha", 'say "hi"\\']],
    ["in", [{ type: "in", column: "qty", value: [1, 9] }], ["alpha", 'say "hi"\\']],
    ["contains on an array", [{ type: "contains", column: "tags", value: ["blue", "red"] }], ["beta, gamma"]],
    ["contains on json", [{ type: "contains", column: "meta", value: { kind: "film" } }], ["alpha"]],
    ["is null", [{ type: "is", column: "flag", value: null }], ["say \"hi\"\\", "x);drop"]],
    ["is false", [{ type: "is", column: "flag", value: false }], ["beta, gamma"]],
    ["match", [{ type: "match", value: { qty: 5, flag: false } }], ["beta, gamma"]],
    ["entries hold together", [{ type: "gte", column: "qty", value: 1 }, { type: "lt", column: "qty", value: 9 }], ["alpha", "beta, gamma"]],
    ["a value that looks like SQL is a value", [{ type: "eq", column: "name", value: "x'); DROP TABLE api.probe; --" }], []],
  ])("%s", async (_, filters, expected) => {
    expect(await names(filters)).toEqual([...expected].sort());
  });

  it.each([
    ["one of two holds", "name.eq.alpha,qty.gte.9", ["alpha", 'say "hi"\\']],
    ["a quoted comma", 'name.eq."beta, gamma"', ["beta, gamma"]],
    ["x);drop bare, matched literally", "name.eq.x);drop", ["x);drop"]],
    ["x);drop quoted, matched literally", 'name.eq."x);drop"', ["x);drop"]],
    ["escaped quote and backslash", 'name.eq."say \\"hi\\"\\\\"', ['say "hi"\\']],
    ["ilike ignores case", "name.ilike.%GAM%", ["beta, gamma"]],
    ["like keeps case", "name.like.%GAM%", []],
    ["is null with a comparison", "flag.is.null,qty.lt.2", ["alpha", 'say "hi"\\', "x);drop"]],
    ["neq and lte", "qty.neq.5,price.lte.0.25", ["alpha", 'say "hi"\\']],
    ["gt and is true", "qty.gt.8,flag.is.true", ["alpha", 'say "hi"\\']],
  ])("or: %s", async (_, text, expected) => {
    expect(await names([{ type: "or", value: text }])).toEqual([...expected].sort());
  });

  it.each([
    ["empty", ""],
    ["no operator", "name"],
    ["no value", "name.eq"],
    ["empty value", "name.eq."],
    ["unknown operator", "name.like2.a"],
    ["a nested group", "and(name.eq.a,qty.eq.1)"],
    ["unclosed quote", 'name.eq."open'],
    ["text after a quoted value", 'name.eq."a"b'],
    ["a bare double quote", 'name.eq.a"b'],
    ["an unknown escape", 'name.eq."a\\n"'],
    ["a trailing comma", "name.eq.a,"],
    ["a leading comma", ",name.eq.a"],
    ["a blank in a column", "na me.eq.a"],
    ["is with a word", "flag.is.maybe"],
  ])("or refuses %s with PGRST100", async (_, text) => {
    const reply = await table("probe", { filters: [{ type: "or", value: text }] }, beta);
    expect(reply.status).toBe(400);
    expect(reply.body.code).toBe("PGRST100");
  });

  it.each([
    ["an unknown column", [{ type: "eq", column: "nope", value: 1 }], "42703"],
    ["an unknown column in an or-text", [{ type: "or", value: "nope.eq.1" }], "42703"],
    ["an unknown filter type", [{ type: "between", column: "qty", value: 1 }], "PGRST100"],
    ["in without a list", [{ type: "in", column: "qty", value: 1 }], "PGRST100"],
    ["a value of the wrong type", [{ type: "eq", column: "qty", value: "many" }], "22P02"],
  ])("refuses %s with 400", async (_, filters, code) => {
    const reply = await table("probe", { filters }, beta);
    expect(reply.status).toBe(400);
    expect(reply.body.code).toBe(code);
  });

  it("keeps the table after a value that looks like SQL", async () => {
    expect((await names([])).length).toBe(probeRows.length);
  });
});

describe("columns and embeds", () => {
  beforeEach(async () => {
    const [first] = (await table("probe", { filters: [{ type: "eq", column: "name", value: "alpha" }] }, beta)).body;
    await table("probe_notes", { op: "insert", values: [{ probe_id: first.id, body: "n1", weight: "0.5" }, { probe_id: first.id, body: "n2", weight: 2 }] }, beta);
  });

  it("answers numbers as texts and times as ISO texts, in embeds too", async () => {
    const reply = await table(
      "probe",
      { columns: "name, price, made_at, notes:probe_notes(body, weight)", filters: [{ type: "eq", column: "name", value: "alpha" }] },
      beta,
    );
    expect(reply.status).toBe(200);
    expect(reply.body).toEqual([{ name: "alpha", price: "1.50", made_at: "2026-01-01T00:00:00+00:00", notes: [{ body: "n1", weight: "0.5" }, { body: "n2", weight: "2" }] }]);
  });

  it.each([
    ["a many-to-one embed is an object", "shops", "name, tier_detail:shop_tiers(code,name,rank,discount_bp)", [{ name: "Beta Wraps", tier_detail: { code: "gold", name: "Gold", rank: 2, discount_bp: 1500 } }]],
    ["a one-to-many embed is a list", "shops", " name ,users( email ) ", [{ name: "Beta Wraps", users: [{ email: "owner@beta.test" }] }]],
    ["an alias renames a column", "shops", "shop:name", [{ shop: "Beta Wraps" }]],
    ["nested embeds", "probe_notes", "body, probe(name, shops(name))", [
      { body: "n1", probe: { name: "alpha", shops: { name: "Beta Wraps" } } },
      { body: "n2", probe: { name: "alpha", shops: { name: "Beta Wraps" } } },
    ]],
  ])("%s", async (_, name, columns, expected) => {
    const reply = await table(name, { columns, order: name === "probe_notes" ? [{ column: "body" }] : undefined }, beta);
    expect(reply.status, JSON.stringify(reply.body)).toBe(200);
    expect(reply.body).toEqual(expected);
  });

  it.each([
    ["an unknown table", "shops", "*, nothing(*)", "PGRST200", "Could not find a relationship between 'shops' and 'nothing'"],
    ["tables without a key between them", "shops", "*, probe_notes(*)", "PGRST200", "Could not find a relationship between 'shops' and 'probe_notes'"],
    ["an unknown column inside an embed", "shops", "*, shop_tiers(nope)", "42703", "nope"],
    ["an unclosed embed", "shops", "*, shop_tiers(code", "PGRST100", "select parameter"],
    ["a cast", "shops", "name::text", "PGRST100", "select parameter"],
  ])("refuses %s with 400", async (_, name, columns, code, text) => {
    const reply = await table(name, { columns }, beta);
    expect(reply.status).toBe(400);
    expect(reply.body.code).toBe(code);
    expect(reply.body.message).toContain(text);
  });

  it("answers 404 with 42P01 for a table outside api", async () => {
    for (const name of ["accounts", "objects", "nothing"]) {
      const reply = await table(name, {}, beta);
      expect(reply.status).toBe(404);
      expect(reply.body.code).toBe("42P01");
    }
  });
});

describe("single and maybeSingle", () => {
  const byQty = (min: number) => [{ type: "gte", column: "qty", value: min }];
  it.each([
    ["no row", 100, { single: 406, maybeSingle: 200 }, null],
    ["one row", 9, { single: 200, maybeSingle: 200 }, 'say "hi"\\'],
    ["two rows", 5, { single: 406, maybeSingle: 406 }, null],
  ])("over %s", async (_, min, statuses, name) => {
    for (const mode of ["single", "maybeSingle"] as const) {
      const reply = await table("probe", { columns: "name", filters: byQty(min), [mode]: true }, beta);
      expect(reply.status, mode).toBe(statuses[mode]);
      if (reply.status === 406) expect(reply.body.code).toBe("PGRST116");
      else expect(reply.body).toEqual(name === null ? null : { name });
    }
  });
});

describe("writes", () => {
  it("orders (nulls first when descending), limits and offsets a select", async () => {
    const reply = await table("probe", { columns: "name", order: [{ column: "qty", ascending: false }, { column: "name" }], offset: 1, limit: 2 }, beta);
    expect(reply.body.map((r: { name: string }) => r.name)).toEqual(['say "hi"\\', "beta, gamma"]);
  });

  it.each(["update", "delete"])("refuses %s without a filter and changes nothing", async (op) => {
    for (const filters of [undefined, []]) {
      const reply = await table("probe", { op, values: { qty: 0 }, filters }, beta);
      expect(reply.status).toBe(400);
    }
    const rows = (await table("probe", { columns: "qty" }, beta)).body;
    expect(rows).toHaveLength(probeRows.length);
    expect(rows.some((r: { qty: number | null }) => r.qty === 0)).toBe(false);
  });

  it("answers the matched rows for an update with no values, changing nothing", async () => {
    const reply = await table("probe", { op: "update", values: {}, columns: "name, qty", filters: [{ type: "eq", column: "qty", value: 5 }] }, beta);
    expect(reply.status).toBe(200);
    expect(reply.body).toEqual([{ name: "beta, gamma", qty: 5 }]);
  });

  it("answers written rows only when columns are asked for", async () => {
    const update = await table("probe", { op: "update", values: { qty: 6 }, filters: [{ type: "eq", column: "qty", value: 5 }] }, beta);
    expect(update.status).toBe(204);
    expect(update.body).toBeNull();
    const selected = await table("probe", { op: "update", values: { qty: 7 }, columns: "qty", filters: [{ type: "eq", column: "qty", value: 6 }] }, beta);
    expect(selected.body).toEqual([{ qty: 7 }]);
    const removed = await table("probe", { op: "delete", columns: "name", filters: [{ type: "eq", column: "qty", value: 7 }] }, beta);
    expect(removed.body).toEqual([{ name: "beta, gamma" }]);
  });

  it("upserts on the named conflict columns", async () => {
    const reply = await table(
      "probe",
      { op: "upsert", onConflict: "shop_id,name", values: [{ shop_id: seed.shops.beta, name: "alpha", qty: 42 }, { shop_id: seed.shops.beta, name: "delta", qty: 3 }], columns: "name,qty" },
      beta,
    );
    expect(reply.status).toBe(200);
    expect(reply.body).toEqual([{ name: "alpha", qty: 42 }, { name: "delta", qty: 3 }]);
  });

  it.each([
    ["a duplicate key", { name: "alpha" }, 409, "23505"],
    ["a missing required value", { qty: 1 }, 400, "23502"],
    ["an unknown column", { name: "z", nope: 1 }, 400, "PGRST204"],
    ["a value of the wrong type", { name: "z", qty: "many" }, 400, "22P02"],
  ])("refuses an insert with %s", async (_, values, status, code) => {
    const reply = await table("probe", { op: "insert", values }, beta);
    expect(reply.status).toBe(status);
    expect(reply.body.code).toBe(code);
    expect(reply.body).toHaveProperty("details");
    expect(reply.body).toHaveProperty("hint");
  });

  it("rolls back a write whose single answer is not one row", async () => {
    const reply = await table("probe", { op: "update", values: { flag: true }, columns: "name", single: true, filters: [{ type: "is", column: "flag", value: null }] }, beta);
    expect(reply.status).toBe(406);
    expect(await names([{ type: "is", column: "flag", value: true }])).toEqual(["alpha"]);
  });
});

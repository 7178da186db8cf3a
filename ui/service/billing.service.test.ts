// The film store's calls against the service stand-in: the reads answer empty
// lists rather than fail; the checkout goes through the service function.
import { beforeEach, describe, expect, inject, it } from "vitest";
import { fault, log, reset, type CallsSeed } from "../../standin/testing/index";
import { checkBillingUrl } from "../foundation/shell";
import { createServiceClient, type ServiceClient } from "./client";
import { filmOrderColumns } from "./billing";
import { MemoryLocks, MemoryStorage } from "./testing/doubles";

const url = inject("standinUrl");
let seed: CallsSeed;
let client: ServiceClient;

beforeEach(async () => {
  seed = await reset(url, { seed: "calls" });
  client = createServiceClient({ url, anonKey: "", driver: "gateway", sessionStorage: new MemoryStorage(), locks: new MemoryLocks() });
  await client.auth.signIn(seed.accounts.betaOwner.email, seed.password);
});

const refused = { status: 404, body: { code: "42P01", message: 'relation "api.sellable_products" does not exist' } };

describe("film products", () => {
  it("reads the products ordered by sort_order with the sizes as numbers", async () => {
    const film = await client.billing.film();
    expect(film.map((p) => [p.code, p.width_in, p.length_ft])).toEqual([
      ["PPF-30", 30, 50],
      ["PPF-60", 60, 50],
      ["MATTE-60", 60, 25],
    ]);
    const sent = (await log(url)).filter((e) => e.path.startsWith("/table/sellable"));
    expect(sent.map((e) => [e.path, e.body])).toEqual([["/table/sellable_products", { op: "select", filters: [], columns: "*", order: [{ column: "sort_order" }] }]]);
  });

  it("falls back to sellable_film when sellable_products is refused, and answers none when both are", async () => {
    await fault(url, { path: "/table/sellable_products", ...refused });
    expect((await client.billing.film()).map((p) => [p.code, p.width_in])).toEqual([
      ["LEGACY-30", 30],
      ["LEGACY-60", 60],
    ]);
    await fault(url, { path: "/table/sellable_products", ...refused });
    await fault(url, { path: "/table/sellable_film", ...refused });
    expect(await client.billing.film()).toEqual([]);
    await fault(url, { path: "/table/sellable_products", drop: true });
    await fault(url, { path: "/table/sellable_film", drop: true });
    expect(await client.billing.film()).toEqual([]);
  });
});

describe("film orders", () => {
  it("asks for the 20 newest orders with the order columns, sizes as numbers", async () => {
    const orders = await client.billing.filmOrders();
    const sent = (await log(url)).filter((e) => e.path === "/table/film_orders");
    expect(sent.map((e) => e.body)).toEqual([
      { op: "select", filters: [], columns: filmOrderColumns, order: [{ column: "created_at", ascending: false }], limit: 20 },
    ]);
    expect(orders).toHaveLength(20);
    expect(orders[0]).toMatchObject({ quantity: 22, status: "pending", width_in: 30, length_ft: 50, carrier: null, shipped_at: null });
    expect(orders[1]).toMatchObject({ quantity: 21, status: "shipped", carrier: "CDEK", tracking_number: "TRK0021" });
    expect(await client.billing.filmOrders(3)).toHaveLength(3);
  });

  it("answers none on an error, and a shop sees only its own orders", async () => {
    await fault(url, { path: "/table/film_orders", status: 500, body: { message: "boom" } });
    expect(await client.billing.filmOrders()).toEqual([]);
    await client.auth.signIn(seed.accounts.alphaOwner.email, seed.password);
    expect(await client.billing.filmOrders()).toEqual([]);
  });
});

describe("checkout", () => {
  it("answers a test-mode payment page on the provider's host and records a pending order", async () => {
    const disclosures = { offer: "2026-01", accepted: true };
    const checkout = await client.billing.checkout({ filmCode: "PPF-60", quantity: 2 }, disclosures);
    expect(checkout).toEqual({ url: expect.any(String), label: "Clear PPF 60 in × 2", testMode: true });
    expect(checkBillingUrl(checkout.url)).toMatchObject({ host: "yoomoney.ru" });
    const sent = (await log(url)).filter((e) => e.path.startsWith("/functions/"));
    expect(sent.map((e) => [e.path, e.body])).toEqual([["/functions/v1/yookassa-checkout", { filmCode: "PPF-60", quantity: 2, disclosures }]]);
    expect((await client.billing.filmOrders(1))[0]).toMatchObject({ product_code: "PPF-60", quantity: 2, status: "pending", width_in: 60 });
  });

  it("sends no disclosures when none are given, and passes on the function's refusals", async () => {
    await expect(client.billing.checkout({ filmCode: "NOPE", quantity: 1 })).rejects.toMatchObject({ code: "ZEFT_NOT_FOUND" });
    await expect(client.billing.checkout({ filmCode: "PPF-30", quantity: 0 })).rejects.toMatchObject({ code: "ZEFT_BAD_INPUT" });
    const sent = (await log(url)).filter((e) => e.path.startsWith("/functions/"));
    expect(sent.map((e) => e.body)).toEqual([
      { filmCode: "NOPE", quantity: 1 },
      { filmCode: "PPF-30", quantity: 0 },
    ]);
    await client.auth.signIn(seed.accounts.noShop.email, seed.password);
    await expect(client.billing.checkout({ filmCode: "PPF-30", quantity: 1 })).rejects.toMatchObject({ code: "ZEFT_NO_SHOP" });
  });
});

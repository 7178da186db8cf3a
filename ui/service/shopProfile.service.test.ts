// The shop profile calls (letterhead, logo, shipping address, rates, price
// list, workers, difficulty levels) against the service stand-in.
import { afterEach, beforeEach, describe, expect, inject, it } from "vitest";
import { fault, log, object, reset, type LoggedRequest, type RecordsSeed } from "../../standin/testing/index";
import { createServiceClient, resetServiceClientForTests, serviceClient, type ServiceClient } from "./client";
import { logoExtension, ratesOf, rateColumns } from "./shopProfile";
import { MemoryLocks, MemoryStorage } from "./testing/doubles";

const url = inject("standinUrl");
let seed: RecordsSeed;
let client: ServiceClient;
let mark = 0;

type Who = keyof RecordsSeed["accounts"];

beforeEach(async () => {
  seed = await reset(url, { seed: "records" });
  resetServiceClientForTests({ url, driver: "gateway", sessionStorage: new MemoryStorage(), locks: new MemoryLocks() });
  client = serviceClient()!;
  await as("alphaOwner");
});

afterEach(() => {
  resetServiceClientForTests(null);
});

async function as(who: Who): Promise<void> {
  await client.auth.signIn(seed.accounts[who].email, seed.password);
  mark = (await log(url)).length;
}

const sentSince = async (): Promise<LoggedRequest[]> => (await log(url)).slice(mark);
const writes = async () => (await sentSince()).filter((e) => (e.body as { op?: string } | null)?.op === "update" || e.path.includes("/upload/"));

const gif = new Uint8Array([0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 1, 0, 1, 0, 0, 0, 0, 0x3b]);
const jpeg = new Uint8Array([0xff, 0xd8, 0xff, 0xe0, 0, 16, 0x4a, 0x46, 0x49, 0x46, 0, 0xff, 0xd9]);

describe("letterhead", () => {
  it("reads the caller's shop without naming it; language is ru only when the column says so", async () => {
    const alpha = await client.files.letterhead();
    expect(alpha).toEqual({
      name: "Alpha Film",
      address: null,
      phone: null,
      contactEmail: null,
      website: "https://alpha.example",
      legalForm: "OOO",
      legalName: "Alpha Film LLC",
      taxNumber: "7701234567",
      logoPath: null,
      quoteTerms: "Half up front.",
      quoteValidDays: 14,
      language: "ru",
    });
    const [sent] = await sentSince();
    expect(sent!.body).toMatchObject({ op: "select", filters: [], single: true, columns: "name, address, phone, contact_email, website, legal_form, legal_name, tax_number, logo_path, quote_terms, quote_valid_days, language" });

    await as("betaOwner");
    expect((await client.files.letterhead()).language).toBe("en");
    await client.driver.from("shops").update({ language: "de" }).eq("id", seed.shops.beta);
    expect((await client.files.letterhead()).language).toBe("en");
  });

  it("writes the present keys, a missing value as null, and answers the letterhead as stored", async () => {
    const stored = await client.files.setLetterhead({ legalForm: undefined, quoteTerms: "Pay on pickup", quoteValidDays: 30 });
    expect(stored).toMatchObject({ legalForm: null, quoteTerms: "Pay on pickup", quoteValidDays: 30, legalName: "Alpha Film LLC" });
    const [update] = await writes();
    expect(update!.path).toBe("/table/shops");
    expect(update!.body).toMatchObject({
      values: { legal_form: null, quote_terms: "Pay on pickup", quote_valid_days: 30 },
      filters: [{ type: "eq", column: "id", value: seed.shops.alpha }],
      columns: "id",
      single: true,
    });
  });

  it("sends no update for an empty change", async () => {
    await expect(client.files.setLetterhead({})).resolves.toMatchObject({ name: "Alpha Film" });
    expect(await writes()).toEqual([]);
    expect((await sentSince()).map((e) => e.path)).toEqual(["/table/shops"]);
  });
});

describe("logo", () => {
  it.each([
    ["image/svg+xml", "svg"],
    ["image/png", "png"],
    ["image/webp", "webp"],
    ["image/jpeg", "jpg"],
    ["image/gif", "jpg"],
    ["", "jpg"],
  ])("names a %s logo with the extension %s", (type, extension) => {
    expect(logoExtension(type)).toBe(extension);
  });

  it("answers null without a logo, and sends no download", async () => {
    expect(await client.files.logo()).toBeNull();
    expect((await sentSince()).some((e) => e.path.startsWith("/storage/"))).toBe(false);
  });

  it("stores a GIF as <shop>/logo.jpg with its own type; a second logo replaces it", async () => {
    const path = `${seed.shops.alpha}/logo.jpg`;
    const letterhead = await client.files.uploadLogo({ bytes: gif, contentType: "image/gif" });
    expect(letterhead.logoPath).toBe(path);
    expect(await object(url, "shop-logos", path)).toEqual({ size: gif.length, contentType: "image/gif" });
    expect(new Uint8Array(await (await client.files.logo())!.arrayBuffer())).toEqual(gif);

    await client.files.uploadLogo({ bytes: jpeg, contentType: "image/jpeg" });
    expect(await object(url, "shop-logos", path)).toEqual({ size: jpeg.length, contentType: "image/jpeg" });
    expect(new Uint8Array(await (await client.files.logo())!.arrayBuffer())).toEqual(jpeg);
  });

  it("answers null when the logo cannot be downloaded", async () => {
    await client.files.uploadLogo({ bytes: gif, contentType: "image/png" });
    await fault(url, { path: "/storage/shop-logos/download/*", times: 1, status: 500, body: { message: "disk on fire" } });
    expect(await client.files.logo()).toBeNull();
  });

  it("throws an upload the bucket refuses and names no logo", async () => {
    await expect(client.files.uploadLogo({ bytes: new Uint8Array([1, 2, 3]), contentType: "application/pdf" })).rejects.toMatchObject({ code: expect.stringMatching(/^ZEFT_/) });
    expect((await client.files.letterhead()).logoPath).toBeNull();
  });
});

describe("shipping address", () => {
  it("stores trimmed texts, an empty one as null and the country in capitals", async () => {
    const address = await client.files.setShippingAddress({ shipLine1: " 5 Long Road ", shipLine2: "   ", shipCity: "Leeds", shipCountry: " gb " });
    expect(address).toEqual({
      shipLine1: "5 Long Road",
      shipLine2: null,
      shipCity: "Leeds",
      shipRegion: null,
      shipPostalCode: null,
      shipCountry: "GB",
      shipAttention: null,
    });
    const [update] = await writes();
    expect((update!.body as { values: unknown }).values).toEqual({ ship_line1: "5 Long Road", ship_line2: null, ship_city: "Leeds", ship_country: "GB" });
    await client.files.setShippingAddress({ shipCountry: "" });
    expect((await client.files.shippingAddress()).shipCountry).toBeNull();
  });
});

describe("rates", () => {
  it("reads numbers from their texts, an empty waste factor as 0", async () => {
    expect(await client.files.rates()).toEqual({
      labourRate: 2500,
      labourCost: 900.5,
      wasteFactor: 0,
      filmBasis: "sqft",
      materialMarkup: 1.3,
      quoteCurrency: "RUB",
      taxLabel: "VAT",
      taxRate: 20,
      cardFeeRate: null,
    });
    expect((await sentSince())[0]!.body).toMatchObject({ columns: rateColumns, filters: [], single: true });
    expect(ratesOf({ waste_factor: "" }).wasteFactor).toBe(0);
    await as("betaOwner");
    expect((await client.files.rates()).wasteFactor).toBe(0.15);
  });

  it("sends no update for an empty change and answers the stored rates", async () => {
    await expect(client.files.setRates({})).resolves.toMatchObject({ labourRate: 2500 });
    expect(await writes()).toEqual([]);
  });

  it("writes each present key as its column: a blank tax label and a missing rate as null", async () => {
    const stored = await client.files.setRates({ taxLabel: "   ", labourRate: undefined, wasteFactor: 0.1, cardFeeRate: 2.5, quoteCurrency: "EUR" });
    expect(stored).toMatchObject({ taxLabel: null, labourRate: null, wasteFactor: 0.1, cardFeeRate: 2.5, quoteCurrency: "EUR", labourCost: 900.5 });
    const [update] = await writes();
    expect(update!.body).toMatchObject({
      values: { tax_label: null, labour_rate: null, waste_factor: 0.1, card_fee_rate: 2.5, quote_currency: "EUR" },
      columns: "labour_rate, labour_cost, waste_factor, material_markup, quote_currency, tax_label, tax_rate, card_fee_rate, film_basis",
    });
    await client.files.setRates({ taxLabel: "  НДС " });
    expect((await client.files.rates()).taxLabel).toBe("НДС");
  });
});

describe("price list, workers and difficulty", () => {
  it("lists active materials by name, all when asked, and reads instead of an empty update", async () => {
    expect((await client.files.listMaterials()).map((m) => m.name)).toEqual(["Gloss PPF"]);
    const all = await client.files.listMaterials(true);
    expect(all.map((m) => [m.name, m.cost_per_sqft])).toEqual([["Gloss PPF", 12.5], ["Matte PPF", 14]]);
    const added = await client.files.addMaterial({ name: "Clear", costPerSqft: 9.75, currency: "RUB" });
    expect(added).toMatchObject({ name: "Clear", cost_per_sqft: 9.75, is_active: true });
    mark = (await log(url)).length;
    await expect(client.files.updateMaterial(added.id, {})).resolves.toMatchObject({ id: added.id, cost_per_sqft: 9.75 });
    expect(await writes()).toEqual([]);
    await expect(client.files.updateMaterial(added.id, { costPerSqft: 11, isActive: false })).resolves.toMatchObject({ cost_per_sqft: 11, is_active: false });
  });

  it("adds a worker with nulls for missing numbers; an empty update is still sent and answers the worker", async () => {
    const added = await client.files.addWorker({ name: "Oleg", payKind: "hourly", payHourly: 450 });
    expect(added).toMatchObject({ name: "Oleg", norm_hour_rate: null, pay_kind: "hourly", pay_percent: null, pay_hourly: 450 });
    mark = (await log(url)).length;
    await expect(client.files.updateWorker(added.id, {})).resolves.toMatchObject({ id: added.id, name: "Oleg", pay_hourly: 450 });
    expect((await writes()).map((e) => (e.body as { values: unknown }).values)).toEqual([{}]);
    await expect(client.files.updateWorker(added.id, { payHourly: undefined, normHourRate: 2000 })).resolves.toMatchObject({ pay_hourly: null, norm_hour_rate: 2000 });
    expect((await client.files.listWorkers()).map((w) => w.name)).toEqual(["Ivan", "Oleg"]);
  });

  it("lists the levels in order, updates one and refuses a level the shop does not have", async () => {
    expect((await client.files.difficulty()).map((d) => [d.level, d.name, d.multiplier])).toEqual([
      [1, "Easy", 1],
      [2, "Normal", 1.25],
      [3, "Hard", 1.6],
    ]);
    const levels = await client.files.setDifficulty(2, { multiplier: 1.4 });
    expect(levels[1]).toEqual({ shop_id: seed.shops.alpha, level: 2, name: "Normal", multiplier: 1.4 });
    await expect(client.files.setDifficulty(9, { name: "Nightmare" })).rejects.toMatchObject({ code: "ZEFT_NOT_FOUND" });
    mark = (await log(url)).length;
    await expect(client.files.setDifficulty(1, {})).resolves.toHaveLength(3);
    expect(await writes()).toEqual([]);
  });
});

describe("shops", () => {
  it("shows a member of another shop none of these rows", async () => {
    const material = (await client.files.listMaterials())[0]!;
    await client.files.uploadLogo({ bytes: gif, contentType: "image/gif" });
    await as("betaOwner");
    expect((await client.files.listMaterials(true)).map((m) => m.name)).toEqual(["Beta film"]);
    expect((await client.files.listWorkers(true)).map((w) => w.name)).toEqual(["Bob"]);
    expect((await client.files.difficulty()).map((d) => d.name)).toEqual(["Standard"]);
    expect((await client.files.letterhead()).name).toBe("Beta Wraps");
    expect(await client.files.logo()).toBeNull();
    expect(await client.files.setDifficulty(2, { multiplier: 9 }).catch((e: { code: string }) => e.code)).toBe("ZEFT_NOT_FOUND");
    expect(await client.files.updateMaterial(material.id, { costPerSqft: 0 }).catch((e: { code: string }) => e.code)).toBe("ZEFT_NOT_FOUND");
    const download = await client.driver.storage.from("shop-logos").download(`${seed.shops.alpha}/logo.jpg`);
    expect(download.error).not.toBeNull();
  });

  it.each([
    ["setRates", (c: ServiceClient) => c.files.setRates({ labourRate: 3100 }), () => client.files.rates(), { labourRate: 3100 }],
    ["uploadLogo", (c: ServiceClient) => c.files.uploadLogo({ bytes: gif, contentType: "image/gif" }), () => client.files.letterhead(), { logoPath: expect.stringMatching(/\/logo\.\w+$/) }],
    ["setDifficulty", (c: ServiceClient) => c.files.setDifficulty(2, { name: "Tricky" }), async () => (await client.files.difficulty())[1], { level: 2, name: "Tricky" }],
  ] as const)("%s of a second client writes the shop signed in on that client, not the page's", async (_name, write, read, expected) => {
    await as("betaOwner");
    const second = createServiceClient({ url, anonKey: "", driver: "gateway", sessionStorage: new MemoryStorage(), locks: new MemoryLocks() });
    await second.auth.signIn(seed.accounts.alphaOwner.email, seed.password);
    await write(second);
    await as("alphaOwner");
    expect(await read()).toMatchObject(expected);
  });

  it.each([
    ["setLetterhead", (c: ServiceClient) => c.files.setLetterhead({ legalName: "Nobody Ltd" })],
    ["setShippingAddress", (c: ServiceClient) => c.files.setShippingAddress({ shipCity: "Leeds" })],
    ["setRates", (c: ServiceClient) => c.files.setRates({ labourRate: 1 })],
    ["uploadLogo", (c: ServiceClient) => c.files.uploadLogo({ bytes: gif, contentType: "image/gif" })],
    ["setDifficulty", (c: ServiceClient) => c.files.setDifficulty(1, { name: "Easy" })],
    ["addMaterial", (c: ServiceClient) => c.files.addMaterial({ name: "Film", costPerSqft: 1, currency: null })],
    ["addWorker", (c: ServiceClient) => c.files.addWorker({ name: "W", payKind: "percent" })],
  ])("refuses %s from an account without a shop before anything is written", async (_name, write) => {
    await as("noShop");
    await expect(write(client)).rejects.toMatchObject({ code: "ZEFT_NO_SHOP" });
    const sent = await sentSince();
    expect(sent.filter((e) => e.path === "/table/shops" || e.path === "/table/shop_difficulty" || e.path.startsWith("/storage/"))).toEqual([]);
  });
});

// The shop profile members of `filesApi`: letterhead and logo, shipping
// address, pricing rates, film price list, workers and difficulty levels.
// Reads of `shops` ask for one row without naming the shop (the service
// answers the caller's own); writes name it through signedInShopId, which
// refuses a signed-out caller or an account without a shop before anything
// is written. A key of a changes object counts when present, whatever its value.
import { toZeftError } from "../foundation/errors";
import { numericFields, signedInShopId, unwrapList, unwrapOne, type ServiceClient } from "./calls";

type Row = Record<string, unknown>;

export interface Letterhead {
  name: string;
  address: string | null;
  phone: string | null;
  contactEmail: string | null;
  website: string | null;
  legalForm: string | null;
  legalName: string | null;
  taxNumber: string | null;
  /** The logo's path in the bucket "shop-logos". */
  logoPath: string | null;
  quoteTerms: string | null;
  quoteValidDays: number | null;
  language: "ru" | "en";
}

export interface LetterheadChanges {
  legalForm?: string | null;
  legalName?: string | null;
  taxNumber?: string | null;
  logoPath?: string | null;
  quoteTerms?: string | null;
  quoteValidDays?: number | null;
}

export interface ShippingAddress {
  shipLine1: string | null;
  shipLine2: string | null;
  shipCity: string | null;
  shipRegion: string | null;
  shipPostalCode: string | null;
  shipCountry: string | null;
  shipAttention: string | null;
}

export interface ShopRates {
  /** The norm hour rate charged to customers. */
  labourRate: number | null;
  /** What an hour of work costs the shop. */
  labourCost: number | null;
  wasteFactor: number;
  /** How film is priced. */
  filmBasis: string | null;
  materialMarkup: number | null;
  quoteCurrency: string | null;
  taxLabel: string | null;
  taxRate: number | null;
  cardFeeRate: number | null;
}

export interface ShopMaterial {
  id: string;
  name: string;
  /** The film's cost per square foot. */
  cost_per_sqft: number;
  currency: string | null;
  is_active: boolean;
  [key: string]: unknown;
}

export interface MaterialChanges {
  name?: string;
  costPerSqft?: number;
  currency?: string | null;
  isActive?: boolean;
}

export type PayKind = "percent" | "hourly";

export interface ShopWorker {
  id: string;
  name: string;
  /** The worker's own hour rate for customers. */
  norm_hour_rate: number | null;
  pay_kind: PayKind;
  pay_percent: number | null;
  pay_hourly: number | null;
  is_active: boolean;
  [key: string]: unknown;
}

export interface WorkerInput {
  name: string;
  normHourRate?: number | null;
  payKind: PayKind;
  payPercent?: number | null;
  payHourly?: number | null;
}

export interface WorkerChanges {
  name?: string;
  normHourRate?: number | null;
  payKind?: PayKind;
  payPercent?: number | null;
  payHourly?: number | null;
  isActive?: boolean;
}

export interface DifficultyLevel {
  shop_id: string;
  /** The level's number, the key within a shop. */
  level: number;
  name: string;
  /** Labour hours are multiplied by it. */
  multiplier: number;
}

export interface DifficultyChanges {
  name?: string;
  multiplier?: number;
}

export const letterheadColumns = "name, address, phone, contact_email, website, legal_form, legal_name, tax_number, logo_path, quote_terms, quote_valid_days, language";
export const shippingColumns = "ship_line1, ship_line2, ship_city, ship_region, ship_postal_code, ship_country, ship_attention";
export const rateColumns = "labour_rate, labour_cost, waste_factor, material_markup, quote_currency, tax_label, tax_rate, card_fee_rate, film_basis";
export const logoBucket = "shop-logos";

const letterheadKeys: ReadonlyArray<[keyof LetterheadChanges, string]> = [
  ["legalForm", "legal_form"],
  ["legalName", "legal_name"],
  ["taxNumber", "tax_number"],
  ["logoPath", "logo_path"],
  ["quoteTerms", "quote_terms"],
  ["quoteValidDays", "quote_valid_days"],
];

const shippingKeys: ReadonlyArray<[keyof ShippingAddress, string]> = [
  ["shipLine1", "ship_line1"],
  ["shipLine2", "ship_line2"],
  ["shipCity", "ship_city"],
  ["shipRegion", "ship_region"],
  ["shipPostalCode", "ship_postal_code"],
  ["shipCountry", "ship_country"],
  ["shipAttention", "ship_attention"],
];

const materialKeys: ReadonlyArray<[keyof MaterialChanges, string]> = [
  ["name", "name"],
  ["costPerSqft", "cost_per_sqft"],
  ["currency", "currency"],
  ["isActive", "is_active"],
];

const workerKeys: ReadonlyArray<[keyof WorkerChanges, string]> = [
  ["name", "name"],
  ["normHourRate", "norm_hour_rate"],
  ["payKind", "pay_kind"],
  ["payPercent", "pay_percent"],
  ["payHourly", "pay_hourly"],
  ["isActive", "is_active"],
];
const workerNumberKeys: ReadonlySet<string> = new Set(["normHourRate", "payPercent", "payHourly"]);

const materialNumbers = ["cost_per_sqft"] as const;
const workerNumbers = ["norm_hour_rate", "pay_percent", "pay_hourly"] as const;
const difficultyNumbers = ["multiplier"] as const;

function present<T extends object>(changes: T, key: keyof T): boolean {
  return changes !== null && typeof changes === "object" && key in changes;
}

function textOrNull(value: unknown): string | null {
  return value === undefined || value === null ? null : String(value);
}

/** A number from a numeric column (which arrives as text), or null when empty. */
function numberOrNull(value: unknown): number | null {
  if (value === undefined || value === null || value === "") return null;
  return Number(value);
}

/** The logo's file extension for its content type. */
export function logoExtension(contentType: string): string {
  switch (contentType) {
    case "image/svg+xml":
      return "svg";
    case "image/png":
      return "png";
    case "image/webp":
      return "webp";
    default:
      return "jpg";
  }
}

export function letterheadOf(row: Row): Letterhead {
  return {
    name: String(row.name ?? ""),
    address: textOrNull(row.address),
    phone: textOrNull(row.phone),
    contactEmail: textOrNull(row.contact_email),
    website: textOrNull(row.website),
    legalForm: textOrNull(row.legal_form),
    legalName: textOrNull(row.legal_name),
    taxNumber: textOrNull(row.tax_number),
    logoPath: textOrNull(row.logo_path),
    quoteTerms: textOrNull(row.quote_terms),
    quoteValidDays: numberOrNull(row.quote_valid_days),
    language: row.language === "ru" ? "ru" : "en",
  };
}

export function ratesOf(row: Row): ShopRates {
  return {
    labourRate: numberOrNull(row.labour_rate),
    labourCost: numberOrNull(row.labour_cost),
    wasteFactor: numberOrNull(row.waste_factor) ?? 0,
    filmBasis: textOrNull(row.film_basis),
    materialMarkup: numberOrNull(row.material_markup),
    quoteCurrency: textOrNull(row.quote_currency),
    taxLabel: textOrNull(row.tax_label),
    taxRate: numberOrNull(row.tax_rate),
    cardFeeRate: numberOrNull(row.card_fee_rate),
  };
}

/** The columns `setRates` writes for the keys present in the changes. */
export function rateValues(changes: Partial<ShopRates>): Row {
  const values: Row = {};
  const orNull = (v: unknown) => (v === undefined ? null : v);
  if (present(changes, "labourRate")) values.labour_rate = orNull(changes.labourRate);
  if (present(changes, "labourCost")) values.labour_cost = orNull(changes.labourCost);
  if (present(changes, "wasteFactor")) values.waste_factor = changes.wasteFactor;
  if (present(changes, "filmBasis")) values.film_basis = changes.filmBasis;
  if (present(changes, "materialMarkup")) values.material_markup = orNull(changes.materialMarkup);
  if (present(changes, "quoteCurrency")) values.quote_currency = orNull(changes.quoteCurrency);
  if (present(changes, "taxLabel")) {
    const label = (changes.taxLabel ?? "").trim();
    values.tax_label = label === "" ? null : label;
  }
  if (present(changes, "taxRate")) values.tax_rate = orNull(changes.taxRate);
  if (present(changes, "cardFeeRate")) values.card_fee_rate = orNull(changes.cardFeeRate);
  return values;
}

/** The columns `setShippingAddress` writes: texts trimmed, empty as null, the country in capitals. */
export function shippingValues(changes: Partial<ShippingAddress>): Row {
  const values: Row = {};
  for (const [key, column] of shippingKeys) {
    if (!present(changes, key)) continue;
    const text = typeof changes[key] === "string" ? changes[key]!.trim() : "";
    values[column] = text === "" ? null : key === "shipCountry" ? text.toUpperCase() : text;
  }
  return values;
}

export function shopProfileApi(client: ServiceClient) {
  const { driver } = client;

  const letterhead = async (): Promise<Letterhead> => letterheadOf(unwrapOne(await driver.from("shops").select(letterheadColumns).single().returns<Row>()));

  const shippingAddress = async (): Promise<ShippingAddress> => {
    const row = unwrapOne(await driver.from("shops").select(shippingColumns).single().returns<Row>());
    const address = {} as ShippingAddress;
    for (const [key, column] of shippingKeys) address[key] = textOrNull(row[column]);
    return address;
  };

  const rates = async (): Promise<ShopRates> => ratesOf(unwrapOne(await driver.from("shops").select(rateColumns).single().returns<Row>()));

  const difficulty = async (): Promise<DifficultyLevel[]> =>
    unwrapList(await driver.from("shop_difficulty").select("shop_id, level, name, multiplier").order("level").returns<DifficultyLevel[]>()).map((row) =>
      numericFields(row as unknown as Row, difficultyNumbers) as unknown as DifficultyLevel,
    );

  /** Writes columns of the caller's own shop row, answering only its id. */
  const updateShop = async (values: Row, columns = "id"): Promise<void> => {
    const shopId = await signedInShopId(client);
    unwrapOne(await driver.from("shops").update(values).eq("id", shopId).select(columns).single());
  };

  const setLetterhead = async (changes: LetterheadChanges): Promise<Letterhead> => {
    const values: Row = {};
    for (const [key, column] of letterheadKeys) if (present(changes, key)) values[column] = changes[key] ?? null;
    if (Object.keys(values).length > 0) await updateShop(values);
    return letterhead();
  };

  const material = (row: ShopMaterial) => numericFields(row, materialNumbers);
  const worker = (row: ShopWorker) => numericFields(row, workerNumbers);

  return {
    letterhead,
    setLetterhead,
    shippingAddress,

    async setShippingAddress(changes: Partial<ShippingAddress>): Promise<ShippingAddress> {
      const values = shippingValues(changes);
      if (Object.keys(values).length > 0) await updateShop(values);
      return shippingAddress();
    },

    /** Stores the shop's logo (replacing the one at the same path) and answers the letterhead naming it. */
    async uploadLogo(logo: { bytes: Blob | ArrayBuffer | Uint8Array; contentType: string }): Promise<Letterhead> {
      const shopId = await signedInShopId(client);
      const path = `${shopId}/logo.${logoExtension(logo.contentType)}`;
      const answer = await driver.storage.from(logoBucket).upload(path, logo.bytes, { contentType: logo.contentType, upsert: true });
      if (answer.error) throw toZeftError(answer.error);
      return setLetterhead({ logoPath: path });
    },

    /** The logo's bytes, or null without a logo or when it cannot be downloaded. */
    async logo(): Promise<Blob | null> {
      const { logoPath } = await letterhead();
      if (!logoPath) return null;
      const answer = await driver.storage.from(logoBucket).download(logoPath);
      return answer.error ? null : answer.data;
    },

    rates,

    async setRates(changes: Partial<ShopRates>): Promise<ShopRates> {
      const values = rateValues(changes);
      if (Object.keys(values).length === 0) return rates();
      await updateShop(values, rateColumns);
      return rates();
    },

    async listMaterials(includeInactive = false): Promise<ShopMaterial[]> {
      let query = driver.from("shop_materials").select("*");
      if (!includeInactive) query = query.eq("is_active", true);
      return unwrapList(await query.order("name").returns<ShopMaterial[]>()).map(material);
    },

    async addMaterial(input: { name: string; costPerSqft: number; currency: string | null }): Promise<ShopMaterial> {
      const values = { name: input.name, cost_per_sqft: input.costPerSqft, currency: input.currency };
      return material(unwrapOne(await driver.from("shop_materials").insert(values).select().single().returns<ShopMaterial>()));
    },

    async updateMaterial(id: string, changes: MaterialChanges): Promise<ShopMaterial> {
      const values: Row = {};
      for (const [key, column] of materialKeys) if (present(changes, key)) values[column] = changes[key];
      if (Object.keys(values).length === 0) {
        return material(unwrapOne(await driver.from("shop_materials").select("*").eq("id", id).single().returns<ShopMaterial>()));
      }
      return material(unwrapOne(await driver.from("shop_materials").update(values).eq("id", id).select().single().returns<ShopMaterial>()));
    },

    async listWorkers(includeInactive = false): Promise<ShopWorker[]> {
      let query = driver.from("shop_workers").select("*");
      if (!includeInactive) query = query.eq("is_active", true);
      return unwrapList(await query.order("name").returns<ShopWorker[]>()).map(worker);
    },

    async addWorker(input: WorkerInput): Promise<ShopWorker> {
      const values = {
        name: input.name,
        norm_hour_rate: input.normHourRate ?? null,
        pay_kind: input.payKind,
        pay_percent: input.payPercent ?? null,
        pay_hourly: input.payHourly ?? null,
      };
      return worker(unwrapOne(await driver.from("shop_workers").insert(values).select().single().returns<ShopWorker>()));
    },

    /** Updates the present keys; an empty object still sends an update, with no columns. */
    async updateWorker(id: string, changes: WorkerChanges): Promise<ShopWorker> {
      const values: Row = {};
      for (const [key, column] of workerKeys) {
        if (present(changes, key)) values[column] = workerNumberKeys.has(key) ? (changes[key] ?? null) : changes[key];
      }
      return worker(unwrapOne(await driver.from("shop_workers").update(values).eq("id", id).select().single().returns<ShopWorker>()));
    },

    difficulty,

    async setDifficulty(level: number, changes: DifficultyChanges): Promise<DifficultyLevel[]> {
      const values: Row = {};
      if (present(changes, "name")) values.name = changes.name;
      if (present(changes, "multiplier")) values.multiplier = changes.multiplier;
      if (Object.keys(values).length === 0) return difficulty();
      const shopId = await signedInShopId(client);
      unwrapOne(await driver.from("shop_difficulty").update(values).eq("shop_id", shopId).eq("level", level).select("level").single());
      return difficulty();
    },
  };
}

export type ShopProfileApi = ReturnType<typeof shopProfileApi>;

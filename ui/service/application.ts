// Client-side rules for a shop application, the service's sales regions, and
// the web-address checks the rules use. Applied before anything is sent.

export interface ShopApplication {
  businessName: string;
  address: string;
  phone: string;
  email: string;
  taxId: string;
  vatNumber: string;
  firstName: string;
  lastName: string;
  jobTitle: string;
  addressLine1: string;
  addressLine2: string;
  city: string;
  region: string;
  postalCode: string;
  country: string;
  shipLine1: string;
  shipLine2: string;
  shipCity: string;
  shipRegion: string;
  shipPostalCode: string;
  shipCountry: string;
  shipAttention: string;
  website: string;
  socialUrl: string;
  mapUrl: string;
  websiteNone?: boolean;
  socialNone?: boolean;
  mapNone?: boolean;
  affiliated?: boolean;
  affiliationNote: string;
  affiliationVersion: string;
  heardAbout: string;
  termsAccepted?: boolean;
  b2bConfirmed?: boolean;
  units?: "metric" | "imperial";
  language?: "en" | "ru";
}

export interface ApplicationProblem {
  field: string;
  reason: string;
}

export const currentAffiliationVersion = "affiliation-v1";

export const applicationTextFields = [
  "businessName", "address", "phone", "email", "taxId", "vatNumber", "firstName", "lastName", "jobTitle",
  "addressLine1", "addressLine2", "city", "region", "postalCode", "country",
  "shipLine1", "shipLine2", "shipCity", "shipRegion", "shipPostalCode", "shipCountry", "shipAttention",
  "website", "socialUrl", "mapUrl", "affiliationNote", "affiliationVersion", "heardAbout",
] as const;

const applicationFlags = ["websiteNone", "socialNone", "mapNone", "affiliated", "termsAccepted", "b2bConfirmed"] as const;

export function normaliseShopApplication(raw: Record<string, unknown>): ShopApplication {
  const out: Record<string, unknown> = {};
  for (const f of applicationTextFields) {
    const value = raw[f];
    out[f] = typeof value === "string" ? value.trim() : "";
  }
  out.address = (out.address as string).replace(/\s+/g, " ");
  out.email = (out.email as string).toLowerCase();
  out.country = (out.country as string).toUpperCase();
  out.shipCountry = (out.shipCountry as string).toUpperCase();
  for (const f of applicationFlags) if (f in raw) out[f] = raw[f];
  if (raw.units === "metric" || raw.units === "imperial") out.units = raw.units;
  if (raw.language === "en" || raw.language === "ru") out.language = raw.language;
  return out as unknown as ShopApplication;
}

// ---- web addresses ----

const schemePrefix = /^[A-Za-z][A-Za-z0-9+.-]*:\/\//;

export function parseWebAddress(text: string | null | undefined): { host: string; path: string } | null {
  const trimmed = (text ?? "").trim();
  if (trimmed === "") return null;
  const full = schemePrefix.test(trimmed) ? trimmed : `https://${trimmed}`;
  let url: URL;
  try {
    url = new URL(full);
  } catch {
    return null;
  }
  const host = url.hostname.toLowerCase().replace(/^www\./, "");
  if (host === "" || !host.includes(".")) return null;
  return { host, path: url.pathname || "/" };
}

export function hostOf(text: string | null | undefined): string | null {
  return parseWebAddress(text)?.host ?? null;
}

export function looksLikeWebAddress(text: string | null | undefined): boolean {
  const value = text ?? "";
  if (value === "" || /\s/.test(value)) return false;
  return parseWebAddress(value) !== null;
}

export function sameHost(a: string | null | undefined, b: string | null | undefined): boolean {
  const ha = hostOf(a);
  const hb = hostOf(b);
  return ha !== null && hb !== null && ha === hb;
}

// ---- regions and link kinds ----

export interface ServiceRegion {
  code: "eu" | "ru";
  name: string;
  countries: readonly string[];
  language: "en" | "ru";
  units: "metric" | "imperial";
  paymentProvider: string;
  residual: boolean;
}

export const serviceRegions: readonly ServiceRegion[] = [
  { code: "eu", name: "Rest of world", countries: [], language: "en", units: "metric", paymentProvider: "stripe", residual: true },
  { code: "ru", name: "Russia", countries: ["RU", "BY"], language: "ru", units: "metric", paymentProvider: "yookassa", residual: false },
];

const residualRegion = serviceRegions.find((r) => r.residual)!;

export function regionOf(country: string | null | undefined): ServiceRegion["code"] {
  const code = (country ?? "").trim().toUpperCase();
  return serviceRegions.find((r) => r.countries.includes(code))?.code ?? residualRegion.code;
}

export function regionFor(country: string | null | undefined): ServiceRegion {
  const code = regionOf(country);
  return serviceRegions.find((r) => r.code === code)!;
}

export function isResidualRegion(country: string | null | undefined): boolean {
  return regionOf(country) === "eu";
}

export function hasNoCountry(country: string | null | undefined): boolean {
  return (country ?? "").trim() === "";
}

export interface LinkKind {
  name: string;
}

const kinds = (names: string[]): LinkKind[] => names.map((name) => ({ name }));
const socialRu = kinds(["ВКонтакте", "Telegram", "Instagram", "Одноклассники", "YouTube"]);
const socialOther = kinds(["Instagram", "Facebook", "LinkedIn", "TikTok", "YouTube"]);
const mapRu = kinds(["Яндекс.Карты", "2ГИС", "Google Maps", "Google Maps", "Яндекс.Бизнес"]);
const mapOther = kinds(["Google Maps", "Google Maps", "Яндекс.Карты", "2ГИС", "Яндекс.Бизнес"]);

export function socialLinksFor(region: string): LinkKind[] {
  return region === "ru" ? socialRu : socialOther;
}

export function mapLinksFor(region: string): LinkKind[] {
  return region === "ru" ? mapRu : mapOther;
}

export function uniqueLinkNames(links: readonly LinkKind[]): string[] {
  return [...new Set(links.map((l) => l.name))];
}

// ---- the rules ----

/** Countries whose street addresses need a region. */
export const regionCountryRequired: ReadonlySet<string> = new Set(["AU"]);

const len = (s: string) => [...s].length;
const twoLetters = /^[A-Z]{2}$/;
const emailForm = /^[^@\s]+@[^@\s]+\.[^@\s]+$/;
const websiteForm = /^(?:[A-Za-z][A-Za-z0-9+.-]*:\/\/)?\S+\.\S+$/;
const digits = (s: string) => (s.match(/[0-9]/g) ?? []).length;
const alnum = (s: string) => (s.match(/[\p{L}\p{N}]/gu) ?? []).length;

type Rule = [(a: ShopApplication) => boolean, string, string];

const linkFields = [
  ["website", "websiteNone", 200],
  ["socialUrl", "socialNone", 200],
  ["mapUrl", "mapNone", 500],
] as const;

function linkRules(): Rule[] {
  return linkFields.flatMap(([f, none, limit]): Rule[] => [
    [(a) => a[f] === "" && a[none] !== true, f, "is required — give a link, or tick that there is none"],
    [(a) => a[f] !== "" && a[none] === true, f, "cannot be both a link and 'we have none'"],
    [(a) => a[f] !== "" && !looksLikeWebAddress(a[f]), f, "does not look like a web address"],
    [(a) => len(a[f]) > limit, f, `is longer than ${limit} characters`],
  ]);
}

const shipBegun = (a: ShopApplication) => a.shipLine1 !== "" || a.shipCity !== "" || a.shipPostalCode !== "";
const street = (a: ShopApplication) => a.addressLine1 !== "";

/** Ordered: condition that fails, field, reason. The first failing rule is answered. */
export const applicationRules: readonly Rule[] = [
  [(a) => a.businessName === "", "businessName", "is required"],
  [(a) => len(a.businessName) < 2, "businessName", "is too short to be a business name"],
  [(a) => len(a.businessName) > 120, "businessName", "is longer than 120 characters"],
  [(a) => a.firstName === "", "firstName", "is required"],
  [(a) => len(a.firstName) > 60, "firstName", "is longer than 60 characters"],
  [(a) => a.lastName === "", "lastName", "is required"],
  [(a) => len(a.lastName) > 60, "lastName", "is longer than 60 characters"],
  [(a) => street(a) && len(a.addressLine1) < 2, "addressLine1", "is too short to be a street address"],
  [(a) => street(a) && len(a.addressLine1) > 120, "addressLine1", "is longer than 120 characters"],
  [(a) => street(a) && a.city === "", "city", "is required"],
  [(a) => street(a) && len(a.city) > 80, "city", "is longer than 80 characters"],
  [(a) => street(a) && a.postalCode === "", "postalCode", "is required"],
  [(a) => street(a) && len(a.postalCode) < 2, "postalCode", "is too short"],
  [(a) => street(a) && a.country === "", "country", "is required"],
  [(a) => street(a) && !twoLetters.test(a.country), "country", "must be a two-letter country code"],
  [(a) => street(a) && regionCountryRequired.has(a.country) && a.region === "", "region", "is required for this country"],
  [(a) => !street(a) && a.address === "", "addressLine1", "is required"],
  [(a) => !street(a) && len(a.address) < 6, "address", "needs the full address on one line"],
  [(a) => !street(a) && len(a.address) > 240, "address", "is longer than 240 characters"],
  [(a) => shipBegun(a) && a.shipLine1 === "", "shipLine1", "is required"],
  [(a) => shipBegun(a) && a.shipCity === "", "shipCity", "is required"],
  [(a) => shipBegun(a) && a.shipPostalCode === "", "shipPostalCode", "is required"],
  [(a) => shipBegun(a) && !twoLetters.test(a.shipCountry), "shipCountry", "must be a two-letter country code"],
  [(a) => shipBegun(a) && regionCountryRequired.has(a.shipCountry) && a.shipRegion === "", "shipRegion", "is required for this country"],
  [(a) => a.phone === "", "phone", "is required"],
  [(a) => digits(a.phone) < 7, "phone", "does not look like a complete number"],
  [(a) => len(a.phone) > 40, "phone", "is longer than 40 characters"],
  [(a) => a.email === "", "email", "is required"],
  [(a) => !emailForm.test(a.email), "email", "does not look like an email address"],
  [(a) => len(a.email) > 254, "email", "is longer than 254 characters"],
  [(a) => hasNoCountry(a.country) && a.taxId === "", "taxId", "is required when no country is given"],
  [(a) => a.taxId !== "" && alnum(a.taxId) < 4, "taxId", "is too short to be a tax id"],
  [(a) => len(a.taxId) > 40, "taxId", "is longer than 40 characters"],
  [(a) => a.vatNumber !== "" && alnum(a.vatNumber) < 4, "vatNumber", "is too short to be a VAT number"],
  [(a) => len(a.vatNumber) > 40, "vatNumber", "is longer than 40 characters"],
  [(a) => a.language !== undefined && a.language !== "en" && a.language !== "ru", "language", "must be en or ru"],
  [(a) => a.website !== "" && !websiteForm.test(a.website), "website", "does not look like a web address"],
  [(a) => len(a.website) > 200, "website", "is longer than 200 characters"],
  [(a) => len(a.heardAbout) > 200, "heardAbout", "is longer than 200 characters"],
  ...linkRules(),
  [(a) => sameHost(a.socialUrl, a.website), "socialUrl", "is the website again — ZEFT needs a second, separate profile"],
  [(a) => a.affiliated === undefined || a.affiliated === null, "affiliated", "is required"],
  [(a) => a.affiliated === true && a.affiliationNote === "", "affiliationNote", "is required when a connection is declared"],
  [(a) => len(a.affiliationNote) > 400, "affiliationNote", "is longer than 400 characters"],
  [(a) => a.termsAccepted !== true, "termsAccepted", "has to be accepted before an application can be filed"],
  [(a) => a.b2bConfirmed !== true, "b2bConfirmed", "has to be confirmed — ZEFT sells business to business"],
];

export function validateShopApplication(application: ShopApplication): ApplicationProblem | null {
  for (const [fails, field, reason] of applicationRules) {
    if (fails(application)) return { field, reason };
  }
  return null;
}

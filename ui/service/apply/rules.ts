// The application form's own rules and messages, and the conversions between
// the form's values, what is filed, and the service's answers.
import type { ZeftError } from "../../foundation/errors";
import { translate } from "../../foundation/translate";
import {
  currentAffiliationVersion,
  hasNoCountry,
  looksLikeWebAddress,
  mapLinksFor,
  regionCountryRequired,
  regionFor,
  regionOf,
  sameHost,
  socialLinksFor,
  uniqueLinkNames,
} from "../application";
import {
  applicationFieldShown,
  applicationFields,
  applicationValueKeys,
  type ApplicationField,
  type ApplicationFormValues,
  type ApplicationRecord,
  type ApplicationState,
  type ApplicationValueKey,
} from "./fields";

const textOf = (value: unknown): string => (typeof value === "string" ? value : "");
const chars = (s: string): number => [...s].length;
const digitCount = (s: string): number => (s.match(/[0-9]/g) ?? []).length;
const letterOrDigitCount = (s: string): number => (s.match(/[\p{L}\p{N}]/gu) ?? []).length;
const twoCapitals = /^[A-Z]{2}$/;
const webAddressForm = /^(?:[a-z][a-z0-9+.-]*:\/\/)?\S+\.\S+$/i;

/** Trims and tidies every value; the language follows the country's region unless it is "en" or "ru". */
export function normaliseApplicationForm(values: Partial<Record<string, unknown>>): ApplicationFormValues {
  const out = {} as ApplicationFormValues;
  for (const key of applicationValueKeys) out[key] = textOf(values[key]).trim();
  out.country = out.country.toUpperCase();
  out.shipCountry = out.shipCountry.toUpperCase();
  out.email = out.email.toLowerCase();
  for (const key of ["websiteNone", "socialNone", "mapNone"] as const) out[key] = textOf(values[key]) === "none" ? "none" : "";
  const affiliated = textOf(values.affiliated);
  out.affiliated = affiliated === "yes" || affiliated === "no" ? affiliated : "";
  for (const key of ["termsAccepted", "b2bConfirmed"] as const) out[key] = textOf(values[key]) === "yes" ? "yes" : "";
  const units = textOf(values.units);
  out.units = units === "metric" || units === "imperial" ? units : "";
  const language = out.language;
  out.language = language === "en" || language === "ru" ? language : regionFor(out.country).language;
  return out;
}

function noneFlag(link: string, mark: string): boolean | undefined {
  if (link !== "") return false;
  return mark === "none" ? true : undefined;
}

/**
 * The application as it is filed: the form's values normalised, with its marks
 * and ticks as booleans. A field the form does not show (a VAT number for a
 * country that has none) is not sent: nobody could see or correct it.
 */
export function toApplicationPayload(values: Partial<Record<string, unknown>>): Record<string, unknown> {
  const v = normaliseApplicationForm(values);
  const payload: Record<string, unknown> = { ...v };
  for (const field of applicationFields) if (!applicationFieldShown(field.key, v)) delete payload[field.key];
  for (const [link, mark] of [["website", "websiteNone"], ["socialUrl", "socialNone"], ["mapUrl", "mapNone"]] as const) {
    const flag = noneFlag(v[link], v[mark]);
    if (flag === undefined) delete payload[mark];
    else payload[mark] = flag;
  }
  if (v.affiliated === "") delete payload.affiliated;
  else payload.affiliated = v.affiliated === "yes";
  payload.affiliationNote = v.affiliated === "yes" ? v.affiliationNote : "";
  payload.affiliationVersion = v.affiliated === "" ? "" : currentAffiliationVersion;
  payload.termsAccepted = v.termsAccepted === "yes";
  payload.b2bConfirmed = v.b2bConfirmed === "yes";
  return payload;
}

/**
 * A refusal of the application that names one of the form's fields ("<key>
 * <reason>", as the service and the client's own checks word it), told with
 * the field's label in the window's language; null for any other failure. A
 * number in the reason is the field's limit.
 */
export function applicationRefusalText(failure: ZeftError): string | null {
  if (failure.code !== "ZEFT_INVALID_APPLICATION") return null;
  const named = /^([A-Za-z][A-Za-z0-9]*)\s+(\S.*)$/s.exec(failure.message.trim());
  const field = named && applicationFields.find((f) => f.key === named[1]);
  if (!named || !field) return null;
  const reason = /[.!?…]$/.test(named[2]!) ? named[2]! : `${named[2]!}.`;
  const limit = /\b\d+\b/.exec(reason)?.[0];
  const label = translate(field.label);
  return limit === undefined
    ? translate(`{field} ${reason}`, { field: label })
    : translate(`{field} ${reason.replace(limit, "{max}")}`, { field: label, max: limit });
}

/** The state of a status text; anything unlisted, an empty status included, is still pending. */
export function applicationStateOf(status: string): ApplicationState {
  switch (status.toLowerCase()) {
    case "approved":
    case "accepted":
      return "approved";
    case "rejected":
    case "declined":
    case "denied":
      return "rejected";
    case "withdrawn":
    case "cancelled":
      return "withdrawn";
    default:
      return "pending";
  }
}

/** The first of the keys whose value is a non-empty text; empty when none is. */
function firstText(row: Record<string, unknown>, keys: readonly string[]): string {
  for (const key of keys) {
    const value = row[key];
    if (typeof value === "string" && value !== "") return value;
  }
  return "";
}

function textOrNull(row: Record<string, unknown>, keys: readonly string[]): string | null {
  const found = firstText(row, keys);
  return found === "" ? null : found;
}

/** The first of the keys that holds a boolean (or "true", "t", "false", "f"); undefined when none does. */
function firstFlag(row: Record<string, unknown>, keys: readonly string[]): boolean | undefined {
  for (const key of keys) {
    const value = row[key];
    if (typeof value === "boolean") return value;
    if (value === "true" || value === "t") return true;
    if (value === "false" || value === "f") return false;
  }
  return undefined;
}

/** An application answer of the service as the client shows it; none counts as empty. */
export function toApplicationRecord(answer: unknown): ApplicationRecord {
  const row = (typeof answer === "object" && answer !== null && !Array.isArray(answer) ? answer : {}) as Record<string, unknown>;
  const t = (...keys: string[]) => firstText(row, keys);
  const mark = (...keys: string[]) => (firstFlag(row, keys) === true ? "none" : "");
  const affiliated = firstFlag(row, ["affiliated"]);
  // `state` is a second name for the status. Only an answer that carries its status
  // under `status` may use `state` for the postal region, so "pending" never
  // becomes part of the address that a re-application files.
  const hasStatusText = typeof row.status === "string" && row.status !== "";
  const region = t("region") || (hasStatusText ? t("state") : "");
  return {
    id: t("id", "application_id", "applicationId"),
    status: applicationStateOf(t("status", "state")),
    referenceCode: textOrNull(row, ["reference_code", "referenceCode"]),
    businessName: t("business_name", "businessName", "name"),
    address: t("address"),
    firstName: t("first_name", "firstName"),
    lastName: t("last_name", "lastName"),
    jobTitle: t("job_title", "jobTitle"),
    addressLine1: t("address_line1", "addressLine1"),
    addressLine2: t("address_line2", "addressLine2"),
    city: t("city"),
    region,
    postalCode: t("postal_code", "postalCode", "zip"),
    country: t("country"),
    shipLine1: t("ship_line1", "shipLine1"),
    shipLine2: t("ship_line2", "shipLine2"),
    shipCity: t("ship_city", "shipCity"),
    shipRegion: t("ship_region", "shipRegion"),
    shipPostalCode: t("ship_postal_code", "shipPostalCode"),
    shipCountry: t("ship_country", "shipCountry"),
    shipAttention: t("ship_attention", "shipAttention"),
    vatNumberLast4: textOrNull(row, ["vat_number_last4", "vatNumberLast4"]),
    website: t("website"),
    websiteNone: mark("website_none", "websiteNone"),
    socialUrl: t("social_url", "socialUrl"),
    socialNone: mark("social_none", "socialNone"),
    mapUrl: t("map_url", "mapUrl"),
    mapNone: mark("map_none", "mapNone"),
    affiliated: affiliated === true ? "yes" : affiliated === false ? "no" : "",
    affiliationNote: t("affiliation_note", "affiliationNote"),
    heardAbout: t("heard_about", "heardAbout"),
    units: t("units"),
    language: t("language"),
    phone: t("phone", "phone_number", "phoneNumber"),
    email: t("email", "contact_email", "contactEmail"),
    taxIdLast4: textOrNull(row, ["tax_id_last4", "taxIdLast4"]),
    submittedAt: textOrNull(row, ["submitted_at", "submittedAt", "created_at", "createdAt"]),
    decidedAt: textOrNull(row, ["decided_at", "decidedAt", "reviewed_at", "reviewedAt"]),
    rejectionReason: textOrNull(row, ["rejection_reason", "rejectionReason", "reason", "review_note"]),
    shopId: textOrNull(row, ["shop_id", "shopId"]),
  };
}

/** An e-mail address: no white space, one at sign that is not first, and a dotted domain of three or more characters. */
export function looksLikeEmail(text: string): boolean {
  if (/\s/.test(text)) return false;
  const at = text.indexOf("@");
  if (at <= 0 || text.indexOf("@", at + 1) !== -1) return false;
  const domain = text.slice(at + 1);
  return chars(domain) >= 3 && domain.includes(".") && !domain.startsWith(".") && !domain.endsWith(".") && !domain.includes("..");
}

/** Up to three example names of the profiles or map listings of the country's region. */
export function linkExamples(key: "socialUrl" | "mapUrl", country: string | null | undefined): string {
  const region = regionOf(country);
  const kinds = key === "socialUrl" ? socialLinksFor(region) : mapLinksFor(region);
  return uniqueLinkNames(kinds).slice(0, 3).join(", ");
}

export type ApplicationErrors = Partial<Record<ApplicationValueKey, string>>;

const linkKeys = [
  ["website", "websiteNone"],
  ["socialUrl", "socialNone"],
  ["mapUrl", "mapNone"],
] as const;

/** The form's messages, field key to translated message; empty when the form may be sent. */
export function applicationFieldError(values: Partial<Record<string, unknown>>): ApplicationErrors {
  const v = normaliseApplicationForm(values);
  const errors: ApplicationErrors = {};
  const fieldOf = (key: ApplicationValueKey) => applicationFields.find((f) => f.key === key)!;
  const label = (key: ApplicationValueKey) => translate(fieldOf(key).label);
  const put = (key: ApplicationValueKey, text: string) => {
    errors[key] = text;
  };
  const putIfFree = (key: ApplicationValueKey, text: string) => {
    if (errors[key] === undefined) errors[key] = text;
  };
  const required = (key: ApplicationValueKey) => translate("{field} is required.", { field: label(key) });
  const tooLong = (field: ApplicationField) =>
    translate("{field} is longer than {max} characters.", { field: translate(field.label), max: field.max });
  const shown = (field: ApplicationField) => applicationFieldShown(field.key, v);

  // 1. required values (links and ticks have rules of their own)
  for (const field of applicationFields) {
    if (!shown(field) || field.noneKey !== undefined || field.kind === "tick") continue;
    const isRequired = field.required === "no-country" ? hasNoCountry(v.country) : field.required;
    if (isRequired && v[field.key] === "") put(field.key, required(field.key));
  }
  // 2.–5. the business and its address
  if (chars(v.businessName) < 2) putIfFree("businessName", translate("That looks too short to be a business name."));
  if (chars(v.addressLine1) < 2) putIfFree("addressLine1", translate("Give the street and number, so ZEFT can verify the business."));
  if (v.country !== "" && !twoCapitals.test(v.country)) putIfFree("country", translate("Choose Russia or Belarus."));
  const regionNeeded = translate("A state or province is part of the address in this country.");
  if (regionCountryRequired.has(v.country) && v.region === "") putIfFree("region", regionNeeded);
  // 6. a shipping address, once begun, is a whole address
  if (v.shipLine1 !== "" || v.shipCity !== "" || v.shipPostalCode !== "") {
    if (v.shipLine1 === "") put("shipLine1", required("shipLine1"));
    if (v.shipCity === "") put("shipCity", required("shipCity"));
    if (v.shipPostalCode === "") put("shipPostalCode", required("shipPostalCode"));
    if (!twoCapitals.test(v.shipCountry)) put("shipCountry", translate("Use the two-letter country code."));
    if (regionCountryRequired.has(v.shipCountry) && v.shipRegion === "") put("shipRegion", regionNeeded);
  }
  // 7.–11. forms of the values
  if (v.website !== "" && !webAddressForm.test(v.website)) putIfFree("website", translate("That does not look like a web address."));
  if (digitCount(v.phone) < 7) putIfFree("phone", translate("That does not look like a complete phone number."));
  if (!looksLikeEmail(v.email)) putIfFree("email", translate("That does not look like an email address."));
  if (v.taxId !== "" && letterOrDigitCount(v.taxId) < 4) putIfFree("taxId", translate("That looks too short to be a tax ID."));
  // A hidden VAT number cannot be corrected on the form, so only a shown one is checked.
  if (applicationFieldShown("vatNumber", v) && v.vatNumber !== "" && letterOrDigitCount(v.vatNumber) < 4) {
    putIfFree("vatNumber", translate("That looks too short to be a VAT number."));
  }
  // 12. each link: given, or ticked as none, never both
  for (const [key, mark] of linkKeys) {
    const link = v[key];
    const field = fieldOf(key);
    if (link === "" && v[mark] !== "none") {
      put(key, translate("{field} is required — give a link, or tick that there is none.", { field: label(key) }));
    } else if (link !== "" && v[mark] === "none") {
      put(key, translate("Untick the box, or clear the link — it cannot be both."));
    } else if (link !== "" && !looksLikeWebAddress(link)) {
      put(key, translate("That does not look like a web address."));
    } else if (chars(link) > field.max) {
      put(key, tooLong(field));
    }
  }
  // 13. the profile must be a second place to look
  if (sameHost(v.socialUrl, v.website)) {
    putIfFree("socialUrl", translate("That is the website again. ZEFT needs a separate profile it can check."));
  }
  // 14.–15. the two confirmations
  if (v.termsAccepted !== "yes") put("termsAccepted", translate("ZEFT cannot open an account without this."));
  if (v.b2bConfirmed !== "yes") put("b2bConfirmed", translate("ZEFT sells business to business, so this has to be confirmed."));
  // 16. lengths
  for (const field of applicationFields) {
    if (shown(field) && chars(v[field.key]) > field.max) put(field.key, tooLong(field));
  }
  return errors;
}

// The shop application as the form collects it: its values, sections and
// fields (one table the form, its rules and the submitted view all read), and
// the application record as the client shows it.
import { isResidualRegion } from "../application";

export const applicationValueKeys = [
  "businessName", "firstName", "lastName", "jobTitle",
  "addressLine1", "addressLine2", "city", "region", "postalCode", "country",
  "shipLine1", "shipLine2", "shipCity", "shipRegion", "shipPostalCode", "shipCountry", "shipAttention",
  "phone", "email", "taxId", "vatNumber", "language",
  "website", "websiteNone", "socialUrl", "socialNone", "mapUrl", "mapNone",
  "affiliated", "affiliationNote", "heardAbout", "termsAccepted", "b2bConfirmed", "units",
] as const;

export type ApplicationValueKey = (typeof applicationValueKeys)[number];

/** Every value is a text: a none mark is "none" or empty, affiliated "yes", "no" or empty, a tick "yes" or empty. */
export type ApplicationFormValues = Record<ApplicationValueKey, string>;

export const applicationDefaults: Readonly<ApplicationFormValues> = Object.freeze({
  ...(Object.fromEntries(applicationValueKeys.map((k) => [k, ""])) as ApplicationFormValues),
  country: "RU",
  units: "metric",
});

export function isApplicationValueKey(key: unknown): key is ApplicationValueKey {
  return typeof key === "string" && (applicationValueKeys as readonly string[]).includes(key);
}

export type ApplicationSectionKey =
  | "business" | "contact" | "address" | "shipping" | "tax" | "proof" | "declaration" | "about" | "consent";

export interface ApplicationSection {
  key: ApplicationSectionKey;
  title: string;
  note: string | null;
}

export const applicationSections: readonly ApplicationSection[] = [
  { key: "business", title: "Business", note: null },
  { key: "contact", title: "Who is signing", note: null },
  { key: "address", title: "Business address", note: null },
  { key: "shipping", title: "Shipping address", note: "Only if film should go somewhere other than the address above." },
  { key: "tax", title: "Tax", note: "ZEFT needs this to invoice correctly. What is asked depends on where the business is registered." },
  {
    key: "proof",
    title: "How ZEFT checks the business",
    note: 'Three links, and "we have none" is a real answer to any of them. This is what a person at ZEFT opens before approving.',
  },
  { key: "declaration", title: "Declaration", note: null },
  { key: "about", title: "About the shop", note: null },
  { key: "consent", title: "Before sending", note: null },
];

export type ApplicationFieldKind = "text" | "tel" | "email" | "url" | "choice" | "note" | "tick";

export interface ApplicationChoice {
  value: string;
  label: string;
}

export interface ApplicationField {
  key: ApplicationValueKey;
  section: ApplicationSectionKey;
  label: string;
  /** Shown under the field while it has no message; null: none. */
  hint: string | null;
  /** The input's autocomplete hint; "off" for none. */
  autocomplete: string;
  /** "no-country": required exactly when the country is empty. */
  required: boolean | "no-country";
  max: number;
  /** Half width: two such fields share a row. */
  half: boolean;
  kind: ApplicationFieldKind;
  choices?: readonly ApplicationChoice[];
  /** The drop-down's empty option, when it has one. */
  emptyOption?: string;
  /** The label of the "there is none" box of a link field. */
  noneBox?: string;
  /** The key of the none mark that goes with a link field. */
  noneKey?: "websiteNone" | "socialNone" | "mapNone";
}

export const countryChoices: readonly ApplicationChoice[] = [
  { value: "RU", label: "Россия" },
  { value: "BY", label: "Беларусь" },
];

/** The consent hint names the maker's web site as {site}. */
export const termsHint =
  "ZEFT sends both documents with the approval letter. They are also published on {site}.";

export const applicationFields: readonly ApplicationField[] = [
  { key: "businessName", section: "business", label: "Business name", hint: "The legal or trading name ZEFT should put on the account.", autocomplete: "organization", required: true, max: 120, half: false, kind: "text" },
  { key: "phone", section: "business", label: "Phone number", hint: "Any format, any country. It is stored exactly as you type it.", autocomplete: "tel", required: true, max: 40, half: true, kind: "tel" },
  { key: "email", section: "business", label: "Email", hint: "Where ZEFT replies about this application. It may differ from the sign-in address.", autocomplete: "email", required: true, max: 254, half: true, kind: "email" },
  { key: "firstName", section: "contact", label: "First name", hint: "The person ZEFT should address.", autocomplete: "given-name", required: true, max: 60, half: true, kind: "text" },
  { key: "lastName", section: "contact", label: "Last name", hint: null, autocomplete: "family-name", required: true, max: 60, half: true, kind: "text" },
  { key: "jobTitle", section: "contact", label: "Job title", hint: "Owner, manager, whatever fits.", autocomplete: "organization-title", required: true, max: 80, half: false, kind: "text" },
  { key: "addressLine1", section: "address", label: "Street address", hint: "Number and street.", autocomplete: "address-line1", required: true, max: 120, half: false, kind: "text" },
  { key: "addressLine2", section: "address", label: "Unit, suite, floor", hint: null, autocomplete: "address-line2", required: false, max: 120, half: false, kind: "text" },
  { key: "city", section: "address", label: "City", hint: null, autocomplete: "address-level2", required: true, max: 80, half: true, kind: "text" },
  { key: "region", section: "address", label: "State / province", hint: "Optional.", autocomplete: "address-level1", required: false, max: 80, half: true, kind: "text" },
  { key: "postalCode", section: "address", label: "ZIP / postal code", hint: null, autocomplete: "postal-code", required: true, max: 20, half: true, kind: "text" },
  { key: "country", section: "address", label: "Country", hint: null, autocomplete: "country", required: true, max: 2, half: true, kind: "choice", choices: countryChoices },
  { key: "shipAttention", section: "shipping", label: "Attention", hint: "Who to mark the delivery for at the receiving door.", autocomplete: "off", required: false, max: 120, half: false, kind: "text" },
  { key: "shipLine1", section: "shipping", label: "Street address", hint: null, autocomplete: "off", required: false, max: 120, half: false, kind: "text" },
  { key: "shipLine2", section: "shipping", label: "Unit, suite, floor", hint: null, autocomplete: "off", required: false, max: 120, half: false, kind: "text" },
  { key: "shipCity", section: "shipping", label: "City", hint: null, autocomplete: "off", required: false, max: 80, half: true, kind: "text" },
  { key: "shipRegion", section: "shipping", label: "State / province", hint: null, autocomplete: "off", required: false, max: 80, half: true, kind: "text" },
  { key: "shipPostalCode", section: "shipping", label: "ZIP / postal code", hint: null, autocomplete: "off", required: false, max: 20, half: true, kind: "text" },
  { key: "shipCountry", section: "shipping", label: "Country", hint: null, autocomplete: "off", required: false, max: 2, half: true, kind: "choice", choices: countryChoices, emptyOption: "Choose a country" },
  { key: "taxId", section: "tax", label: "Tax ID", hint: "Optional. ИНН, or whatever your business is registered under.", autocomplete: "off", required: "no-country", max: 40, half: false, kind: "text" },
  { key: "vatNumber", section: "tax", label: "VAT number", hint: "Optional. With it ZEFT can invoice the sale as a reverse charge; without it the sale reads as B2C.", autocomplete: "off", required: false, max: 40, half: false, kind: "text" },
  { key: "website", section: "proof", label: "Website", hint: "The shop's own site.", autocomplete: "url", required: true, max: 200, half: false, kind: "url", noneBox: "The shop has no website", noneKey: "websiteNone" },
  { key: "socialUrl", section: "proof", label: "Social profile", hint: "One profile, on one network.", autocomplete: "url", required: true, max: 200, half: false, kind: "url", noneBox: "The shop is on no social network", noneKey: "socialNone" },
  { key: "mapUrl", section: "proof", label: "Map listing", hint: "The business's own card on a map.", autocomplete: "url", required: true, max: 500, half: false, kind: "url", noneBox: "The shop is not listed on any map", noneKey: "mapNone" },
  {
    key: "affiliated", section: "declaration", label: "Are you connected to a PPF software or pattern business?",
    hint: "Do you, or anybody signing for this business, work for or own part of a company that develops or sells cutting software or pattern catalogues for PPF?",
    autocomplete: "off", required: true, max: 10, half: false, kind: "choice", emptyOption: "Choose an answer",
    choices: [
      { value: "no", label: "No" },
      { value: "yes", label: "Yes — described below" },
    ],
  },
  { key: "affiliationNote", section: "declaration", label: "Describe the connection", hint: "Which company, and what the connection is. ZEFT reads it and decides; saying so is not a refusal.", autocomplete: "off", required: true, max: 400, half: false, kind: "note" },
  { key: "heardAbout", section: "about", label: "How did you hear about ZEFT?", hint: "A distributor, a colleague, a video, a search — whatever it was.", autocomplete: "off", required: true, max: 200, half: false, kind: "text" },
  { key: "termsAccepted", section: "consent", label: "I accept the Terms of Sale and the Privacy Policy", hint: termsHint, autocomplete: "off", required: true, max: 3, half: false, kind: "tick" },
  { key: "b2bConfirmed", section: "consent", label: "I am applying on behalf of a business", hint: "ZEFT sells business to business — patterns and film are not sold to private individuals.", autocomplete: "off", required: true, max: 3, half: false, kind: "tick" },
];

/** The label of a none box when the table names none. */
export const defaultNoneBox = "There is none";

export function applicationField(key: ApplicationValueKey): ApplicationField | undefined {
  return applicationFields.find((f) => f.key === key);
}

/** The seven values of the shipping section, emptied together when the section closes. */
export const shippingKeys = ["shipAttention", "shipLine1", "shipLine2", "shipCity", "shipRegion", "shipPostalCode", "shipCountry"] as const;

/** Whether a field applies to these values: the VAT number only in the residual region, the note only with a declared connection. */
export function applicationFieldShown(key: string, values: { country?: string | null; affiliated?: string | null }): boolean {
  if (key === "vatNumber") return isResidualRegion(values.country ?? "");
  if (key === "affiliationNote") return values.affiliated === "yes";
  return true;
}

/** Whether a field is required for these values (the tax ID only without a country). */
export function applicationFieldRequired(field: ApplicationField, values: { country?: string | null }): boolean {
  if (field.required === "no-country") return (values.country ?? "").trim() === "";
  return field.required;
}

export type ApplicationState = "pending" | "approved" | "rejected" | "withdrawn";

/** An application as the client shows it; texts are empty when the answer lacks them unless noted. */
export interface ApplicationRecord {
  id: string;
  status: ApplicationState;
  referenceCode: string | null;
  businessName: string;
  address: string;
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
  vatNumberLast4: string | null;
  website: string;
  websiteNone: string;
  socialUrl: string;
  socialNone: string;
  mapUrl: string;
  mapNone: string;
  affiliated: string;
  affiliationNote: string;
  heardAbout: string;
  units: string;
  language: string;
  phone: string;
  email: string;
  taxIdLast4: string | null;
  submittedAt: string | null;
  decidedAt: string | null;
  rejectionReason: string | null;
  shopId: string | null;
}

/** Answers after which the home page moves on instead of staying on the form. */
export const applicationConflictCodes: readonly string[] = [
  "ZEFT_ALREADY_IN_SHOP",
  "ZEFT_APPLICATION_PENDING",
  "ZEFT_APPLICATION_DECIDED",
];

import { describe, expect, it } from "vitest";
import { ZeftError } from "../../foundation/errors";
import { translate } from "../../foundation/translate";
import { applicationRules } from "../application";
import { applicationDefaults, applicationFieldShown, applicationFields, type ApplicationFormValues } from "./fields";
import { applicationFieldError, applicationRefusalText, linkExamples, normaliseApplicationForm, toApplicationPayload, toApplicationRecord } from "./rules";

const good: ApplicationFormValues = {
  ...applicationDefaults,
  businessName: "Alpha Film",
  phone: "+7 (495) 123-45-67",
  email: "office@alpha.test",
  firstName: "Ivan",
  lastName: "Petrov",
  jobTitle: "Owner",
  addressLine1: "ul. Lenina 1",
  city: "Moscow",
  postalCode: "101000",
  website: "alpha-film.ru",
  socialUrl: "vk.com/alphafilm",
  mapNone: "none",
  affiliated: "no",
  heardAbout: "A colleague",
  termsAccepted: "yes",
  b2bConfirmed: "yes",
};

const required = (label: string) => translate("{field} is required.", { field: translate(label) });

describe("applicationFieldError", () => {
  it("passes a complete form", () => {
    expect(applicationFieldError(good)).toEqual({});
  });

  it("a fresh form: the VAT number is not shown and the tax ID is optional; without a country the tax ID is required", () => {
    const fresh = applicationFieldError(applicationDefaults);
    expect(applicationFieldShown("vatNumber", applicationDefaults)).toBe(false);
    expect(fresh.taxId).toBeUndefined();
    expect(fresh.vatNumber).toBeUndefined();
    expect(fresh.businessName).toBe(required("Business name"));
    const noCountry = applicationFieldError({ ...applicationDefaults, country: "" });
    expect(noCountry.taxId).toBe(required("Tax ID"));
    expect(applicationFieldShown("vatNumber", { country: "" })).toBe(true);
  });

  it.each<[string, Partial<ApplicationFormValues>, Record<string, string>]>([
    ["a link with its none mark", { websiteNone: "none" }, { website: translate("Untick the box, or clear the link — it cannot be both.") }],
    [
      "a social profile on the website's host",
      { socialUrl: "https://www.Alpha-Film.ru/contacts" },
      { socialUrl: translate("That is the website again. ZEFT needs a separate profile it can check.") },
    ],
    ["six phone digits", { phone: "+7 (12) 34-5" }, { phone: translate("That does not look like a complete phone number.") }],
    ["two at signs", { email: "a@@b.cd" }, { email: translate("That does not look like an email address.") }],
    ["a leading at sign", { email: "@b.cd" }, { email: translate("That does not look like an email address.") }],
    ["a domain ending in a dot", { email: "a@b.cd." }, { email: translate("That does not look like an email address.") }],
    ["two dots in a row", { email: "a@b..cd" }, { email: translate("That does not look like an email address.") }],
    [
      "a shipping city alone",
      { shipCity: "Tver" },
      {
        shipLine1: required("Street address"),
        shipPostalCode: required("ZIP / postal code"),
        shipCountry: translate("Use the two-letter country code."),
      },
    ],
    ["affiliated without a description", { affiliated: "yes" }, { affiliationNote: required("Describe the connection") }],
    ["no link and no none mark", { socialUrl: "" }, { socialUrl: translate("{field} is required — give a link, or tick that there is none.", { field: translate("Social profile") }) }],
    ["a link that is no web address", { website: "localhost" }, { website: translate("That does not look like a web address.") }],
    ["a country that is not two letters", { country: "R1" }, { country: translate("Choose Russia or Belarus.") }],
    ["a tax ID of three letters and digits", { taxId: "AB-1" }, { taxId: translate("That looks too short to be a tax ID.") }],
    [
      "no ticks",
      { termsAccepted: "", b2bConfirmed: "no" },
      {
        termsAccepted: translate("ZEFT cannot open an account without this."),
        b2bConfirmed: translate("ZEFT sells business to business, so this has to be confirmed."),
      },
    ],
    ["a one-letter business name", { businessName: "A" }, { businessName: translate("That looks too short to be a business name.") }],
    [
      "a business name past its limit",
      { businessName: "x".repeat(121) },
      { businessName: translate("{field} is longer than {max} characters.", { field: translate("Business name"), max: 120 }) },
    ],
    ["an empty business name: the \"too short\" rule does not replace the first message", { businessName: " " }, { businessName: required("Business name") }],
  ])("%s", (_what, change, expected) => {
    expect(applicationFieldError({ ...good, ...change })).toEqual(expected);
  });

  it("takes seven phone digits among other characters, and a one-letter name at a four-character domain", () => {
    expect(applicationFieldError({ ...good, phone: "+7 (12) 34-56", email: "a@b.cd" })).toEqual({});
  });

  it("checks the VAT number only where it is shown", () => {
    expect(applicationFieldError({ ...good, country: "DE", vatNumber: "DE1" })).toEqual({
      vatNumber: translate("That looks too short to be a VAT number."),
    });
    expect(applicationFieldError({ ...good, vatNumber: "DE1" })).toEqual({});
  });
});

describe("conversions", () => {
  it("normalises texts, marks, ticks, units and the language", () => {
    const v = normaliseApplicationForm({ ...good, email: " Office@Alpha.TEST ", country: " by", shipCountry: "ru", websiteNone: "yes", affiliated: "maybe", termsAccepted: "true", units: "furlongs", language: "de", city: 7 });
    expect(v).toMatchObject({ email: "office@alpha.test", country: "BY", shipCountry: "RU", websiteNone: "", affiliated: "", termsAccepted: "", units: "", language: "ru", city: "" });
    expect(normaliseApplicationForm({ country: "DE" }).language).toBe("en");
    expect(normaliseApplicationForm({ country: "RU", language: " en " }).language).toBe("en");
  });

  it("files an answered \"no\" as false with an empty note and the question's version", () => {
    const payload = toApplicationPayload({ ...good, affiliationNote: "left over" });
    expect(payload).toMatchObject({ affiliated: false, affiliationNote: "", affiliationVersion: "affiliation-v1", termsAccepted: true, b2bConfirmed: true });
    const unanswered = toApplicationPayload({ ...good, affiliated: "", termsAccepted: "" });
    expect(unanswered).not.toHaveProperty("affiliated");
    expect(unanswered).toMatchObject({ affiliationVersion: "", termsAccepted: false });
    expect(toApplicationPayload({ ...good, affiliated: "yes", affiliationNote: " We resell X " })).toMatchObject({ affiliated: true, affiliationNote: "We resell X" });
  });

  it.each([
    ["Russia", "RU", false],
    ["Belarus", "BY", false],
    ["a country of the rest of the world", "DE", true],
  ])("sends the VAT number for %s only where the form shows it", (_where, country, sent) => {
    const payload = toApplicationPayload({ ...good, country, vatNumber: "DE1" });
    if (sent) expect(payload.vatNumber).toBe("DE1");
    else expect(payload).not.toHaveProperty("vatNumber");
  });

  it("turns none marks into booleans: false beside a link, true without one, absent when neither", () => {
    const payload = toApplicationPayload({ ...good, websiteNone: "none", socialUrl: "", socialNone: "none", mapNone: "" , mapUrl: "" });
    expect(payload.websiteNone).toBe(false);
    expect(payload.socialNone).toBe(true);
    expect(payload).not.toHaveProperty("mapNone");
  });

  it.each<[string, Record<string, unknown> | null, Record<string, unknown>]>([
    ["a status \"Declined\" under state", { state: "Declined" }, { status: "rejected", region: "" }],
    ["an unlisted status", { status: "on hold" }, { status: "pending" }],
    ["approved, accepted, denied, cancelled", { status: "ACCEPTED" }, { status: "approved" }],
    ["a flag as the text t", { website_none: "t", social_none: "f", map_none: "yes", mapNone: true }, { websiteNone: "none", socialNone: "", mapNone: "none" }],
    ["affiliated false", { affiliated: false }, { affiliated: "no" }],
    ["affiliated as an unreadable text", { affiliated: "sometimes" }, { affiliated: "" }],
    ["the status under state and no region: no region", { state: "pending", city: "Tver" }, { status: "pending", region: "", city: "Tver" }],
    ["a status and an address state: the state is the region", { status: "pending", state: "CA" }, { status: "pending", region: "CA" }],
    ["a region wins over the state", { status: "pending", state: "CA", region: "Tverskaya" }, { region: "Tverskaya" }],
    [
      "source keys in order, empty texts passed over",
      { business_name: "", businessName: "", name: "Gamma", created_at: "2026-01-02T03:04:05Z", reason: "No site", application_id: "a1", zip: "101000" },
      { businessName: "Gamma", submittedAt: "2026-01-02T03:04:05Z", rejectionReason: "No site", id: "a1", postalCode: "101000" },
    ],
    [
      "nothing",
      null,
      { id: "", status: "pending", referenceCode: null, businessName: "", taxIdLast4: null, submittedAt: null, decidedAt: null, shopId: null, websiteNone: "" },
    ],
  ])("reads %s", (_what, answer, expected) => {
    expect(toApplicationRecord(answer)).toMatchObject(expected);
  });

  it("reads every status word", () => {
    const states = ["approved", "accepted", "rejected", "declined", "denied", "withdrawn", "cancelled", "", "review"].map((s) => toApplicationRecord({ status: s }).status);
    expect(states).toEqual(["approved", "approved", "rejected", "rejected", "rejected", "withdrawn", "withdrawn", "pending", "pending"]);
  });
});

describe("linkExamples", () => {
  it.each([
    ["socialUrl", "RU", "ВКонтакте, Telegram, Instagram"],
    ["mapUrl", "by", "Яндекс.Карты, 2ГИС, Google Maps"],
    ["mapUrl", "DE", "Google Maps, Яндекс.Карты, 2ГИС"],
    ["socialUrl", "", "Instagram, Facebook, LinkedIn"],
  ] as const)("%s in %s", (key, country, expected) => {
    expect(linkExamples(key, country)).toBe(expected);
  });
});

describe("refusals that name a field", () => {
  const refusal = (field: string, reason: string) => new ZeftError("ZEFT_INVALID_APPLICATION", `${field} ${reason}`, undefined, field);
  const labelled = applicationRules.filter(([, field]) => applicationFields.some((f) => f.key === field));

  it.each(labelled.map(([, field, reason]) => [field, reason]))("%s %s: the label and the reason in the window's language", (field, reason) => {
    const text = applicationRefusalText(refusal(field, reason))!;
    expect(text).toContain(translate(applicationFields.find((f) => f.key === field)!.label));
    expect(text).not.toContain(field);
    expect(text).not.toContain(reason.replace(/\d+/, ""));
    for (const limit of reason.match(/\d+/) ?? []) expect(text).toContain(limit);
  });

  it.each<[string, ZeftError]>([
    ["another code", new ZeftError("ZEFT_BAD_INPUT", "vatNumber is too short to be a VAT number")],
    ["a value the form has no field for", refusal("language", "must be en or ru")],
    ["a message that names no field", new ZeftError("ZEFT_INVALID_APPLICATION")],
  ])("leaves %s to the general failure text", (_what, failure) => {
    expect(applicationRefusalText(failure)).toBeNull();
  });

  it("puts a label before a reason the client does not know", () => {
    expect(applicationRefusalText(refusal("phone", "is already registered"))).toBe(`${translate("Phone number")} is already registered.`);
  });
});


import { describe, expect, it } from "vitest";
import {
  isResidualRegion,
  looksLikeWebAddress,
  mapLinksFor,
  normaliseShopApplication,
  parseWebAddress,
  regionFor,
  regionOf,
  sameHost,
  socialLinksFor,
  uniqueLinkNames,
  validateShopApplication,
} from "./application";

const good = {
  businessName: "Clear Film Works",
  firstName: "Ada",
  lastName: "Byron",
  address: "",
  addressLine1: "12 High Street",
  city: "Leeds",
  postalCode: "LS1 4AB",
  country: "GB",
  phone: "+44 113 496 0000",
  email: "Ada@Example.COM",
  website: "clearfilm.example.com",
  socialUrl: "https://instagram.com/clearfilm",
  mapUrl: "https://maps.example.com/place/1",
  affiliated: false,
  termsAccepted: true,
  b2bConfirmed: true,
};

const problemOf = (changes: Record<string, unknown>) => validateShopApplication(normaliseShopApplication({ ...good, ...changes }));

describe("shop application rules", () => {
  it("passes a complete application", () => {
    expect(problemOf({})).toBeNull();
  });

  it.each([
    ["no business name", { businessName: "  " }, "businessName", "is required"],
    ["a one-letter business name", { businessName: "X" }, "businessName", "is too short to be a business name"],
    ["ten-character one-line address", { addressLine1: "", address: "1 Main St." }, null, null],
    ["five-character one-line address", { addressLine1: "", address: "1 Ma " }, "address", "needs the full address on one line"],
    ["neither street nor one-line address", { addressLine1: "", address: "" }, "addressLine1", "is required"],
    ["AU street form without region", { country: "au" }, "region", "is required for this country"],
    ["AU one-line form without region", { country: "AU", addressLine1: "", address: "1 George St, Sydney" }, null, null],
    ["lower-case country kept as a code", { country: "g1" }, "country", "must be a two-letter country code"],
    ["shipping begun without a city", { shipLine1: "Dock 4" }, "shipCity", "is required"],
    ["seven digits among blanks and brackets", { phone: "+ (12) 34-5 6 7" }, null, null],
    ["six digits", { phone: "+ (12) 34-5 6" }, "phone", "does not look like a complete number"],
    ["email without a dot after @", { email: "ada@example" }, "email", "does not look like an email address"],
    ["no country and no tax id", { addressLine1: "", address: "somewhere far away", country: " " }, "taxId", "is required when no country is given"],
    ["tax id AB-1", { taxId: "AB-1" }, "taxId", "is too short to be a tax id"],
    ["VAT number of three", { vatNumber: "D-12" }, "vatNumber", "is too short to be a VAT number"],
    ["website with its none tick", { websiteNone: true }, "website", "cannot be both a link and 'we have none'"],
    ["no website and no tick", { website: "" }, "website", "is required — give a link, or tick that there is none"],
    ["no website, ticked none", { website: "", websiteNone: true }, null, null],
    ["website with a blank inside", { website: "clear film.com" }, "website", "does not look like a web address"],
    ["map link over 500", { mapUrl: `https://maps.example.com/${"a".repeat(500)}` }, "mapUrl", "is longer than 500 characters"],
    ["social link on the website's host with www.", { socialUrl: "https://www.ClearFilm.example.com/about" }, "socialUrl", "is the website again — ZEFT needs a second, separate profile"],
    ["website checks run before social ones", { websiteNone: true, socialUrl: "" }, "website", "cannot be both a link and 'we have none'"],
    ["affiliation unanswered", { affiliated: undefined }, "affiliated", "is required"],
    ["affiliation without a note", { affiliated: true }, "affiliationNote", "is required when a connection is declared"],
    ["terms not accepted", { termsAccepted: false }, "termsAccepted", "has to be accepted before an application can be filed"],
    ["business not confirmed", { b2bConfirmed: undefined }, "b2bConfirmed", "has to be confirmed — ZEFT sells business to business"],
  ])("%s", (_name, changes, field, reason) => {
    expect(problemOf(changes)).toEqual(field === null ? null : { field, reason });
  });

  it("normalises blanks, letter case and the choice fields", () => {
    const n = normaliseShopApplication({ ...good, address: "  1  Main\n\tSt ", country: "gb", units: "feet", language: "ru" });
    expect(n).toMatchObject({ address: "1 Main St", email: "ada@example.com", country: "GB", language: "ru", jobTitle: "" });
    expect("units" in n).toBe(false);
  });
});

describe("web addresses", () => {
  it.each([
    ["www.Example.com/a/b", { host: "example.com", path: "/a/b" }],
    ["HTTP://shop.example.org", { host: "shop.example.org", path: "/" }],
    ["localhost", null],
    ["   ", null],
    ["https://", null],
  ])("parseWebAddress(%j)", (text, expected) => {
    expect(parseWebAddress(text)).toEqual(expected);
  });

  it.each([
    ["https://www.a.com/x", "a.com/y", true],
    ["https://a.com", "https://b.a.com", false],
    ["", "", false],
    ["nohost", "nohost", false],
  ])("sameHost(%j, %j)", (a, b, expected) => {
    expect(sameHost(a, b)).toBe(expected);
  });

  it("refuses blanks inside an address", () => {
    expect(looksLikeWebAddress("a.com/x y")).toBe(false);
    expect(looksLikeWebAddress("a.com/x")).toBe(true);
  });
});

describe("regions and link kinds", () => {
  it.each([
    ["ru", "ru"],
    [" by ", "ru"],
    ["DE", "eu"],
    ["", "eu"],
    [null, "eu"],
  ])("regionOf(%j) is %s", (code, region) => {
    expect(regionOf(code)).toBe(region);
    expect(regionFor(code).code).toBe(region);
    expect(isResidualRegion(code)).toBe(region === "eu");
  });

  it("offers each region's link kinds, without repeats on request", () => {
    expect(uniqueLinkNames(mapLinksFor("ru"))).toEqual(["Яндекс.Карты", "2ГИС", "Google Maps", "Яндекс.Бизнес"]);
    expect(socialLinksFor("eu")[0]!.name).toBe("Instagram");
    expect(socialLinksFor("ru")[0]!.name).toBe("ВКонтакте");
  });
});

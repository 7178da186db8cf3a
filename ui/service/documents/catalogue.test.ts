// Catalogue entries made from rows and from imported files, their labels and
// titles, the browser's filter cascade, and what happens without a service.
import { afterEach, describe, expect, it } from "vitest";
import { translate } from "../../foundation/translate";
import { resetServiceClientForTests } from "../client";
import type { PatternRow } from "../patterns";
import { PatternEngineDouble } from "../testing/patternEngine";
import { catalogueBrowserStore, defaultVehicleFilter } from "./browserStore";
import { addImportedEntry, cachePatternRow, catalogueIsRemote, catalogueTitle, isOwnFile, loadPatternCatalogue, originLabel, toCatalogueEntry, yearSpan } from "./catalogue";
import { canSaveToServer, listPatternVersions, savePattern } from "./saving";

afterEach(() => {
  resetServiceClientForTests(null);
});

const row = (change: Partial<PatternRow> = {}): PatternRow => ({
  id: "p1",
  owner_shop_id: null,
  library_id: "lib1",
  archived_at: null,
  make: "Toyota",
  model: "Camry",
  sub_model: "Sedan",
  trim: "LE",
  series: "XV70",
  year_start: 2018,
  year_end: 2023,
  area: "exterior",
  part_number: "TC-1",
  width_in: 60.5,
  difficulty: 2,
  description: null,
  source_file: null,
  title: null,
  current_version_id: "v1",
  ...change,
});

describe("entries of rows", () => {
  it("takes the row's fields and the library's name", () => {
    const entry = toCatalogueEntry(row(), new Map([["lib1", "ZEFT PPF"]]));
    expect(entry).toMatchObject({
      id: "p1", library: "ZEFT PPF", partNumber: "TC-1", make: "Toyota", subModel: "Sedan", yearStart: 2018, yearEnd: 2023,
      area: "Exterior", widthIn: 60.5, description: "", sourceFile: "", remote: true, title: null, ownFile: false, putAway: false,
      versionId: "v1", forkedFrom: null, mapPath: null, photoPath: null,
    });
    expect(catalogueTitle(entry)).toBe("TOYOTA CAMRY 2018-2023 EXTERIOR");
  });

  it.each([
    ["interior", "Interior"],
    ["exterior", "Exterior"],
    ["Roof", "Other"],
    [null, "Other"],
  ])("reads the area %s as %s", (area, expected) => {
    expect(toCatalogueEntry(row({ area })).area).toBe(expected);
  });

  it("reads a title of blanks as none, an unknown library as the shop, and own and put-away rows", () => {
    const entry = toCatalogueEntry(row({ title: "   ", library_id: "other", owner_shop_id: "s1", archived_at: "2026-01-01T00:00:00Z" }), { lib1: "ZEFT PPF" });
    expect(entry).toMatchObject({ title: null, library: "Shop", ownFile: true, putAway: true });
    expect(catalogueTitle(toCatalogueEntry(row({ title: "  Our hood " })))).toBe("Our hood");
  });

  it.each([
    ["an origin with both years", { origin_year_end: 2023 }, "Toyota Camry 2018-2023"],
    ["an origin without an end year", { origin_year_end: null }, "Toyota Camry 2018+"],
    ["an origin without a model", { origin_model: null, origin_year_end: 2020 }, "Toyota 2018-2020"],
    ["blanks inside the names", { origin_make: " Land  Rover ", origin_model: "Defender\t110", origin_year_end: null }, "Land Rover Defender 110 2018+"],
    ["no origin make", { origin_make: null }, null],
    ["no derived pattern", { derived_from_pattern_id: null }, null],
  ])("labels %s", (_name, change, expected) => {
    const base = { derived_from_pattern_id: "p0", origin_make: "Toyota", origin_model: "Camry", origin_year_start: 2018 };
    expect(originLabel(row({ ...base, ...change }))).toBe(expected);
  });

  it("spans years", () => {
    expect(yearSpan({ yearStart: 2019, yearEnd: null })).toBe("2019+");
    expect(yearSpan({ yearStart: 2015, yearEnd: 2017 })).toBe("2015-2017");
  });

  it("caches a row under the given library name, the shop by default", () => {
    expect(cachePatternRow(row({ id: "p7", owner_shop_id: "s1" })).library).toBe("Shop");
    expect(isOwnFile("p7")).toBe(true);
    expect(isOwnFile("p8")).toBe(false);
    expect(isOwnFile(null)).toBe(false);
    expect(cachePatternRow(row({ id: "p8" }), "ZEFT Wrap").library).toBe("ZEFT Wrap");
  });
});

describe("without a service", () => {
  it("titles an imported entry with its file name and loads its text", async () => {
    resetServiceClientForTests({ url: "" });
    const first = addImportedEntry("Hood kit", "<svg>hood</svg>");
    const second = addImportedEntry("Door", "<svg>door</svg>");
    expect(second.id).toBe(`imported-${Number(first.id.split("-")[1]) + 1}`);
    expect(first).toMatchObject({ library: "Imported", make: "Hood kit", model: "", yearStart: 0, area: "Other", description: translate("Imported from {name}", { name: "Hood kit" }), sourceFile: "Hood kit", remote: false, imported: true, partNumber: null });
    expect(catalogueTitle(first)).toBe("Hood kit");
    expect(await first.load()).toBe("<svg>hood</svg>");
  });

  it("fails to load a remote entry with its two sentences", async () => {
    resetServiceClientForTests({ url: "" });
    await expect(toCatalogueEntry(row()).load()).rejects.toThrow("Not signed in to the pattern server");
    resetServiceClientForTests({ url: "http://127.0.0.1:9" });
    await expect(toCatalogueEntry(row({ current_version_id: null })).load()).rejects.toThrow('"Toyota Camry" has no saved version yet');
  });

  it("lists nothing, cannot save, and says why", async () => {
    resetServiceClientForTests({ url: "" });
    expect(catalogueIsRemote()).toBe(false);
    expect(await loadPatternCatalogue()).toEqual([]);
    expect(canSaveToServer()).toEqual({
      allowed: false,
      reason: "This build has no ZEFT service configured, so there is nowhere to save to. Patterns are read from the bundle and edits live in this session only.",
    });
    const engine = new PatternEngineDouble("<svg/>");
    await expect(savePattern(engine, {})).rejects.toMatchObject({ code: "ZEFT_UNCONFIGURED", message: "This build has no ZEFT service configured, so there is nowhere to save to." });
    await expect(listPatternVersions("p1")).rejects.toMatchObject({ code: "ZEFT_UNCONFIGURED" });
    expect(engine.dirty).toBe(true);
  });
});

describe("the filter cascade", () => {
  it.each([
    ["library", ["make", "model", "body", "trim", "year", "query"]],
    ["make", ["model", "body", "trim", "year", "query"]],
    ["model", ["body", "trim", "year", "query"]],
    ["body", ["trim", "year", "query"]],
    ["trim", ["year"]],
    ["year", []],
    ["query", []],
  ] as const)("setting %s resets %j and keeps the rest", (key, resets) => {
    const set = { library: "L", make: "M", model: "Mo", body: "B", trim: "T", year: "2020", query: "q" };
    catalogueBrowserStore.setState({ filters: { ...set } });
    catalogueBrowserStore.getState().setFilter(key, "new");
    const filters = catalogueBrowserStore.getState().filters;
    for (const name of Object.keys(set) as Array<keyof typeof set>) {
      if (name === key) expect(filters[name]).toBe("new");
      else if ((resets as readonly string[]).includes(name)) expect(filters[name]).toBe(defaultVehicleFilter[name]);
      else expect(filters[name]).toBe(set[name]);
    }
    catalogueBrowserStore.getState().reset();
    expect(catalogueBrowserStore.getState().filters).toEqual(defaultVehicleFilter);
  });
});

// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { CatalogueEntry } from "../../service/documents/catalogue";
import type { MaterialRoll } from "../../service/records";
import { continueRecent, cutActivityStats, homeFaceOf, lowStockRolls, matchCutToPattern, normaliseFileName, rollsOnHandYd, type LogRow } from "./dashboard";

const now = Date.parse("2026-06-30T12:00:00Z");
const daysAgo = (d: number) => new Date(now - d * 86_400_000).toISOString();

function row(action: string, status: string, days: number, area: number | null, yards: number | null = null): LogRow {
  return { id: `${action}-${days}-${area}`, action, status, started_at: daysAgo(days), area_sqft: area, material_used_yd: yards, filename: null, pattern_name: null, library_name: null };
}

describe("cutActivityStats", () => {
  it("counts the window's cuts and downloads and the film they logged", () => {
    const rows = [row("cut", "done", 1, 20, 2), row("cut", "done", 5, 30, 3), row("cut", "failed", 29, 10, 1), row("download", "done", 2, null), row("download", "done", 3, 99)];
    expect(cutActivityStats(rows, 30, now)).toEqual({
      windowDays: 30,
      cuts: 3,
      downloads: 2,
      materialLoggedSqft: 60,
      materialDoneSqft: 50,
      materialLoggedYd: 6,
      materialDoneYd: 5,
      cutsWithoutArea: 0,
      cutsWithoutFigure: 0,
    });
  });

  it("counts a cut 31 days old nowhere, and one without area or length among those without", () => {
    const stats = cutActivityStats([row("cut", "done", 31, 20, 2), row("download", "done", 31, null), row("cut", "done", 1, null, null)], 30, now);
    expect(stats).toMatchObject({ cuts: 1, downloads: 0, materialLoggedSqft: 0, cutsWithoutArea: 1, cutsWithoutFigure: 1 });
  });
});

describe("rolls", () => {
  const roll = (id: string, yd: number, active = true): MaterialRoll => ({ id, name: id, width_in: 60, film_type: null, thickness_in: null, margin_in: 0.25, length_remaining_yd: yd, is_active: active });

  it("finds one low roll and 21.5 yd on hand among 12, 9.5 and 3 (inactive) yd", () => {
    const rolls = [roll("a", 12), roll("b", 9.5), roll("c", 3, false)];
    expect(lowStockRolls(rolls).map((r) => r.id)).toEqual(["b"]);
    expect(rollsOnHandYd(rolls)).toBe(21.5);
  });

  it("lists the low rolls shortest first, 10 yd included", () => {
    expect(lowStockRolls([roll("a", 10), roll("b", 2), roll("c", 10.01)]).map((r) => r.id)).toEqual(["b", "a"]);
  });
});

function entry(id: string, fields: Partial<CatalogueEntry>): CatalogueEntry {
  return {
    id,
    library: "PPF",
    partNumber: null,
    make: "Toyota",
    model: "Camry",
    subModel: null,
    trim: null,
    series: null,
    mapPath: null,
    photoPath: null,
    yearStart: 2018,
    yearEnd: 2024,
    area: "Exterior",
    widthIn: null,
    difficulty: null,
    description: "",
    sourceFile: "",
    remote: true,
    title: null,
    ownFile: false,
    putAway: false,
    versionId: null,
    forkedFrom: null,
    load: async () => "",
    ...fields,
  };
}

describe("normaliseFileName", () => {
  it.each([
    ["TOYOTA CAMRY 2018–2024 EXTERIOR.svg", "toyota camry 2018-2024 exterior"],
    ["  Hood  —  front .SVG ", "hood - front"],
    ["Mirror cap .", "mirror cap"],
    ["Cafe\u0301", "caf\u00e9"],
  ])("%s → %s", (text, want) => {
    expect(normaliseFileName(text)).toBe(want);
  });
});

describe("matchCutToPattern", () => {
  const camry = entry("camry", {});
  const rav4 = entry("rav4", { model: "RAV4", sourceFile: "rav4-full.svg" });
  const inPpf = entry("x5-ppf", { make: "BMW", model: "X5", library: "PPF" });
  const inWrap = entry("x5-wrap", { make: "BMW", model: "X5", library: "Wrap" });
  const imported = entry("imported-1", { library: "Imported", imported: true, make: "door.svg", model: "", sourceFile: "door.svg" });
  const all = [camry, rav4, inPpf, inWrap, imported];
  const named = (filename: string | null, pattern: string | null = null, library: string | null = null) => ({ filename, pattern_name: pattern, library_name: library });

  it("matches a file name that differs from the full title only in case, an en dash, doubled blanks and .svg", () => {
    expect(matchCutToPattern(named("toyota  camry 2018–2024 exterior.svg"), all)).toEqual({ kind: "pattern", entry: camry });
  });

  it("matches the source file first", () => {
    expect(matchCutToPattern(named("RAV4-FULL.svg"), all)).toEqual({ kind: "pattern", entry: rav4 });
  });

  it("calls a make and model in two libraries, neither the row's, ambiguous with 2", () => {
    expect(matchCutToPattern(named(null, "BMW X5", "Tint"), all)).toEqual({ kind: "ambiguous", count: 2 });
    expect(matchCutToPattern(named(null, "BMW X5"), all)).toEqual({ kind: "ambiguous", count: 2 });
    expect(matchCutToPattern(named(null, "bmw x5", "Wrap"), all)).toEqual({ kind: "pattern", entry: inWrap });
  });

  it("answers unnamed without names and none when nothing fits", () => {
    expect(matchCutToPattern(named(null, null), all)).toEqual({ kind: "unnamed" });
    expect(matchCutToPattern(named("  ", ""), all)).toEqual({ kind: "unnamed" });
    expect(matchCutToPattern(named("Lada Niva.svg", "Lada Niva"), all)).toEqual({ kind: "none" });
  });

  it("never matches an imported file", () => {
    expect(matchCutToPattern(named("door.svg", "door.svg"), all)).toEqual({ kind: "none" });
  });

  it("prefers a later step that finds one drawing to an earlier ambiguous one", () => {
    const twin = entry("camry-2", { sourceFile: "camry.svg", model: "Camry Hybrid" });
    const other = entry("camry-3", { sourceFile: "camry.svg", model: "Camry XV70" });
    expect(matchCutToPattern(named("camry.svg", "Toyota Camry"), [twin, other, camry])).toEqual({ kind: "pattern", entry: camry });
    expect(matchCutToPattern(named("camry.svg"), [twin, other, camry])).toEqual({ kind: "ambiguous", count: 2 });
  });
});

describe("homeFaceOf", () => {
  const base = { configured: true, user: { shopId: null as string | null }, invite: null as unknown, applying: false, applicationStatus: null as string | null };
  it.each([
    ["no service", { ...base, configured: false }, "unconfigured"],
    ["no user", { ...base, user: null }, "signed-out"],
    ["a user with a shop", { ...base, user: { shopId: "s1" }, invite: { shopName: "Alpha" } }, "ready"],
    ["a pending invitation", { ...base, invite: { shopName: "Alpha" }, applicationStatus: "pending" }, "invited"],
    ["the form open", { ...base, applying: true, applicationStatus: "rejected" }, "applying"],
    ["an application under review", { ...base, applicationStatus: "pending" }, "shop-pending"],
    ["a refused application", { ...base, applicationStatus: "rejected" }, "shop-rejected"],
    ["an approved application", { ...base, applicationStatus: "approved" }, "shop-approved"],
    ["nothing filed", base, "no-shop"],
    ["a withdrawn application", { ...base, applicationStatus: "withdrawn" }, "no-shop"],
  ] as const)("%s → %s", (_, state, face) => {
    expect(homeFaceOf(state)).toBe(face);
  });
});

describe("openPatternFromHome", () => {
  it("opens a cached drawing in a tab, and warns and answers false for one the catalogue cannot find", async () => {
    const { resetServiceClientForTests } = await import("../../service/client");
    const { patternCatalogue } = await import("../../service/documents/catalogue");
    const { docTabsStore, initialDocTabs } = await import("../../service/documents/docTabs");
    const { noticeStore } = await import("../../foundation/notices");
    const { openPatternFromHome, homeText } = await import("./dashboard");
    resetServiceClientForTests({ url: "" });
    docTabsStore.setState(initialDocTabs());
    patternCatalogue.set("kit-1", entry("kit-1", {}));
    expect(await openPatternFromHome("kit-1")).toBe(true);
    expect(docTabsStore.getState().docs.map((d) => d.patternId)).toEqual([null, "kit-1"]);
    expect(await openPatternFromHome("archived-kit")).toBe(false);
    expect(noticeStore.getState().notices.at(-1)).toMatchObject({ kind: "warn", text: homeText("That drawing could not be opened — it may have been archived.") });
    expect(docTabsStore.getState().docs).toHaveLength(2);
    patternCatalogue.delete("kit-1");
    resetServiceClientForTests(null);
  });
});

describe("the Continue chips' recent patterns", () => {
  const r = (patternId: string) => ({ patternId, title: patternId });
  it.each([
    ["an open pattern is its tab's chip only", [{ patternId: "a" }, { patternId: null }], ["a", "b", "c"], ["b", "c"]],
    ["a recent file listed twice shows once", [], ["a", "b", "a", "c"], ["a", "b", "c"]],
    ["the first 6 of what is left", [{ patternId: "a" }], ["a", "b", "c", "d", "e", "f", "g", "h"], ["b", "c", "d", "e", "f", "g"]],
  ] as const)("%s", (_label, tabs, recent, shown) => {
    expect(continueRecent(tabs, recent.map(r)).map((x) => x.patternId)).toEqual(shown);
  });
});

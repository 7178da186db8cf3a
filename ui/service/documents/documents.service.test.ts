// The document stores against the service stand-in: the catalogue load and
// lookups, the browser's single-flight loads, saving through the engine and
// restoring a version into it, and the warmth of drawings named elsewhere.
import { afterEach, beforeEach, describe, expect, inject, it } from "vitest";
import { fault, log, reset, type PatternSeed } from "../../../standin/testing/index";
import { resetServiceClientForTests, serviceClient } from "../client";
import { MemoryLocks, MemoryStorage } from "../testing/doubles";
import { PatternEngineDouble } from "../testing/patternEngine";
import { catalogueBrowserStore } from "./browserStore";
import { findCatalogueEntry, loadPatternCatalogue, patternCatalogue } from "./catalogue";
import { canSaveToServer, listPatternVersions, restorePatternVersion, savePattern } from "./saving";
import { patternWarmth } from "./warmth";

const url = inject("standinUrl");
let seed: PatternSeed;
let mark = 0;

beforeEach(async () => {
  seed = await reset(url, { seed: "patterns" });
  resetServiceClientForTests({ url, driver: "gateway", sessionStorage: new MemoryStorage(), locks: new MemoryLocks() });
  await serviceClient()!.auth.signIn(seed.accounts.alphaOwner.email, seed.password);
  patternCatalogue.clear();
  catalogueBrowserStore.setState({ rows: null, loading: false, error: null, showPutAway: false, picked: null });
  patternWarmth.setState({ state: {} });
  mark = (await log(url)).length;
});

afterEach(() => {
  resetServiceClientForTests(null);
});

const searches = async () => (await log(url)).slice(mark).filter((r) => r.path === "/table/patterns_with_origin");
const drawing = (name: string) => `<svg xmlns="http://www.w3.org/2000/svg" data-zeft-units-per-inch="96" width="1in" height="1in"><path id="${name}" d="M0 0 L96 0 L96 96 Z"/></svg>`;

describe("the catalogue", () => {
  it("loads every visible pattern with its library's name and caches it", async () => {
    const entries = await loadPatternCatalogue();
    const camry = entries.find((e) => e.id === seed.library.camry)!;
    expect(camry).toMatchObject({ library: "ZEFT PPF", mapPath: "toyota/camry-map.png", versionId: seed.versions.camry, ownFile: false });
    const fork = entries.find((e) => e.id === seed.own.fork)!;
    expect(fork).toMatchObject({ library: "Shop", ownFile: true, forkedFrom: "Toyota Camry 2018-2023", title: "Camry hood, our cut" });
    expect(entries.some((e) => e.id === seed.own.rio)).toBe(false);
    expect(patternCatalogue.get(seed.own.transit)?.title).toBe("Transit van kit");
    expect(await camry.load()).toContain('id="Camry_hood"');
    await expect(entries.find((e) => e.id === seed.library.model3)!.load()).rejects.toThrow('"Tesla Model 3" has no saved version yet');
  });

  it("counts failed libraries as none, and fails with a failed search", async () => {
    await fault(url, { path: "/table/libraries", times: 1, status: 500, body: { message: "down" } });
    const entries = await loadPatternCatalogue();
    expect(entries.find((e) => e.id === seed.library.camry)!.library).toBe("Shop");
    await fault(url, { path: "/table/patterns_with_origin", times: 1, status: 500, body: { message: "down" } });
    await expect(loadPatternCatalogue()).rejects.toMatchObject({ code: "ZEFT_INTERNAL" });
  });

  it("finds an entry by its row, through the whole catalogue, or not at all", async () => {
    expect((await findCatalogueEntry(seed.library.x5))?.library).toBe("ZEFT Wrap");
    await fault(url, { path: "/table/patterns_with_origin", times: 1, status: 500, body: { message: "down" } });
    expect((await findCatalogueEntry(seed.library.polo))?.make).toBe("Volkswagen");
    expect(await findCatalogueEntry("00000000-0000-4000-8000-000000000000")).toBeNull();
  });
});

describe("the library browser", () => {
  it("joins loads requested during a load into one request", async () => {
    await fault(url, { path: "/table/patterns_with_origin", times: 1, delayMs: 300 });
    const store = catalogueBrowserStore.getState();
    const first = store.ensure();
    expect(catalogueBrowserStore.getState().loading).toBe(true);
    await Promise.all([first, store.refresh(), store.ensure()]);
    expect(await searches()).toHaveLength(1);
    expect(catalogueBrowserStore.getState()).toMatchObject({ loading: false, error: null });
    await store.ensure();
    expect(await searches()).toHaveLength(1);
  });

  it("loads exactly once more when put-away files are toggled during a load", async () => {
    await fault(url, { path: "/table/patterns_with_origin", times: 1, delayMs: 300 });
    const store = catalogueBrowserStore.getState();
    const first = store.refresh();
    store.setShowPutAway(true);
    store.setShowPutAway(false);
    store.setShowPutAway(true);
    await first;
    await expect.poll(async () => (await searches()).length).toBe(2);
    await expect.poll(() => catalogueBrowserStore.getState().loading).toBe(false);
    expect(catalogueBrowserStore.getState().rows!.some((e) => e.id === seed.own.rio)).toBe(true);
    expect(await searches()).toHaveLength(2);
  });

  it("keeps the rows and shows the message when a reload fails", async () => {
    await catalogueBrowserStore.getState().refresh();
    const rows = catalogueBrowserStore.getState().rows;
    await fault(url, { path: "/table/patterns_with_origin", times: 1, status: 503, body: { message: "down for maintenance" } });
    await catalogueBrowserStore.getState().refresh();
    expect(catalogueBrowserStore.getState().rows).toBe(rows);
    expect(catalogueBrowserStore.getState().error).toMatch(/^Something went wrong on our side\./);
  });
});

describe("saving through the engine", () => {
  it("saves a new pattern, answers the version with its size and marks the engine saved", async () => {
    expect(canSaveToServer()).toEqual({ allowed: true, reason: null });
    const engine = new PatternEngineDouble(drawing("new"));
    const saved = await savePattern(engine, { meta: { make: "Lada", model: "Vesta", yearStart: 2015 }, note: "first cut" });
    expect(saved.createdPattern).toBe(true);
    expect(saved.version).toMatchObject({ version: 1, note: "first cut", node_count: 4 });
    expect(Number(saved.version.byte_size)).toBe(new TextEncoder().encode(drawing("new")).byteLength);
    expect(engine).toMatchObject({ dirty: false, saves: 1 });
    expect((await listPatternVersions(saved.pattern.id)).map((v) => v.id)).toEqual([saved.version.id]);
  });

  it("leaves the engine dirty when the save fails", async () => {
    await fault(url, { path: "/rpc/create_pattern_version", times: 1, status: 500, body: { message: "disk full" } });
    const engine = new PatternEngineDouble(drawing("lost"));
    await expect(savePattern(engine, { patternId: seed.own.transit })).rejects.toMatchObject({ code: "ZEFT_INTERNAL" });
    expect(engine).toMatchObject({ dirty: true, saves: 0 });
    const empty = new PatternEngineDouble("");
    await expect(savePattern(empty, { patternId: seed.own.transit })).rejects.toThrow("There is nothing to export.");
    expect(empty.dirty).toBe(true);
  });

  it("restores a version and opens its text in the engine", async () => {
    await savePattern(new PatternEngineDouble(drawing("later")), { patternId: seed.own.transit });
    const engine = new PatternEngineDouble(drawing("unused"));
    const restored = await restorePatternVersion(seed.versions.transit, engine, "back to the first");
    expect(restored).toMatchObject({ version: 3, note: "back to the first" });
    expect(engine.opened).toHaveLength(1);
    expect(engine.opened[0]).toContain('id="Transit_side"');
    expect(engine).toMatchObject({ dirty: false, saves: 1 });
    expect((await restorePatternVersion(seed.versions.transit, null)).version).toBe(4);
  });
});

describe("warmth", () => {
  it("marks a seeded pattern ready and an unknown id gone", async () => {
    const unknown = "00000000-0000-4000-8000-000000000000";
    const warming = patternWarmth.getState().warm([seed.own.transit, unknown]);
    expect(patternWarmth.getState().state[seed.own.transit]).toBe("loading");
    await warming;
    expect(patternWarmth.getState().state).toEqual({ [seed.own.transit]: "ready", [unknown]: "gone" });
  });

  it("reads the whole catalogue once for all the drawings of one check that their rows do not answer", async () => {
    const unknown = ["00000000-0000-4000-8000-000000000001", "00000000-0000-4000-8000-000000000002", "00000000-0000-4000-8000-000000000003"];
    await patternWarmth.getState().warm([...unknown, seed.library.camry]);
    expect(patternWarmth.getState().state).toEqual({ ...Object.fromEntries(unknown.map((id) => [id, "gone"])), [seed.library.camry]: "ready" });
    const single = (r: { body: unknown }) => (r.body as { single?: boolean } | null)?.single === true;
    expect((await searches()).filter((r) => !single(r))).toHaveLength(1);
  });
});

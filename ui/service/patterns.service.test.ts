// The pattern calls against the service stand-in: the size and empty checks,
// checksum-named versions, forks of library patterns, opening with the
// checksum proof and the download grant, the paged search and its filters.
import { afterEach, beforeEach, describe, expect, inject, it } from "vitest";
import { fault, log, object, reset, type LoggedRequest, type PatternSeed } from "../../standin/testing/index";
import { createServiceClient, type ServiceClient } from "./client";
import { patternFileLimit, type PatternRow } from "./patterns";
import { MemoryLocks, MemoryStorage } from "./testing/doubles";

const url = inject("standinUrl");
let seed: PatternSeed;
let client: ServiceClient;
let mark = 0;

async function signedInClient(email: string, password: string): Promise<ServiceClient> {
  const made = createServiceClient({ url, anonKey: "", driver: "gateway", sessionStorage: new MemoryStorage(), locks: new MemoryLocks() });
  await made.auth.signIn(email, password);
  return made;
}

beforeEach(async () => {
  seed = await reset(url, { seed: "patterns" });
  client = await signedInClient(seed.accounts.alphaOwner.email, seed.password);
  mark = (await log(url)).length;
});

afterEach(() => {
  mark = 0;
});

const sentSince = async (): Promise<LoggedRequest[]> => (await log(url)).slice(mark);
const paths = (requests: LoggedRequest[]) => requests.map((r) => r.path);
const drawing = (name: string) =>
  `<svg xmlns="http://www.w3.org/2000/svg" data-zeft-units-per-inch="96" width="2in" height="1in" viewBox="0 0 192 96"><path id="${name}" d="M0 0 L192 0 L192 96 Z"/></svg>`;
const newMeta = { make: "Lada", model: "Vesta", yearStart: 2015, area: "exterior" };

describe("the size and empty checks", () => {
  it("stores a file of exactly 32 MiB", async () => {
    const bytes = new Uint8Array(patternFileLimit).fill(0x20);
    const version = await client.files.saveVersion({ patternId: seed.own.transit, bytes });
    expect(Number(version.byte_size)).toBe(patternFileLimit);
    expect(await object(url, "shop-patterns", version.storage_path)).toEqual({ size: patternFileLimit, contentType: "image/svg+xml" });
  });

  it.each([
    ["one byte over 32 MiB", new Uint8Array(patternFileLimit + 1), "ZEFT_FILE_TOO_LARGE", "That file is 32.0 MB; the limit is 32.0 MB."],
    ["an empty text", "", "ZEFT_MISSING_FIELD", "There is nothing to save — the document is empty."],
    ["an empty byte array", new Uint8Array(0), "ZEFT_MISSING_FIELD", "There is nothing to save — the document is empty."],
  ] as const)("refuses %s before any request, as a version and as a document", async (_name, bytes, code, message) => {
    await expect(client.files.saveVersion({ patternId: seed.own.transit, bytes })).rejects.toMatchObject({ code, message });
    await expect(client.files.saveDocument({ patternId: null, bytes, meta: newMeta })).rejects.toMatchObject({ code, message });
    expect(await sentSince()).toEqual([]);
  });

  it("refuses a new pattern without metadata before any request", async () => {
    await expect(client.files.saveDocument({ bytes: drawing("a") })).rejects.toMatchObject({
      code: "ZEFT_MISSING_FIELD",
      message: "Saving a new pattern needs at least a make, a model and a year.",
    });
    expect(await sentSince()).toEqual([]);
  });
});

describe("saving", () => {
  it("saves one drawing twice as two versions over one stored file named by its checksum", async () => {
    const first = await client.files.saveDocument({ patternId: seed.own.transit, bytes: drawing("same"), note: "first" });
    const second = await client.files.saveDocument({ patternId: seed.own.transit, bytes: drawing("same"), note: "second" });
    expect(first).toMatchObject({ createdPattern: false, forked: false, pruned: 0 });
    expect(second.version.version).toBe(first.version.version + 1);
    expect(second.version.storage_path).toBe(first.version.storage_path);
    expect(first.version.storage_path).toMatch(new RegExp(`^${seed.shops.alpha}/${seed.own.transit}/[0-9a-f]{64}\\.svg$`));
    expect(second.pattern.current_version_id).toBe(second.version.id);

    const uploads = (await sentSince()).filter((r) => r.path.startsWith("/storage/shop-patterns/upload/"));
    expect(uploads.map((r) => r.status)).toEqual([200, 409]);
    expect(uploads[0]!.headers["content-type"]).toBe("image/svg+xml");
    const versions = await client.files.listVersions(seed.own.transit);
    expect(versions.slice(0, 2).map((v) => v.note)).toEqual(["second", "first"]);
    expect(await client.files.openVersionText(second.version.id)).toBe(drawing("same"));
  });

  it("sends the version call with its nine arguments", async () => {
    const bboxMm = { left: 0, top: 0, right: 50.8, bottom: 25.4 };
    await client.files.saveVersion({ patternId: seed.own.transit, bytes: drawing("args"), bboxMm, nodeCount: 3, unitsPerInch: 96 });
    const call = (await sentSince()).find((r) => r.path === "/rpc/create_pattern_version")!;
    expect(Object.keys(call.body as object).sort()).toEqual(
      ["p_bbox_mm", "p_byte_size", "p_checksum", "p_node_count", "p_note", "p_pattern_id", "p_storage_bucket", "p_storage_path", "p_units_per_inch"].sort(),
    );
    expect(call.body).toMatchObject({ p_bbox_mm: bboxMm, p_node_count: 3, p_units_per_inch: 96, p_note: null, p_storage_bucket: "shop-patterns" });
  });

  it("forks a library pattern on the first save, and the next save goes into the copy", async () => {
    const forked = await client.files.saveDocument({ patternId: seed.library.camry, bytes: drawing("fork"), meta: { ...newMeta, make: "Toyota", model: "Camry Hybrid", yearStart: 2020 } });
    expect(forked).toMatchObject({ createdPattern: true, forked: true });
    const copy = await client.files.getPattern(forked.pattern.id);
    expect(copy).toMatchObject({
      owner_shop_id: seed.shops.alpha,
      derived_from_pattern_id: seed.library.camry,
      model: "Camry Hybrid",
      year_start: 2020,
      series: "XV70",
      width_in: 60.5,
      part_number: null,
      title: null,
      origin_make: "Toyota",
      origin_model: "Camry",
    });
    const again = await client.files.saveDocument({ patternId: forked.pattern.id, bytes: drawing("fork 2") });
    expect(again).toMatchObject({ createdPattern: false, forked: false });
    expect(again.pattern.id).toBe(forked.pattern.id);
    expect(again.version.version).toBe(2);
  });

  it("puts a pattern it created away when the version call fails, and throws that failure", async () => {
    await fault(url, { path: "/rpc/create_pattern_version", times: 1, status: 500, body: { message: "disk full" } });
    await expect(client.files.saveDocument({ bytes: drawing("lost"), meta: newMeta })).rejects.toMatchObject({ code: "ZEFT_INTERNAL" });
    const vesta = (await client.files.searchPatterns({ includePutAway: true, make: "Lada" }))[0]!;
    expect(vesta.archived_at).not.toBeNull();
    expect(await client.files.searchPatterns({ make: "Lada" })).toEqual([]);
  });

  it("leaves an existing pattern alone when its version call fails", async () => {
    await fault(url, { path: "/rpc/create_pattern_version", times: 1, status: 500, body: { message: "disk full" } });
    await expect(client.files.saveDocument({ patternId: seed.own.transit, bytes: drawing("x") })).rejects.toMatchObject({ code: "ZEFT_INTERNAL" });
    expect((await client.files.getPattern(seed.own.transit)).archived_at).toBeNull();
    expect(paths(await sentSince()).filter((p) => p === "/table/patterns")).toEqual([]);
  });

  it("pins the new version to a job, and pinning again is no error", async () => {
    const saved = await client.files.saveDocument({ bytes: drawing("pinned"), meta: newMeta, projectId: seed.project });
    await client.files.pinVersion(seed.project, saved.version.id);
    const pins = await client.driver.from("project_patterns").select("*").eq("pattern_version_id", saved.version.id);
    expect(pins.data).toHaveLength(1);
    await expect(client.files.deletePattern(saved.pattern.id)).rejects.toMatchObject({ code: "ZEFT_PATTERN_IN_USE" });
  });

  it("removes the files of pruned versions and counts them", async () => {
    const made = await client.files.saveDocument({ bytes: drawing("v1"), meta: newMeta });
    const id = made.pattern.id;
    const firstPath = made.version.storage_path;
    const counts: number[] = [];
    for (let n = 2; n <= 11; n++) counts.push((await client.files.saveDocument({ patternId: id, bytes: drawing(`v${n}`) })).pruned);
    expect(counts).toEqual([0, 0, 0, 0, 0, 0, 0, 0, 0, 1]);
    expect(await object(url, "shop-patterns", firstPath)).toBeNull();
    expect((await client.files.listVersions(id)).map((v) => v.version)).toEqual([11, 10, 9, 8, 7, 6, 5, 4, 3, 2]);
  });

  it("ignores a failed prune", async () => {
    await fault(url, { path: "/rpc/prune_shop_pattern_versions", times: 1, status: 500, body: { message: "busy" } });
    const saved = await client.files.saveDocument({ patternId: seed.own.transit, bytes: drawing("p") });
    expect(saved.pruned).toBe(0);
  });
});

describe("opening", () => {
  it("refuses a file that does not match its checksum", async () => {
    await expect(client.files.openVersion(seed.versions.x5Altered)).rejects.toMatchObject({
      code: "ZEFT_CHECKSUM_MISMATCH",
      message: "This pattern file does not match its checksum. It was not opened.",
    });
  });

  it("asks for the download grant of a library version first", async () => {
    const text = await client.files.openVersionText(seed.versions.camry);
    expect(text).toContain('id="Camry_hood"');
    const sent = paths(await sentSince());
    const grant = sent.indexOf("/rpc/issue_pattern_download");
    const download = sent.findIndex((p) => p.startsWith("/storage/patterns/download/"));
    expect(grant).toBeGreaterThanOrEqual(0);
    expect(download).toBeGreaterThan(grant);
  });

  it("downloads nothing when the grant is refused, and the library bucket is closed without one", async () => {
    await fault(url, { path: "/rpc/issue_pattern_download", times: 1, status: 403, body: { message: "no licence", code: "42501" } });
    await expect(client.files.openVersion(seed.versions.camry)).rejects.toMatchObject({ code: "ZEFT_DENIED" });
    expect(paths(await sentSince()).filter((p) => p.startsWith("/storage/"))).toEqual([]);
    const direct = await client.driver.storage.from("patterns").download(`zeft-ppf/${seed.library.camry}/x.svg`);
    expect(direct.error).not.toBeNull();
  });

  it("opens a shop's own version without a grant", async () => {
    expect(await client.files.openVersionText(seed.versions.transit)).toContain('id="Transit_side"');
    expect(paths(await sentSince())).not.toContain("/rpc/issue_pattern_download");
  });

  it("restores an old version as a new one over the same file", async () => {
    const saved = await client.files.saveDocument({ patternId: seed.own.transit, bytes: drawing("newer") });
    const restored = await client.files.restoreVersion(seed.versions.transit, null);
    expect(restored.version).toBe(saved.version.version + 1);
    expect(await client.files.openVersionText(restored.id)).toContain('id="Transit_side"');
    expect((await client.files.getPattern(seed.own.transit)).current_version_id).toBe(restored.id);
  });
});

describe("searching", () => {
  const tableRequests = async () => (await sentSince()).filter((r) => r.path === "/table/patterns_with_origin").map((r) => r.body as { limit: number; offset: number });

  it("reads 2,500 rows in pages of 1,000", async () => {
    const bulk = await reset(url, { seed: "pattern_bulk" });
    client = await signedInClient(bulk.accounts.alphaOwner.email, bulk.password);
    mark = (await log(url)).length;
    const rows = await client.files.searchPatterns();
    expect(rows).toHaveLength(2500);
    expect((await tableRequests()).map((b) => [b.offset, b.limit])).toEqual([[0, 1000], [1000, 1000], [2000, 1000]]);
    const ordered = [...rows].sort((a, b) => (a.make + a.model).localeCompare(b.make + b.model));
    expect(rows.map((r) => r.id)).toEqual(ordered.map((r) => r.id));

    mark = (await log(url)).length;
    expect(await client.files.searchPatterns({ librarySlug: "bulk" })).toHaveLength(2000);
    expect((await tableRequests()).map((b) => b.offset)).toEqual([0, 1000, 2000]);

    mark = (await log(url)).length;
    expect(await client.files.searchPatterns({ limit: 1500 })).toHaveLength(1500);
    expect((await tableRequests()).map((b) => b.limit)).toEqual([1000, 500]);
  });

  const ids = (rows: PatternRow[]) => rows.map((r) => r.id).sort();

  it.each([
    ["a search for 50%", { search: "50%" }, ["corolla50"]],
    ["a search for a,b)", { search: "a,b)" }, ["polo"]],
    ["a search for an underscore", { search: "_" }, []],
    ["a lower-case part number", { search: "tc-hood" }, ["camry"]],
    ["the whole make in any case", { make: "TOYOTA", includeOwn: false }, ["camry", "corolla50", "corolla500", "rav4"]],
    ["part of a make", { make: "toy" }, []],
    ["part of a model", { model: "av" }, ["rav4"]],
    ["part of a series", { series: "f1" }, ["x5"]],
    ["a series with a quote", { series: 'X"V' }, []],
    ["a year inside and after open-ended spans", { year: 2016, includeOwn: false }, ["x5"]],
    ["a year", { year: 2030 }, ["polo", "rav4"]],
    ["an area", { area: "interior" }, ["model3"]],
    ["a library", { librarySlug: "zeft-wrap" }, ["corolla50", "corolla500", "polo", "x5"]],
  ] as const)("finds %s", async (_name, options, expected) => {
    const found = await client.files.searchPatterns(options);
    const byName = Object.fromEntries(Object.entries(seed.library).map(([k, v]) => [v, k]));
    expect(found.map((r) => byName[r.id] ?? r.id).sort()).toEqual([...expected].sort());
  });

  it("sends each make, model and series option as one or-filter of a single quoted condition", async () => {
    await client.files.searchPatterns({ make: "a%b", model: "x_y", series: 'q"\\' });
    const body = (await sentSince()).find((r) => r.path === "/table/patterns_with_origin")!.body as { filters: Array<{ type: string; value: unknown }> };
    expect(body.filters.filter((f) => f.type === "or").map((f) => f.value)).toEqual([
      'make.ilike."a\\\\%b"',
      'model.ilike."%x\\\\_y%"',
      'series.ilike."%q\\"\\\\\\\\%"',
    ]);
  });

  it("includes the shop's own put-away patterns only when asked, never another shop's", async () => {
    const shown = ids(await client.files.searchPatterns());
    expect(shown).toContain(seed.own.transit);
    expect(shown).not.toContain(seed.own.rio);
    expect(shown).not.toContain(seed.own.betaAudi);
    const all = await client.files.searchPatterns({ includePutAway: true });
    expect(ids(all)).toContain(seed.own.rio);
    expect(ids(all)).not.toContain(seed.own.betaAudi);
  });

  it("fails for a library slug that names no library, and for put-away files without a shop", async () => {
    await expect(client.files.searchPatterns({ librarySlug: "nope" })).rejects.toMatchObject({ code: "ZEFT_NOT_FOUND" });
    const loner = await signedInClient(seed.accounts.noShop.email, seed.password);
    await expect(loner.files.searchPatterns({ includePutAway: true })).rejects.toMatchObject({ code: "ZEFT_NO_SHOP" });
  });

  it("lists the libraries in their order", async () => {
    expect((await client.files.listLibraries()).map((l) => l.name)).toEqual(["ZEFT PPF", "ZEFT Wrap"]);
  });
});

describe("own patterns", () => {
  it("creates a pattern with its title", async () => {
    const made = await client.files.createPattern({ ...newMeta, title: "  Vesta doors  " });
    expect(made).toMatchObject({ owner_shop_id: seed.shops.alpha, title: "Vesta doors", area: "exterior" });
    expect((await client.files.getPattern(made.id)).title).toBe("Vesta doors");
  });

  it("answers the row without its title when the service lacks the rename", async () => {
    await fault(url, { path: "/rpc/rename_shop_pattern", times: 1, status: 404, body: { code: "PGRST202", message: "Could not find the function api.rename_shop_pattern" } });
    const made = await client.files.createPattern({ ...newMeta, title: "Vesta doors" });
    expect(made.title).toBeNull();
  });

  it("throws any other failure of the rename, with the pattern made", async () => {
    await fault(url, { path: "/rpc/rename_shop_pattern", times: 1, status: 500, body: { message: "broken" } });
    await expect(client.files.createPattern({ ...newMeta, title: "Vesta doors" })).rejects.toMatchObject({ code: "ZEFT_INTERNAL" });
    expect(await client.files.searchPatterns({ make: "Lada" })).toHaveLength(1);
  });

  it("refuses a new pattern for an account without a shop", async () => {
    const loner = await signedInClient(seed.accounts.noShop.email, seed.password);
    await expect(loner.files.createPattern(newMeta)).rejects.toMatchObject({ code: "ZEFT_NO_SHOP" });
  });

  it("renames and puts away, answering the row", async () => {
    expect(await client.files.renamePattern(seed.own.transit, "Fleet vans")).toMatchObject({ id: seed.own.transit, title: "Fleet vans" });
    expect((await client.files.putAwayPattern(seed.own.transit, true)).archived_at).not.toBeNull();
    expect((await client.files.putAwayPattern(seed.own.transit, false)).archived_at).toBeNull();
    await expect(client.files.renamePattern(seed.library.camry, "Mine")).rejects.toMatchObject({ code: "ZEFT_NOT_FOUND" });
  });

  it("refuses to delete a pattern a job uses", async () => {
    await expect(client.files.deletePattern(seed.own.transit)).rejects.toMatchObject({
      code: "ZEFT_PATTERN_IN_USE",
      message: "A job uses this file, so it cannot be deleted. Put it away instead.",
    });
  });

  it("deletes a pattern and removes its stored files, ignoring a failed removal", async () => {
    const version = (await client.files.listVersions(seed.own.rio))[0]!;
    await client.files.deletePattern(seed.own.rio);
    expect(await object(url, "shop-patterns", version.storage_path)).toBeNull();
    await expect(client.files.getPattern(seed.own.rio)).rejects.toMatchObject({ code: "ZEFT_NOT_FOUND" });

    const fork = (await client.files.listVersions(seed.own.fork))[0]!;
    await fault(url, { path: "/storage/shop-patterns/remove/*", times: 1, status: 500, body: { message: "busy" } });
    await client.files.deletePattern(seed.own.fork);
    expect(await object(url, "shop-patterns", fork.storage_path)).not.toBeNull();
  });

  it("reads a pattern picture", async () => {
    const bytes = await client.files.patternImage("toyota/camry-map.png");
    expect([...bytes.slice(1, 4)].map((c) => String.fromCharCode(c)).join("")).toBe("PNG");
    await expect(client.files.patternImage("toyota/nothing.png")).rejects.toMatchObject({ code: "ZEFT_NOT_FOUND" });
  });

  it("previews a pattern", async () => {
    expect(await client.files.previewPattern(seed.library.camry)).toMatchObject({ pattern: { id: seed.library.camry }, versions: 1 });
  });
});

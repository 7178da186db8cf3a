// The work-record calls (customer jobs, film rolls, saved layouts, cut
// records, notes, warranty) against the service stand-in.
import { afterEach, beforeEach, describe, expect, inject, it } from "vitest";
import { clock, log, reset, type LoggedRequest, type RecordsSeed } from "../../standin/testing/index";
import { resetServiceClientForTests, serviceClient, type ServiceClient } from "./client";
import { MemoryLocks, MemoryStorage } from "./testing/doubles";

const url = inject("standinUrl");
let seed: RecordsSeed;
let client: ServiceClient;
let mark = 0;

type Who = keyof RecordsSeed["accounts"];

beforeEach(async () => {
  seed = await reset(url, { seed: "records" });
  resetServiceClientForTests({ url, driver: "gateway", sessionStorage: new MemoryStorage(), locks: new MemoryLocks() });
  client = serviceClient()!;
  await as("alphaOwner");
});

afterEach(() => {
  resetServiceClientForTests(null);
});

async function as(who: Who): Promise<void> {
  await client.auth.signIn(seed.accounts[who].email, seed.password);
  mark = (await log(url)).length;
}

const sentSince = async (): Promise<LoggedRequest[]> => (await log(url)).slice(mark);
const sentTo = async (path: string) => (await sentSince()).filter((e) => e.path === path);

describe("film rolls", () => {
  it("stores a roll without a margin or length at 0.25 in and 0 yd, and answers numbers", async () => {
    const roll = await client.files.createRoll({ name: "Gloss 60", widthIn: 60 });
    expect(roll).toMatchObject({ name: "Gloss 60", width_in: 60, margin_in: 0.25, length_remaining_yd: 0, film_type: null, thickness_in: null, is_active: true });
    const [sent] = await sentTo("/table/material_rolls");
    expect(sent!.body).toMatchObject({
      op: "insert",
      single: true,
      values: { name: "Gloss 60", width_in: 60, film_type: null, thickness_in: null, margin_in: 0.25, length_remaining_yd: 0 },
    });
    expect((await client.files.listRolls())[0]).toEqual(roll);
  });

  it("lists active rolls by name, and every roll when asked; updates only the given columns", async () => {
    const matte = await client.files.createRoll({ name: "Matte 48", widthIn: 48, filmType: "ppf", thicknessIn: 0.008, marginIn: 0.5, lengthRemainingYd: 12.5 });
    await client.files.createRoll({ name: "Clear 72", widthIn: 72 });
    const retired = await client.files.updateRoll(matte.id, { isActive: false, lengthRemainingYd: 3 });
    expect(retired).toMatchObject({ name: "Matte 48", film_type: "ppf", thickness_in: 0.008, margin_in: 0.5, length_remaining_yd: 3, is_active: false });
    const update = (await sentTo("/table/material_rolls")).at(-1)!;
    expect(update.body).toMatchObject({ op: "update", values: { is_active: false, length_remaining_yd: 3 } });
    expect(Object.keys((update.body as { values: object }).values)).toEqual(["length_remaining_yd", "is_active"]);

    expect((await client.files.listRolls()).map((r) => r.name)).toEqual(["Clear 72"]);
    expect((await client.files.listRolls(true)).map((r) => r.name)).toEqual(["Clear 72", "Matte 48"]);
  });
});

describe("saved layouts", () => {
  it("saves a layout with the defaults and keeps its placements as given", async () => {
    const placements = [{ part: "hood", x: 1.5, y: 2, rotation: 90, nested: { flip: true, tags: ["a", null] } }];
    const saved = await client.files.saveLayout({ blankWIn: 60, blankHIn: 120.5, placements });
    const [sent] = await sentTo("/table/layouts");
    expect((sent!.body as { values: unknown }).values).toEqual({
      project_id: null,
      name: null,
      material_roll_id: null,
      blank_w_in: 60,
      blank_h_in: 120.5,
      thickness_in: null,
      origin_anchor: "bottom-left",
      orientation: "landscape",
      spacing_in: 0,
      placements,
      seed: 0,
      waste_pct: null,
      material_used_yd: null,
      engine_version: null,
    });
    expect(saved).toMatchObject({ blank_w_in: 60, blank_h_in: 120.5, spacing_in: 0, seed: 0, origin_anchor: "bottom-left", orientation: "landscape", placements });
    expect(saved.waste_pct).toBeNull();
  });

  it("lists the layouts of one job, or of no job, newest first; deletes one", async () => {
    const job = await client.files.createProject({ name: "Model 3 full front" });
    const roll = await client.files.createRoll({ name: "Gloss 60", widthIn: 60 });
    const loose1 = await client.files.saveLayout({ blankWIn: 60, blankHIn: 48, name: "first" });
    await clock(url, 60);
    const forJob = await client.files.saveLayout({
      blankWIn: 60,
      blankHIn: 48,
      projectId: job.id,
      materialRollId: roll.id,
      thicknessIn: 0.008,
      originAnchor: "top-right",
      orientation: "portrait",
      spacingIn: 0.25,
      seed: 7,
      wastePct: 12.5,
      materialUsedYd: 1.25,
      engineVersion: "nest 2",
    });
    expect(forJob).toMatchObject({ project_id: job.id, material_roll_id: roll.id, thickness_in: 0.008, spacing_in: 0.25, seed: 7, waste_pct: 12.5, material_used_yd: 1.25 });
    await clock(url, 120);
    const loose2 = await client.files.saveLayout({ blankWIn: 30, blankHIn: 20, name: "second" });

    mark = (await log(url)).length;
    expect((await client.files.listLayouts()).map((l) => l.id)).toEqual([loose2.id, loose1.id]);
    const [asked] = await sentTo("/table/layouts");
    expect(asked!.body).toMatchObject({ filters: [{ type: "is", column: "project_id", value: null }], order: [{ column: "created_at", ascending: false }] });
    expect((await client.files.listLayouts(job.id)).map((l) => l.id)).toEqual([forJob.id]);

    await client.files.deleteLayout(loose1.id);
    expect((await client.files.listLayouts()).map((l) => l.name)).toEqual(["second"]);
  });

  it("keeps a shop's rolls and layouts from every other shop", async () => {
    await client.files.createRoll({ name: "Gloss 60", widthIn: 60 });
    const layout = await client.files.saveLayout({ blankWIn: 60, blankHIn: 48 });
    await as("betaOwner");
    expect(await client.files.listRolls(true)).toEqual([]);
    expect(await client.files.listLayouts()).toEqual([]);
    await client.files.deleteLayout(layout.id);
    await as("alphaMember");
    expect((await client.files.listLayouts()).map((l) => l.id)).toEqual([layout.id]);
  });

  it("refuses a roll or a layout from an account without a shop", async () => {
    await as("noShop");
    await expect(client.files.createRoll({ name: "Gloss 60", widthIn: 60 })).rejects.toMatchObject({ code: "ZEFT_NO_SHOP" });
    await expect(client.files.saveLayout({ blankWIn: 60, blankHIn: 48 })).rejects.toMatchObject({ code: "ZEFT_NO_SHOP" });
    expect(await client.files.listRolls()).toEqual([]);
  });
});

const cut = { action: "cut", filename: " hood.svg ", driverId: "summa-d60", fingerprint: "fp-1" } as const;
const nothingSent = async () => expect(await sentSince()).toEqual([]);

describe("cut records", () => {
  it.each([
    ["a cut named with blanks", { ...cut, filename: "   " }, "ZEFT_MISSING_FIELD", "This action cannot be logged without a filename."],
    ["a download named with blanks", { action: "download", filename: " \t " }, "ZEFT_MISSING_FIELD", "This action cannot be logged without a filename."],
    ["a cut without a name or a driver", { action: "cut", filename: "", driverId: "" }, "ZEFT_MISSING_FIELD", "This action cannot be logged without a filename."],
    ["a cut without a driver", { ...cut, driverId: "  " }, "ZEFT_MISSING_FIELD", "Choose a plotter driver before cutting — the job record has to say which one produced it."],
    ["a cut without a driver and with -1 yd", { ...cut, driverId: undefined, materialUsedYd: -1 }, "ZEFT_MISSING_FIELD", "Choose a plotter driver before cutting — the job record has to say which one produced it."],
    ["-1 yd", { ...cut, materialUsedYd: -1 }, "ZEFT_BAD_INPUT", "Material used cannot be negative."],
    ["-1 yd and an area of 0", { ...cut, materialUsedYd: -1, areaSqft: 0 }, "ZEFT_BAD_INPUT", "Material used cannot be negative."],
    ["an area of 0", { ...cut, areaSqft: 0 }, "ZEFT_BAD_INPUT", "The area a job claims must be more than zero."],
    ["a negative area", { action: "download", filename: "a.svg", areaSqft: -2 }, "ZEFT_BAD_INPUT", "The area a job claims must be more than zero."],
  ] as const)("refuses %s before any request", async (_name, input, code, message) => {
    await expect(client.jobs.start(input)).rejects.toMatchObject({ code, message });
    await nothingSent();
  });

  it("logs a download without a driver, sending every argument and null for what is absent", async () => {
    const record = await client.jobs.logDownload({ filename: "  door.svg  ", fingerprint: "fp-1" });
    expect(record).toMatchObject({ action: "download", status: "started", filename: "door.svg", copies: 1, area_sqft: null, driver_id: null });
    const [sent] = await sentTo("/rpc/start_cut_job");
    expect(sent!.body).toEqual({
      p_action: "download",
      p_project_id: null,
      p_layout_id: null,
      p_fingerprint: "fp-1",
      p_library_name: null,
      p_pattern_name: null,
      p_filename: "door.svg",
      p_material_used_yd: null,
      p_material_roll_id: null,
      p_driver_id: null,
      p_area_sqft: null,
      p_copies: 1,
      p_idempotency_key: null,
    });
  });

  it("answers the record it opened first for a repeated idempotency key, with numbers", async () => {
    const key = "ab".repeat(32);
    const first = await client.jobs.start({ ...cut, idempotencyKey: key, materialUsedYd: 1.5, areaSqft: 12.25, copies: 2 });
    const again = await client.jobs.start({ ...cut, idempotencyKey: key, materialUsedYd: 1.5, areaSqft: 12.25, copies: 2 });
    const other = await client.jobs.start({ ...cut, idempotencyKey: "cd".repeat(32) });
    expect(again.id).toBe(first.id);
    expect(other.id).not.toBe(first.id);
    expect(first).toMatchObject({ material_used_yd: 1.5, area_sqft: 12.25, copies: 2, driver_id: "summa-d60" });
    expect(await client.jobs.list()).toHaveLength(2);
  });

  it("closes a record once: the same result again answers it, another result is refused", async () => {
    const job = await client.jobs.start(cut);
    const done = await client.jobs.finish(job.id, "done", 2.25);
    expect(done).toMatchObject({ id: job.id, status: "done", material_used_yd: 2.25, confirmed: false, error_text: null });
    expect((await sentTo("/rpc/finish_cut_job"))[0]!.body).toEqual({ p_job_id: job.id, p_status: "done", p_material_used_yd: 2.25, p_error_text: null, p_confirmed: false });
    await expect(client.jobs.finish(job.id, "done")).resolves.toMatchObject({ status: "done", material_used_yd: 2.25 });
    await expect(client.jobs.finish(job.id, "failed", null, "blade broke")).rejects.toMatchObject({ code: "ZEFT_JOB_CLOSED" });
    await expect(client.jobs.finish(job.id, "paused" as "done")).rejects.toMatchObject({ code: "ZEFT_BAD_STATUS" });
  });

  it("amends the film of a record once and refuses a different amount", async () => {
    const job = await client.jobs.start(cut);
    await expect(client.jobs.amendMaterial(job.id, 3.5, "measured the roll")).resolves.toMatchObject({ material_used_yd: 3.5, material_amend_reason: "measured the roll" });
    await expect(client.jobs.amendMaterial(job.id, 3.5)).resolves.toMatchObject({ material_used_yd: 3.5 });
    await expect(client.jobs.amendMaterial(job.id, 4)).rejects.toMatchObject({ code: "ZEFT_JOB_AMEND_CONFLICT" });
  });

  it.each([[-1], [Number.NaN], [Number.POSITIVE_INFINITY], ["2"]])("refuses to amend with %s before any request", async (yards) => {
    await expect(client.jobs.amendMaterial("a1a1a1a1-0000-4000-8000-00000000ffff", yards as number)).rejects.toMatchObject({
      code: "ZEFT_BAD_INPUT",
      message: "Material used must be a number of yards, zero or more.",
    });
    await nothingSent();
  });

  it("stores the cut map as given", async () => {
    const job = await client.jobs.start(cut);
    const map = { contours: [{ id: "p1", points: [[0, 0], [1.5, 0], [1.5, 2]] }], blank: { w: 60, h: 48 }, note: null };
    await client.jobs.recordMap(job.id, 0.02, map);
    const [stored] = await client.jobs.list();
    expect(stored!.cut_map).toEqual(map);
    expect((await sentTo("/rpc/record_cut_map"))[0]!.body).toEqual({ p_job_id: job.id, p_tolerance_in: 0.02, p_map: map });
  });

  it("lists newest first, 200 rows unless told otherwise, and one job's records when given", async () => {
    const job = await client.files.createProject({ name: "Camry bumper" });
    await client.jobs.start({ ...cut, filename: "first.svg" });
    await clock(url, 60);
    await client.jobs.start({ ...cut, filename: "second.svg", projectId: job.id });
    mark = (await log(url)).length;
    expect((await client.jobs.list()).map((r) => r.filename)).toEqual(["second.svg", "first.svg"]);
    expect((await sentTo("/table/cut_jobs"))[0]!.body).toMatchObject({ limit: 200, order: [{ column: "started_at", ascending: false }], filters: [] });
    expect((await client.jobs.list({ projectId: job.id, limit: 5 })).map((r) => r.filename)).toEqual(["second.svg"]);
    expect((await sentTo("/table/cut_jobs"))[1]!.body).toMatchObject({ limit: 5, filters: [{ type: "eq", column: "project_id", value: job.id }] });
  });

  it("adds up the film of finished cuts since a time, an empty amount counting 0", async () => {
    const finished = async (input: Parameters<typeof client.jobs.start>[0], status: "done" | "failed", yards: number | null) => {
      const job = await client.jobs.start(input);
      await client.jobs.finish(job.id, status, yards);
    };
    await finished(cut, "done", 100); // before the period
    const { now: since } = await clock(url, 120);
    await finished({ ...cut, filename: "a.svg" }, "done", 2.5);
    await finished({ ...cut, filename: "b.svg" }, "done", null);
    await finished({ ...cut, filename: "c.svg" }, "done", 0.75);
    await finished({ ...cut, filename: "d.svg" }, "failed", 3);
    await finished({ action: "download", filename: "e.svg" }, "done", 4);
    await client.jobs.start({ ...cut, filename: "f.svg", materialUsedYd: 5 });
    mark = (await log(url)).length;
    expect(await client.jobs.materialUsed(since)).toBeCloseTo(3.25, 9);
    expect((await sentTo("/table/cut_jobs"))[0]!.body).toMatchObject({
      columns: "material_used_yd",
      filters: [
        { type: "eq", column: "action", value: "cut" },
        { type: "eq", column: "status", value: "done" },
        { type: "gte", column: "started_at", value: since },
      ],
    });
  });
});

describe("job notes", () => {
  it("refuses a note of blanks before any request", async () => {
    await expect(client.jobs.addNote({ body: " \n " })).rejects.toMatchObject({ code: "ZEFT_MISSING_FIELD", message: "A note needs some text." });
    await nothingSent();
  });

  it("adds, finds, updates and deletes a note; a search without withQuote leaves the quote out", async () => {
    const job = await client.files.createProject({ name: "X5 hood" });
    const quote = { lines: [{ name: "Hood", price: 12000 }], currency: "RUB" };
    const note = await client.jobs.addNote({ body: "Quoted 50% off the hood", projectId: job.id, costAmount: 12000.5, quote });
    expect((await sentTo("/table/job_notes"))[0]!.body).toMatchObject({
      op: "insert",
      values: { project_id: job.id, cut_job_id: null, body: "Quoted 50% off the hood", cost_amount: 12000.5, quote, currency: null },
    });
    expect(note).toMatchObject({ cost_amount: 12000.5, quote, currency: null });
    await client.jobs.addNote({ body: "Quoted 50 percent" });

    mark = (await log(url)).length;
    const found = await client.jobs.searchNotes("50%");
    expect(found.map((n) => n.body)).toEqual(["Quoted 50% off the hood"]);
    expect(found[0]).not.toHaveProperty("quote");
    expect(found[0]!.cost_amount).toBe(12000.5);
    expect((await sentTo("/rpc/search_job_notes"))[0]!.body).toEqual({
      p_term: "50%",
      p_project_id: null,
      p_limit: 200,
      __select: "id,shop_id,project_id,cut_job_id,body,cost_amount,currency,created_by,created_at,updated_at",
    });
    const withQuotes = await client.jobs.searchNotes({ projectId: job.id, limit: 100, withQuote: true });
    expect(withQuotes).toHaveLength(1);
    expect(withQuotes[0]!.quote).toEqual(quote);
    expect((await sentTo("/rpc/search_job_notes"))[1]!.body).toEqual({ p_term: null, p_project_id: job.id, p_limit: 100 });

    const updated = await client.jobs.updateNote(note.id, { costAmount: 9000, currency: "RUB" });
    expect(updated).toMatchObject({ body: "Quoted 50% off the hood", cost_amount: 9000, currency: "RUB" });
    expect(((await sentTo("/table/job_notes")).at(-1)!.body as { values: object }).values).toEqual({ cost_amount: 9000, currency: "RUB" });
    await client.jobs.deleteNote(note.id);
    expect((await client.jobs.searchNotes("")).map((n) => n.body)).toEqual(["Quoted 50 percent"]);
  });
});

describe("customer jobs", () => {
  it("creates a job with every column, lists the open ones newest first and archives", async () => {
    const first = await client.files.createProject({ name: "Camry bumper", vehicleMake: "Toyota", vehicleYear: 2021 });
    expect((await sentTo("/table/projects"))[0]!.body).toMatchObject({
      values: {
        name: "Camry bumper",
        vehicle_make: "Toyota",
        vehicle_model: null,
        vehicle_year: 2021,
        customer_name: null,
        customer_phone: null,
        customer_email: null,
        vin: null,
        plate: null,
      },
    });
    await clock(url, 60);
    const second = await client.files.createProject({ name: "X5 hood" });
    expect((await client.files.listProjects()).map((p) => p.id)).toEqual([second.id, first.id]);
    await client.files.archiveProject(first.id);
    expect((await client.files.listProjects()).map((p) => p.id)).toEqual([second.id]);
    const all = await client.files.listProjects(true);
    expect(all.map((p) => p.id)).toEqual([second.id, first.id]);
    expect(all[1]!.archived_at).toEqual(expect.any(String));
  });

  it("updates only the keys present, a missing value as null; with no known key it reads the row", async () => {
    const job = await client.files.createProject({ name: "Camry bumper", customerName: "Anna", plate: "A001AA" });
    mark = (await log(url)).length;
    const same = await client.files.updateProject(job.id, { unknown: "x" } as object);
    expect(same).toMatchObject({ id: job.id, name: "Camry bumper", customer_name: "Anna" });
    expect((await sentTo("/table/projects"))[0]!.body).toMatchObject({ op: "select", columns: "*", single: true });
    const changed = await client.files.updateProject(job.id, { customerName: undefined, vin: "JT123" });
    expect((await sentTo("/table/projects"))[1]!.body).toMatchObject({ op: "update", values: { customer_name: null, vin: "JT123" } });
    expect(changed).toMatchObject({ name: "Camry bumper", customer_name: null, vin: "JT123", plate: "A001AA" });
  });

  it("sets a status with its note and refuses one the jobs pages do not know", async () => {
    const job = await client.files.createProject({ name: "Camry bumper" });
    await expect(client.files.setProjectStatus(job.id, "in_work", "  car arrives Monday ")).resolves.toMatchObject({ status: "in_work", status_note: "car arrives Monday" });
    await expect(client.files.setProjectStatus(job.id, "teleported")).rejects.toMatchObject({ code: "ZEFT_BAD_STATUS" });
  });

  it("pins versions to a job once, answers them embedded and lists the job's drawings", async () => {
    const job = await client.files.createProject({ name: "Camry bumper" });
    await client.files.pinVersion(job.id, seed.versions.alpha1);
    await clock(url, 60);
    await client.files.pinVersion(job.id, seed.versions.alpha2);
    await expect(client.files.pinVersion(job.id, seed.versions.alpha2)).resolves.toBeUndefined();
    await client.files.pinVersion(job.id, seed.versions.library1);
    const versions = await client.files.projectVersions(job.id);
    expect(versions.map((v) => v.id).sort()).toEqual([seed.versions.alpha1, seed.versions.alpha2, seed.versions.library1].sort());
    expect(versions.find((v) => v.id === seed.versions.alpha2)).toMatchObject({ pattern_id: seed.patterns.alpha, version: 2, units_per_inch: 25.4 });
    const files = await client.files.projectFiles(job.id);
    expect(files.map((f) => f.pattern_version_id)).toEqual([seed.versions.library1, seed.versions.alpha2, seed.versions.alpha1]);
    expect((await client.files.listProjects())[0]!.last_saved_at).toEqual(expect.any(String));
    // another shop's version cannot be pinned
    await expect(client.files.pinVersion(job.id, seed.versions.beta1)).rejects.toMatchObject({ code: "ZEFT_DENIED" });
  });
});

describe("warranty records", () => {
  const record = {
    projectId: null,
    vehicle: "Toyota Camry 2021",
    filmName: "Gloss PPF",
    zeftFilm: true,
    vin: "JTNB11HK103000001",
    customerName: "Anna",
    customerPhone: "+7 900 000 0000",
    rollSerial: "R-77",
    fittedOn: "2026-12-01",
  };

  it("records with every argument, lists and searches, and redacts the customer once", async () => {
    const saved = await client.files.recordWarranty(record);
    expect((await sentTo("/rpc/record_warranty"))[0]!.body).toEqual({
      p_project: null,
      p_vehicle: "Toyota Camry 2021",
      p_film_name: "Gloss PPF",
      p_zeft_film: true,
      p_vin: "JTNB11HK103000001",
      p_plate: null,
      p_customer_name: "Anna",
      p_customer_phone: "+7 900 000 0000",
      p_customer_email: null,
      p_roll_serial: "R-77",
      p_roll_batch: null,
      p_stock_unit: null,
      p_fitted_on: "2026-12-01",
      p_note: null,
    });
    await client.files.recordWarranty({ vehicle: "BMW X5", filmName: "Other film", zeftFilm: false });
    mark = (await log(url)).length;
    expect((await client.files.listWarranty()).map((w) => w.vehicle)).toEqual(["BMW X5", "Toyota Camry 2021"]);
    expect((await sentTo("/rpc/my_warranty_records"))[0]!.body).toEqual({ p_search: null, p_limit: 200 });
    expect((await client.files.listWarranty("r-77", 500)).map((w) => w.id)).toEqual([saved.id]);

    const redacted = await client.files.redactWarranty(saved.id);
    expect(redacted).toMatchObject({ id: saved.id, customer_name: null, customer_phone: null, vehicle: "Toyota Camry 2021", vin: "JTNB11HK103000001" });
    await expect(client.files.redactWarranty(saved.id)).rejects.toMatchObject({ code: "ZEFT_APPEND_ONLY" });
  });
});

describe("shops", () => {
  it("shows a member of another shop none of these records, and refuses to close them", async () => {
    const job = await client.files.createProject({ name: "Camry bumper" });
    const cutJob = await client.jobs.start({ ...cut, projectId: job.id });
    await client.jobs.addNote({ body: "note", projectId: job.id });
    await client.files.recordWarranty({ vehicle: "Camry", filmName: "Gloss", projectId: job.id });
    await client.files.pinVersion(job.id, seed.versions.alpha1);
    await as("betaOwner");
    expect(await client.files.listProjects(true)).toEqual([]);
    expect(await client.jobs.list()).toEqual([]);
    expect(await client.jobs.searchNotes({ withQuote: true })).toEqual([]);
    expect(await client.files.listWarranty()).toEqual([]);
    expect(await client.files.projectVersions(job.id)).toEqual([]);
    expect(await client.files.projectFiles(job.id)).toEqual([]);
    await expect(client.jobs.finish(cutJob.id, "done")).rejects.toMatchObject({ code: "ZEFT_NOT_FOUND" });
    await expect(client.jobs.start({ ...cut, projectId: job.id })).rejects.toMatchObject({ code: "ZEFT_NOT_FOUND" });
    await expect(client.files.updateProject(job.id, { name: "mine now" })).rejects.toMatchObject({ code: "ZEFT_NOT_FOUND" });
  });

  it("refuses cut records and notes from an account without a shop", async () => {
    await as("noShop");
    await expect(client.jobs.start(cut)).rejects.toMatchObject({ code: "ZEFT_NO_SHOP" });
    await expect(client.jobs.addNote({ body: "x" })).rejects.toMatchObject({ code: "ZEFT_NO_SHOP" });
    expect(await client.jobs.list()).toEqual([]);
  });
});

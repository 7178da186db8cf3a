// The work-record calls (customer jobs, film rolls, saved layouts, cut
// records, notes, warranty) against the service stand-in.
import { afterEach, beforeEach, describe, expect, inject, it } from "vitest";
import { clock, log, reset, type BaseSeed, type LoggedRequest } from "../../standin/testing/index";
import { resetServiceClientForTests, serviceClient, type ServiceClient } from "./client";
import { MemoryLocks, MemoryStorage } from "./testing/doubles";

const url = inject("standinUrl");
let seed: BaseSeed;
let client: ServiceClient;
let mark = 0;

type Who = keyof BaseSeed["accounts"];

beforeEach(async () => {
  seed = await reset(url, { seed: "base" });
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

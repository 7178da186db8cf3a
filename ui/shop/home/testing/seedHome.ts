// Test-only: the records a shop's Home tab shows, made through the signed-in
// client (tests only, never in the shipped bundle).
import type { ServiceClient } from "../../../service/client";

export interface HomeRecords {
  rolls: { gloss: string; matte: string; old: string };
  project: string;
  cuts: { done: string; failed: string };
  download: string;
}

/** Rolls of 12, 9.5 and 3 (inactive) yd; one project; two cuts (done, failed) and one download. */
export async function seedHomeRecords(client: ServiceClient): Promise<HomeRecords> {
  const gloss = await client.files.createRoll({ name: "Gloss 60", widthIn: 60, filmType: "PPF gloss", lengthRemainingYd: 12 });
  const matte = await client.files.createRoll({ name: "Matte 60", widthIn: 60, filmType: "PPF matte", lengthRemainingYd: 9.5 });
  const old = await client.files.createRoll({ name: "Old tint", widthIn: 30, filmType: null, lengthRemainingYd: 3 });
  await client.files.updateRoll(old.id, { isActive: false });
  const project = await client.files.createProject({ name: "Ivanov Camry", vehicleMake: "Toyota", vehicleModel: "Camry", vehicleYear: 2021, customerName: "I. Ivanov" });
  const done = await client.jobs.start({
    action: "cut",
    filename: "TOYOTA CAMRY 2018-2024 EXTERIOR.svg",
    patternName: "Toyota Camry",
    libraryName: "PPF",
    driverId: "generic-hpgl",
    areaSqft: 20,
    materialUsedYd: 2,
    idempotencyKey: "1".repeat(64),
    projectId: project.id,
  });
  await client.jobs.finish(done.id, "done", 2);
  const failed = await client.jobs.start({ action: "cut", filename: "<b>hood</b>.svg", driverId: "generic-hpgl", areaSqft: 10, idempotencyKey: "2".repeat(64) });
  await client.jobs.finish(failed.id, "failed", null, "cable pulled");
  const download = await client.jobs.logDownload({ filename: "BMW X5.svg", patternName: "BMW X5" });
  return { rolls: { gloss: gloss.id, matte: matte.id, old: old.id }, project: project.id, cuts: { done: done.id, failed: failed.id }, download: download.id };
}

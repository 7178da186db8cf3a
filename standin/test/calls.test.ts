// Who reaches the request, photo, driver and support records and files: a
// shop sees only its own, and nobody writes the driver catalogue's bucket.
import { beforeEach, describe, expect, it } from "vitest";
import { reset, signIn, type CallsSeed } from "../testing/index.ts";
import { post, rpc, table, url } from "./support.ts";

let seed: CallsSeed;
let beta: string;
let alpha: string;

beforeEach(async () => {
  seed = await reset(url(), { seed: "calls" });
  beta = (await signIn(url(), seed.accounts.betaOwner.email, seed.password)).access_token;
  alpha = (await signIn(url(), seed.accounts.alphaOwner.email, seed.password)).access_token;
});

async function upload(bucket: string, path: string, bytes: string, type: string, token: string) {
  const response = await fetch(`${url()}/storage/${bucket}/upload/${path}`, {
    method: "POST",
    headers: { authorization: `Bearer ${token}`, "content-type": type },
    body: bytes,
  });
  return response.status;
}

/** A procedure's refusal as the gateway answers it: the code leads the message. */
const refusal = (code: string) => ({ message: expect.stringMatching(new RegExp(`^${code}: `)) });

const photoId = "0f0f0f0f-0000-4000-8000-000000000001";

describe("shop photos", () => {
  it("keeps one shop's photos from another, in the table and in the bucket", async () => {
    const path = `${seed.shops.beta}/${photoId}.png`;
    expect(await upload("shop-photos", path, "png", "image/png", beta)).toBe(200);
    expect((await rpc("add_shop_photo", { p_id: photoId, p_content_type: "image/png" }, beta)).status).toBe(200);

    expect((await rpc("my_shop_photos", {}, alpha)).body).toEqual([]);
    expect((await table("shop_photos", { columns: "id" }, alpha)).body).toEqual([]);
    expect((await post(`/storage/shop-photos/download/${path}`, {}, alpha)).status).toBe(403);
    expect(await upload("shop-photos", `${seed.shops.beta}/other.png`, "png", "image/png", alpha)).toBe(403);
    expect((await rpc("delete_shop_photo", { p_id: photoId }, alpha)).body).toBeNull();
    expect((await rpc("my_shop_photos", {}, beta)).body).toHaveLength(1);
  });

  it("refuses a record without its stored file, a GIF, and an id another shop holds", async () => {
    expect((await rpc("add_shop_photo", { p_id: photoId, p_content_type: "image/png" }, beta)).body).toMatchObject(refusal("ZEFT_NOT_FOUND"));
    expect(await upload("shop-photos", `${seed.shops.beta}/${photoId}.gif`, "gif", "image/gif", beta)).toBe(415);
    expect((await rpc("add_shop_photo", { p_id: photoId, p_content_type: "image/gif" }, beta)).body).toMatchObject(refusal("ZEFT_BAD_INPUT"));
    await upload("shop-photos", `${seed.shops.beta}/${photoId}.png`, "png", "image/png", beta);
    await rpc("add_shop_photo", { p_id: photoId, p_content_type: "image/png" }, beta);
    await upload("shop-photos", `${seed.shops.alpha}/${photoId}.png`, "png", "image/png", alpha);
    expect((await rpc("add_shop_photo", { p_id: photoId, p_content_type: "image/png" }, alpha)).body).toMatchObject(refusal("ZEFT_CONFLICT"));
  });
});

describe("pattern requests", () => {
  it("shows a shop only its own requests and refuses a photograph stored outside the request", async () => {
    const filed = await rpc("submit_pattern_request", { p_make: "Kia", p_model: "Rio", p_year_start: 2019 }, beta);
    expect(filed.status).toBe(200);
    const id = filed.body[0].id as string;
    expect((await rpc("my_pattern_requests", {}, alpha)).body).toEqual([]);
    expect((await table("pattern_requests", { columns: "id" }, alpha)).body).toEqual([]);
    await upload("pattern-requests", `${seed.shops.beta}/loose.jpg`, "jpg", "image/jpeg", beta);
    const attach = await rpc("attach_pattern_request_photo", { p_request_id: id, p_storage_path: `${seed.shops.beta}/loose.jpg`, p_kind: null, p_byte_size: 3 }, beta);
    expect(attach.body).toMatchObject(refusal("ZEFT_BAD_INPUT"));
  });

  it.each([
    ["a blank make", { p_make: " ", p_model: "Rio", p_year_start: 2019 }, "ZEFT_MISSING_FIELD"],
    ["a year out of range", { p_make: "Kia", p_model: "Rio", p_year_start: 1800 }, "ZEFT_BAD_INPUT"],
    ["an end before the start", { p_make: "Kia", p_model: "Rio", p_year_start: 2019, p_year_end: 2018 }, "ZEFT_BAD_INPUT"],
  ])("refuses %s", async (_name, args, code) => {
    expect((await rpc("submit_pattern_request", args, beta)).body).toMatchObject(refusal(code));
  });
});

describe("driver catalogue bucket", () => {
  it("is read by any signed-in account, by no anonymous caller, and written by nobody", async () => {
    expect((await post(`/storage/plot-drivers/download/${seed.driver.storagePath}`, {}, alpha)).status).toBe(200);
    expect((await post(`/storage/plot-drivers/download/${seed.driver.storagePath}`, {})).status).toBe(401);
    expect(await upload("plot-drivers", "catalogue-hpgl/4.toml", "schema = 1", "text/plain", beta)).toBe(403);
    expect((await post(`/storage/plot-drivers/remove/${seed.driver.storagePath}`, {}, beta)).status).toBe(403);
  });
});

describe("support", () => {
  it("lets nobody read another account's support requests or any diagnostic report", async () => {
    await rpc("file_support_request", { p_body: "help" }, beta);
    await rpc("submit_diagnostic_report", { p_log: "x", p_note: null, p_app_version: null, p_platform: null, p_arch: null, p_hostname: null, p_fingerprint: null }, beta);
    expect((await table("support_requests", { columns: "body" }, beta)).body).toEqual([{ body: "help" }]);
    expect((await table("support_requests", { columns: "body" }, alpha)).body).toEqual([]);
    expect((await table("diagnostic_reports", { columns: "id" }, beta)).status).toBeGreaterThanOrEqual(400);
    expect((await rpc("file_support_request", { p_body: "  " }, beta)).body).toMatchObject(refusal("ZEFT_MISSING_FIELD"));
  });
});

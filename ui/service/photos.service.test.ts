// Photographs of pattern requests and photos from a phone, against the
// service stand-in: the client's refusals come before any request, and what
// is stored is read back through /__test/object.
import { beforeEach, describe, expect, inject, it } from "vitest";
import { fault, log, object, reset, type BaseSeed, type LoggedRequest } from "../../standin/testing/index";
import { createServiceClient, type ServiceClient } from "./client";
import { MemoryLocks, MemoryStorage } from "./testing/doubles";

const url = inject("standinUrl");
const MiB = 1024 * 1024;
let seed: BaseSeed;
let client: ServiceClient;
let mark = 0;

beforeEach(async () => {
  seed = await reset(url, { seed: "base" });
  client = createServiceClient({ url, anonKey: "", driver: "gateway", sessionStorage: new MemoryStorage(), locks: new MemoryLocks() });
});

async function signIn(who: keyof BaseSeed["accounts"] = "betaOwner"): Promise<void> {
  await client.auth.signIn(seed.accounts[who].email, seed.password);
  mark = (await log(url)).length;
}
const sentSince = async (): Promise<LoggedRequest[]> => (await log(url)).slice(mark);
const paths = async () => (await sentSince()).map((e) => e.path);

function filled(size: number, first = 0xff): Uint8Array {
  const bytes = new Uint8Array(size);
  bytes[0] = first;
  return bytes;
}

const request = { make: "Toyota", model: "Camry", yearStart: 2021 };

describe("pattern requests", () => {
  it("files a request with the five optional values as null and reads the answer as a request", async () => {
    await signIn();
    const filed = await client.files.submitPatternRequest(request);
    const sent = await sentSince();
    expect(sent.map((e) => [e.path, e.body])).toEqual([
      [
        "/rpc/submit_pattern_request",
        { p_make: "Toyota", p_model: "Camry", p_year_start: 2021, p_year_end: null, p_sub_model: null, p_trim: null, p_area: null, p_note: null },
      ],
    ]);
    expect(filed).toEqual({
      id: expect.any(String),
      make: "Toyota",
      model: "Camry",
      subModel: null,
      trim: null,
      yearStart: 2021,
      yearEnd: null,
      area: "other",
      note: null,
      status: "pending",
      declineReason: null,
      fulfilledPatternId: null,
      decidedAt: null,
      createdAt: expect.any(String),
      photos: [],
    });
    const listed = await client.files.listPatternRequests();
    expect(listed).toMatchObject([{ id: filed.id, make: "Toyota", yearStart: 2021, area: "other", photos: [] }]);
  });

  it("attaches a photograph of exactly 8 MiB and refuses one byte more, naming both sizes, before any request", async () => {
    await signIn();
    const filed = await client.files.submitPatternRequest({ ...request, area: "hood", note: "front only" });
    mark = (await log(url)).length;

    await client.files.attachRequestPhoto(filed.id, { bytes: filled(8 * MiB), kind: "front" });
    const [listed] = await client.files.listPatternRequests();
    expect(listed!.photos).toMatchObject([{ kind: "front", byteSize: 8 * MiB }]);
    const path = listed!.photos[0]!.storagePath;
    expect(path).toMatch(new RegExp(`^${seed.shops.beta}/${filed.id}/[0-9a-f-]{36}\\.jpg$`));
    expect(await object(url, "pattern-requests", path)).toEqual({ size: 8 * MiB, contentType: "image/jpeg" });

    mark = (await log(url)).length;
    await expect(client.files.attachRequestPhoto(filed.id, { bytes: filled(8 * MiB + 1) })).rejects.toMatchObject({
      code: "ZEFT_FILE_TOO_LARGE",
      message: "That photograph is 8.0 MB; the limit is 8.0 MB.",
    });
    await expect(client.files.attachRequestPhoto(filed.id, { bytes: new Uint8Array(0) })).rejects.toMatchObject({
      code: "ZEFT_MISSING_FIELD",
      message: "That photograph is empty.",
    });
    expect(await sentSince()).toEqual([]);
  });

  it("stores a PNG photograph under a .jpg name with its own type, and sends its kind and size", async () => {
    await signIn();
    const filed = await client.files.submitPatternRequest(request);
    mark = (await log(url)).length;
    const png = new Blob([new Uint8Array([0x89, 0x50, 0x4e, 0x47, 1, 2, 3])], { type: "image/png" });
    await client.files.attachRequestPhoto(filed.id, { bytes: png, contentType: "image/png" });
    const sent = await sentSince();
    expect(sent.map((e) => e.path.replace(/[0-9a-f-]{36}\.jpg$/, "<uuid>.jpg"))).toEqual([
      "/table/users",
      `/storage/pattern-requests/upload/${seed.shops.beta}/${filed.id}/<uuid>.jpg`,
      "/rpc/attach_pattern_request_photo",
    ]);
    const attach = sent[2]!.body as Record<string, unknown>;
    expect(attach).toMatchObject({ p_request_id: filed.id, p_kind: "other", p_byte_size: 7 });
    expect(await object(url, "pattern-requests", attach.p_storage_path as string)).toEqual({ size: 7, contentType: "image/png" });
  });

  it("refuses an account without a shop before uploading anything", async () => {
    await signIn("noShop");
    await expect(client.files.attachRequestPhoto("00000000-0000-4000-8000-000000000000", { bytes: filled(10) })).rejects.toMatchObject({
      code: "ZEFT_NO_SHOP",
    });
    expect((await paths()).filter((p) => p.startsWith("/storage/"))).toEqual([]);
  });

  it("passes on the service's refusal of a photograph for another shop's request", async () => {
    await signIn("alphaOwner");
    const alphas = await client.files.submitPatternRequest(request);
    await signIn("betaOwner");
    await expect(client.files.attachRequestPhoto(alphas.id, { bytes: filled(10) })).rejects.toMatchObject({ code: "ZEFT_NOT_FOUND" });
  });
});

describe("photos from a phone", () => {
  const photoId = "0f0f0f0f-0000-4000-8000-000000000001";

  it("stores one photo sent twice with one id once, and records it both times", async () => {
    await signIn();
    const photo = { bytes: filled(2048), contentType: "image/jpeg", width: 640, height: 480 };
    const first = await client.photos.upload(photo, photoId);
    const second = await client.photos.upload(photo, photoId);
    expect(second).toEqual(first);
    const sent = await sentSince();
    const uploads = sent.filter((e) => e.path.startsWith("/storage/"));
    expect(uploads.map((e) => [e.path, e.status])).toEqual([
      [`/storage/shop-photos/upload/${seed.shops.beta}/${photoId}.jpg`, 200],
      [`/storage/shop-photos/upload/${seed.shops.beta}/${photoId}.jpg`, 409],
    ]);
    const adds = sent.filter((e) => e.path === "/rpc/add_shop_photo").map((e) => e.body);
    expect(adds).toEqual([
      { p_id: photoId, p_content_type: "image/jpeg", p_width: 640, p_height: 480, p_note: null },
      { p_id: photoId, p_content_type: "image/jpeg", p_width: 640, p_height: 480, p_note: null },
    ]);
    expect(await object(url, "shop-photos", `${seed.shops.beta}/${photoId}.jpg`)).toEqual({ size: 2048, contentType: "image/jpeg" });
    expect(await client.photos.list()).toMatchObject([{ id: photoId, path: `${seed.shops.beta}/${photoId}.jpg`, contentType: "image/jpeg", note: null, placedAt: null }]);
  });

  it.each([
    ["a GIF", filled(100), "image/gif", "ZEFT_BAD_INPUT", "A photo is JPEG, PNG or WebP."],
    ["an empty photo", new Uint8Array(0), "image/png", "ZEFT_MISSING_FIELD", "That photo is empty."],
    ["a photo over 10 MiB", filled(10 * MiB + 1), "image/webp", "ZEFT_FILE_TOO_LARGE", "That photo is larger than 10 MB."],
  ])("refuses %s before any request", async (_name, bytes, contentType, code, message) => {
    await signIn();
    await expect(client.photos.upload({ bytes, contentType })).rejects.toMatchObject({ code, message });
    expect(await sentSince()).toEqual([]);
  });

  it("takes a photo of exactly 10 MiB, under the extension of its type", async () => {
    await signIn();
    await client.photos.upload({ bytes: filled(10 * MiB), contentType: "image/webp", note: "door" }, photoId);
    expect(await object(url, "shop-photos", `${seed.shops.beta}/${photoId}.webp`)).toEqual({ size: 10 * MiB, contentType: "image/webp" });
  });

  it("throws any other upload failure and records nothing", async () => {
    await signIn();
    await fault(url, { path: "/storage/shop-photos/upload/*", status: 503, body: { message: "storage is down" } });
    await expect(client.photos.upload({ bytes: filled(10), contentType: "image/png" }, photoId)).rejects.toMatchObject({ code: "ZEFT_INTERNAL" });
    expect((await paths()).includes("/rpc/add_shop_photo")).toBe(false);
  });

  it("needs a signed-in user with a shop", async () => {
    await expect(client.photos.upload({ bytes: filled(10), contentType: "image/png" })).rejects.toMatchObject({ code: "ZEFT_UNAUTHENTICATED" });
    await signIn("noShop");
    await expect(client.photos.upload({ bytes: filled(10), contentType: "image/png" })).rejects.toMatchObject({ code: "ZEFT_NO_SHOP" });
    expect((await paths()).filter((p) => p.startsWith("/storage/"))).toEqual([]);
  });

  it("lists 60 unless told otherwise, downloads, marks placed and removes", async () => {
    await signIn();
    await client.photos.upload({ bytes: new Uint8Array([1, 2, 3]), contentType: "image/png" }, photoId);
    mark = (await log(url)).length;
    const [photo] = await client.photos.list();
    await client.photos.list(5);
    expect((await sentSince()).map((e) => e.body)).toEqual([{ p_limit: 60 }, { p_limit: 5 }]);

    const bytes = new Uint8Array(await (await client.photos.download(photo!)).arrayBuffer());
    expect([...bytes]).toEqual([1, 2, 3]);

    await client.photos.markPlaced(photoId);
    expect((await client.photos.list())[0]!.placedAt).toEqual(expect.any(String));

    await client.photos.remove(photoId);
    expect(await client.photos.list()).toEqual([]);
    expect(await object(url, "shop-photos", photo!.path)).toBeNull();
    await expect(client.photos.download(photo!)).rejects.toMatchObject({ code: "ZEFT_NOT_FOUND" });
  });

  it("answers a download without bytes as not found", async () => {
    await signIn();
    await fault(url, { path: "/storage/shop-photos/download/*", status: 200, empty: true });
    await expect(client.photos.download({ path: `${seed.shops.beta}/${photoId}.png` })).rejects.toMatchObject({ code: "ZEFT_NOT_FOUND" });
  });

  it("lets a failed file removal go once the record is gone", async () => {
    await signIn();
    await client.photos.upload({ bytes: filled(10), contentType: "image/png" }, photoId);
    await fault(url, { path: "/storage/shop-photos/remove/*", status: 503, body: { message: "storage is down" } });
    await expect(client.photos.remove(photoId)).resolves.toBeUndefined();
    expect(await client.photos.list()).toEqual([]);
    expect(await object(url, "shop-photos", `${seed.shops.beta}/${photoId}.png`)).toEqual({ size: 10, contentType: "image/png" });
    // A photo that is no longer there removes nothing.
    mark = (await log(url)).length;
    await client.photos.remove(photoId);
    expect(await paths()).toEqual(["/rpc/delete_shop_photo"]);
  });
});

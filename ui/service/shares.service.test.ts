// Friendships and pattern shares against the service stand-in: a received
// file is proved against its checksum and saved as the shop's own pattern,
// and the share is completed whatever happened after the take.
import { beforeEach, describe, expect, inject, it } from "vitest";
import { fault, log, reset, type LoggedRequest, type PatternSeed } from "../../standin/testing/index";
import { createServiceClient, sha256Hex, type ServiceClient } from "./client";
import { receivedShareMeta } from "./shares";
import { MemoryLocks, MemoryStorage } from "./testing/doubles";

const url = inject("standinUrl");
let seed: PatternSeed;
let alpha: ServiceClient;
let beta: ServiceClient;
let mark = 0;

const newClient = () => createServiceClient({ url, anonKey: "", driver: "gateway", sessionStorage: new MemoryStorage(), locks: new MemoryLocks() });

beforeEach(async () => {
  seed = await reset(url, { seed: "patterns" });
  alpha = newClient();
  beta = newClient();
  await alpha.auth.signIn(seed.accounts.alphaOwner.email, seed.password);
  await beta.auth.signIn(seed.accounts.betaOwner.email, seed.password);
});

async function befriend(): Promise<void> {
  await alpha.files.requestFriendship(seed.accounts.betaOwner.email);
  const [asked] = await beta.files.listFriendships();
  await beta.files.answerFriendship(asked!.id as string, true);
}

async function markLog(): Promise<void> {
  mark = (await log(url)).length;
}
const sentSince = async (): Promise<LoggedRequest[]> => (await log(url)).slice(mark);

/** Beta's own stored file, which Beta may read: a share answer can point at it. */
async function betaFile(): Promise<{ bucket: string; path: string; checksum: string }> {
  const [version] = await beta.files.listVersions(seed.own.betaAudi);
  return { bucket: version!.storage_bucket, path: version!.storage_path, checksum: version!.checksum };
}

describe("friendships", () => {
  it("asks, answers and ends, each shop seeing the other", async () => {
    const asked = await alpha.files.requestFriendship(` ${seed.accounts.betaOwner.email.toUpperCase()} `);
    expect(asked).toMatchObject([{ status: "pending", incoming: false, shopId: seed.shops.beta, shopName: "Beta Wraps" }]);
    const [incoming] = await beta.files.listFriendships();
    expect(incoming).toMatchObject({ status: "pending", incoming: true, shopId: seed.shops.alpha });
    await beta.files.answerFriendship(incoming!.id as string, true);
    expect(await alpha.files.listFriendships()).toMatchObject([{ status: "accepted" }]);
    // Asking again answers the friendship there is.
    expect(await beta.files.requestFriendship(seed.accounts.alphaOwner.email)).toMatchObject([{ id: incoming!.id, status: "accepted" }]);
    await alpha.files.endFriendship(incoming!.id as string);
    expect(await beta.files.listFriendships()).toEqual([]);
  });

  it.each([
    ["an address no shop signs in with", "nobody@nowhere.test", "ZEFT_NO_SUCH_SHOP", "No shop signs in with that address."],
    ["an account without a shop", "loner@nowhere.test", "ZEFT_NO_SUCH_SHOP", "No shop signs in with that address."],
    ["the shop's own member", "member@alpha.test", "ZEFT_SAME_SHOP", "That is this shop's own address."],
  ])("refuses %s", async (_name, email, code, message) => {
    await expect(alpha.files.requestFriendship(email)).rejects.toMatchObject({ code, message });
  });

  it("answers no friendships when the answer is not a list", async () => {
    await fault(url, { path: "/rpc/my_friendships", status: 200, body: { id: "x" } });
    expect(await alpha.files.listFriendships()).toEqual([]);
  });
});

describe("sending a pattern", () => {
  it("goes only to a friend", async () => {
    await expect(alpha.files.sharePatternWithShop(seed.own.transit, seed.shops.beta, null)).rejects.toMatchObject({
      code: "ZEFT_NOT_FRIENDS",
      message: "Files go only to a friend — send a friend request first.",
    });
  });

  it("answers the share's id as a text, lists it on both sides, and can be withdrawn while unopened", async () => {
    await befriend();
    await markLog();
    const id = await alpha.files.sharePatternWithShop(seed.own.transit, seed.shops.beta, "for the van job");
    expect(id).toMatch(/^[0-9a-f-]{36}$/);
    expect((await sentSince()).map((e) => e.body)).toEqual([{ p_pattern_id: seed.own.transit, p_shop_id: seed.shops.beta, p_note: "for the van job" }]);
    expect(await beta.files.listShares()).toMatchObject([{ id, incoming: true, status: "offered", unread: 1, title: "Transit van kit", note: "for the van job", shopName: "Alpha Film" }]);
    await beta.files.markShareSeen(id);
    await beta.files.postShareMessage(id, "Thanks, looking now");
    const [sent] = await alpha.files.listShares();
    expect(sent).toMatchObject({ id, incoming: false, status: "offered", patternId: seed.own.transit, seenAt: expect.any(String), unread: 1 });
    expect(sent!.messages).toMatchObject([{ id: expect.any(Number), mine: false, body: "Thanks, looking now" }]);
    expect(await beta.files.listShares()).toMatchObject([{ id, unread: 0, messages: [{ mine: true }] }]);
    await alpha.files.markShareSeen(id);
    expect(await alpha.files.listShares()).toMatchObject([{ id, unread: 0 }]);
    await alpha.files.withdrawShare(id);
    expect(await beta.files.listShares()).toMatchObject([{ id, status: "withdrawn" }]);
    await expect(beta.files.receiveShare(id)).rejects.toMatchObject({ code: "ZEFT_NOT_FOUND" });
  });

  it("can be declined by the receiver", async () => {
    await befriend();
    const id = await alpha.files.sharePatternWithShop(seed.own.transit, seed.shops.beta);
    await beta.files.declineShare(id);
    expect(await alpha.files.listShares()).toMatchObject([{ id, status: "declined" }]);
  });
});

describe("receiving a pattern", () => {
  it("saves the proved file as a new pattern of the receiving shop with the sender's data, then completes the share", async () => {
    await befriend();
    const id = await alpha.files.sharePatternWithShop(seed.own.fork, seed.shops.beta);
    const [sentVersion] = await alpha.files.listVersions(seed.own.fork);
    await markLog();

    const saved = await beta.files.receiveShare(id);
    expect(saved).toMatchObject({ createdPattern: true, forked: false });
    expect(saved.pattern).toMatchObject({
      owner_shop_id: seed.shops.beta,
      make: "Toyota",
      model: "Camry",
      sub_model: "Sedan",
      trim: "LE",
      series: "XV70",
      year_start: 2018,
      year_end: 2023,
      area: "exterior",
      width_in: 60.5,
      part_number: null,
      derived_from_pattern_id: seed.library.camry,
    });
    expect(saved.version).toMatchObject({ checksum: sentVersion!.checksum, note: "Received from another shop" });
    const paths = (await sentSince()).map((e) => e.path);
    expect(paths[0]).toBe("/rpc/take_pattern_share");
    expect(paths[1]).toBe(`/storage/shop-patterns/download/${sentVersion!.storage_path}`);
    expect(paths.at(-1)).toBe("/rpc/complete_pattern_share");
    expect(await beta.files.listShares()).toMatchObject([{ id, status: "taken", completedAt: expect.any(String) }]);
    // The read the take granted ends with the share.
    const again = await beta.driver.storage.from("shop-patterns").download(sentVersion!.storage_path);
    expect(again.error).toMatchObject({ httpStatus: 403 });
  });

  it("saves a share without a make and a year as \u2014 and the current year, reading numbers from texts", async () => {
    const file = await betaFile();
    await fault(url, {
      path: "/rpc/take_pattern_share",
      status: 200,
      body: { ...file, title: "From a friend", meta: { model: "Polo", make: "", yearEnd: " 2031 ", widthIn: "58.5", trim: 7 } },
    });
    const saved = await beta.files.receiveShare("0a0a0a0a-0000-4000-8000-000000000001");
    expect(saved.pattern).toMatchObject({
      make: "—",
      model: "Polo",
      year_start: new Date().getFullYear(),
      year_end: 2031,
      width_in: 58.5,
      trim: null,
      title: "From a friend",
      owner_shop_id: seed.shops.beta,
    });
  });

  it("refuses a file that does not match its checksum, saves nothing and still completes the share", async () => {
    const file = await betaFile();
    await fault(url, { path: "/rpc/take_pattern_share", status: 200, body: { ...file, checksum: "0".repeat(64), title: "x", meta: {} } });
    await markLog();
    await expect(beta.files.receiveShare("0a0a0a0a-0000-4000-8000-000000000002")).rejects.toMatchObject({
      code: "ZEFT_CHECKSUM_MISMATCH",
      message: "This pattern file does not match its checksum. It was not opened.",
    });
    const sent = await sentSince();
    expect(sent.map((e) => e.path)).toEqual(["/rpc/take_pattern_share", `/storage/${file.bucket}/download/${file.path}`, "/rpc/complete_pattern_share"]);
    expect(sent[2]!.body).toEqual({ p_id: "0a0a0a0a-0000-4000-8000-000000000002" });
  });

  it.each([
    ["a path that climbs out with ..", { bucket: "shop-patterns", path: "x/../../etc/passwd.svg" }],
    ["a bucket name that is not one", { bucket: "../auth", path: "a.svg" }],
  ])("asks for no download of %s, throws the refusal and still completes the share", async (_name, where) => {
    await fault(url, { path: "/rpc/take_pattern_share", status: 200, body: { ...where, checksum: "0".repeat(64), title: "x", meta: {} } });
    await markLog();
    await expect(beta.files.receiveShare("0a0a0a0a-0000-4000-8000-000000000003")).rejects.toMatchObject({ code: "ZEFT_BAD_INPUT" });
    expect((await sentSince()).map((e) => e.path)).toEqual(["/rpc/take_pattern_share", "/rpc/complete_pattern_share"]);
  });

  it("throws a refused take at once, without a download or a completion", async () => {
    await befriend();
    const id = await alpha.files.sharePatternWithShop(seed.own.transit, seed.shops.beta);
    await markLog();
    // The sender cannot take its own share.
    await expect(alpha.files.receiveShare(id)).rejects.toMatchObject({ code: "ZEFT_NOT_FOUND" });
    expect((await sentSince()).map((e) => e.path)).toEqual(["/rpc/take_pattern_share"]);
  });

  it("completes the share when the save fails, and answers the save's failure", async () => {
    await befriend();
    const id = await alpha.files.sharePatternWithShop(seed.own.transit, seed.shops.beta);
    await fault(url, { path: "/rpc/create_shop_pattern", status: 503, body: { message: "down" } });
    await markLog();
    await expect(beta.files.receiveShare(id)).rejects.toMatchObject({ code: "ZEFT_INTERNAL" });
    expect((await sentSince()).map((e) => e.path).at(-1)).toBe("/rpc/complete_pattern_share");
  });
});

describe("the metadata of a received file", () => {
  const now = new Date("2027-05-01T00:00:00Z");
  it.each([
    ["nothing at all", null, { make: "—", model: "—", yearStart: 2027, subModel: null, yearEnd: null, widthIn: null }],
    ["numbers as texts", { make: "BMW", model: "X5", yearStart: "2019", widthIn: "60" }, { make: "BMW", yearStart: 2019, widthIn: 60 }],
    ["texts that are not numbers", { yearStart: "soon", yearEnd: "", widthIn: "wide" }, { yearStart: 2027, yearEnd: null, widthIn: null }],
    ["non-texts where texts go", { make: 5, area: ["hood"], derivedFrom: "" }, { make: "—", area: null, derivedFrom: null }],
  ])("reads %s", (_name, meta, expected) => {
    expect(receivedShareMeta(meta, "Title", now)).toMatchObject({ ...expected, title: "Title" });
  });
});

it("a stored file's checksum is its SHA-256", async () => {
  const file = await betaFile();
  const bytes = new Uint8Array(await (await beta.driver.storage.from(file.bucket).download(file.path)).data!.arrayBuffer());
  expect(sha256Hex(bytes)).toBe(file.checksum);
});

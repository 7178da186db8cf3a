// /storage/{bucket}/…: uploads and downloads, bucket rules, paths, signed addresses.
import { beforeEach, describe, expect, it } from "vitest";
import { clock, object, reset, signIn, type BaseSeed } from "../testing/index.ts";
import { dispositionOf } from "../src/storage.ts";
import { post, rawPost, url } from "./support.ts";

let seed: BaseSeed;
let beta: string;
let alpha: string;
const limit = 1024; // the probe buckets' size limit

beforeEach(async () => {
  seed = await reset(url(), { seed: "base" });
  beta = (await signIn(url(), seed.accounts.betaOwner.email, seed.password)).access_token;
  alpha = (await signIn(url(), seed.accounts.alphaOwner.email, seed.password)).access_token;
});

async function upload(bucket: string, path: string, bytes: Buffer | string, type: string | null, token = beta) {
  const headers: Record<string, string> = token ? { authorization: `Bearer ${token}` } : {};
  if (type) headers["content-type"] = type;
  const response = await fetch(`${url()}/storage/${bucket}/upload/${path}`, { method: "POST", headers, body: bytes });
  return { status: response.status, body: (await response.json().catch(() => null)) as any };
}

async function download(bucket: string, path: string, token = beta) {
  const response = await fetch(`${url()}/storage/${bucket}/download/${path}`, { method: "POST", headers: { authorization: `Bearer ${token}` } });
  return { status: response.status, type: response.headers.get("content-type"), bytes: Buffer.from(await response.arrayBuffer()) };
}

const betaPath = (name: string) => `${seed.shops.beta}/${name}`;

describe("upload and download", () => {
  it.each([
    ["text", "notes.txt", Buffer.from("hello, film"), "text/plain"],
    ["bytes with no type given", "raw.bin", Buffer.from([0, 255, 1, 254]), null],
  ])("gives back the same %s", async (_, name, bytes, type) => {
    expect((await upload("probe-keep", betaPath(name), bytes, type)).status).toBe(200);
    const back = await download("probe-keep", betaPath(name));
    expect(back.status).toBe(200);
    expect(back.bytes).toEqual(bytes);
    expect(back.type).toBe(type ?? "application/octet-stream");
  });

  it("keeps the first object in a bucket that does not replace, and replaces in one that does", async () => {
    await upload("probe-keep", betaPath("a.txt"), "first", "text/plain");
    const again = await upload("probe-keep", betaPath("a.txt"), "second", "text/plain");
    expect(again.status).toBe(409);
    expect(again.body).toEqual({ code: "23505", message: "The resource already exists" });
    expect((await download("probe-keep", betaPath("a.txt"))).bytes.toString()).toBe("first");

    await upload("probe-replace", betaPath("a.txt"), "first", "text/plain");
    expect((await upload("probe-replace", betaPath("a.txt"), "second!", "application/json")).status).toBe(200);
    const back = await download("probe-replace", betaPath("a.txt"));
    expect([back.bytes.toString(), back.type]).toEqual(["second!", "application/json"]);
  });

  it.each([
    ["exactly the limit", limit, 200],
    ["one byte more", limit + 1, 413],
  ])("stores %s or answers 413", async (_, size, status) => {
    const reply = await upload("probe-keep", betaPath("big.bin"), Buffer.alloc(size, 7), "application/octet-stream");
    expect(reply.status).toBe(status);
    if (status === 413) {
      expect(reply.body.message).toEqual(expect.any(String));
      expect(reply.body.code).toBeUndefined();
      expect(await object(url(), "probe-keep", betaPath("big.bin"))).toBeNull();
    } else {
      expect(await object(url(), "probe-keep", betaPath("big.bin"))).toEqual({ size: limit, contentType: "application/octet-stream" });
    }
  });

  it("refuses a content type the bucket does not take with 415", async () => {
    const reply = await upload("probe-keep", betaPath("page.html"), "<p>", "text/html");
    expect(reply.status).toBe(415);
    expect(await object(url(), "probe-keep", betaPath("page.html"))).toBeNull();
  });

  it("removes an object, then answers 404 for it", async () => {
    await upload("probe-keep", betaPath("gone.txt"), "x", "text/plain");
    const removed = await post(`/storage/probe-keep/remove/${betaPath("gone.txt")}`, {}, beta);
    expect([removed.status, removed.body]).toEqual([200, {}]);
    expect((await download("probe-keep", betaPath("gone.txt"))).status).toBe(404);
    expect((await post(`/storage/probe-keep/remove/${betaPath("gone.txt")}`, {}, beta)).status).toBe(404);
  });

  it.each([
    ["an unknown bucket", "/storage/nothing/download/x/y", 404],
    ["an unknown action", "/storage/probe-keep/copy/{beta}/y", 404],
  ])("answers %s", async (_, path, status) => {
    expect((await post(path.replace("{beta}", seed.shops.beta), {}, beta)).status).toBe(status);
  });
});

describe("paths", () => {
  it.each([
    ["a .. segment", (p: string) => `${p}/../x.txt`],
    ["a . segment", (p: string) => `${p}/./x.txt`],
    ["an empty segment", (p: string) => `${p}//x.txt`],
    ["a trailing slash", (p: string) => `${p}/`],
    ["an encoded ..", (p: string) => `${p}/%2e%2e/x.txt`],
    ["an encoded upper-case ..", (p: string) => `${p}/%2E%2E/x.txt`],
    ["an encoded slash", (p: string) => `${p}/a%2Fb.txt`],
    ["a broken escape", (p: string) => `${p}/%zz.txt`],
  ])("refuses %s with 400 and stores nothing", async (_, shape) => {
    const path = shape(seed.shops.beta);
    const reply = await rawPost(`/storage/probe-replace/upload/${path}`, "x", { authorization: `Bearer ${beta}`, "content-type": "text/plain" });
    expect(reply.status).toBe(400);
    const listed = await post("/__test/object", { bucket: "probe-replace", path: `${seed.shops.beta}/x.txt` });
    expect(listed.status).toBe(404);
  });

  it("decodes each segment, so an encoded name is stored decoded", async () => {
    expect((await upload("probe-keep", `${seed.shops.beta}/my%20file.txt`, "x", "text/plain")).status).toBe(200);
    expect(await object(url(), "probe-keep", `${seed.shops.beta}/my file.txt`)).toEqual({ size: 1, contentType: "text/plain" });
  });
});

describe("rules", () => {
  it("refuses another shop's object with 403 42501", async () => {
    await upload("probe-keep", betaPath("secret.txt"), "beta only", "text/plain");
    const read = await post(`/storage/probe-keep/download/${betaPath("secret.txt")}`, {}, alpha);
    expect(read.status).toBe(403);
    expect(read.body.code).toBe("42501");
    for (const action of ["upload", "remove", "sign"]) {
      const reply = await post(`/storage/probe-replace/${action}/${betaPath("secret.txt")}`, { expiresIn: 60 }, alpha);
      expect(reply.status, action).toBe(403);
    }
    expect(await object(url(), "probe-keep", betaPath("secret.txt"))).toEqual({ size: 9, contentType: "text/plain" });
  });

  it("refuses an anonymous caller with 401", async () => {
    const reply = await upload("probe-keep", betaPath("anon.txt"), "x", "text/plain", "");
    expect(reply.status).toBe(401);
    expect(reply.body.code).toBe("42501");
  });
});

describe("signed addresses", () => {
  it("serves the object by GET without a token until the address expires", async () => {
    await upload("probe-keep", betaPath("shared.txt"), "for everyone", "text/plain");
    const signed = await post(`/storage/probe-keep/sign/${betaPath("shared.txt")}`, { expiresIn: 60 }, beta);
    expect(signed.status).toBe(200);
    expect(signed.body.path).toMatch(/^\//);
    const first = await fetch(`${url()}${signed.body.path}`);
    expect([first.status, await first.text(), first.headers.get("content-type")]).toEqual([200, "for everyone", "text/plain"]);
    // Text is never shown as a page of this address: it is saved as a file.
    expect(first.headers.get("content-disposition")).toBe("attachment; filename*=UTF-8''shared.txt");
    expect(first.headers.get("x-content-type-options")).toBe("nosniff");
    await clock(url(), 61);
    const later = await fetch(`${url()}${signed.body.path}`);
    expect(later.status).toBe(400);
    await clock(url(), 0);
    const elsewhere = signed.body.path.replace("shared.txt", "other.txt");
    expect((await fetch(`${url()}${elsewhere}`)).status).toBe(400);
  });

  it.each([
    ["no expiry", {}],
    ["a negative expiry", { expiresIn: -1 }],
    ["a fractional expiry", { expiresIn: 1.5 }],
  ])("refuses %s with 400", async (_, body) => {
    await upload("probe-keep", betaPath("s.txt"), "x", "text/plain");
    expect((await post(`/storage/probe-keep/sign/${betaPath("s.txt")}`, body, beta)).status).toBe(400);
  });

  it.each([
    ["image/png", "a.png", "inline"],
    ["image/jpeg; charset=binary", "a.jpg", "inline"],
    ["application/pdf", "plan.pdf", "inline"],
    ["image/svg+xml", "a.svg", "attachment"],
    ["text/html", "page.html", "attachment"],
    ["text/plain", "notes.txt", "attachment"],
    ["application/octet-stream", "raw.bin", "attachment"],
    ["application/javascript", "x.js", "attachment"],
  ])("hands %s out %s", (type, name, how) => {
    expect(dispositionOf(type, `shop/${name}`).split(";")[0]).toBe(how);
  });

  it("names the saved file safely whatever the object is called", () => {
    expect(dispositionOf("text/plain", 'shop/a "b";\r\nx: y.txt')).toBe("attachment; filename*=UTF-8''a%20%22b%22%3B%0D%0Ax%3A%20y.txt");
  });

  it("answers 404 when signing a missing object", async () => {
    expect((await post(`/storage/probe-keep/sign/${betaPath("none.txt")}`, { expiresIn: 60 }, beta)).status).toBe(404);
  });
});

describe("reset", () => {
  it("empties the buckets", async () => {
    await upload("probe-keep", betaPath("a.txt"), "x", "text/plain");
    await reset(url());
    expect(await object(url(), "probe-keep", betaPath("a.txt"))).toBeNull();
  });
});

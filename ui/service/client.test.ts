// The result helpers, the request wrapper for stored objects and the build settings.
// @vitest-environment node
import { execFile } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import { ZeftError } from "../foundation/errors";
import { firstRow, isMissingFunction, noStoreForStorage, numericFields, sha256Hex, unwrapList, unwrapOne } from "./client";
import { GatewayClient, decodeJwtPayload, defaultRequestLimits, objectPathSegment, transferLimitMs } from "./gateway";
import { backendDriver, gatewayUrl } from "./settings";

const codeOf = (work: () => unknown) => {
  try {
    work();
    return null;
  } catch (e) {
    return (e as ZeftError).code;
  }
};

describe("result helpers", () => {
  it.each([
    ["data", { data: { a: 1 }, error: null }, null],
    ["null data", { data: null, error: null }, "ZEFT_NOT_FOUND"],
    ["a denial", { data: null, error: { message: "no", code: "42501" } }, "ZEFT_DENIED"],
    ["no row", { data: null, error: { message: "JSON object requested", code: "PGRST116" } }, "ZEFT_NOT_FOUND"],
  ])("unwrapOne with %s", (_, envelope, code) => {
    expect(codeOf(() => unwrapOne(envelope))).toBe(code);
  });

  it("unwrapList answers the rows, an empty list for none, and throws an error", () => {
    expect(unwrapList({ data: [1, 2], error: null })).toEqual([1, 2]);
    expect(unwrapList({ data: null, error: null })).toEqual([]);
    expect(codeOf(() => unwrapList({ data: null, error: { message: "x", code: "23505" } }))).toBe("ZEFT_CONFLICT");
  });

  it.each([
    ["a list", [{ a: 1 }, { a: 2 }], { a: 1 }],
    ["a row", { a: 3 }, { a: 3 }],
  ])("firstRow of %s", (_, answer, row) => {
    expect(firstRow(answer)).toEqual(row);
  });

  it.each([null, undefined, []])("firstRow of %j throws ZEFT_NOT_FOUND", (answer) => {
    expect(codeOf(() => firstRow(answer as unknown as null))).toBe("ZEFT_NOT_FOUND");
  });

  it("numericFields turns only the named texts into numbers, on a copy", () => {
    const row = { price: "12.50", qty: 3, name: "7", rate: null };
    expect(numericFields(row, ["price", "qty", "rate"])).toEqual({ price: 12.5, qty: 3, name: "7", rate: null });
    expect(row.price).toBe("12.50");
  });

  it.each([
    [new Uint8Array([]), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"],
    [new TextEncoder().encode("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"],
  ])("sha256Hex %#", (bytes, hex) => {
    expect(sha256Hex(bytes)).toBe(hex);
  });

  it.each([
    [{ code: "42883", message: "x" }, true],
    [{ code: "PGRST202", message: "x" }, true],
    [{ code: "P0001", message: "function api.x() Does Not Exist" }, true],
    [{ code: "404", message: "Could not find the function api.x" }, true],
    [{ code: "42501", message: "permission denied" }, false],
    [null, false],
  ])("isMissingFunction(%j) is %s", (error, missing) => {
    expect(isMissingFunction(error)).toBe(missing);
  });
});

describe("requests", () => {
  it("sends only the direct driver's stored-object addresses without the HTTP cache", async () => {
    const seen: Array<RequestInit | undefined> = [];
    const wrapped = noStoreForStorage(async (_input, init) => {
      seen.push(init);
      return new Response("{}");
    });
    await wrapped("https://x.test/storage/v1/object/b/p", { method: "GET" });
    await wrapped("https://x.test/storage/b/download/p", { method: "POST" });
    expect(seen.map((i) => i?.cache)).toEqual(["no-store", undefined]);
  });

  it.each([
    ["ids, checksums and names unchanged", "b2b2/0f3a9c.svg", "b2b2/0f3a9c.svg"],
    ["blanks and unicode encoded per segment", "a b/Пленка.png", "a%20b/%D0%9F%D0%BB%D0%B5%D0%BD%D0%BA%D0%B0.png"],
    ["a .. segment refused", "a/../b", null],
    ["an empty segment refused", "a//b", null],
    ["a leading slash refused", "/a", null],
  ])("object path: %s", (_, path, encoded) => {
    expect(objectPathSegment(path)).toBe(encoded);
  });

  it.each([
    ["a payload without exp", { sub: "u1" }, { sub: "u1" }],
    ["an expired payload", { sub: "u1", exp: 1 }, null],
  ])("decodes %s", (_, payload, expected) => {
    const part = Buffer.from(JSON.stringify(payload)).toString("base64url");
    expect(decodeJwtPayload(`h.${part}.s`)).toEqual(expected);
  });

  it("refuses a token that is not three parts", () => {
    expect(decodeJwtPayload("a.b")).toBeNull();
  });
});

describe("build settings", () => {
  const uiRoot = fileURLToPath(new URL("..", import.meta.url));

  it("defaults to the gateway the native build admits, and the gateway driver", () => {
    const deps = readFileSync(join(uiRoot, "../src/config/deps.cmake"), "utf8");
    const nativeDefault = /set\(ZEFT_GATEWAY_URL "([^"]*)"/.exec(deps)?.[1];
    expect(nativeDefault).toMatch(/^https:\/\//);
    expect(gatewayUrl).toBe(process.env.ZEFT_GATEWAY_URL ?? nativeDefault);
    expect(backendDriver).toBe(process.env.ZEFT_BACKEND_DRIVER || "gateway");
  });

  it("fails the build with another driver", async () => {
    const outDir = mkdtempSync(join(tmpdir(), "zeft-ui-driver-"));
    try {
      const result = await new Promise<{ code: number | null; output: string }>((resolve) => {
        execFile(
          join(uiRoot, "node_modules/.bin/vite"),
          ["build", "--outDir", outDir, "--emptyOutDir", "--logLevel", "error"],
          { cwd: uiRoot, env: { ...process.env, ZEFT_BACKEND_DRIVER: "direct" }, timeout: 120_000 },
          (error, stdout, stderr) => resolve({ code: error ? (typeof error.code === "number" ? error.code : 1) : 0, output: stdout + stderr }),
        );
      });
      expect(result.code).not.toBe(0);
      expect(result.output).toContain('BACKEND_DRIVER must be "gateway" in this build');
    } finally {
      rmSync(outDir, { recursive: true, force: true });
    }
  }, 120_000);
});

describe("request time limits", () => {
  it.each([
    ["a small upload", 10_000, 120_000],
    ["an upload of 64 MiB", 64 * 1024 * 1024, 1_024_000],
  ])("gives %s its limit", (_, bytes, limit) => {
    expect(transferLimitMs(defaultRequestLimits, bytes)).toBe(limit);
  });

  /** A fetch that never answers, but ends when its request is aborted, as the page's does. */
  const stalled: typeof fetch = (_input, init) =>
    new Promise((_resolve, reject) => init?.signal?.addEventListener("abort", () => reject(init.signal!.reason)));
  /** A fetch whose answer comes at once but whose body never ends. */
  const stalledBody: typeof fetch = async (_input, init) => {
    const body = new ReadableStream({
      start(controller) {
        init?.signal?.addEventListener("abort", () => controller.error(init.signal!.reason));
      },
    });
    return new Response(body, { status: 200 });
  };

  it.each([
    ["no answer", stalled],
    ["an answer whose body stalls", stalledBody],
  ])("gives up a call with %s as a network timeout, for calls, functions and transfers", async (_, fetchFn) => {
    const client = new GatewayClient("http://127.0.0.1:9", { fetch: fetchFn, storage: null, locks: null, limits: { callMs: 50, silenceMs: 50, transferMinMs: 80 } });
    const started = Date.now();
    const call = await client.rawPost("/rpc/anything", {});
    expect(call.error).toMatchObject({ code: "network", message: expect.stringContaining("timeout") });
    const transfer = await client.postBytes("/storage/b/download/x", null);
    expect(transfer.error).toMatchObject({ code: "network", message: expect.stringContaining("timeout") });
    const invoked = await client.functions.invoke("probe", { body: {} });
    expect(String((invoked.error as Error).message)).toContain("timeout");
    expect(Date.now() - started).toBeLessThan(2_000);
  });
});

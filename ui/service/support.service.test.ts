// Diagnostic reports and support requests against the service stand-in.
import { beforeEach, describe, expect, inject, it } from "vitest";
import { fault, log, reset, type CallsSeed } from "../../standin/testing/index";
import { createServiceClient, type ServiceClient } from "./client";
import { MemoryLocks, MemoryStorage } from "./testing/doubles";

const url = inject("standinUrl");
let seed: CallsSeed;
let client: ServiceClient;
let mark = 0;

beforeEach(async () => {
  seed = await reset(url, { seed: "calls" });
  client = createServiceClient({ url, anonKey: "", driver: "gateway", sessionStorage: new MemoryStorage(), locks: new MemoryLocks() });
  await client.auth.signIn(seed.accounts.betaOwner.email, seed.password);
  mark = (await log(url)).length;
});

const sentSince = async () => (await log(url)).slice(mark);

describe("diagnostic reports", () => {
  it("sends every field, null when absent, with the truncation flag false and no redactions by default", async () => {
    const filed = await client.diagnostics.submit({ log: "line 1\nline 2", note: "it froze", appVersion: "1.0.76" });
    expect(filed).toEqual({ id: expect.stringMatching(/^[0-9a-f-]{36}$/), createdAt: expect.any(String) });
    expect((await sentSince()).map((e) => e.body)).toEqual([
      {
        p_log: "line 1\nline 2",
        p_note: "it froze",
        p_app_version: "1.0.76",
        p_platform: null,
        p_arch: null,
        p_hostname: null,
        p_fingerprint: null,
        p_truncated: false,
        p_redactions: {},
      },
    ]);
  });

  it("counts an empty answer as sent, with an empty id and the current time", async () => {
    await fault(url, { path: "/rpc/submit_diagnostic_report", status: 200, body: [] });
    const before = Date.now();
    const filed = await client.diagnostics.submit({ log: "x", truncated: true, redactions: { token: 2 } });
    expect(filed.id).toBe("");
    expect(Date.parse(filed.createdAt)).toBeGreaterThanOrEqual(before - 1000);
    expect((await sentSince())[0]!.body).toMatchObject({ p_truncated: true, p_redactions: { token: 2 } });
  });
});

describe("support requests", () => {
  it("files a request with trimmed remote-desk id and time window, and the service then holds the id", async () => {
    const request = await client.support.file("The cutter stops halfway.", { build: "1.0.76", machine: "bench", platform: "linux" }, {
      anydesk: "  111 222 333 ",
      window: " after 14:00 ",
    });
    expect(request).toEqual({
      id: expect.any(String),
      body: "The cutter stops halfway.",
      language: "en",
      status: "open",
      createdAt: expect.any(String),
      anydesk: "111 222 333",
      window: "after 14:00",
    });
    expect((await sentSince()).map((e) => e.body)).toEqual([
      {
        p_body: "The cutter stops halfway.",
        p_facts: { build: "1.0.76", machine: "bench", platform: "linux" },
        p_anydesk: "111 222 333",
        p_window: "after 14:00",
      },
    ]);
    expect(await client.support.myAnydesk()).toBe("111 222 333");
  });

  it("leaves out a remote-desk id and a window of blanks, and sends {} without facts", async () => {
    const request = await client.support.file("Help", null, { anydesk: "   ", window: "" });
    expect(request).toMatchObject({ anydesk: null, window: null });
    expect((await sentSince()).map((e) => e.body)).toEqual([{ p_body: "Help", p_facts: {} }]);
  });

  it("fails with the internal sentence when the service answers no row", async () => {
    await fault(url, { path: "/rpc/file_support_request", status: 200, body: [] });
    await expect(client.support.file("Help")).rejects.toMatchObject({
      code: "ZEFT_INTERNAL",
      message: "the request was filed but the server said nothing back",
    });
  });

  it("reads the remote-desk id the service holds; null for a missing function, a non-text or nothing", async () => {
    expect(await client.support.myAnydesk()).toBe(seed.anydesk.beta);
    expect((await sentSince()).map((e) => [e.path, e.body])).toEqual([["/rpc/my_anydesk", {}]]);
    await fault(url, {
      path: "/rpc/my_anydesk",
      status: 404,
      body: { code: "PGRST202", message: "Could not find the function api.my_anydesk without parameters in the schema cache" },
    });
    expect(await client.support.myAnydesk()).toBeNull();
    await fault(url, { path: "/rpc/my_anydesk", status: 200, body: 123456789 });
    expect(await client.support.myAnydesk()).toBeNull();
    await client.auth.signIn(seed.accounts.alphaOwner.email, seed.password);
    expect(await client.support.myAnydesk()).toBeNull();
  });

  it("throws any other failure of the remote-desk read", async () => {
    await fault(url, { path: "/rpc/my_anydesk", status: 503, body: { message: "down" } });
    await expect(client.support.myAnydesk()).rejects.toMatchObject({ code: "ZEFT_INTERNAL" });
  });
});

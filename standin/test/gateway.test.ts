// The gateway itself: CORS for local pages, the request log, unknown routes.
import { request as httpRequest } from "node:http";
import { connect } from "node:net";
import { beforeEach, describe, expect, it } from "vitest";
import { log, reset } from "../testing/index.ts";
import { post, url } from "./support.ts";

beforeEach(async () => {
  await reset(url());
});

describe("CORS", () => {
  it.each(["http://localhost:3000", "http://127.0.0.1:5173", "http://localhost", "zeft://localhost"])("answers a preflight from %s", async (origin) => {
    const reply = await fetch(`${url()}/table/shop_tiers`, {
      method: "OPTIONS",
      headers: { origin, "access-control-request-method": "POST", "access-control-request-headers": "authorization, content-type" },
    });
    expect(reply.status).toBe(204);
    expect(reply.headers.get("access-control-allow-origin")).toBe(origin);
    expect(reply.headers.get("access-control-allow-methods")).toContain("POST");
    expect(reply.headers.get("access-control-allow-headers")).toEqual(expect.stringMatching(/authorization.*content-type/));
    const answer = await post("/table/shop_tiers", {}, undefined, { origin });
    expect(answer.headers.get("access-control-allow-origin")).toBe(origin);
  });

  it.each(["http://evil.test", "https://localhost:3000", "http://localhost.evil.test:3000", "null", "zeft://localhost.evil.test", "zeft://evil.test"])("gives %s no CORS answer", async (origin) => {
    const reply = await fetch(`${url()}/table/shop_tiers`, { method: "OPTIONS", headers: { origin, "access-control-request-method": "POST" } });
    expect(reply.status).toBe(403);
    expect(reply.headers.get("access-control-allow-origin")).toBeNull();
    const answer = await post("/table/shop_tiers", {}, undefined, { origin });
    expect(answer.headers.get("access-control-allow-origin")).toBeNull();
  });
});

const pageRefusal = { message: "Requests from web pages other than this program's are refused", code: "PGRST000" };
const planted = JSON.stringify({ email: "planted@evil.example", password: "planted-pass-1" });
const application = JSON.stringify({
  action: "submit",
  application: { businessName: "Planted Wraps", phone: "+1 555 010 0199", email: "planted@evil.example", termsAccepted: true, b2bConfirmed: true },
});

/** A request as a page (or curl) sends it: the body as written, the headers as given. */
async function send(path: string, headers: Record<string, string>, body?: string | Blob, method = "POST") {
  const response = await fetch(`${url()}${path}`, { method, headers, body });
  const text = await response.text();
  return { status: response.status, body: text === "" ? null : JSON.parse(text), allow: response.headers.get("access-control-allow-origin") };
}

describe("requests that pages of other sites send blind", () => {
  it.each<[string, string, Record<string, string>, string, number]>([
    ["a no-cors fetch's sign-up from another site", "/auth/signup", { origin: "https://evil.example", "content-type": "text/plain;charset=UTF-8" }, planted, 403],
    ["a form's application from another site", "/functions/v1/apply", { origin: "https://evil.example", "content-type": "application/x-www-form-urlencoded" }, application, 403],
    ["a JSON sign-up from another site", "/auth/signup", { origin: "http://localhost.evil.test:3000", "content-type": "application/json" }, planted, 403],
    ["a sign-up from a page without an origin of its own", "/auth/signup", { origin: "null", "content-type": "application/json" }, planted, 403],
    ["a sign-up sent as text", "/auth/signup", { "content-type": "text/plain;charset=UTF-8" }, planted, 415],
    ["an application sent as a form", "/functions/v1/apply", { "content-type": "application/x-www-form-urlencoded" }, application, 415],
    ["an application sent as multipart", "/functions/v1/apply", { "content-type": "multipart/form-data; boundary=x" }, application, 415],
    ["a sign-up sent without a type", "/auth/signup", {}, planted, 415],
  ])("refuses %s before reading it, and nothing is made", async (_, path, headers, body, status) => {
    // fetch gives a string body a type of its own; a Blob without one goes without.
    const sent = await send(path, headers, headers["content-type"] === undefined ? new Blob([body]) : body);
    expect(sent.status).toBe(status);
    if (status === 403) expect(sent.body).toEqual(pageRefusal);
    else expect(sent.body).toMatchObject({ code: "PGRST107", message: "The body must be sent as application/json" });
    expect(sent.allow).toBeNull();
    // Nothing behind the refusal ran: the request never reached the log, the account and the application were not made.
    expect(await log(url())).toEqual([]);
    const json = { "content-type": "application/json" };
    expect((await send("/auth/signin", json, planted)).body.code).toBe("invalid_credentials");
    expect((await send("/functions/v1/apply", json, application)).body).toMatchObject({ businessName: "Planted Wraps", referenceCode: expect.any(String) });
  });

  it.each(["GET", "OPTIONS", "PUT"])("refuses another site's page for %s too", async (method) => {
    const sent = await send("/storage/probe-public/signed/x?token=y", { origin: "https://evil.example" }, undefined, method);
    expect([sent.status, sent.body]).toEqual([403, pageRefusal]);
  });

  it("serves the program's own pages and callers that are no page, with the types the program's client sends", async () => {
    const seed = await reset(url(), { seed: "base" });
    for (const origin of [undefined, "zeft://localhost", "http://127.0.0.1:5173", "http://localhost:3000"]) {
      const page: Record<string, string> = origin === undefined ? {} : { origin };
      const json = { ...page, "content-type": "application/json" };
      const session = await send("/auth/signin", json, JSON.stringify({ email: seed.accounts.betaOwner.email, password: seed.password }));
      expect([origin, session.status, session.allow]).toEqual([origin, 200, origin ?? null]);
      const bearer = { authorization: `Bearer ${session.body.access_token}` };
      const calls: Array<[string, Record<string, string>, string | Blob | undefined, number]> = [
        ["/table/shop_tiers", { ...json, ...bearer }, '{"op":"select","columns":"code"}', 200],
        ["/rpc/probe_now", { ...page, ...bearer, "content-type": "application/json; charset=utf-8" }, "{}", 200],
        ["/functions/v1/probe", { ...json, ...bearer }, "{}", 200],
        ["/auth/mfa/aal", { ...json, ...bearer }, "{}", 200],
        ["/storage/probe-replace/upload/" + seed.shops.beta + "/a.png", { ...page, ...bearer, "content-type": "image/png" }, "png bytes", 200],
        ["/storage/probe-replace/download/" + seed.shops.beta + "/a.png", { ...page, ...bearer }, undefined, 200],
        ["/storage/probe-replace/remove/" + seed.shops.beta + "/a.png", { ...json, ...bearer }, "{}", 200],
        ["/auth/signout", json, JSON.stringify({ refresh_token: session.body.refresh_token }), 200],
      ];
      for (const [path, headers, body, status] of calls) {
        const response = await fetch(`${url()}${path}`, { method: "POST", headers, body });
        expect([origin, path, response.status]).toEqual([origin, path, status]);
      }
    }
  });
});

describe("request log", () => {
  it("records each request's method, path, headers, body and status, and reset empties it", async () => {
    await post("/rpc/probe_echo", { p_text: "hi" }, undefined, { authorization: "Bearer not-a-token" });
    await post("/table/nothing", { op: "select" });
    const entries = await log(url());
    expect(entries).toEqual([
      expect.objectContaining({ method: "POST", path: "/rpc/probe_echo", body: { p_text: "hi" }, status: 401, fault: false }),
      expect.objectContaining({ method: "POST", path: "/table/nothing", body: { op: "select" }, status: 404 }),
    ]);
    expect(entries[0]!.headers.authorization).toBe("Bearer not-a-token");
    await reset(url());
    expect(await log(url())).toEqual([]);
  });
});

describe("routes", () => {
  it.each([
    ["an unknown area", "POST", "/nothing/here", 404],
    ["a table path with more segments", "POST", "/table/shops/extra", 404],
    ["GET on a table", "GET", "/table/shop_tiers", 404],
    ["PUT", "PUT", "/table/shop_tiers", 405],
  ])("answers %s with %i", async (_, method, path, status) => {
    const reply = await fetch(`${url()}${path}`, { method, headers: { "content-type": "application/json" }, body: method === "GET" ? undefined : "{}" });
    expect(reply.status).toBe(status);
  });

  it("refuses a body that is not JSON with 400", async () => {
    const reply = await fetch(`${url()}/table/shop_tiers`, { method: "POST", headers: { "content-type": "application/json" }, body: "{not json" });
    expect(reply.status).toBe(400);
  });
});

/** A request with the Host header given as is (fetch always sends the address's own). */
function withHost(host: string | undefined, method = "POST", path = "/table/shop_tiers"): Promise<{ status: number; headers: Record<string, unknown>; body: string }> {
  const target = new URL(url());
  return new Promise((resolve, reject) => {
    const headers: Record<string, string> = { "content-type": "application/json" };
    if (host !== undefined) headers.host = host;
    const request = httpRequest({ host: target.hostname, port: target.port, method, path, headers, setHost: host === undefined ? false : undefined }, (response) => {
      let text = "";
      response.on("data", (c: Buffer) => (text += c.toString("utf8")));
      response.on("end", () => resolve({ status: response.statusCode ?? 0, headers: response.headers, body: text }));
    });
    request.on("error", reject);
    request.end(method === "POST" ? '{"op":"select"}' : undefined);
  });
}

/** Sends the bytes as they are (no client lets a request carry two Host headers) and answers all that comes back. */
function rawExchange(request: string): Promise<string> {
  const target = new URL(url());
  return new Promise((resolve, reject) => {
    const socket = connect(Number(target.port), target.hostname, () => socket.end(request));
    let answer = "";
    socket.on("data", (c: Buffer) => (answer += c.toString("utf8")));
    socket.on("end", () => resolve(answer));
    socket.on("error", reject);
  });
}

describe("host names", () => {
  it("answers the loopback names with the service's own port", async () => {
    const port = new URL(url()).port;
    for (const host of [`127.0.0.1:${port}`, `[::1]:${port}`, `localhost:${port}`, `LOCALHOST:${port}`]) {
      expect([host, (await withHost(host)).status]).toEqual([host, 200]);
    }
  });

  it("refuses any other name or port with 421 and a JSON error, for every method", async () => {
    const port = Number(new URL(url()).port);
    const others = ["evil.test", `evil.test:${port}`, "127.0.0.1", `127.0.0.1:${port + 1}`, "localhost", `localhost.evil.test:${port}`, `127.0.0.1:${port}.evil.test`, undefined];
    for (const host of others) {
      for (const method of ["POST", "GET", "OPTIONS"]) {
        const reply = await withHost(host, method);
        expect([host, method, reply.status]).toEqual([host, method, 421]);
        expect(reply.headers["content-type"]).toMatch(/^application\/json/);
        expect(JSON.parse(reply.body).message).toEqual(expect.any(String));
        expect(reply.headers["x-content-type-options"]).toBe("nosniff");
      }
    }
    // Nothing behind the refusal ran: not even the test controls answer another name.
    expect((await withHost("evil.test", "POST", "/__test/reset")).status).toBe(421);
  });

  it("refuses a request with two Host headers with 400, whichever comes first", async () => {
    const port = new URL(url()).port;
    for (const hosts of [[`127.0.0.1:${port}`, "evil.test"], ["evil.test", `127.0.0.1:${port}`], [`127.0.0.1:${port}`, `localhost:${port}`]]) {
      const body = '{"op":"select"}';
      const lines = [`POST /table/shop_tiers HTTP/1.1`, ...hosts.map((h) => `Host: ${h}`), "Content-Type: application/json", `Content-Length: ${body.length}`, "Connection: close"];
      const answer = await rawExchange(`${lines.join("\r\n")}\r\n\r\n${body}`);
      const [head, text] = answer.split("\r\n\r\n");
      expect([hosts, head!.split("\r\n")[0]]).toEqual([hosts, "HTTP/1.1 400 Bad Request"]);
      expect(JSON.parse(text!)).toMatchObject({ message: "A request carries one Host header", code: "PGRST000" });
    }
    expect(await log(url())).toEqual([]);
  });

  it("sends nosniff with every kind of answer", async () => {
    const answers = [
      await fetch(`${url()}/table/shop_tiers`, { method: "POST", body: "{}" }),
      await fetch(`${url()}/nothing/here`, { method: "POST", body: "{}" }),
      await fetch(`${url()}/table/shop_tiers`, { method: "OPTIONS", headers: { origin: "http://evil.test" } }),
      await fetch(`${url()}/table/shop_tiers`, { method: "OPTIONS", headers: { origin: "http://localhost:3000", "access-control-request-method": "POST" } }),
      await fetch(`${url()}/table/shop_tiers`, { method: "PUT", body: "{}" }),
    ];
    expect(answers.map((a) => a.headers.get("x-content-type-options"))).toEqual(answers.map(() => "nosniff"));
  });
});

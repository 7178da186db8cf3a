// PostgreSQL ends one of the gateway's backends in the middle of a request (a
// crash, an operator's kill): that request answers 503 with the gateway's JSON
// error, the stand-in keeps running while PostgreSQL recovers, and answers
// again once it has.
import { chmodSync, mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import pg from "pg";
import { afterEach, describe, expect, it } from "vitest";
import { superuser } from "../src/cluster.ts";
import { reset, signIn, start, stop, type RunningStandin } from "../testing/index.ts";

let root = "";
let standin: RunningStandin | null = null;
let admin: pg.Client | null = null;

afterEach(async () => {
  await admin?.end().catch(() => {});
  admin = null;
  if (standin) await stop(standin);
  standin = null;
  if (root) rmSync(root, { recursive: true, force: true });
  root = "";
});

/** The superuser's connection to the stand-in's own cluster, found in its folder. */
async function superuserOf(folder: string): Promise<pg.Client> {
  const [cluster] = readdirSync(folder).filter((name) => name.startsWith("zeft-standin-"));
  const dir = join(folder, cluster!);
  const password = readFileSync(join(dir, "pw"), "utf8").trim();
  const ports = [...readFileSync(join(dir, "data", "postgresql.conf"), "utf8").matchAll(/^port = (\d+)$/gm)];
  const client = new pg.Client({ host: "127.0.0.1", port: Number(ports.at(-1)![1]), user: superuser, password, database: "postgres" });
  // The crash recovery ends this connection too.
  client.on("error", () => {});
  await client.connect();
  return client;
}

/** Asks until `ready` holds, at most `limitMs`. */
async function until<T>(what: string, ask: () => Promise<T>, ready: (value: T) => boolean, limitMs: number): Promise<T> {
  const startedAt = Date.now();
  for (;;) {
    const value = await ask();
    if (ready(value)) return value;
    if (Date.now() - startedAt > limitMs) throw new Error(`${what}: still ${JSON.stringify(value)} after ${limitMs} ms`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

describe("a backend ended under a request", () => {
  it("answers that request 503, keeps running while PostgreSQL recovers, and serves again", { timeout: 180_000 }, async () => {
    root = mkdtempSync(join(tmpdir(), "zr-"));
    chmodSync(root, 0o755);
    standin = await start({ env: { TMPDIR: root } });
    const { url } = standin;
    const seed = (await reset(url, { seed: "base" })) as { password: string; shops: { beta: string }; accounts: { betaOwner: { email: string } } };
    const token = (await signIn(url, seed.accounts.betaOwner.email, seed.password)).access_token;

    // The upload's transaction waits for a lock the test holds, so its backend is there to be killed.
    admin = await superuserOf(root);
    await admin.query("BEGIN");
    await admin.query("LOCK TABLE storage.objects IN ACCESS EXCLUSIVE MODE");
    const upload = fetch(`${url}/storage/probe-keep/upload/${seed.shops.beta}/a.txt`, {
      method: "POST",
      headers: { "content-type": "text/plain", authorization: `Bearer ${token}` },
      body: "kept",
    });
    const waiting = await until(
      "the upload's backend",
      async () => (await admin!.query("SELECT pid FROM pg_stat_activity WHERE usename = 'zeft_gateway' AND wait_event_type = 'Lock'")).rows as Array<{ pid: number }>,
      (rows) => rows.length === 1,
      20_000,
    );
    process.kill(waiting[0]!.pid, "SIGKILL");

    const answer = await upload;
    expect(answer.status).toBe(503);
    expect(answer.headers.get("content-type")).toMatch(/^application\/json/);
    expect(await answer.json()).toMatchObject({ code: "PGRST003", message: expect.any(String) });

    // PostgreSQL recovers (it ends every other backend and replays its log); the stand-in waits it out.
    // Meanwhile every request is told to try again.
    const seen = new Set<string>();
    const tiers = async () => {
      const reply = await fetch(`${url}/table/shop_tiers`, {
        method: "POST",
        headers: { "content-type": "application/json" },
        body: "{}",
      });
      const body = (await reply.json()) as { code?: string };
      seen.add(reply.status === 200 ? "200" : `${reply.status} ${body.code}`);
      return reply.status;
    };
    expect(await until("a request after the recovery", tiers, (status) => status === 200, 60_000)).toBe(200);
    expect([...seen].filter((s) => s !== "200" && s !== "503 PGRST003")).toEqual([]);
    expect(standin.child.exitCode).toBeNull();
    expect(standin.child.signalCode).toBeNull();
    expect(standin.stderr()).not.toContain("Connection terminated");
    // The upload never happened, and a new one goes through.
    const again = await fetch(`${url}/storage/probe-keep/upload/${seed.shops.beta}/a.txt`, {
      method: "POST",
      headers: { "content-type": "text/plain", authorization: `Bearer ${token}` },
      body: "kept",
    });
    expect(again.status).toBe(200);
  });
});

// `standin up --data DIR`, as `make run` starts it: the demo shop on first
// use, everything kept over a stop, and changed SQL files applied again with
// the rows carried over (or, when the rows do not fit them, nothing changed).
import { spawn } from "node:child_process";
import { chmodSync, chownSync, lstatSync, symlinkSync, cpSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { writePrivateFile } from "../src/persistentCluster.ts";
import { sqlDir } from "../src/schema.ts";
import { signIn, start, stop, type RunningStandin } from "../testing/index.ts";

let root = "";
const running: RunningStandin[] = [];

beforeEach(() => {
  root = mkdtempSync(join(tmpdir(), "zk-"));
});

afterEach(async () => {
  for (const s of running.splice(0)) await stop(s);
  rmSync(root, { recursive: true, force: true });
});

async function up(dataDir: string, env: Record<string, string> = {}): Promise<RunningStandin> {
  const s = await start({ dataDir, env, testMode: false });
  running.push(s);
  return s;
}

async function down(s: RunningStandin): Promise<number | null> {
  running.splice(running.indexOf(s), 1);
  return stop(s);
}

async function call(s: RunningStandin, path: string, body: unknown, token: string): Promise<any> {
  const response = await fetch(`${s.url}${path}`, {
    method: "POST",
    headers: { "content-type": "application/json", authorization: `Bearer ${token}` },
    body: JSON.stringify(body),
  });
  const text = await response.text();
  const answer = text === "" ? null : JSON.parse(text);
  if (!response.ok) throw new Error(`${path} answered ${response.status}: ${JSON.stringify(answer)}`);
  return answer;
}

/** Command lines of running processes that mention the folder. */
function processesUsing(folder: string): string[] {
  const found: string[] = [];
  for (const pid of readdirSync("/proc").filter((p) => /^\d+$/.test(p))) {
    try {
      const line = readFileSync(`/proc/${pid}/cmdline`, "utf8").replaceAll("\0", " ");
      if (line.includes(folder)) found.push(`${pid}: ${line}`);
    } catch {
      // the process ended meanwhile
    }
  }
  return found;
}

const demo = "demo@zeft.local";
const passwordIn = (dir: string) => readFileSync(join(dir, "demo-password"), "utf8").trim();

describe("standin up --data", { timeout: 180_000 }, () => {
  it("makes the demo shop on first use and keeps it, with its password, over a stop", async () => {
    const dir = join(root, "a", "service");
    let s = await up(dir);
    const password = passwordIn(dir);
    expect(password).toMatch(/^[A-Za-z0-9_-]{16}$/);
    expect(statSync(join(dir, "demo-password")).mode & 0o777).toBe(0o600);
    expect(s.stderr()).toContain(`sign in as ${demo}, password in ${join(dir, "demo-password")}`);

    const session = await signIn(s.url, demo, password);
    const token = session.access_token;
    const legal = await call(s, "/rpc/my_legal_state", {}, token);
    expect(legal.map((d: { code: string }) => d.code)).toEqual(["eula", "privacy", "terms_of_sale"]);
    expect(legal.filter((d: { outstanding: boolean }) => d.outstanding)).toEqual([]);
    expect(await call(s, "/table/shops", { columns: "name,units,language" }, token)).toEqual([
      { name: "Demo shop", units: "metric", language: "ru" },
    ]);
    expect((await call(s, "/table/sellable_products", { columns: "code" }, token)).length).toBeGreaterThanOrEqual(3);
    const patterns = await call(s, "/table/patterns", { columns: "make,model,current_version_id" }, token);
    expect(patterns).toHaveLength(1);
    expect(patterns[0]).toMatchObject({ make: "Toyota", model: "Camry" });
    expect(patterns[0].current_version_id).toEqual(expect.any(String));
    await call(s, "/table/users", { op: "update", values: { full_name: "Kept Name" }, filters: [{ type: "eq", column: "id", value: session.user.id }] }, token);

    // No mail proves an address here: a sign-up stays unconfirmed and cannot take the invitation meant for it.
    const [invite] = await call(s, "/rpc/invite_operator", { p_email: "new.hire@shop.test", p_role: "operator" }, token);
    const signUp = await fetch(`${s.url}/auth/signup`, {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: JSON.stringify({ email: "new.hire@shop.test", password: "taken-over-1" }),
    });
    expect(signUp.status).toBe(200);
    expect(Object.keys((await signUp.json()) as object)).toEqual(["user"]);
    await expect(signIn(s.url, "new.hire@shop.test", "taken-over-1")).rejects.toThrow(/answered 400: .*email_not_confirmed/);
    expect(await call(s, "/table/shop_invites", { columns: "code,accepted_at" }, token)).toEqual([{ code: invite.code, accepted_at: null }]);
    expect((await call(s, "/table/users", { columns: "email" }, token)).map((u: { email: string }) => u.email)).toEqual([demo]);

    expect(await down(s)).toBe(0);
    expect(processesUsing(dir)).toEqual([]);

    s = await up(dir);
    expect(s.stderr()).toBe("");
    expect(passwordIn(dir)).toBe(password);
    const again = await signIn(s.url, demo, password);
    expect(await call(s, "/table/users", { columns: "email,full_name" }, again.access_token)).toEqual([{ email: demo, full_name: "Kept Name" }]);
    expect(await down(s)).toBe(0);
    expect(processesUsing(dir)).toEqual([]);
  });

  it("applies changed SQL files again carrying the rows over; files the rows do not fit change nothing", async () => {
    const dir = join(root, "service");
    const sql = join(root, "sql");
    cpSync(sqlDir, sql, { recursive: true });
    const env = { STANDIN_SQL_DIR: sql };
    let s = await up(dir, env);
    const password = passwordIn(dir);
    let token = (await signIn(s.url, demo, password)).access_token;
    const accept = () => call(s, "/rpc/accept_legal", { p_document: "eula", p_version: "2026-03", p_fingerprint: "fp" }, token);
    const first = await accept();
    expect(await down(s)).toBe(0);

    // A new column with a default and a new table.
    writeFileSync(join(sql, "960_more.sql"), `
      ALTER TABLE api.shops ADD COLUMN motto text NOT NULL DEFAULT 'Cut once';
      CREATE TABLE api.more_notes (id bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, text text);
      ALTER TABLE api.more_notes ENABLE ROW LEVEL SECURITY;
      ALTER TABLE api.more_notes FORCE ROW LEVEL SECURITY;`);
    s = await up(dir, env);
    expect(s.stderr()).toMatch(/the SQL files changed: applied them again and carried \d+ rows of \d+ tables over/);
    expect(passwordIn(dir)).toBe(password);
    token = (await signIn(s.url, demo, password)).access_token;
    expect(await call(s, "/table/shops", { columns: "name,motto" }, token)).toEqual([{ name: "Demo shop", motto: "Cut once" }]);
    const acceptances = await call(s, "/rpc/my_legal_acceptances", {}, token);
    expect(acceptances.map((a: { id: number }) => a.id)).toContain(first[0].id);
    // The identity goes on after the rows that came back.
    const next = await accept();
    expect(Number(next[0].id)).toBe(Number(first[0].id) + 1);
    expect(await down(s)).toBe(0);

    // A column the kept rows cannot fill: the start fails and nothing changes.
    writeFileSync(join(sql, "970_badge.sql"), "ALTER TABLE api.users ADD COLUMN badge text NOT NULL;");
    await expect(start({ dataDir: dir, env, testMode: false })).rejects.toThrow(
      /the SQL files changed and the rows in .* could not be carried over to them \(nothing was changed\)/,
    );
    expect(processesUsing(dir)).toEqual([]);
    rmSync(join(sql, "970_badge.sql"));
    s = await up(dir, env);
    expect(s.stderr()).toBe("");
    token = (await signIn(s.url, demo, password)).access_token;
    expect(await call(s, "/table/shops", { columns: "motto" }, token)).toEqual([{ motto: "Cut once" }]);
    expect((await call(s, "/rpc/my_legal_acceptances", {}, token)).length).toBe(acceptances.length + 1);
    expect(await down(s)).toBe(0);
  });

  it("offers no test controls, even when the shell asks for them", async () => {
    const s = await start({ dataDir: join(root, "kept"), env: { STANDIN_TEST: "1" } });
    running.push(s);
    for (const control of ["/__test/reset", "/__test/log", "/__test/fault"]) {
      const reply = await fetch(`${s.url}${control}`, { method: "POST", headers: { "content-type": "application/json" }, body: "{}" });
      expect([control, reply.status]).toEqual([control, 404]);
    }
    // The demo shop is still there: nothing was emptied.
    expect((await signIn(s.url, demo, passwordIn(join(root, "kept")))).access_token).toEqual(expect.any(String));
  });

  it("offers the test controls to a harness that asks on the command line", async () => {
    const s = await start({ dataDir: join(root, "kept"), testControls: true });
    running.push(s);
    const reply = await fetch(`${s.url}/__test/log`, { method: "POST", headers: { "content-type": "application/json" }, body: "{}" });
    expect(reply.status).toBe(200);
    // A reset keeps the kept service's rule: sign-ups wait for a confirmation.
    await fetch(`${s.url}/__test/reset`, { method: "POST", headers: { "content-type": "application/json" }, body: "{}" });
    const signUp = await fetch(`${s.url}/auth/signup`, { method: "POST", headers: { "content-type": "application/json" }, body: JSON.stringify({ email: "later@shop.test", password: "long enough" }) });
    expect(Object.keys((await signUp.json()) as object)).toEqual(["user"]);
  });

  it("`make run`'s script starts its service without the shell's test switches", async () => {
    const program = join(root, "program");
    const seen = join(root, "seen");
    writeFileSync(
      program,
      `#!/usr/bin/env bash\ncurl -s -o /dev/null -w '%{http_code}' -X POST -H 'content-type: application/json' -d '{}' "$ZEFT_LOCAL_GATEWAY/__test/reset" > ${JSON.stringify(seen)}\n`,
      { mode: 0o700 },
    );
    const runLocal = new URL("../../scripts/run-local", import.meta.url).pathname;
    const env = { ...process.env, STANDIN_TEST: "1", XDG_DATA_HOME: join(root, "xdg") };
    const code = await new Promise<number | null>((done) => {
      const child = spawn(runLocal, [program], { env, stdio: "ignore" });
      child.once("exit", (c) => done(c));
    });
    expect(code).toBe(0);
    expect(readFileSync(seen, "utf8")).toBe("404");
    expect(processesUsing(join(root, "xdg"))).toEqual([]);
  });

  it.each([
    ["others can write in it", (dir: string) => chmodSync(dir, 0o777)],
    ["its group can write in it", (dir: string) => chmodSync(dir, 0o770)],
    ["it belongs to another account", (dir: string) => chownSync(dir, 65534, 65534)],
    ["it is a link to a folder", (dir: string) => {
      mkdirSync(`${dir}-real`, { mode: 0o700 });
      rmSync(dir, { recursive: true });
      symlinkSync(`${dir}-real`, dir);
    }],
    ["the folder above it is open to every account without the sticky bit", (dir: string) => chmodSync(join(dir, ".."), 0o777)],
    ["a link on the way leads through a folder open to every account", (dir: string) => {
      mkdirSync(join(root, "shared", "real"), { recursive: true, mode: 0o700 });
      chmodSync(join(root, "shared"), 0o777);
      rmSync(join(root, "way"), { recursive: true });
      symlinkSync(join(root, "shared", "real"), join(root, "way"));
      mkdirSync(dir, { mode: 0o700 });
    }],
  ])("refuses a folder when %s, writing nothing", async (_, spoil) => {
    if (_ === "it belongs to another account" && process.getuid?.() !== 0) return;
    const dir = join(root, "way", "open");
    mkdirSync(dir, { recursive: true, mode: 0o700 });
    spoil(dir);
    await expect(start({ dataDir: dir, testMode: false })).rejects.toThrow(`the service's folder ${dir} must belong to you and be closed to others`);
    expect(readdirSync(dir)).toEqual([]);
  });

  it("makes no folder under a folder open to every account without the sticky bit", async () => {
    const open = join(root, "open");
    mkdirSync(open);
    chmodSync(open, 0o777);
    const dir = join(open, "new", "service");
    await expect(start({ dataDir: dir, testMode: false })).rejects.toThrow(`the service's folder ${dir} must belong to you and be closed to others`);
    expect(readdirSync(open)).toEqual([]);
  });

  it("writes its private files 0600 without following a link left in their place", () => {
    const dir = join(root, "private");
    mkdirSync(dir, { mode: 0o700 });
    const elsewhere = join(root, "elsewhere");
    writeFileSync(elsewhere, "untouched");
    symlinkSync(elsewhere, join(dir, "secret.partial"));
    writePrivateFile(join(dir, "secret"), "pw\n");
    expect(readFileSync(elsewhere, "utf8")).toBe("untouched");
    expect(readFileSync(join(dir, "secret"), "utf8")).toBe("pw\n");
    expect(lstatSync(join(dir, "secret")).mode & 0o777).toBe(0o600);
    expect(readdirSync(dir)).toEqual(["secret"]);
  });

  it("refuses a folder that holds anything else, and leaves it as it was", async () => {
    const dir = join(root, "busy");
    mkdirSync(dir);
    writeFileSync(join(dir, "notes.txt"), "mine");
    await expect(start({ dataDir: dir, testMode: false })).rejects.toThrow(/is not a folder of the local service \(it holds notes\.txt/);
    expect(readdirSync(dir)).toEqual(["notes.txt"]);
  });
});

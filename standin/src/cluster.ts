// A private PostgreSQL 15 cluster in a temporary folder: created, started on a
// free loopback port with a random superuser password, stopped and removed.
// As root the folder goes to the `postgres` account and every server program
// runs as it (initdb refuses root). The kept cluster of `standin up --data`
// lives in persistentCluster.ts.
import { execFile, execFileSync } from "node:child_process";
import { randomBytes } from "node:crypto";
import { chownSync, mkdtempSync, rmSync, writeFileSync, appendFileSync, chmodSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";

export const binDir = "/usr/lib/postgresql/15/bin";
export const superuser = "standin";

export interface Cluster {
  dir: string;
  port: number;
  /** The superuser's password (also in DIR/pw, mode 0600). */
  password: string;
  stop(): Promise<void>;
}

function run(program: string, args: string[], asPostgres: boolean, timeoutMs = 60_000): Promise<string> {
  const [file, argv] = asPostgres ? ["runuser", ["-u", "postgres", "--", program, ...args]] : [program, args];
  return new Promise((resolve, reject) => {
    execFile(file, argv, { timeout: timeoutMs, env: { ...process.env, LC_ALL: "C" } }, (error, stdout, stderr) => {
      if (error) reject(new Error(`${program.split("/").pop()} failed: ${error.message}\n${stderr}`));
      else resolve(stdout);
    });
  });
}

/** A loopback port that was free a moment ago. */
export function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const address = server.address();
      const port = typeof address === "object" && address ? address.port : 0;
      server.close(() => resolve(port));
    });
  });
}

/** The `postgres` account's ids when running as root (the server programs then run as it). */
export function postgresIds(): { uid: number; gid: number } | null {
  if (process.getuid?.() !== 0) return null;
  try {
    const uid = Number(execFileSync("id", ["-u", "postgres"], { encoding: "utf8" }).trim());
    const gid = Number(execFileSync("id", ["-g", "postgres"], { encoding: "utf8" }).trim());
    return { uid, gid };
  } catch {
    throw new Error("running as root needs the `postgres` account (Debian's postgresql package)");
  }
}

function quoteConf(value: string): string {
  return `'${value.replaceAll("\\", "\\\\").replaceAll("'", "''")}'`;
}

export async function startCluster(): Promise<Cluster> {
  const ids = postgresIds();
  const asPostgres = ids !== null;
  const dir = mkdtempSync(join(tmpdir(), "zeft-standin-"));
  let started = false;
  const remove = () => rmSync(dir, { recursive: true, force: true });
  try {
    if (ids) chownSync(dir, ids.uid, ids.gid);
    chmodSync(dir, 0o700);
    const password = randomBytes(24).toString("hex");
    const pwFile = join(dir, "pw");
    writeFileSync(pwFile, `${password}\n`, { mode: 0o600 });
    if (ids) chownSync(pwFile, ids.uid, ids.gid);
    const data = join(dir, "data");
    await run(`${binDir}/initdb`, ["-D", data, "-A", "scram-sha-256", `--pwfile=${pwFile}`, "-U", superuser,
      "-E", "UTF8", "--locale=C", "--no-sync", "--no-instructions"], asPostgres);
    for (let attempt = 1; ; attempt++) {
      const port = await freePort();
      appendFileSync(join(data, "postgresql.conf"), [
        "",
        "# set by the stand-in",
        "listen_addresses = '127.0.0.1'",
        `port = ${port}`,
        `unix_socket_directories = ${quoteConf(dir)}`,
        "fsync = off",
        "synchronous_commit = off",
        "full_page_writes = off",
        "timezone = 'UTC'",
        "log_timezone = 'UTC'",
        "",
      ].join("\n"));
      try {
        await run(`${binDir}/pg_ctl`, ["-D", data, "-l", join(dir, "postgres.log"), "-w", "-t", "60", "start"], asPostgres);
        started = true;
        return {
          dir,
          port,
          password,
          async stop() {
            try {
              await run(`${binDir}/pg_ctl`, ["-D", data, "-m", "fast", "-w", "-t", "60", "stop"], asPostgres);
            } finally {
              remove();
            }
          },
        };
      } catch (error) {
        // Another program may have taken the port in between: try another one.
        if (attempt >= 3) throw error;
      }
    }
  } catch (error) {
    if (started) await run(`${binDir}/pg_ctl`, ["-D", join(dir, "data"), "-m", "immediate", "-w", "stop"], asPostgres).catch(() => {});
    remove();
    throw error;
  }
}

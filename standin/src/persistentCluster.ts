// The kept cluster of `standin up --data DIR`: its files live in DIR and
// survive a stop. The folder holds
//   .standin            marks the folder as the stand-in's own
//   postgres/           the cluster
//   superuser-password  the cluster superuser's password (mode 0600)
//   postgres.log        the server's log
//   demo-password       the demo user's password (mode 0600, written by main.ts)
// The server listens on a free loopback port (no Unix socket) and is stopped
// with a fast shutdown. As root it runs in a user namespace in which root is
// seen as the `postgres` account: PostgreSQL refuses to run as root, and the
// folder (by default under root's home, which no other account may enter)
// stays root's. Should this process die, the server gets SIGINT as well.
import { execFile, spawn, type ChildProcess } from "node:child_process";
import { randomBytes } from "node:crypto";
import { closeSync, constants, existsSync, fsyncSync, lstatSync, mkdirSync, openSync, readdirSync, readFileSync, realpathSync, renameSync, rmSync, statSync, writeFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import pg from "pg";
import { binDir, type Cluster, freePort, postgresIds, superuser } from "./cluster.ts";

const markerFile = ".standin";
/** S_ISVTX: in such a folder only an entry's owner may rename or remove it. */
const stickyBit = 0o1000;
const clusterFolder = "postgres";
const passwordFile = "superuser-password";
export const demoPasswordFile = "demo-password";

export interface PersistentCluster extends Cluster {
  /** True when this start created the cluster (nothing is loaded into it yet). */
  created: boolean;
}

/** Opens a file for writing without following a link in its place; a new file is 0600 from the start. */
function openPrivate(path: string, flags: number): number {
  return openSync(path, flags | constants.O_WRONLY | constants.O_CREAT | constants.O_NOFOLLOW, 0o600);
}

/** Writes a file whole or not at all, readable by its owner only. */
export function writePrivateFile(path: string, text: string): void {
  const partial = `${path}.partial`;
  // What an interrupted write left (a link included: removing it touches only the link).
  rmSync(partial, { force: true });
  const fd = openPrivate(partial, constants.O_EXCL);
  try {
    writeFileSync(fd, text);
    fsyncSync(fd);
  } finally {
    closeSync(fd);
  }
  renameSync(partial, path);
}

/** The folders that hold `folder`, from its parent up to the root. */
function foldersAbove(folder: string): string[] {
  const above: string[] = [];
  for (let at = folder; at !== dirname(at); ) {
    at = dirname(at);
    above.push(at);
  }
  return above;
}

const refusal = (dir: string) => new Error(`the service's folder ${dir} must belong to you and be closed to others`);

/**
 * No folder on the way to DIR may be open to every account without the sticky
 * bit (as /tmp has it): in such a folder anyone could rename the way to DIR and
 * put a folder of their own in its place while the service starts. Checked
 * before anything is made, on the way as written and, where a link leads
 * elsewhere, on the way it leads.
 */
function requireSafeWay(dir: string): void {
  const nearest = foldersAbove(dir).find((folder) => existsSync(folder));
  if (nearest === undefined) return;
  const real = realpathSync(nearest);
  for (const folder of new Set([nearest, ...foldersAbove(nearest), real, ...foldersAbove(real)])) {
    const info = statSync(folder);
    if ((info.mode & 0o002) !== 0 && (info.mode & stickyBit) === 0) throw refusal(dir);
  }
}

/**
 * The folder, and every folder made for it, must be this account's own and
 * closed to others: another account that could write in it could swap its
 * files or read the passwords kept there.
 */
function requireOwnFolder(dir: string, made: string | undefined): void {
  const own = process.getuid?.();
  const check = (folder: string) => {
    const info = lstatSync(folder);
    if (!info.isDirectory() || (own !== undefined && info.uid !== own) || (info.mode & 0o022) !== 0) throw refusal(dir);
  };
  check(dir);
  if (made === undefined) return;
  for (let folder = dirname(dir); folder.length >= made.length && folder !== dirname(folder); folder = dirname(folder)) check(folder);
}

/** The program and arguments that run a PostgreSQL program as the server's account. */
function asServerAccount(program: string, args: string[], server: boolean): [string, string[]] {
  // Only the server itself is tied to this process's life; initdb ends on its own.
  const command = server ? ["setpriv", "--pdeathsig", "INT", "--", program, ...args] : [program, ...args];
  const ids = postgresIds();
  if (ids) return ["unshare", ["--user", `--map-user=${ids.uid}`, `--map-group=${ids.gid}`, "--", ...command]];
  return [command[0]!, command.slice(1)];
}

function runToEnd(program: string, args: string[]): Promise<void> {
  const [file, argv] = asServerAccount(program, args, false);
  return new Promise((done, fail) => {
    execFile(file, argv, { timeout: 120_000, env: { ...process.env, LC_ALL: "C" } }, (error, _stdout, stderr) => {
      if (error) fail(new Error(`${program.split("/").pop()} failed: ${error.message}\n${stderr}`));
      else done();
    });
  });
}

/** The last lines of the server's log, for an error message. */
function logTail(dir: string): string {
  try {
    return readFileSync(join(dir, "postgres.log"), "utf8").trimEnd().split("\n").slice(-8).join("\n");
  } catch {
    return "";
  }
}

/** Makes DIR the stand-in's folder: created when missing, taken when empty, refused when it holds anything else. */
function prepareFolder(dir: string): void {
  requireSafeWay(dir);
  const made = mkdirSync(dir, { recursive: true, mode: 0o700 });
  requireOwnFolder(dir, made);
  const marker = join(dir, markerFile);
  if (!existsSync(marker)) {
    const present = readdirSync(dir);
    if (present.length > 0) {
      throw new Error(`${dir} is not a folder of the local service (it holds ${present.slice(0, 3).join(", ")} but no ${markerFile}); choose an empty or new folder`);
    }
    writePrivateFile(marker, "The local stand-in of the service keeps its data here.\n");
  }
}

async function serverAnswers(port: number, password: string): Promise<boolean> {
  const client = new pg.Client({ host: "127.0.0.1", port, user: superuser, password, database: "postgres", connectionTimeoutMillis: 2_000 });
  client.on("error", () => {});
  try {
    await client.connect();
    return true;
  } catch {
    return false;
  } finally {
    await client.end().catch(() => {});
  }
}

function ended(child: ChildProcess, timeoutMs: number): Promise<boolean> {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve(true);
  return new Promise((done) => {
    const timer = setTimeout(() => done(false), timeoutMs);
    child.once("exit", () => {
      clearTimeout(timer);
      done(true);
    });
  });
}

/** Starts the server on a free port; null when it ended before it answered (the port may have been taken). */
async function startServer(dir: string, data: string, password: string): Promise<{ port: number; child: ChildProcess } | null> {
  const port = await freePort();
  const [file, argv] = asServerAccount(`${binDir}/postgres`, [
    "-D", data,
    "-c", "listen_addresses=127.0.0.1",
    "-c", `port=${port}`,
    "-c", "unix_socket_directories=",
    "-c", "timezone=UTC",
    "-c", "log_timezone=UTC",
  ], true);
  const log = openPrivate(join(dir, "postgres.log"), constants.O_APPEND);
  let child: ChildProcess;
  try {
    // Its own session: a Ctrl-C in the terminal reaches the stand-in, which stops the server in order.
    child = spawn(file, argv, { stdio: ["ignore", log, log], detached: true, env: { ...process.env, LC_ALL: "C" } });
  } finally {
    closeSync(log);
  }
  const startedAt = Date.now();
  while (Date.now() - startedAt < 60_000) {
    if (child.exitCode !== null || child.signalCode !== null) return null;
    if (await serverAnswers(port, password)) return { port, child };
    await new Promise((r) => setTimeout(r, 100));
  }
  child.kill("SIGQUIT");
  await ended(child, 10_000);
  throw new Error(`PostgreSQL did not answer within a minute:\n${logTail(dir)}`);
}

/** Opens (and on first use creates) the cluster kept in DIR and starts it. */
export async function openPersistentCluster(folder: string, onUnexpectedEnd: (message: string) => void): Promise<PersistentCluster> {
  const dir = resolve(folder);
  prepareFolder(dir);
  const data = join(dir, clusterFolder);
  const created = !existsSync(join(data, "PG_VERSION"));
  if (created) {
    // What an interrupted initdb left, if anything.
    rmSync(data, { recursive: true, force: true });
    writePrivateFile(join(dir, passwordFile), `${randomBytes(24).toString("hex")}\n`);
    await runToEnd(`${binDir}/initdb`, ["-D", data, "-A", "scram-sha-256", `--pwfile=${join(dir, passwordFile)}`, "-U", superuser,
      "-E", "UTF8", "--locale=C", "--no-instructions"]);
  }
  const password = readFileSync(join(dir, passwordFile), "utf8").trim();
  let server: { port: number; child: ChildProcess } | null = null;
  for (let attempt = 1; attempt <= 3 && !server; attempt++) server = await startServer(dir, data, password);
  if (!server) throw new Error(`PostgreSQL did not start:\n${logTail(dir)}`);
  const { port, child } = server;
  let stopping = false;
  child.once("exit", (code, signal) => {
    if (!stopping) onUnexpectedEnd(`PostgreSQL ended on its own (${signal ?? code}); its log is ${join(dir, "postgres.log")}`);
  });
  return {
    dir,
    port,
    password,
    created,
    async stop() {
      stopping = true;
      if (child.exitCode !== null || child.signalCode !== null) return;
      child.kill("SIGINT");
      if (await ended(child, 60_000)) return;
      child.kill("SIGQUIT");
      if (!(await ended(child, 10_000))) throw new Error(`PostgreSQL (process ${child.pid}) did not stop`);
    },
  };
}

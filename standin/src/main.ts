// `standin up`: a private PostgreSQL with the SQL of ../sql loaded in name
// order, and the gateway in front of it on 127.0.0.1. Prints one line
// {"url":"http://127.0.0.1:<port>"} and runs until SIGTERM, SIGINT, SIGHUP or
// the end of stdin, then stops both. Without --data the cluster lives in a
// temporary folder, removed at the stop; with `--data DIR` it lives in DIR and
// is kept: on first use it gets the "demo" seed, whose password goes to
// DIR/demo-password, and changed SQL files are applied again keeping the rows.
import { randomBytes } from "node:crypto";
import { join } from "node:path";
import pg from "pg";
import { Auth } from "./auth.ts";
import { readCatalog } from "./catalog.ts";
import { Clock } from "./clock.ts";
import { type Cluster, startCluster, superuser } from "./cluster.ts";
import { Database } from "./db.ts";
import { registerApplyFunction } from "./functions/apply.ts";
import { registerCheckoutFunction } from "./functions/checkout.ts";
import { registerProbeFunction } from "./functions/probe.ts";
import { Gateway } from "./gateway.ts";
import { demoPasswordFile, openPersistentCluster, writePrivateFile } from "./persistentCluster.ts";
import { appliedFingerprint, fingerprint, firstLoad, loadSql, readSqlFiles, reapply, type SqlFile, sqlDir } from "./schema.ts";
import { Storage } from "./storage.ts";

/** JSON requests need room even when no bucket is large. */
const minimumBodyLimit = 1024 * 1024;
export const demoEmail = "demo@zeft.local";

function fail(message: string): never {
  process.stderr.write(`standin: ${message}\n`);
  process.exit(2);
}

const note = (message: string) => process.stderr.write(`standin: ${message}\n`);

/** A kept cluster: the demo shop on first use, the files again when they changed, else nothing. */
async function prepareKept(admin: pg.Pool, dir: string, files: SqlFile[]): Promise<void> {
  const client = await admin.connect();
  try {
    const applied = await appliedFingerprint(client);
    if (applied === null) {
      const password = randomBytes(12).toString("base64url");
      const passwordPath = join(dir, demoPasswordFile);
      await firstLoad(client, files, "demo", password, () => writePrivateFile(passwordPath, `${password}\n`));
      note(`made the demo shop in ${dir}: sign in as ${demoEmail}, password in ${passwordPath}`);
    } else if (applied !== fingerprint(files)) {
      const carried = await reapply(client, files).catch((error: unknown) => {
        throw new Error(`the SQL files changed and the rows in ${dir} could not be carried over to them (nothing was changed): ${(error as Error).message}`);
      });
      note(`the SQL files changed: applied them again and carried ${carried.rows} rows of ${carried.tables} tables over`);
      if (carried.dropped.length > 0) note(`the rows of ${carried.dropped.join(", ")} were dropped: no SQL file makes those tables any more`);
    }
  } finally {
    client.release();
  }
}

/** Every table must have its row rules enabled and forced; a SQL file that forgets is refused at start. */
async function requireForcedRowSecurity(admin: pg.Pool): Promise<void> {
  const open = await admin.query<{ name: string }>(
    `SELECT c.oid::regclass::text AS name FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
      WHERE n.nspname IN ('api', 'auth', 'storage', 'standin') AND c.relkind IN ('r', 'p')
        AND NOT (c.relrowsecurity AND c.relforcerowsecurity) ORDER BY 1`,
  );
  if (open.rows.length > 0) {
    throw new Error(`row-level security is not forced on ${open.rows.map((r) => r.name).join(", ")}`);
  }
}

interface StartOptions {
  testMode: boolean;
  /** The folder of a kept cluster, or null for a temporary one. */
  dataDir: string | null;
  onClusterEnd: (message: string) => void;
}

async function start(options: StartOptions, closers: Array<() => Promise<unknown>>, adopt: (cluster: Cluster) => void): Promise<string> {
  const { testMode, dataDir } = options;
  // Tests point STANDIN_SQL_DIR at a changed copy of the files.
  const files = readSqlFiles(process.env.STANDIN_SQL_DIR || sqlDir);
  const cluster = dataDir === null ? await startCluster() : await openPersistentCluster(dataDir, options.onClusterEnd);
  adopt(cluster);
  const connection = { host: "127.0.0.1", port: cluster.port, database: "postgres" };
  const admin = new pg.Pool({ ...connection, user: superuser, password: cluster.password, max: 2 });
  admin.on("error", () => {});
  closers.push(() => admin.end());
  if (dataDir === null) await loadSql(admin, files);
  else await prepareKept(admin, cluster.dir, files);
  // Hex only: safe inside the quotes.
  const gatewayPassword = randomBytes(24).toString("hex");
  await admin.query(`ALTER ROLE zeft_gateway PASSWORD '${gatewayPassword}'`);
  await requireForcedRowSecurity(admin);
  const catalog = await readCatalog(admin as unknown as pg.ClientBase);

  const clock = new Clock();
  const db = new Database({ ...connection, user: "zeft_gateway", password: gatewayPassword }, clock);
  closers.push(() => db.end());
  // With no mail to prove an address, the kept service leaves a sign-up unconfirmed: only a
  // seeded account signs in there, so a sign-up cannot take an invitation meant for that address.
  // A temporary service (the tests') lets a sign-up in at once.
  const auth = new Auth(db, new Uint8Array(randomBytes(32)), clock, { autoConfirm: dataDir === null, accessTtlSeconds: 3600 });
  const storage = new Storage(db, auth);
  registerApplyFunction();
  registerCheckoutFunction();
  if (testMode) registerProbeFunction();
  const bodyLimit = Math.max(minimumBodyLimit, await storage.largestLimit());
  const gateway = new Gateway({ db, admin, catalog, auth, storage, clock, testMode, bodyLimit });
  await new Promise<void>((resolve, reject) => {
    gateway.server.once("error", reject);
    gateway.server.listen(0, "127.0.0.1", resolve);
  });
  closers.push(
    () =>
      new Promise((done) => {
        gateway.server.close(done);
        gateway.server.closeAllConnections();
      }),
  );
  const address = gateway.server.address();
  const port = typeof address === "object" && address ? address.port : 0;
  return `http://127.0.0.1:${port}`;
}

function up(dataDir: string | null, testControls: boolean): void {
  // The kept service (`make run`'s) never offers the test controls because of what the shell left
  // set: only a harness that asks for them on the command line (`--test-controls`) gets them.
  const testMode = dataDir === null ? process.env.STANDIN_TEST === "1" : testControls;
  let cluster: Cluster | null = null;
  const closers: Array<() => Promise<unknown>> = [];
  const onClusterEnd = (message: string) => {
    note(message);
    void stop(1);
  };
  const starting = start({ testMode, dataDir, onClusterEnd }, closers, (c) => (cluster = c));
  let stopping: Promise<void> | null = null;
  // Stopping waits for a start in progress, so that nothing it makes is left behind.
  const stop = (code: number) => {
    stopping ??= (async () => {
      await starting.catch(() => {});
      for (const close of closers.reverse()) await close().catch(() => {});
      await (cluster as Cluster | null)?.stop().catch((error: unknown) => process.stderr.write(`standin: ${String(error)}\n`));
      process.exit(code);
    })();
    return stopping;
  };
  process.on("SIGTERM", () => void stop(0));
  process.on("SIGINT", () => void stop(0));
  process.on("SIGHUP", () => void stop(0));
  process.on("uncaughtException", (error) => {
    process.stderr.write(`standin: ${error.stack ?? error.message}\n`);
    void stop(1);
  });
  process.stdin.on("end", () => void stop(0));
  process.stdin.on("close", () => void stop(0));
  process.stdin.on("error", () => void stop(0));
  process.stdin.resume();
  starting.then(
    (url) => {
      if (!stopping) process.stdout.write(`${JSON.stringify({ url })}\n`);
    },
    (error: unknown) => {
      process.stderr.write(`standin: could not start: ${(error as Error).message}\n`);
      void stop(1);
    },
  );
}

const usage = "usage: standin up [--data DIR [--test-controls]]";
const [command, ...rest] = process.argv.slice(2);
if (command !== "up") fail(usage);
let dataDir: string | null = null;
let testControls = false;
if (rest[rest.length - 1] === "--test-controls" && rest.length === 3) {
  testControls = true;
  rest.pop();
}
if (rest.length === 2 && rest[0] === "--data" && rest[1] !== "") dataDir = rest[1]!;
else if (rest.length !== 0) fail(usage);
up(dataDir, testControls);

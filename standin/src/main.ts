// `standin up`: a private PostgreSQL with the SQL of ../sql loaded in name
// order, and the gateway in front of it on 127.0.0.1. Prints one line
// {"url":"http://127.0.0.1:<port>"} and runs until SIGTERM, SIGINT or the end
// of stdin, then stops both and removes the temporary folder.
import { randomBytes } from "node:crypto";
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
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
import { Storage } from "./storage.ts";

const sqlDir = fileURLToPath(new URL("../sql", import.meta.url));
/** JSON requests need room even when no bucket is large. */
const minimumBodyLimit = 1024 * 1024;

function fail(message: string): never {
  process.stderr.write(`standin: ${message}\n`);
  process.exit(2);
}

async function loadSql(admin: pg.Pool): Promise<void> {
  const files = readdirSync(sqlDir).filter((f) => f.endsWith(".sql")).sort();
  for (const file of files) {
    try {
      await admin.query(readFileSync(join(sqlDir, file), "utf8"));
    } catch (error) {
      throw new Error(`sql/${file}: ${(error as Error).message}`);
    }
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

async function start(testMode: boolean, closers: Array<() => Promise<unknown>>, adopt: (cluster: Cluster) => void): Promise<string> {
  const cluster = await startCluster();
  adopt(cluster);
  const connection = { host: "127.0.0.1", port: cluster.port, database: "postgres" };
  const admin = new pg.Pool({ ...connection, user: superuser, password: cluster.password, max: 2 });
  admin.on("error", () => {});
  closers.push(() => admin.end());
  await loadSql(admin);
  // Hex only: safe inside the quotes.
  const gatewayPassword = randomBytes(24).toString("hex");
  await admin.query(`ALTER ROLE zeft_gateway PASSWORD '${gatewayPassword}'`);
  await requireForcedRowSecurity(admin);
  const catalog = await readCatalog(admin as unknown as pg.ClientBase);

  const clock = new Clock();
  const db = new Database({ ...connection, user: "zeft_gateway", password: gatewayPassword }, clock);
  closers.push(() => db.end());
  const auth = new Auth(db, new Uint8Array(randomBytes(32)), clock);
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

function up(): void {
  const testMode = process.env.STANDIN_TEST === "1";
  let cluster: Cluster | null = null;
  const closers: Array<() => Promise<unknown>> = [];
  const starting = start(testMode, closers, (c) => (cluster = c));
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

const command = process.argv[2];
if (command !== "up") fail("usage: standin up");
up();

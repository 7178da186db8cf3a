// Test helpers for the stand-in, shared by its own tests and the UI's: start
// and stop one stand-in, and drive its /__test/ controls. Plain fetch and
// node:child_process only, so any test runner can import this file.
import { spawn, type ChildProcess } from "node:child_process";

export interface RunningStandin {
  url: string;
  child: ChildProcess;
  /** What it wrote to standard error so far. */
  stderr(): string;
}

const standinBin = new URL("../bin/standin", import.meta.url).pathname;

/**
 * Starts `standin up` (in test mode unless testMode is false; with `--data DIR`
 * when dataDir is given) and waits for its url line.
 */
export function start(
  options: { env?: Record<string, string>; timeoutMs?: number; testMode?: boolean; dataDir?: string; testControls?: boolean } = {},
): Promise<RunningStandin> {
  const env: Record<string, string | undefined> = { ...process.env, ...options.env, STANDIN_TEST: "1" };
  if (options.testMode === false) delete env.STANDIN_TEST;
  const args = options.dataDir === undefined ? ["up"] : ["up", "--data", options.dataDir];
  if (options.testControls === true) args.push("--test-controls");
  const child = spawn(standinBin, args, {
    env,
    stdio: ["pipe", "pipe", "pipe"],
  });
  return new Promise((resolve, reject) => {
    let out = "";
    let err = "";
    const timer = setTimeout(() => {
      child.kill("SIGTERM");
      reject(new Error(`the stand-in did not start in time:\n${err}`));
    }, options.timeoutMs ?? 120_000);
    child.stderr!.on("data", (chunk: Buffer) => {
      err += chunk.toString("utf8");
    });
    child.stdout!.on("data", (chunk: Buffer) => {
      out += chunk.toString("utf8");
      const line = out.split("\n")[0];
      if (out.includes("\n") && line) {
        clearTimeout(timer);
        try {
          resolve({ url: (JSON.parse(line) as { url: string }).url, child, stderr: () => err });
        } catch {
          reject(new Error(`the stand-in printed "${line}" instead of its url`));
        }
      }
    });
    child.once("exit", (code, signal) => {
      clearTimeout(timer);
      reject(new Error(`the stand-in ended (${signal ?? code}) before it started:\n${err}`));
    });
  });
}

/** Stops the stand-in by closing its stdin (or by a signal) and waits for it to end. */
export function stop(standin: RunningStandin, how: "stdin" | "SIGTERM" | "SIGINT" = "stdin"): Promise<number | null> {
  const { child } = standin;
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve(child.exitCode);
  const ended = new Promise<number | null>((done) => child.once("exit", (code) => done(code)));
  if (how === "stdin") child.stdin!.end();
  else child.kill(how);
  return ended;
}

async function control<T>(url: string, path: string, body: unknown): Promise<T> {
  const response = await fetch(`${url}/__test/${path}`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify(body),
  });
  const answer = (await response.json()) as T;
  if (!response.ok) throw new Error(`/__test/${path} answered ${response.status}: ${JSON.stringify(answer)}`);
  return answer;
}

export interface SeedAccount {
  id: string;
  email: string;
}

/** What the "base" seed made; every account signs in with `password`. */
export interface BaseSeed {
  seed: "base";
  password: string;
  shops: { alpha: string; beta: string };
  accounts: { alphaOwner: SeedAccount; alphaMember: SeedAccount; betaOwner: SeedAccount; noShop: SeedAccount };
}

/** What the "account" seed made on top of the base seed. */
export interface AccountSeed extends Omit<BaseSeed, "seed"> {
  seed: "account";
  supportUntil: { beta: string };
  inviteCode: string;
  referenceCode: string;
  more: { mustChange: SeedAccount; pending: SeedAccount; rejected: SeedAccount; approved: SeedAccount; invited: SeedAccount };
}

/** What the "records" seed made on top of the base seed: shop profiles and stored pattern versions. */
export interface RecordsSeed extends Omit<BaseSeed, "seed"> {
  seed: "records";
  patterns: { alpha: string; beta: string; library: string };
  versions: { alpha1: string; alpha2: string; beta1: string; library1: string };
}

/** What the "patterns" seed made on top of the base seed. */
export interface PatternSeed extends Omit<BaseSeed, "seed"> {
  seed: "patterns";
  libraries: { ppf: string; wrap: string };
  /** The maker's library patterns: Camry, RAV4 (a photo path with no picture) and X5 have stored files; Model 3 has no version. */
  library: { camry: string; rav4: string; x5: string; model3: string; corolla50: string; corolla500: string; polo: string };
  /** x5Altered: a library version whose stored file does not match its checksum; transit is pinned to `project`. */
  versions: { camry: string; rav4: string; x5Altered: string; transit: string; fork: string };
  /** Shop Alpha's own files (fork: copied from the Camry; rio: put away) and one of shop Beta. */
  own: { transit: string; fork: string; rio: string; betaAudi: string };
  project: string;
}

/** What the "shares" seed made on top of the patterns seed. */
export interface ShareSeed extends Omit<PatternSeed, "seed" | "shops"> {
  seed: "shares";
  shops: { alpha: string; beta: string; gamma: string; delta: string };
  more: { gammaOwner: SeedAccount; deltaOwner: SeedAccount };
  /** Alpha's: drawn (fulfilled) and waiting (pending, two photographs); Beta's: drawing (in progress) and refused (declined with a reason). */
  requests: { drawn: string; waiting: string; drawing: string; refused: string };
  /** Alpha and Beta are friends; Gamma asked Alpha and waits. */
  friendships: { withBeta: string; fromGamma: string };
  /** Beta → Alpha unopened with a note and a message; Alpha → Beta waiting; Alpha → Beta declined. */
  shares: { toAlpha: string; toBeta: string; declined: string };
}

/** What the "store" seed made: the base seed's shops and accounts; the products and orders are fixed rows. */
export interface StoreSeed extends Omit<BaseSeed, "seed"> {
  seed: "store";
}

/** What the "pattern_bulk" seed made: 2,000 library rows in "bulk" and 500 in "extra". */
export interface PatternBulkSeed extends Omit<BaseSeed, "seed"> {
  seed: "pattern_bulk";
  libraries: { bulk: string; extra: string };
}

/** What the "calls" seed made on top of the base seed. */
export interface CallsSeed extends Omit<BaseSeed, "seed"> {
  seed: "calls";
  /** The one catalogue entry, whose file is a copy of the shipped generic-hpgl under this id and revision. */
  driver: { id: string; revision: number; minAppVersion: string; storagePath: string; sha256: string };
  anydesk: { beta: string };
  /** Remote plotter commands waiting: a "report" for any computer of Alpha, a "test" for Beta's computer "another-computer". */
  commands: { alpha: string; beta: string };
}

/** The "legal" seed: the account seed whose legal rows carry the program's document codes. */
export interface LegalSeed extends Omit<AccountSeed, "seed"> {
  seed: "legal";
}

export interface ResetOptions {
  seed?: string | null;
  autoConfirm?: boolean;
  accessTtlSeconds?: number;
}

/** Empties every table, bucket, fault and the log, puts the clock back, then seeds. */
export function reset(url: string, options: ResetOptions & { seed: "base" }): Promise<BaseSeed>;
export function reset(url: string, options: ResetOptions & { seed: "account" }): Promise<AccountSeed>;
export function reset(url: string, options: ResetOptions & { seed: "records" }): Promise<RecordsSeed>;
export function reset(url: string, options: ResetOptions & { seed: "patterns" }): Promise<PatternSeed>;
export function reset(url: string, options: ResetOptions & { seed: "pattern_bulk" }): Promise<PatternBulkSeed>;
export function reset(url: string, options: ResetOptions & { seed: "shares" }): Promise<ShareSeed>;
export function reset(url: string, options: ResetOptions & { seed: "store" }): Promise<StoreSeed>;
export function reset(url: string, options: ResetOptions & { seed: "calls" }): Promise<CallsSeed>;
export function reset(url: string, options: ResetOptions & { seed: "legal" }): Promise<LegalSeed>;
export function reset(url: string, options?: ResetOptions): Promise<Record<string, unknown>>;
export function reset(url: string, options: ResetOptions = {}): Promise<unknown> {
  return control(url, "reset", options);
}

export interface FaultOptions {
  /** Exact request path, or a prefix when it ends with "*". */
  path: string;
  times?: number;
  /** How many matching requests pass untouched before the fault applies (0 when none). */
  skip?: number;
  status?: number;
  body?: unknown;
  raw?: string;
  empty?: boolean;
  drop?: boolean;
  delayMs?: number;
  /** The answer goes out in pieces of this many bytes, each `chunkDelayMs` after the one before (give both). */
  chunkBytes?: number;
  chunkDelayMs?: number;
}

export function fault(url: string, options: FaultOptions): Promise<unknown> {
  return control(url, "fault", options);
}

/** Ends every injected fault; the data, the log and the clock stay. */
export function clearFaults(url: string): Promise<unknown> {
  return control(url, "faults/clear", {});
}

export function clock(url: string, offsetSeconds: number): Promise<{ offsetSeconds: number; now: string }> {
  return control(url, "clock", { offsetSeconds });
}

export interface LoggedRequest {
  at: string;
  method: string;
  path: string;
  query: string;
  headers: Record<string, string | string[] | undefined>;
  body: unknown;
  bodySize: number;
  status: number | null;
  fault: boolean;
}

export async function log(url: string): Promise<LoggedRequest[]> {
  return (await control<{ entries: LoggedRequest[] }>(url, "log", {})).entries;
}

/** A stored object's size and content type, or null when there is none. */
export async function object(url: string, bucket: string, path: string): Promise<{ size: number; contentType: string } | null> {
  const response = await fetch(`${url}/__test/object`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify({ bucket, path }),
  });
  if (response.status === 404) return null;
  if (!response.ok) throw new Error(`/__test/object answered ${response.status}`);
  return (await response.json()) as { size: number; contentType: string };
}

/** Signs in through the stand-in and answers the session (a test shortcut). */
export async function signIn(url: string, email: string, password: string): Promise<{ access_token: string; refresh_token: string; expires_at: number; user: { id: string; email: string } }> {
  const response = await fetch(`${url}/auth/signin`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify({ email, password }),
  });
  const answer = (await response.json()) as Awaited<ReturnType<typeof signIn>>;
  if (!response.ok) throw new Error(`sign-in of ${email} answered ${response.status}: ${JSON.stringify(answer)}`);
  return answer;
}

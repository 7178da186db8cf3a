// A test-only stand-in for the desktop shell's bridge that runs every command
// through the real program: `invoke(name, args)` runs build/tools/zeft-invoke
// NAME JSON in the environment given, resolves with its reply (exit 0), rejects
// with its rejection value (exit 1), and dispatches each "event NAME PAYLOAD"
// line of its standard error on `window` as the shell does. The shell's own
// log command is answered here, into `logs`, as the shell would write it.
//
// Install it before the modules under test load (vi.resetModules, then import),
// because the page decides once whether it runs in the desktop shell.
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { bridgeGlobalName } from "../bridge";

// (A string URL: the test environment's own URL class is not the one node takes.)
const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), "../../..");

/** The tool the bridge runs: ZEFT_BUILD_DIR/tools/zeft-invoke, build/ of the repository by default. */
export function zeftInvokePath(): string {
  const build = process.env.ZEFT_BUILD_DIR ?? join(repoRoot, "build");
  return join(build, "tools", "zeft-invoke");
}

export interface LoggedLine {
  level: number;
  message: string;
}

export interface InvokeBridge {
  /** Every command run through the tool, in order. */
  calls: Array<[string, Record<string, unknown>]>;
  /** The lines the page logged through the shell's log command. */
  logs: LoggedLine[];
  /** Every event the tool reported, in order. */
  events: Array<[string, unknown]>;
  remove(): void;
}

/** A fresh environment for the tool: temporary HOME and XDG_DATA_HOME, and no print service. */
export interface InvokeEnvironment {
  env: Record<string, string>;
  dir: string;
  dataDir: string;
  cleanup(): void;
}

export function makeInvokeEnvironment(extra: Record<string, string> = {}): InvokeEnvironment {
  const dir = mkdtempSync(join(tmpdir(), "zeft-invoke-"));
  const env: Record<string, string> = {
    PATH: process.env.PATH ?? "/usr/bin:/bin",
    HOME: join(dir, "home"),
    XDG_DATA_HOME: join(dir, "data"),
    // A socket that does not exist: the print tools find no print service.
    CUPS_SERVER: join(dir, "no-cups.sock"),
    ...extra,
  };
  return {
    env,
    dir,
    dataDir: join(env.XDG_DATA_HOME ?? join(dir, "data"), "app.zeft.cutter"),
    cleanup: () => rmSync(dir, { recursive: true, force: true }),
  };
}

function parseAnswer(text: string, name: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    throw new Error(`zeft-invoke ${name} printed no JSON: ${JSON.stringify(text)}`);
  }
}

export function installInvokeBridge(env: Record<string, string>): InvokeBridge {
  const tool = zeftInvokePath();
  if (!existsSync(tool)) throw new Error(`${tool} is not built: run the native build first (make native)`);
  const calls: InvokeBridge["calls"] = [];
  const logs: LoggedLine[] = [];
  const events: InvokeBridge["events"] = [];

  function dispatchLine(line: string): void {
    const m = /^event (\S+) (.*)$/.exec(line);
    if (!m) return;
    const name = m[1] ?? "";
    let payload: unknown = null;
    try {
      payload = JSON.parse(m[2] ?? "null");
    } catch {
      payload = m[2];
    }
    events.push([name, payload]);
    window.dispatchEvent(new CustomEvent(name, { detail: payload }));
  }

  function run(name: string, args: Record<string, unknown>): Promise<unknown> {
    calls.push([name, args]);
    return new Promise((resolveCall, rejectCall) => {
      const child = spawn(tool, [name, JSON.stringify(args)], { env, stdio: ["ignore", "pipe", "pipe"] });
      let out = "";
      let pending = "";
      child.stdout.setEncoding("utf8");
      child.stderr.setEncoding("utf8");
      child.stdout.on("data", (chunk: string) => {
        out += chunk;
      });
      child.stderr.on("data", (chunk: string) => {
        pending += chunk;
        let cut = pending.indexOf("\n");
        while (cut >= 0) {
          dispatchLine(pending.slice(0, cut));
          pending = pending.slice(cut + 1);
          cut = pending.indexOf("\n");
        }
      });
      child.on("error", (error) => rejectCall(error));
      child.on("close", (code) => {
        if (pending !== "") dispatchLine(pending);
        try {
          if (code === 0) resolveCall(parseAnswer(out, name));
          else if (code === 1) rejectCall(parseAnswer(out, name));
          else rejectCall(new Error(`zeft-invoke ${name} ended with status ${code}: ${out}`));
        } catch (error) {
          rejectCall(error);
        }
      });
    });
  }

  const invoke = (name: string, args: Record<string, unknown> = {}): Promise<unknown> => {
    if (name === "log|log") {
      logs.push({ level: Number(args.level), message: String(args.message) });
      return Promise.resolve(null);
    }
    return run(name, args);
  };
  (window as unknown as Record<string, unknown>)[bridgeGlobalName] = { invoke };
  return {
    calls,
    logs,
    events,
    remove: () => {
      delete (window as unknown as Record<string, unknown>)[bridgeGlobalName];
    },
  };
}

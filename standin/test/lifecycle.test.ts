// The harness: `standin up` stops PostgreSQL and the gateway and removes its
// folder however it is told to stop, even while it is still starting.
import { spawn } from "node:child_process";
import { chmodSync, mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import { start, stop } from "../testing/index.ts";

let root = "";

/** A fresh TMPDIR for one stand-in, so that what it leaves behind can be seen. */
function freshRoot(): string {
  root = mkdtempSync(join(tmpdir(), "zl-"));
  chmodSync(root, 0o755);
  return root;
}

/** The stand-in's own folders in the root (tsx keeps its cache there too). */
const clusterFolders = (folder: string) => readdirSync(folder).filter((name) => name.startsWith("zeft-standin-"));

afterEach(() => {
  if (root) rmSync(root, { recursive: true, force: true });
  root = "";
});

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

describe("standin up", () => {
  it.each(["SIGTERM", "SIGINT", "stdin"] as const)("stopped by %s leaves no postgres process or folder", async (how) => {
    const folder = freshRoot();
    // One of them runs as `make run` will: without the test controls.
    const testMode = how !== "SIGINT";
    const standin = await start({ env: { TMPDIR: folder }, testMode });
    expect(clusterFolders(folder)).toHaveLength(1);
    expect(processesUsing(folder).some((p) => p.includes("postgres"))).toBe(true);
    const json = { "content-type": "application/json" };
    const answer = await fetch(`${standin.url}/table/shop_tiers`, { method: "POST", headers: json, body: "{}" });
    expect(answer.status).toBe(200);
    for (const path of ["/__test/reset", "/__test/log", "/functions/v1/probe"]) {
      const control = await fetch(`${standin.url}${path}`, { method: "POST", headers: json, body: "{}" });
      expect(control.status, path).toBe(testMode ? 200 : 404);
    }
    expect(await stop(standin, how)).toBe(0);
    expect(clusterFolders(folder)).toEqual([]);
    expect(processesUsing(folder)).toEqual([]);
    await expect(fetch(`${standin.url}/table/shop_tiers`, { method: "POST", headers: json, body: "{}" })).rejects.toThrow();
    // A whole start (a new cluster and every SQL file) and stop: allow for a busy machine.
  }, 120_000);

  it("stopped while it is still starting leaves nothing behind", async () => {
    const folder = freshRoot();
    const child = spawn(new URL("../bin/standin", import.meta.url).pathname, ["up"], {
      env: { ...process.env, TMPDIR: folder, STANDIN_TEST: "1" },
      stdio: ["pipe", "pipe", "pipe"],
    });
    let out = "";
    child.stdout.on("data", (chunk: Buffer) => (out += chunk.toString()));
    // Wait until the cluster's folder exists, then close stdin at once.
    while (clusterFolders(folder).length === 0) await new Promise((r) => setTimeout(r, 20));
    const ended = new Promise<number | null>((done) => child.once("exit", done));
    child.stdin.end();
    expect(await ended).toBe(0);
    expect(out).toBe("");
    expect(clusterFolders(folder)).toEqual([]);
    expect(processesUsing(folder)).toEqual([]);
  });
});

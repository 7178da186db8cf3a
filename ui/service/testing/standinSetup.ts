// Global setup of the UI's "service" test project: one stand-in of the service
// for the whole run, its url provided as "standinUrl" (tests `inject` it and
// reset it per test). It runs with its own TMPDIR so that the teardown can
// prove nothing of it is left: it is stopped by closing its stdin.
import { chmodSync, mkdtempSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { TestProject } from "vitest/node";
import { start, stop } from "../../../standin/testing/index";

export default async function setup(project: TestProject): Promise<() => Promise<void>> {
  const root = mkdtempSync(join(tmpdir(), "zeft-ui-service-"));
  chmodSync(root, 0o755); // the cluster's own folder inside belongs to `postgres`
  const standin = await start({ env: { TMPDIR: root } });
  project.provide("standinUrl", standin.url);
  return async () => {
    const code = await stop(standin, "stdin");
    const left = readdirSync(root).filter((name) => name.startsWith("zeft-standin-"));
    rmSync(root, { recursive: true, force: true });
    if (code !== 0 || left.length > 0) {
      throw new Error(`the service stand-in did not stop cleanly (exit ${code}; left ${left.join(", ") || "nothing"})`);
    }
  };
}

declare module "vitest" {
  export interface ProvidedContext {
    standinUrl: string;
  }
}

// One stand-in for the whole run: its url is provided as "standinUrl".
import type { TestProject } from "vitest/node";
import { start, stop, type RunningStandin } from "../testing/index.ts";

let running: RunningStandin | null = null;

export async function setup(project: TestProject): Promise<void> {
  running = await start();
  project.provide("standinUrl", running.url);
}

export async function teardown(): Promise<void> {
  if (running) await stop(running);
}

declare module "vitest" {
  export interface ProvidedContext {
    standinUrl: string;
  }
}

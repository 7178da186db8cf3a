// The readers over their fuzz seeds and a fixed set of mutations of them (part
// of every test run), and, when ZEFT_FUZZ_SECONDS is set (`make fuzz`), a
// timed mutation run per target whose findings are saved for replay.
import { mkdirSync, writeFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { fuzzOne, fuzzRead, fuzzSeeds, fuzzTargets, heldBytes, mutate, seededRandom } from "./testing/readerFuzz";

const seeds = fuzzSeeds();
const targets = Object.keys(fuzzTargets);

describe("the readers' fuzz targets", () => {
  it.each(targets)("%s reads or refuses every seed", async (target) => {
    const found: string[] = [];
    for (const seed of seeds) {
      const problem = await fuzzOne(target, seed);
      if (problem !== null) found.push(problem);
    }
    expect(found).toEqual([]);
  });

  it.each(targets)("%s reads or refuses 150 fixed mutations of the seeds", async (target) => {
    const random = seededRandom(113);
    const found: string[] = [];
    for (let k = 0; k < 150; k++) {
      const input = mutate(seeds[k % seeds.length] as Uint8Array, seeds, random);
      const problem = await fuzzOne(target, input);
      if (problem !== null) found.push(`${problem} on ${JSON.stringify(new TextDecoder("latin1").decode(input).slice(0, 200))}`);
    }
    expect(found).toEqual([]);
  }, 60_000);
});

describe("the fuzz harness's heap bound", () => {
  // A bound a little above what the test process holds now, so that a few
  // hundred megabytes held across inputs break it.
  const bound = () => ({ maxInputMs: 10_000, maxHeapBytes: heldBytes() + 96 * 1048576 });
  const svg = (n: number) =>
    `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">${`<g><path d="M0 0L10 10"/><rect width="1" height="2"/></g>`.repeat(n)}</svg>`;

  async function run(read: (bytes: Uint8Array) => unknown, inputs: number): Promise<string | null> {
    const limits = bound();
    const input = new TextEncoder().encode(svg(20));
    for (let k = 0; k < inputs; k++) {
      const problem = await fuzzRead("fake", read, input, limits);
      if (problem !== null) return problem;
    }
    return null;
  }

  it.each([
    ["objects", () => Array.from({ length: 16_384 }, (_, i) => ({ i }))],
    ["byte arrays", () => new Uint8Array(1048576).fill(7)],
  ])("catches a reader that keeps what it read, as %s", async (_, copy) => {
    const kept: unknown[] = [];
    const leaking = () => kept.push(copy());
    expect(await run(leaking, 400)).toMatch(/^fake left \d+ MB of heap in use$/);
    kept.length = 0;
  }, 60_000);

  it("does not blame the documents a reader parsed and queried, then let go, on the reader", async () => {
    // Each parsed and queried document stays alive until the job that made it
    // ends: several thousand of them outgrow the bound unless the harness yields.
    const domHeavy = (bytes: Uint8Array) => {
      const doc = new DOMParser().parseFromString(new TextDecoder().decode(bytes), "image/svg+xml");
      return doc.getElementsByTagName("*").length + doc.querySelectorAll("path").length;
    };
    expect(await run(domHeavy, 4000)).toBeNull();
  }, 120_000);
});

const seconds = Number(process.env.ZEFT_FUZZ_SECONDS ?? "0");
const artifacts = process.env.ZEFT_FUZZ_ARTIFACTS ?? "";
const only = process.env.ZEFT_FUZZ_TARGET ?? "";

describe.runIf(seconds > 0)("a timed fuzz run", () => {
  it.each(targets.filter((t) => only === "" || t === only))(
    "%s",
    async (target) => {
      const random = seededRandom(Date.now() & 0x7fffffff);
      const pool = [...seeds];
      const started = performance.now();
      const stop = started + seconds * 1000;
      const found: string[] = [];
      let runs = 0;
      while (performance.now() < stop && found.length < 5) {
        const input = mutate(pool[Math.floor(random() * pool.length)] as Uint8Array, pool, random);
        const problem = await fuzzOne(target, input);
        runs++;
        if (problem === null) {
          if (pool.length < 2000 && random() < 0.05) pool.push(input);
          continue;
        }
        found.push(problem.split("\n")[0] ?? problem);
        if (artifacts !== "") {
          mkdirSync(`${artifacts}/${target}`, { recursive: true });
          writeFileSync(`${artifacts}/${target}/found-${found.length}-${Date.now()}`, input);
        }
      }
      const heap = Math.round(process.memoryUsage().heapUsed / 1048576);
      console.log(`fuzz ${target}: ${runs} inputs in ${Math.round((performance.now() - started) / 1000)} s, ${found.length} found, ${heap} MB heap at the end`);
      expect(found).toEqual([]);
    },
    (seconds + 120) * 1000,
  );
});

// The readers over their fuzz seeds and a fixed set of mutations of them (part
// of every test run), and, when ZEFT_FUZZ_SECONDS is set (`make fuzz`), a
// timed mutation run per target whose findings are saved for replay.
import { mkdirSync, writeFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { fuzzOne, fuzzSeeds, fuzzTargets, mutate, seededRandom } from "./testing/readerFuzz";

const seeds = fuzzSeeds();
const targets = Object.keys(fuzzTargets);

describe("the readers' fuzz targets", () => {
  it.each(targets)("%s reads or refuses every seed", (target) => {
    expect(seeds.map((seed) => fuzzOne(target, seed)).filter((found) => found !== null)).toEqual([]);
  });

  it.each(targets)("%s reads or refuses 150 fixed mutations of the seeds", (target) => {
    const random = seededRandom(113);
    const found: string[] = [];
    for (let k = 0; k < 150; k++) {
      const input = mutate(seeds[k % seeds.length] as Uint8Array, seeds, random);
      const problem = fuzzOne(target, input);
      if (problem !== null) found.push(`${problem} on ${JSON.stringify(new TextDecoder("latin1").decode(input).slice(0, 200))}`);
    }
    expect(found).toEqual([]);
  }, 60_000);
});

const seconds = Number(process.env.ZEFT_FUZZ_SECONDS ?? "0");
const artifacts = process.env.ZEFT_FUZZ_ARTIFACTS ?? "";
const only = process.env.ZEFT_FUZZ_TARGET ?? "";

describe.runIf(seconds > 0)("a timed fuzz run", () => {
  it.each(targets.filter((t) => only === "" || t === only))(
    "%s",
    (target) => {
      const random = seededRandom(Date.now() & 0x7fffffff);
      const pool = [...seeds];
      const stop = performance.now() + seconds * 1000;
      const found: string[] = [];
      let runs = 0;
      while (performance.now() < stop && found.length < 5) {
        const input = mutate(pool[Math.floor(random() * pool.length)] as Uint8Array, pool, random);
        const problem = fuzzOne(target, input);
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
      console.log(`fuzz ${target}: ${runs} inputs, ${found.length} found`);
      expect(found).toEqual([]);
    },
    (seconds + 120) * 1000,
  );
});

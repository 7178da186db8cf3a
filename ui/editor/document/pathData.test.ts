// @vitest-environment node
import { readdirSync, readFileSync } from "node:fs";
import paper from "paper";
import { beforeAll, describe, expect, it, vi } from "vitest";
import { seededRandom } from "../../foundation/testing/seededRandom";
import { carKit } from "../testing/carKit";
import { foreignSquare, openEngine, ourFile, square, twoPartFixture } from "../testing/fixtures";
import { readPathData, withPathDataReader } from "./pathData";
import { readPatternSvg } from "./readPatternSvg";

// The engine's open goes through the module; a test may send it to the library's reader instead.
const reader = vi.hoisted(() => ({ library: false }));
vi.mock("./pathData", async (load) => {
  const real = await load<typeof import("./pathData")>();
  return { ...real, withPathDataReader: <T>(work: () => T): T => (reader.library ? work() : real.withPathDataReader(work)) };
});

beforeAll(() => {
  paper.setup(new paper.Size(400, 300));
});

/** Everything an item holds that a document keeps, numbers as they are (so -0, NaN and every bit count). */
function anatomy(item: paper.Item): unknown {
  const own: Record<string, unknown> = {
    class: item.className,
    name: item.name,
    matrix: item.matrix.values,
    data: item.data,
    style: JSON.parse(item.exportJSON({ asString: true })) as unknown,
  };
  if (item instanceof paper.Path) {
    own.closed = item.closed;
    own.segments = item.segments.map((s) => [s.point.x, s.point.y, s.handleIn.x, s.handleIn.y, s.handleOut.x, s.handleOut.y]);
  }
  if (item.children) own.children = item.children.map(anatomy);
  return own;
}

type Outcome = { anatomy: unknown } | { error: string };

function outcome(make: () => paper.Item | null): Outcome {
  try {
    const item = make();
    return { anatomy: item === null ? null : anatomy(item) };
  } catch (e) {
    return { error: String(e) };
  }
}

const create = (d: string) => () => paper.PathItem.create(d);

function sameAsLibrary(d: string): void {
  const library = outcome(create(d));
  const ours = outcome(() => withPathDataReader(create(d)));
  expect(ours, JSON.stringify(d)).toEqual(library);
}

describe("path text read into segments", () => {
  // Each case: the item (or the refusal) must be the library's own, bit for bit; the last column says
  // whether the text is read here or left to the library.
  it.each([
    ["absolute lines, closed", "M10 20L30 40L50 10Z", true],
    ["every relative command", "m10 20l5 5h10v-3c1 2 3 4 5 6z", true],
    ["horizontal and vertical runs, both kinds", "M1 1H5V7h-2v-3H0.5", true],
    ["implicit repeats after a move, a line, a curve and H", "M0 0 10 0 10 10L20 20 30 30C1 2 3 4 5 6 7 8 9 10 11 12h1 2 3v4 5", true],
    ["relative implicit repeats add up", "m1 1 2 2 3 3l1 1 1 1c1 1 2 2 3 3 1 1 2 2 3 3", true],
    ["exponents of every form", "M1e2 2E-1L-3.5e+2 .5e1 5.e1 -.25E+01", true],
    ["an exponent without digits is no exponent", "M1e 5L2E+ 3e-x 4", true],
    ["numbers run together", "M10-20L.5.5.5-1e1-2", true],
    ["signs without numbers and signs on signs", "M+1+2L- 3+-4 5", true],
    ["odd spacing and separators", "  M 10 , 20\n\tL30 ,40,,50\r\n60 ,", true],
    ["words between numbers", "M1 1 foo 2 2 # 3 3", true],
    ["text before the first command", "  7 7 ! M1 1L2 2", true],
    ["more digits than a double keeps", "M0.12345678901234567890 12345678901234567890L1.0000000000000000000000001 9007199254740993", true],
    ["negative zeros", "M-0 -0L0 -0.0m-0 -0l-0-0", true],
    ["a number too large", "M1e400 0L-1e400 0L0 1e-400", true],
    ["a missing last number", "M0 0L10", true],
    ["a curve short of numbers", "M0 0C1 2 3", true],
    ["a lone move", "M1", true],
    ["a closing line onto the start folds", "M0 0L10 0L10 10L0 0Z", true],
    ["a closing curve onto the start folds its handle", "M0 0L10 0C20 10 10 20 0 0z", true],
    ["a last node within the tolerance folds", "M0 0L10 0L10 10L0 1e-13Z", true],
    ["a last node past the tolerance stays", "M0 0L10 0L10 10L0 1e-11Z", true],
    ["closing twice folds twice", "M0 0L10 0L10 0L0 0ZZ", true],
    ["numbers after a close are passed over", "M0 0L10 0L10 10Z 5 5", true],
    ["a line after a close starts at the close", "M0 0L10 0L10 10ZL20 20", true],
    ["a relative move after a close starts at the close", "M5 5h10v10z m5 5 h1v1z", true],
    ["a compound path of rings", "M0 0h10v10h-10z M2 2h2v2h-2z M4 4 h1v1z", true],
    ["commands without numbers", "M0 0 L Z", true],
    ["a command without numbers after a close", "M0 0h5v5ZL", true],
    ["two moves in a row", "M0 0M5 5L6 6", true],
    ["a line before the only move moves its node", "L1 1M0 0L2 2", true],
    ["two lines before the only move keep it out", "L1 1L2 2M0 0L3 3", true],
    ["H before the only move", "h5 M1 1", true],
    ["nothing", "", true],
    ["only spaces", "   ", true],
    ["a closing command alone", "z", true],
    ["a move alone, closed", "M3 4z", true],
    ["a line before any move in a compound path is refused", "L1 1M0 0M2 2", false],
    ["a close before any move in a compound path is refused", "Z M0 0 L1 1 M2 2", false],
    ["a curve before any node is refused", "C1 1 2 2 3 3", false],
    ["a relative curve first, one move later, is refused", "c1 1 2 2 3 3 M 0 0", false],
    ["arcs", "M0 0A10 10 0 0 1 20 0a5 5 30 1 0 10 10", false],
    ["arcs with packed flags", "M0 0a10 10 0 1020 0", false],
    ["smooth and quadratic curves", "M0 0C1 1 2 2 3 3S5 5 6 6Q7 7 8 8T9 9s1 1 2 2q1 1 2 2t1 1", false],
  ])("%s", (_, d, readHere) => {
    expect(readPathData(d) !== null).toBe(readHere);
    sameAsLibrary(d);
  });

  it("is the library's own on random texts of commands, numbers and separators", () => {
    const random = seededRandom(7);
    const pick = <T>(list: readonly T[]): T => list[Math.floor(random() * list.length)]!;
    const commands = ["M", "m", "L", "l", "H", "h", "V", "v", "C", "c", "Z", "z", "z", "M", "L", "C", "A", "s", "Q"];
    const separators = [" ", ",", "", " , ", "\n", "  ", "\t"];
    const number = (): string => {
      const sign = pick(["", "", "-", "+", "--"]);
      const whole = random() < 0.2 ? "" : String(Math.floor(random() * 10 ** Math.floor(random() * 6)));
      const fraction = random() < 0.4 ? "" : `.${String(Math.floor(random() * 10 ** Math.floor(1 + random() * 20)))}`;
      const exponent = random() < 0.9 ? "" : `${pick(["e", "E"])}${pick(["", "-", "+"])}${pick(["", "1", "2", "30", "400"])}`;
      return `${sign}${whole}${random() < 0.05 ? "." : ""}${fraction}${exponent}`;
    };
    for (let n = 0; n < 3000; n++) {
      let d = random() < 0.1 ? number() : "";
      const length = 1 + Math.floor(random() * 8);
      for (let k = 0; k < length; k++) {
        d += pick(commands) + pick(separators);
        const numbers = Math.floor(random() * 14);
        for (let j = 0; j < numbers; j++) d += number() + pick(separators);
      }
      sameAsLibrary(d);
    }
  }, 60_000);
});

const ns = 'xmlns="http://www.w3.org/2000/svg"';
const assets = new URL("../../public/assets/", import.meta.url);

/** The repository's drawings and kits as files, from a few parts to a few hundred. */
const documents: Array<[string, string]> = [
  ["our two-part file", twoPartFixture],
  ["a foreign square", foreignSquare],
  ["five panels", readFileSync(new URL("../../../tests/e2e/fixtures/five_panels.svg", import.meta.url), "utf8")],
  ["kit 1", carKit(1, 12, 1500).text],
  ["kit 2 at 72 units per inch", carKit(2, 20, 3000, 72).text],
  ["kit 3", carKit(3, 30, 6000).text],
  [
    "groups, transforms, styles and compound paths",
    ourFile(
      `<g transform="translate(10 20) rotate(15)" style="stroke:#ff0000;stroke-width:3"><path d="m0 0h50v50h-50zM10 10v30h30v-30z" fill-rule="nonzero"/>` +
        `<g transform="matrix(1 0 0 -1 5 300)"><path id="leaf" d="M0 0C10 -20 30 -20 40 0S70 20 80 0" data-paper-data='{"zeft.partName":"Leaf"}'/></g></g>` +
        square("sq", 200, 10, 40) +
        `<path d="M300 300L320 300L320 320z" transform="scale(2)" stroke="#00ff00" fill="#0000ff" opacity="0.5"/>`,
    ),
  ],
  [
    "shapes and paths side by side",
    `<svg ${ns} width="4in" height="4in" viewBox="0 0 384 384"><rect x="10" y="10" width="50" height="20" rx="4"/><circle cx="100" cy="100" r="20"/><path d="M200 200h10v10"/><polyline points="1 2 3 4 5 6"/></svg>`,
  ],
  ...readdirSync(assets)
    .filter((name) => name.endsWith(".svg"))
    .sort()
    .map((name): [string, string] => [`assets/${name}`, readFileSync(new URL(name, assets), "utf8")]),
];

describe("a document imported with path text read here", () => {
  it.each(documents)("%s is the library's import, item for item", (_, text) => {
    const imported = (withReader: boolean): Outcome =>
      outcome(() => {
        const read = readPatternSvg(text);
        const work = () => paper.project.importSVG(read.document as unknown as SVGElement, { expandShapes: true, insert: false });
        return withReader ? withPathDataReader(work) : work();
      });
    expect(imported(true)).toEqual(imported(false));
  });

  it.each(documents.filter(([name]) => !name.startsWith("assets/")))("%s is saved byte for byte as before", async (_, text) => {
    const saved = async (library: boolean): Promise<string> => {
      reader.library = library;
      try {
        return (await openEngine(text)).exportSVG();
      } finally {
        reader.library = false;
      }
    };
    expect(await saved(false)).toBe(await saved(true));
  });

  it("leaves the library's reader in place afterwards, also after a failed import", () => {
    const library = paper.PathItem.create;
    expect(() => withPathDataReader(() => paper.PathItem.create("C1 1 2 2 3 3"))).toThrow();
    expect(paper.PathItem.create).toBe(library);
    expect(withPathDataReader(() => paper.PathItem.create("M0 0L1 1"))).toBeInstanceOf(paper.Path);
    expect(paper.PathItem.create).toBe(library);
  });
});

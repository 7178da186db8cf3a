// Fuzzing the import readers and the pattern reader: seeds built from the
// tests' fixtures, mutations of them from a seeded generator, and the rule a
// run is judged by: a reader may refuse a file in its own words, but must not
// throw anything else, take more than 10 s, or hold more than 1 GB of heap.
import { readFileSync, readdirSync, existsSync } from "node:fs";
import { join as joinPath } from "node:path";
import { setImmediate } from "node:timers/promises";
import { setFlagsFromString } from "node:v8";
import { runInNewContext } from "node:vm";
import { deflateSync } from "node:zlib";
import { seededRandom } from "../../../foundation/testing/seededRandom";
import { readPathData } from "../../../editor/document/pathData";
import { notValidSvg, readPatternSvg } from "../../../editor/document/readPatternSvg";
import { RepeatsTooOftenError } from "../../../editor/document/useExpansion";
import { latin1 } from "../bytesText";
import { readCwe } from "../cwe";
import { readHpgl } from "../hpgl";
import { importFile } from "../importFile";
import { isImportError } from "../importError";
import { readPdf } from "../pdf";
import { readPostScript } from "../postScript";
import { sniffImportFormat } from "../sniff";
import { readSvgImport } from "../svgImport";
import { cweFile } from "./dclEncoder";
import { flateStream, onePage, stream } from "./pdfFixtures";

const text = (bytes: Uint8Array) => new TextDecoder().decode(bytes);

/** Each reader, fed raw bytes. */
export const fuzzTargets: Readonly<Record<string, (bytes: Uint8Array) => unknown>> = {
  sniff: (bytes) => ["a.svg", "a.pdf", "a.eps", "a.plt", "a.cwe", "a.bin"].map((name) => sniffImportFormat(bytes, name)),
  svg: (bytes) => readSvgImport(text(bytes)),
  postScript: (bytes) => readPostScript(bytes),
  hpgl: (bytes) => readHpgl(latin1(bytes)),
  pdf: (bytes) => readPdf(bytes),
  signLab: (bytes) => readCwe(bytes),
  importFile: (bytes) => importFile(bytes, "fuzz.svg"),
  pattern: (bytes) => readPattern(text(bytes)),
};

/** The pattern reader, then the path text of every outline read as opening the file reads it. */
function readPattern(text: string): unknown {
  const read = readPatternSvg(text);
  const paths = read.document.getElementsByTagName("path");
  for (let i = 0; i < paths.length; i++) readPathData(paths[i]!.getAttribute("d") ?? "");
  return read;
}

const ascii = (s: string) => Uint8Array.from(s, (c) => c.charCodeAt(0) & 0xff);

/** Seeds drawn from the tests' fixtures, plus any file kept in testing/fuzzSeeds/. */
export function fuzzSeeds(): Uint8Array[] {
  const svg = (body: string) => `<svg xmlns="http://www.w3.org/2000/svg" width="2in" height="1in" viewBox="0 0 192 96">${body}</svg>`;
  const seeds = [
    ascii(svg(`<path d="M0 0L10 10C20 20 30 0 40 10Z"/><rect x="1" y="2" width="3" height="4" rx="1"/>`)),
    ascii(svg(`<defs><g id="a"><circle cx="5" cy="5" r="4"/></g></defs><use href="#a"/><use href="#a" x="10"/><text>hi</text>`)),
    ascii(svg(`<g fill-rule="nonzero"><path d="M0 0h10v10zM2 2h4v4z"/></g><polygon points="0,0 5,5 0,5"/><image href="#x"/>`)),
    ascii("IN;SP1;PU0,0;PD1016,0,1016,1016,0,1016,0,0;PU;SP2;PA2000,2000;PD2500,2500;CI100;"),
    ascii("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\nnewpath 10 10 moveto 90 10 lineto 90 90 lineto closepath stroke\n0 0 moveto 50 50 50 0 100 curveto fill\n"),
    onePage("0 0 m 72 72 l S 10 10 100 50 re f q 1 0 0 1 5 5 cm 0 0 m 1 1 2 2 3 3 c h S Q"),
    onePage(flateStream("", "0 0 m 10 10 l S /G Do"), "/Resources << /XObject << /G 5 0 R >> >>", [
      stream("/Type /XObject /Subtype /Form", "1 1 m 5 5 l S"),
    ]),
    onePage(stream("/Filter /FlateDecode", deflateSync(Buffer.from("0 0 m 30 30 l 30 0 l h f")))),
    cweFile(["STRT", "HOBJ", "PATH", "LINE 0 0 10 0", "LINE 10 0 10 20", "ENDP", "ENDS", ""].join("\r\n")),
  ];
  const kept = new URL("./fuzzSeeds/", import.meta.url).pathname;
  if (existsSync(kept)) {
    for (const name of readdirSync(kept).sort()) seeds.push(new Uint8Array(readFileSync(joinPath(kept, name))));
  }
  return seeds;
}

export { seededRandom };

const interesting = ["0", "-1", "1e308", "NaN", "99999999999", "<use href=\"#a\"/>", "<g id=\"a\">", "</g>", " Do ", " q ", " Q ", "\r\n", "%%EOF", "obj", "endobj", "stream\n", "R ", "<<", ">>", "[", "]", "(", ")", "{", "}", "PD", ";", ","];

/** One mutation of `input`, drawing on the other seeds for splices. */
export function mutate(input: Uint8Array, seeds: readonly Uint8Array[], random: () => number): Uint8Array {
  const pick = (n: number) => Math.floor(random() * n);
  let bytes = Array.from(input);
  const rounds = 1 + pick(4);
  for (let r = 0; r < rounds; r++) {
    const at = pick(bytes.length + 1);
    switch (pick(7)) {
      case 0:
        if (bytes.length > 0) bytes[Math.min(at, bytes.length - 1)] = pick(256);
        break;
      case 1:
        bytes.splice(at, 1 + pick(16));
        break;
      case 2:
        bytes.splice(at, 0, ...ascii(interesting[pick(interesting.length)] ?? ""));
        break;
      case 3: {
        const from = pick(bytes.length + 1);
        const piece = bytes.slice(from, from + 1 + pick(64));
        const times = 1 + pick(8);
        for (let k = 0; k < times; k++) bytes.splice(at, 0, ...piece);
        break;
      }
      case 4: {
        const other = seeds[pick(seeds.length)] ?? input;
        const from = pick(other.length + 1);
        bytes.splice(at, 0, ...other.subarray(from, from + 1 + pick(128)));
        break;
      }
      case 5:
        bytes = bytes.slice(0, at);
        break;
      default:
        if (bytes.length > 0) {
          const i = Math.min(at, bytes.length - 1);
          bytes[i] = (bytes[i] ?? 0) ^ (1 << pick(8));
        }
    }
    if (bytes.length > 65_536) bytes = bytes.slice(0, 65_536);
  }
  return Uint8Array.from(bytes);
}

/** The readers' own refusals: what a user is shown for a file that cannot be read. */
export function isRefusal(error: unknown): boolean {
  return isImportError(error) || error instanceof RepeatsTooOftenError || (error instanceof Error && error.message === notValidSvg);
}

export const maxInputMs = 10_000;
export const maxHeapBytes = 1024 * 1024 * 1024;

/** What one input may cost a reader. */
export interface FuzzLimits {
  readonly maxInputMs: number;
  readonly maxHeapBytes: number;
}

const limits: FuzzLimits = { maxInputMs, maxHeapBytes };

function collectGarbage(): void {
  setFlagsFromString("--expose-gc");
  const gc = runInNewContext("gc") as (() => void) | undefined;
  gc?.();
}

/** The JavaScript heap in use and the byte arrays held outside it (a reader's decoded streams live there). */
export function heldBytes(): number {
  const used = process.memoryUsage();
  return used.heapUsed + used.arrayBuffers;
}

/**
 * What went wrong with one input, or null when the reader read or refused it in time and in bounds.
 *
 * The heap is judged only after the current job has ended: until then the
 * engine keeps every object a WeakRef was made to or read from alive, and the
 * test DOM caches each query's result behind one, so a loop that never yields
 * would keep every document it ever queried and blame them on the reader.
 */
export async function fuzzRead(
  name: string,
  read: (bytes: Uint8Array) => unknown,
  bytes: Uint8Array,
  bounds: FuzzLimits = limits,
): Promise<string | null> {
  const started = performance.now();
  try {
    read(bytes);
  } catch (error) {
    if (!isRefusal(error)) return `${name} threw ${error instanceof Error ? `${error.name}: ${error.message}\n${error.stack ?? ""}` : String(error)}`;
  }
  const took = performance.now() - started;
  if (took > bounds.maxInputMs) return `${name} took ${Math.round(took)} ms`;
  await setImmediate();
  let heap = heldBytes();
  if (heap > bounds.maxHeapBytes) {
    // Garbage of earlier inputs counts until it is collected: collect, then judge.
    collectGarbage();
    heap = heldBytes();
  }
  if (heap > bounds.maxHeapBytes) return `${name} left ${Math.round(heap / 1048576)} MB of heap in use`;
  return null;
}

/** fuzzRead for one of fuzzTargets. */
export async function fuzzOne(target: string, bytes: Uint8Array): Promise<string | null> {
  const read = fuzzTargets[target];
  if (read === undefined) return `no target ${target}`;
  return fuzzRead(target, read, bytes);
}

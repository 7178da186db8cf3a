// The editor benchmark's driver (`make bench BENCH=editor`, through
// ui/scripts/editor-bench.mjs): builds the canvas test page, opens each seeded
// kit in Debian's Chromium on a 1600 x 1000 canvas, has the page time the
// operations with the real engine and with a plain <svg> of the same outlines,
// and prints one table: median and worst of the runs, and the goals.
import { execFileSync } from "node:child_process";
import type { Page } from "playwright-core";
import { chromiumPath, startTestPage, type TestPage } from "../../foundation/testing/browserPage";
import type { benchHooks, EngineFigures, EngineOp, EpsFigures, KitName, SvgFigures, SvgOp } from "./editorBenchPage";
import { kitSizes } from "./carKit";

export interface BenchOptions {
  runs: number;
  kits: KitName[];
  /** Strokes of each hatched EPS page opened. */
  epsStrokes: number[];
  width: number;
  height: number;
}

/** Opening a hatched EPS page of 30,000 strokes, file to frame, ms. */
const epsOpenGoal = { strokes: 30_000, ms: 1000 };

/**
 * What a shop should feel, ms: medium and large kits. A drag's move is held to
 * its own work to its frame; to the next refresh it can be no quicker than
 * the display's refresh, whatever the move costs, so that row has no goal.
 */
const goals: Record<EngineOp, { medium: number; large: number } | null> = {
  dragWork: { medium: 16, large: 50 },
  drag: null,
  nudge: { medium: 30, large: 100 },
  nudgeAfterPause: { medium: 30, large: 100 },
  undo: { medium: 30, large: 100 },
  redo: { medium: 30, large: 100 },
  open: { medium: 250, large: 600 },
  export: { medium: 100, large: 300 },
  filmChecks: { medium: 150, large: 300 },
};

const opNames: Record<EngineOp, string> = {
  dragWork: "drag, a move's work to its frame",
  drag: "drag, a move to the next refresh",
  nudge: "arrow-key nudge",
  nudgeAfterPause: "nudge, 1 s after selecting",
  undo: "undo",
  redo: "redo",
  open: "open, text to frame",
  export: "export (Save's text)",
  filmChecks: "film checks, whole doc",
};

type Hooks = typeof benchHooks;

function median(values: readonly number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 === 1 ? sorted[mid]! : (sorted[mid - 1]! + sorted[mid]!) / 2;
}

function cell(runs: readonly number[] | undefined): string {
  if (!runs || runs.length === 0) return "—";
  return `${median(runs).toFixed(1)} / ${Math.max(...runs).toFixed(1)}`;
}

async function openView(testPage: TestPage, view: string, kit: KitName, options: BenchOptions): Promise<Page> {
  const stored = { "zeft.theme.v1": { theme: "dark", ink: "file" }, "zeft.prefs.v1": { uiSize: "medium" }, "zeft.rulers.v1": { rulers: false } };
  const page = await testPage.open(
    view,
    ([entries, name]: [Array<[string, string]>, string]) => {
      for (const [k, v] of entries) localStorage.setItem(k, v);
      (window as unknown as { __benchKit: string }).__benchKit = name;
    },
    [Object.entries(stored).map(([k, v]): [string, string] => [k, JSON.stringify(v)]), kit],
    { viewport: { width: options.width, height: options.height } },
  );
  page.on("pageerror", (e) => console.error(`page error (${view}, ${kit}): ${e.message}`));
  return page;
}

/** Resizes the window until the engine's view is `width` x `height` (the status line under it may change its height once text shows). */
async function sizeCanvas(page: Page, options: BenchOptions): Promise<void> {
  for (let attempt = 0; attempt < 10; attempt++) {
    await page.waitForTimeout(300);
    const size = await page.evaluate(() => {
      const view = (window as unknown as { __engine: { scope: { view: { viewSize: { width: number; height: number } } } } }).__engine.scope.view;
      return { width: Math.round(view.viewSize.width), height: Math.round(view.viewSize.height) };
    });
    if (size.width === options.width && size.height === options.height) return;
    const window = page.viewportSize()!;
    await page.setViewportSize({ width: window.width + options.width - size.width, height: window.height + options.height - size.height });
  }
  throw new Error(`the canvas did not take ${options.width} x ${options.height}`);
}

async function measureKit(testPage: TestPage, kit: KitName, options: BenchOptions): Promise<{ engine: EngineFigures; svg: SvgFigures }> {
  const page = await openView(testPage, "bench", kit, options);
  await page.waitForFunction((parts) => {
    const engine = (window as unknown as { __engine?: { items(): unknown[] } | null }).__engine;
    return engine !== null && engine !== undefined && engine.items().length === parts;
  }, kitSizes[kit].parts, { timeout: 300_000 });
  await sizeCanvas(page, options);
  const engine = await page.evaluate(([name, runs]) => (window as unknown as { __bench: Hooks }).__bench.measureEngine(name, runs), [kit, options.runs] as const);
  await page.context().close();

  const plain = await openView(testPage, "bench-svg", kit, options);
  const svg = await plain.evaluate(
    ([name, runs, w, h]) => (window as unknown as { __bench: Hooks }).__bench.measureSvg(name, runs, w, h),
    [kit, options.runs, engine.canvas.width, engine.canvas.height] as const,
  );
  await plain.context().close();
  return { engine, svg };
}

function table(results: Map<KitName, { engine: EngineFigures; svg: SvgFigures }>, options: BenchOptions): string {
  const kits = [...results.keys()];
  const head = ["ms, median / worst", ...kits.flatMap((k) => [`${k} engine`, `${k} <svg>`]), "goal medium / large"];
  const rows: string[][] = [head];
  for (const op of Object.keys(opNames) as EngineOp[]) {
    const row = [opNames[op]];
    for (const kit of kits) {
      const r = results.get(kit)!;
      row.push(cell(r.engine.runs[op]), cell(r.svg.runs[op as SvgOp]));
    }
    const goal = goals[op];
    row.push(goal ? `${goal.medium} / ${goal.large}` : "—");
    rows.push(row);
  }
  const widths = head.map((_, c) => Math.max(...rows.map((r) => r[c]!.length)));
  const line = (r: string[]) => `| ${r.map((v, c) => (c === 0 ? v.padEnd(widths[c]!) : v.padStart(widths[c]!))).join(" | ")} |`;
  const out = [line(rows[0]!), `|${widths.map((w, c) => (c === 0 ? `:${"-".repeat(w + 1)}` : `${"-".repeat(w + 1)}:`)).join("|")}|`];
  for (const r of rows.slice(1)) out.push(line(r));
  const notes = kits.map((k) => {
    const e = results.get(k)!.engine;
    return (
      `${k}: ${e.parts} parts, ${e.nodes} nodes; a drag's move without its frame ${cell(e.dragScript)} ms; film check scans during drags: ${e.scansDuringDrags}; ` +
      `before the nudge after selecting: ready for it ${cell(e.aheadReady)} ms after the selection's frame, the page held up at most ${cell(e.aheadBlock)} ms; ` +
      `after it, while its frame is painted in full: held up at most ${cell(e.pauseBlock)} ms`
    );
  });
  let version = "";
  try {
    version = execFileSync(chromiumPath, ["--version"], { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] }).trim();
  } catch {
    version = chromiumPath;
  }
  const first = results.values().next().value!.engine.canvas;
  return [
    `editor bench: ${version}, canvas ${first.width} x ${first.height}, ${options.runs} runs after one not counted, CPUs ${cpus()}`,
    ...out,
    ...notes,
    "drag: the mean of 20 moves of 5 px per run; a move's work: its handling, plus its frame from the first animation callback to a task after the paint (the wait for the refresh left out); " +
      "to the next refresh: from the move to a task after the next painted frame, at least one refresh (16.7 ms at 60 Hz).",
    "<svg>: the group's translation set per move or nudge, the markup set for open, XMLSerializer for export.",
  ].join("\n");
}

function cpus(): string {
  try {
    return execFileSync("taskset", ["-pc", String(process.pid)], { encoding: "utf8" }).trim().replace(/^.*: /, "");
  } catch {
    return "not known";
  }
}

/** Opens each hatched EPS page in the bench view's engine, on the same canvas as the kits. */
async function measureEps(testPage: TestPage, options: BenchOptions): Promise<EpsFigures[]> {
  const page = await openView(testPage, "bench", "small", options);
  await page.waitForFunction((parts) => {
    const engine = (window as unknown as { __engine?: { items(): unknown[] } | null }).__engine;
    return engine !== null && engine !== undefined && engine.items().length === parts;
  }, kitSizes.small.parts, { timeout: 300_000 });
  await sizeCanvas(page, options);
  const out: EpsFigures[] = [];
  for (const strokes of options.epsStrokes) {
    console.error(`editor bench: hatched EPS of ${strokes} strokes…`);
    out.push(await page.evaluate(([n, runs]) => (window as unknown as { __bench: Hooks }).__bench.measureEpsOpen(n, runs), [strokes, options.runs] as const));
  }
  await page.context().close();
  return out;
}

/** The EPS rows: open from the bytes to the painted frame, and the reading of the bytes within it. */
function epsTable(figures: readonly EpsFigures[]): string {
  const rows = figures.map((f) => {
    const goal = f.strokes === epsOpenGoal.strokes ? String(epsOpenGoal.ms) : "—";
    return `| open a hatched EPS of ${f.strokes} strokes (${f.parts} parts), file to frame | ${cell(f.open)} | ${cell(f.read)} | ${goal} |`;
  });
  return ["| ms, median / worst | open | of it, reading the file | goal |", "|:--|--:|--:|--:|", ...rows].join("\n");
}

export async function runEditorBench(options: BenchOptions): Promise<string> {
  const testPage = await startTestPage("editor/testing/canvasPage.html");
  try {
    const results = new Map<KitName, { engine: EngineFigures; svg: SvgFigures }>();
    for (const kit of options.kits) {
      console.error(`editor bench: ${kit} kit…`);
      results.set(kit, await measureKit(testPage, kit, options));
    }
    const eps = options.epsStrokes.length > 0 ? await measureEps(testPage, options) : [];
    const kits = results.size > 0 ? table(results, options) : "";
    return [kits, eps.length > 0 ? epsTable(eps) : ""].filter((t) => t !== "").join("\n\n");
  } finally {
    await testPage.close();
  }
}

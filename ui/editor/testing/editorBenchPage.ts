// The page side of the editor benchmark (scripts/run-bench, BENCH=editor):
// the operations a shop feels on a seeded car kit, timed in the page with the
// real engine, and the same outlines drawn by Chromium as a plain <svg> for
// reference. Every timing that changes what is drawn runs to the next painted
// frame (an animation frame, then a task after it). The driver
// (editorBench.ts) calls `window.__bench` through Playwright.
import paper from "paper";
import { runScan, stopScan } from "../cut/filmChecks";
import type { EditorEngine } from "../engine/EditorEngine";
import type { MaterialBlank } from "../blanks/materialBlank";
import { carKit, kitSizes } from "./carKit";

export type KitName = keyof typeof kitSizes;
export type EngineOp = "drag" | "nudge" | "undo" | "redo" | "open" | "export" | "filmChecks";
export type SvgOp = "drag" | "nudge" | "open" | "export";

/** The milliseconds of each run of one operation (a drag's run is the mean of its moves). */
export type Runs = number[];

export interface EngineFigures {
  parts: number;
  nodes: number;
  canvas: { width: number; height: number };
  runs: Record<EngineOp, Runs>;
  /** Film check scans that ran while a drag was under way (there should be none). */
  scansDuringDrags: number;
}

export interface SvgFigures {
  runs: Record<SvgOp, Runs>;
}

/** The seed of every kit measured. */
export const benchSeed = 1;
/** Pointer moves per drag, each `moveStepPx` view pixels to the right. */
const movesPerDrag = 20;
const moveStepPx = 5;

function nextFrame(): Promise<void> {
  return new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
}

/** Milliseconds from calling `work` to the next painted frame after it (or to its end, when `painted` is false). */
async function timed(work: () => unknown, painted = true): Promise<number> {
  const start = performance.now();
  await work();
  if (painted) await nextFrame();
  return performance.now() - start;
}

export function kitText(kit: KitName): string {
  const { parts, nodes } = kitSizes[kit];
  return carKit(benchSeed, parts, nodes).text;
}

function engineOf(): EditorEngine {
  const engine = (window as unknown as { __engine?: EditorEngine | null }).__engine;
  if (!engine) throw new Error("the bench page has no engine");
  return engine;
}

/** A blank under the whole kit, so that the film checks look at every part. */
function blankUnderKit(engine: EditorEngine): MaterialBlank {
  const upi = engine.unitsPerInch;
  const b = engine.content!.bounds;
  return {
    id: "bench",
    atYIn: b.top / upi - 1,
    widthIn: b.right / upi + 1,
    heightIn: b.height / upi + 2,
    origin: 4,
    material: "",
    materialRollId: null,
    thicknessIn: null,
    orientation: "landscape",
  };
}

/** One drag of the whole selection: the mean milliseconds per pointer move to its painted frame. */
async function dragOnce(engine: EditorEngine, scans: { during: number }): Promise<number> {
  engine.setTool("select");
  engine.selectAll();
  await nextFrame();
  const part = engine.selection()[0]!;
  const path = (part instanceof paper.CompoundPath ? part.firstChild : part) as paper.Path;
  const view = engine.scope.view;
  const start = path.firstSegment.point.clone();
  const at = (dxPx: number) => {
    const v = view.projectToView(start).add(new paper.Point(dxPx, 0));
    return { point: view.viewToProject(v), button: 0, buttons: 1, viewX: v.x, viewY: v.y };
  };
  engine.pointerDown(at(0));
  const seqBefore = engine.filmChecks.seq;
  let total = 0;
  for (let i = 1; i <= movesPerDrag; i++) total += await timed(() => engine.pointerDrag(at(i * moveStepPx)));
  scans.during += engine.filmChecks.seq - seqBefore;
  engine.pointerUp({ ...at(movesPerDrag * moveStepPx), buttons: 0 });
  stopScan(engine);
  engine.undo();
  await nextFrame();
  stopScan(engine);
  return total / movesPerDrag;
}

/**
 * Opens `kit` in the engine the page shows and times the operations, `runs`
 * times each after one run that is not counted. The open and the film checks
 * see a blank under the whole kit.
 */
export async function measureEngine(kit: KitName, runs: number): Promise<EngineFigures> {
  const engine = engineOf();
  const text = kitText(kit);
  await engine.open(text);
  engine.setBlanks([blankUnderKit(engine)], "bench");
  stopScan(engine);
  await nextFrame();
  const figures: Record<EngineOp, Runs> = { drag: [], nudge: [], undo: [], redo: [], open: [], export: [], filmChecks: [] };
  const counted = (i: number) => i > 0;

  for (let i = 0; i <= runs; i++) {
    const ms = await timed(() => engine.open(text));
    stopScan(engine);
    if (counted(i)) figures.open.push(ms);
  }

  const scans = { during: 0 };
  for (let i = 0; i <= runs; i++) {
    const ms = await dragOnce(engine, scans);
    if (counted(i)) figures.drag.push(ms);
  }

  engine.setTool("select");
  engine.selectAll();
  await nextFrame();
  for (let i = 0; i <= runs; i++) {
    const nudge = await timed(() => engine.handleKeyDown({ key: "ArrowRight" }));
    stopScan(engine);
    const undo = await timed(() => engine.undo());
    stopScan(engine);
    const redo = await timed(() => engine.redo());
    stopScan(engine);
    if (counted(i)) {
      figures.nudge.push(nudge);
      figures.undo.push(undo);
      figures.redo.push(redo);
    }
  }

  for (let i = 0; i <= runs; i++) {
    const ms = await timed(() => engine.exportSVG(), false);
    if (counted(i)) figures.export.push(ms);
  }

  // The whole document: nothing kept from an earlier scan.
  for (let i = 0; i <= runs; i++) {
    engine.filmChecks.shapes = new WeakMap();
    let painted = false;
    const ms = await timed(async () => {
      painted = await runScan(engine);
    }, false);
    if (!painted) throw new Error("the film check scan did not run to its end");
    if (counted(i)) figures.filmChecks.push(ms);
  }

  const canvas = engine.scope.view.viewSize;
  return { parts: engine.items().length, nodes: kitSizes[kit].nodes, canvas: { width: canvas.width, height: canvas.height }, runs: figures, scansDuringDrags: scans.during };
}

/**
 * The reference: the same text in a plain <svg> of the canvas's size, its
 * outlines in one group. Open sets the markup; a move or a nudge changes the
 * group's translation; export serialises the element.
 */
export async function measureSvg(kit: KitName, runs: number, width: number, height: number): Promise<SvgFigures> {
  const host = document.querySelector<HTMLElement>("[data-testid='bench-svg']");
  if (!host) throw new Error("the bench page has no <svg> host");
  host.style.width = `${width}px`;
  host.style.height = `${height}px`;
  const plain = kitText(kit).replace(/^<svg ([^>]*)>/, "<svg $1><g>").replace(/<\/svg>$/, "</g></svg>");
  host.innerHTML = plain;
  const box = host.querySelector("g")!.getBBox();
  const text = plain.replace(
    /^<svg /,
    `<svg width="${width}" height="${height}" viewBox="${box.x} ${box.y} ${box.width} ${box.height}" preserveAspectRatio="xMidYMid meet" `,
  );
  host.innerHTML = "";
  await nextFrame();
  const figures: Record<SvgOp, Runs> = { drag: [], nudge: [], open: [], export: [] };
  const counted = (i: number) => i > 0;
  const unitsPerPx = box.width / width;

  for (let i = 0; i <= runs; i++) {
    host.innerHTML = "";
    await nextFrame();
    const ms = await timed(() => {
      host.innerHTML = text;
    });
    if (counted(i)) figures.open.push(ms);
  }
  const group = host.querySelector("g")!;
  let x = 0;
  for (let i = 0; i <= runs; i++) {
    let total = 0;
    for (let m = 1; m <= movesPerDrag; m++) {
      total += await timed(() => group.setAttribute("transform", `translate(${x + m * moveStepPx * unitsPerPx} 0)`));
    }
    x += movesPerDrag * moveStepPx * unitsPerPx;
    if (counted(i)) figures.drag.push(total / movesPerDrag);
    const ms = await timed(() => {
      x += 0.1 * 96;
      group.setAttribute("transform", `translate(${x} 0)`);
    });
    if (counted(i)) figures.nudge.push(ms);
  }
  const svg = host.querySelector("svg")!;
  for (let i = 0; i <= runs; i++) {
    const ms = await timed(() => new XMLSerializer().serializeToString(svg), false);
    if (counted(i)) figures.export.push(ms);
  }
  host.innerHTML = "";
  return { runs: figures };
}

export const benchHooks = { measureEngine, measureSvg };

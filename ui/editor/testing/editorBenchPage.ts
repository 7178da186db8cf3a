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
import { importFile } from "../../workspace/import/importFile";
import { hatchedEps } from "../../workspace/import/testing/hatchedEps";

export type KitName = keyof typeof kitSizes;
export type EngineOp = "dragWork" | "drag" | "nudge" | "nudgeAfterPause" | "undo" | "redo" | "open" | "export" | "filmChecks";
export type SvgOp = "dragWork" | "drag" | "nudge" | "open" | "export";

/** The milliseconds of each run of one operation (a drag's run is the mean of its moves). */
export type Runs = number[];

export interface EngineFigures {
  parts: number;
  nodes: number;
  canvas: { width: number; height: number };
  runs: Record<EngineOp, Runs>;
  /** Film check scans that ran while a drag was under way (there should be none). */
  scansDuringDrags: number;
  /** Of a drag's move, the engine's own handling without the frame it paints: median ms of the runs. */
  dragScript: Runs;
  /** Before a nudge that follows a pause: when the painter was ready for it, ms after the selection's frame (or the pause's length when it was not). */
  aheadReady: Runs;
  /** The longest the page could not run a task while the painter got ready for a nudge, ms. */
  aheadBlock: Runs;
  /** The same after that nudge, while the frame is painted in full once nudges pause. */
  pauseBlock: Runs;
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

/** A change and its painted frame, timed, ms. */
interface ChangeTimes {
  /**
   * From calling `work` to the next painted frame, as `timed`; a change made
   * just after a frame waits for the display's next refresh, so this is never
   * below one refresh (16.7 ms at 60 Hz) however little the change costs.
   */
  toFrame: number;
  /**
   * The page's own time for it, the wait left out: `script`, plus the frame
   * from its first animation callback (asked for before `work`, so it runs
   * before the painter's) to a task after the frame was painted.
   */
  work: number;
  /** `work` itself, without its frame. */
  script: number;
}

async function timedWork(work: () => void): Promise<ChangeTimes> {
  let frameStart = Number.NaN;
  requestAnimationFrame(() => {
    frameStart = performance.now();
  });
  const start = performance.now();
  work();
  const script = performance.now() - start;
  await nextFrame();
  const end = performance.now();
  if (Number.isNaN(frameStart)) throw new Error("the frame after the change was not seen");
  return { toFrame: end - start, work: script + (end - frameStart), script };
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

/** A pause in which a shop looks before pressing an arrow key, ms. */
const lookPause = 1000;

/**
 * Waits `ms` while timers keep asking for the main thread: answers the longest
 * gap between them (the longest an input would have waited, give or take the
 * timers' own 2 ms) and when `ready` first held, ms after the start.
 */
async function watchThread(ms: number, ready: () => boolean = () => false): Promise<{ longest: number; readyAt: number | null }> {
  const start = performance.now();
  let last = start;
  let longest = 0;
  let readyAt: number | null = null;
  await new Promise<void>((done) => {
    const tick = () => {
      const now = performance.now();
      longest = Math.max(longest, now - last);
      last = now;
      if (readyAt === null && ready()) readyAt = now - start;
      if (now - start >= ms) done();
      else setTimeout(tick, 2);
    };
    setTimeout(tick, 2);
  });
  return { longest, readyAt };
}

/** One drag of the whole selection: the means per pointer move; the film check scans it started are added to `scans.during`. */
async function dragOnce(engine: EditorEngine, scans: { during: number }): Promise<ChangeTimes> {
  engine.setTool("select");
  engine.selectAll();
  await nextFrame();
  // Pressed on the outline of the part nearest the middle of the view, far from the edges where the view would scroll.
  const view = engine.scope.view;
  const middle = view.center;
  const part = engine.selection().reduce((a, b) => (b.bounds.center.getDistance(middle) < a.bounds.center.getDistance(middle) ? b : a));
  const path = (part instanceof paper.CompoundPath ? part.firstChild : part) as paper.Path;
  const start = path.getNearestPoint(part.bounds.center);
  const at = (dxPx: number) => {
    const v = view.projectToView(start).add(new paper.Point(dxPx, 0));
    return { point: view.viewToProject(v), button: 0, buttons: 1, viewX: v.x, viewY: v.y };
  };
  const before = engine.selectionBounds()!.left;
  engine.pointerDown(at(0));
  const seqBefore = engine.filmChecks.seq;
  const sum: ChangeTimes = { toFrame: 0, work: 0, script: 0 };
  for (let i = 1; i <= movesPerDrag; i++) {
    const ms = await timedWork(() => engine.pointerDrag(at(i * moveStepPx)));
    sum.toFrame += ms.toFrame;
    sum.work += ms.work;
    sum.script += ms.script;
  }
  scans.during += engine.filmChecks.seq - seqBefore;
  // The press took the selection along (snapping may shift it a little), not a marquee.
  const movedPx = (engine.selectionBounds()!.left - before) * view.zoom;
  if (Math.abs(movedPx - movesPerDrag * moveStepPx) > moveStepPx * 4) throw new Error(`the drag moved the selection ${movedPx.toFixed(1)} px`);
  engine.pointerUp({ ...at(movesPerDrag * moveStepPx), buttons: 0 });
  stopScan(engine);
  engine.undo();
  await nextFrame();
  stopScan(engine);
  return { toFrame: sum.toFrame / movesPerDrag, work: sum.work / movesPerDrag, script: sum.script / movesPerDrag };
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
  const figures: Record<EngineOp, Runs> = { dragWork: [], drag: [], nudge: [], nudgeAfterPause: [], undo: [], redo: [], open: [], export: [], filmChecks: [] };
  const counted = (i: number) => i > 0;

  for (let i = 0; i <= runs; i++) {
    const ms = await timed(() => engine.open(text));
    stopScan(engine);
    if (counted(i)) figures.open.push(ms);
  }

  const scans = { during: 0 };
  const dragScript: Runs = [];
  for (let i = 0; i <= runs; i++) {
    const ms = await dragOnce(engine, scans);
    if (counted(i)) {
      figures.drag.push(ms.toFrame);
      figures.dragWork.push(ms.work);
      dragScript.push(ms.script);
    }
  }

  engine.setTool("select");
  for (let i = 0; i <= runs; i++) {
    // Undo and redo leave no selection behind: every nudge moves the whole kit.
    engine.selectAll();
    await nextFrame();
    const left = engine.selectionBounds()!.left;
    const nudge = await timed(() => engine.handleKeyDown({ key: "ArrowRight" }));
    if (!(engine.selectionBounds()!.left > left)) throw new Error("the arrow key did not move the selection");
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

  // As a shop nudges: a look at the selection first, then the key.
  const aheadReady: Runs = [];
  const aheadBlock: Runs = [];
  const pauseBlock: Runs = [];
  for (let i = 0; i <= runs; i++) {
    engine.selectNone();
    await nextFrame();
    engine.selectAll();
    await nextFrame();
    const look = await watchThread(lookPause, () => engine.painter.readyForNudge);
    const left = engine.selectionBounds()!.left;
    const nudge = await timed(() => engine.handleKeyDown({ key: "ArrowRight" }));
    if (!(engine.selectionBounds()!.left > left)) throw new Error("the arrow key did not move the selection");
    stopScan(engine);
    const after = await watchThread(lookPause);
    stopScan(engine);
    if (counted(i)) {
      figures.nudgeAfterPause.push(nudge);
      aheadReady.push(look.readyAt ?? lookPause);
      aheadBlock.push(look.longest);
      pauseBlock.push(after.longest);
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
  return { parts: engine.items().length, nodes: kitSizes[kit].nodes, canvas: { width: canvas.width, height: canvas.height }, runs: figures, scansDuringDrags: scans.during, dragScript, aheadReady, aheadBlock, pauseBlock };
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
  const figures: Record<SvgOp, Runs> = { dragWork: [], drag: [], nudge: [], open: [], export: [] };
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
    let work = 0;
    for (let m = 1; m <= movesPerDrag; m++) {
      const ms = await timedWork(() => group.setAttribute("transform", `translate(${x + m * moveStepPx * unitsPerPx} 0)`));
      total += ms.toFrame;
      work += ms.work;
    }
    x += movesPerDrag * moveStepPx * unitsPerPx;
    if (counted(i)) {
      figures.drag.push(total / movesPerDrag);
      figures.dragWork.push(work / movesPerDrag);
    }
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

/** Opening a hatched EPS page: its runs from the file's bytes to the painted frame, and the reading of the bytes alone. */
export interface EpsFigures {
  strokes: number;
  parts: number;
  open: Runs;
  read: Runs;
}

/**
 * Opens a seeded hatched EPS page of `strokes` short strokes in the engine the
 * page shows, as an import does: the bytes read into a drawing, the drawing
 * opened and painted, the engine holding a small kit before each run. Timed `runs` times after one run that is not counted.
 */
export async function measureEpsOpen(strokes: number, runs: number): Promise<EpsFigures> {
  const engine = engineOf();
  const { bytes } = hatchedEps(benchSeed, strokes);
  const figures: EpsFigures = { strokes, parts: 0, open: [], read: [] };
  for (let i = 0; i <= runs; i++) {
    // An import opens in a tab of its own: the engine holds only a small kit before it.
    await engine.open(kitText("small"));
    stopScan(engine);
    await nextFrame();
    let read = 0;
    const ms = await timed(async () => {
      const start = performance.now();
      const drawing = importFile(bytes, "hatched.eps");
      read = performance.now() - start;
      await engine.open(drawing.markup);
    });
    stopScan(engine);
    if (i > 0) {
      figures.open.push(ms);
      figures.read.push(read);
    }
  }
  figures.parts = engine.items().length;
  return figures;
}

export const benchHooks = { measureEngine, measureSvg, measureEpsOpen };

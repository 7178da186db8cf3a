// @vitest-environment node
//
// Frames at rest in Debian's Chromium: the canvas, whose paths are painted
// from kept outlines, must show pixel for pixel what paper.js's own paint of
// the same scene shows, also right after the geometry changed under the
// outlines kept (a nudge, an undo, a redo, a node dragged).
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startTestPage, type TestPage } from "../../foundation/testing/browserPage";

let testPage: TestPage;

beforeAll(async () => {
  testPage = await startTestPage("editor/testing/canvasPage.html");
}, 600_000);

afterAll(async () => {
  await testPage?.close();
});

const ns = 'xmlns="http://www.w3.org/2000/svg"';
/**
 * A filled box; a part with a hole (even-odd); an open curve; a part with a
 * slit cut into it; a dashed outline; a part of two shapes side by side (a
 * compound path of the default rule); and one far to the right.
 */
const drawing =
  `<svg ${ns} width="40in" height="10in" viewBox="0 0 3840 960" data-zeft-units-per-inch="96">` +
  `<path id="box" d="M100 100h300v200h-300z" stroke="#ff0000" fill="#ffc0c0"/>` +
  `<path id="hole" d="M250 150h300v250h-300zM300 200v100h100v-100z" fill-rule="evenodd" stroke="#0000ff" fill="#c0c0ff"/>` +
  `<path id="curve" d="M620 120c40 -60 90 60 130 0s60 80 100 40l40 120" stroke="#008000" fill="none"/>` +
  `<path id="slit" d="M100 450h250v150h-120v-90v90h-130z" stroke="#804000" fill="#ffe0c0"/>` +
  `<path id="dashed" d="M420 460c60 -40 120 40 180 0v140h-180z" stroke="#800080" stroke-dasharray="6 4" fill="none"/>` +
  `<path id="pair" d="M650 430h80v80h-80zM760 430c30 0 60 30 60 60s-30 60 -60 60z" stroke="#006060" fill="#c0f0f0"/>` +
  `<path id="far" d="M3400 300h300v300h-300z" stroke="#404040" fill="#e0e0e0"/>` +
  `</svg>`;
const names = ["box", "hole", "curve", "slit", "dashed", "pair", "far"];

interface Probe {
  /** Channels that differ between the canvas and paper.js's own paint of the scene, and the largest difference. */
  differing: number;
  worst: number;
  /** Outlines built for the canvas's last frame. */
  built: number;
}

type Win = { __engine: any; __frame: () => Promise<void>; __probe: () => Probe; __built: number };

async function open(theme: "dark" | "light", pixelRatio: number): Promise<Page> {
  const page = await testPage.open(
    "canvas",
    (t: string) => {
      localStorage.setItem("zeft.theme.v1", JSON.stringify({ theme: t, ink: "file" }));
      localStorage.setItem("zeft.rulers.v1", JSON.stringify({ rulers: false }));
    },
    theme,
    { viewport: { width: 1000, height: 700 }, deviceScaleFactor: pixelRatio },
  );
  await page.waitForFunction(() => (window as unknown as { __engine?: { items(): unknown[] } }).__engine?.items().length === 3);
  await page.evaluate(async (text) => {
    const w = window as unknown as Win;
    const engine = w.__engine;
    // Nothing here is about the film checks: their quiet scan is held off.
    (window as unknown as { __holdFilmChecks: () => void }).__holdFilmChecks();
    // Counts the outlines built: an outline kept is painted without a new Path2D.
    const Plain = Path2D;
    w.__built = 0;
    window.Path2D = class extends Plain {
      constructor(...args: ConstructorParameters<typeof Path2D>) {
        super(...args);
        w.__built++;
      }
    };
    await engine.open(text);
    engine.setTool("select");
    engine.setShowFill(true);
    engine.paintParts();
    // A blank under the drawing: its edges and its label (text) are painted too.
    engine.setBlanks([{ id: "b", atYIn: 0, widthIn: 40, heightIn: 10, origin: 4, material: "", materialRollId: null, thicknessIn: null, orientation: "landscape" }], "b");
    engine.frameClock = { now: () => 0, request: () => 0, cancel: () => {} };
    engine.scope.view.zoom = 1;
    engine.scope.view.center = [480, 340];
    w.__frame = () => new Promise<void>((done) => requestAnimationFrame(() => setTimeout(done, 0)));
    w.__probe = () => {
      const view = engine.scope.view;
      const canvas = view.element as HTMLCanvasElement;
      const shown = canvas.getContext("2d")!.getImageData(0, 0, canvas.width, canvas.height).data;
      const own = document.createElement("canvas");
      own.width = canvas.width;
      own.height = canvas.height;
      const ctx = own.getContext("2d")!;
      ctx.scale(view.pixelRatio, view.pixelRatio);
      engine.scope.project.draw(ctx, view.matrix, view.pixelRatio, view);
      const painted = ctx.getImageData(0, 0, own.width, own.height).data;
      let differing = 0;
      let worst = 0;
      for (let i = 0; i < shown.length; i++) {
        const d = Math.abs(shown[i]! - painted[i]!);
        if (d > 0) differing++;
        worst = Math.max(worst, d);
      }
      return { differing, worst, built: w.__built };
    };
    await w.__frame();
  }, drawing);
  return page;
}

/** The steps of a case, run in the page one after the other; each ends with a frame painted. */
type Step =
  | { select: string[] }
  | { zoom: number; center: [number, number] }
  /** Zooms in above the first curve of a part: its nodes all lie below the view, the curve bulges into it. */
  | { bulge: string; zoom: number }
  | { key: string; shift?: boolean }
  | "undo"
  | "redo"
  /** In the node tool, drags the first node of a part by view pixels. */
  | { node: string; by: [number, number] }
  /** Paints the same frame again, nothing changed. */
  | "again";

async function run(page: Page, step: Step): Promise<Probe & { moved: boolean }> {
  return page.evaluate(async (step) => {
    const w = window as unknown as Win;
    const engine = w.__engine;
    const view = engine.scope.view;
    const part = (name: string) => engine.items().find((p: { name: string }) => p.name === name);
    const geometry = () => engine.items().map((p: any) => p.exportJSON()).join();
    const before = geometry();
    if (step === "undo") engine.undo();
    else if (step === "redo") engine.redo();
    else if (step === "again") {
      // Twice in a row, nothing in between: the second frame finds every outline kept.
      view._needsUpdate = true;
      view.update();
      w.__built = 0;
      view._needsUpdate = true;
      view.update();
      return { ...w.__probe(), moved: geometry() !== before };
    }
    else if ("select" in step) engine.setSelection(step.select.map(part));
    else if ("bulge" in step) {
      view.zoom = step.zoom;
      const first = part(step.bulge).firstSegment.point;
      view.center = [first.x + 65, first.y - 3 - view.bounds.height / 2];
      engine.viewChanged();
    } else if ("zoom" in step) {
      view.zoom = step.zoom;
      view.center = step.center;
      engine.viewChanged();
    } else if ("key" in step) engine.handleKeyDown({ key: step.key, shiftKey: step.shift ?? false });
    else {
      engine.setTool("node");
      engine.setSelection([part(step.node)]);
      await w.__frame();
      const path = part(step.node);
      const leaf = path.firstChild ?? path;
      const start = view.projectToView(leaf.firstSegment.point);
      const at = (x: number, y: number, buttons: number) => ({ point: view.viewToProject(start.add([x, y])), button: 0, buttons, altKey: true, viewX: start.x + x, viewY: start.y + y });
      engine.pointerDown(at(0, 0, 1));
      engine.pointerDrag(at(step.by[0] / 2, step.by[1] / 2, 1));
      engine.pointerDrag(at(step.by[0], step.by[1], 1));
      engine.pointerUp(at(step.by[0], step.by[1], 0));
    }
    w.__built = 0;
    await w.__frame();
    // The frame is painted once more in this very task, so that nothing that ran
    // after it (a quiet film check scan, say) can come between it and the comparison.
    view._needsUpdate = true;
    view.update();
    return { ...w.__probe(), moved: geometry() !== before };
  }, step);
}

describe("frames at rest", { timeout: 180_000 }, () => {
  // Each case starts where the one before left the drawing and the view.
  const cases: Array<{ what: string; steps: Step[]; moves?: true }> = [
    { what: "the drawing, no selection", steps: [] },
    { what: "the same frame painted again", steps: ["again"] },
    { what: "two parts selected: dashed box, outlines and handles", steps: [{ select: ["hole", "slit"] }] },
    { what: "the selection nudged", steps: [{ key: "ArrowRight" }], moves: true },
    { what: "the selection nudged again, by a large step", steps: [{ key: "ArrowDown", shift: true }], moves: true },
    { what: "the nudge undone", steps: ["undo"], moves: true },
    { what: "the nudge redone", steps: ["redo"], moves: true },
    { what: "everything selected and nudged", steps: [{ select: names }, { key: "ArrowLeft" }], moves: true },
    { what: "zoomed in and panned", steps: [{ zoom: 2.7, center: [330, 260] }] },
    { what: "a node dragged, zoomed in", steps: [{ node: "box", by: [14, 9] }], moves: true },
    { what: "the node drag undone", steps: ["undo"], moves: true },
    { what: "zoomed out to a fraction, panned to the far part", steps: [{ select: [] }, { zoom: 0.43, center: [2600, 500] }] },
    { what: "zoomed in where a curve bulges in from nodes out of view", steps: [{ bulge: "curve", zoom: 8 }] },
  ];
  for (const [theme, ratio] of [["dark", 1], ["light", 1], ["light", 1.5], ["dark", 1.25], ["dark", 2]] as const) {
    it(`show what paper.js paints (${theme}, ${ratio} device pixels a pixel)`, async () => {
      const page = await open(theme, ratio);
      expect(await page.evaluate(() => (window as unknown as Win).__engine.scope.view.pixelRatio)).toBe(ratio);
      for (const c of cases) {
        let probe: Probe & { moved: boolean } = { differing: 0, worst: 0, built: 0, moved: false };
        let moved = false;
        for (const step of c.steps) {
          probe = await run(page, step);
          moved ||= probe.moved;
        }
        expect(moved, c.what).toBe(c.moves === true);
        expect([probe.differing, probe.worst], c.what).toEqual([0, 0]);
        // Nothing changed, nothing built anew: the kept outlines were painted.
        if (c.steps[0] === "again") expect(probe.built, c.what).toBe(0);
        // What moved was built anew.
        if (c.moves) expect(probe.built, c.what).toBeGreaterThan(0);
      }
      await page.context().close();
    });
  }
});

// @vitest-environment node
//
// Frames painted during a drag, and for arrow-key nudges from bands painted
// ahead, in Debian's Chromium: put together from bitmaps, they must show what
// paper.js paints of the same scene, and the frame after the drag or once
// the nudges pause must be paper.js's own.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it, type OnTestFinishedHandler } from "vitest";
import { startTestPage, type TestPage } from "../../foundation/testing/browserPage";

let testPage: TestPage;

beforeAll(async () => {
  testPage = await startTestPage("editor/testing/canvasPage.html");
}, 600_000);

afterAll(async () => {
  await testPage?.close();
});

const ns = 'xmlns="http://www.w3.org/2000/svg"';
const box = (id: string, x: number, y: number, w: number, h: number, stroke: string, fill: string) =>
  `<path id="${id}" d="M${x} ${y}h${w}v${h}h${-w}z" stroke="${stroke}" stroke-width="1" fill="${fill}"/>`;
/**
 * Three parts in paint order: `low` under `mid` under `top`, overlapping, with
 * a hole in `mid` (a compound path) and a far part well off to the right.
 */
const drawing =
  `<svg ${ns} width="40in" height="10in" viewBox="0 0 3840 960" data-zeft-units-per-inch="96">` +
  box("low", 50, 50, 150, 100, "#ff0000", "#ffc0c0") +
  `<path id="mid" d="M125 75h150v125h-150zM150 100v50h50v-50z" fill-rule="evenodd" stroke="#0000ff" fill="#c0c0ff"/>` +
  box("top", 225, 60, 100, 100, "#008000", "#c0ffc0") +
  box("far", 1700, 150, 150, 150, "#804000", "#ffe0c0") +
  `</svg>`;

/**
 * The window the canvas page is opened in, CSS pixels: the view at zoom 1
 * shows the drawing's three near parts with room around them, and a moving
 * bitmap of a drag (the view and half its larger side each way) stays small.
 */
const viewport = { width: 500, height: 350 };
/** The longest a probe waits for the painter to settle, ms: far more than it ever needs. */
const settleLimit = 60_000;

type Side = "leftCenter" | "rightCenter" | "bottomCenter" | "topCenter";

interface Probe {
  /** Channels that differ between the canvas and paper.js's own paint of the scene, and the largest difference. */
  differing: number;
  worst: number;
  /** Parts paper.js drew into the last frame. */
  partsDrawn: number;
  /** After a drag: the parts it moved, and those the view shows. */
  moved?: string[];
  shown?: string[];
}

/**
 * Pages no test is using, by theme and pixel ratio. A test takes one of them
 * or opens one, and gives it back when it passed; a page whose test failed is
 * closed, so that what it left cannot spoil another test. The tests of each
 * group run side by side, each on pages of its own: most of their time goes
 * on the painter's own pauses.
 */
const idle = new Map<string, Page[]>();

type Open = (theme: "dark" | "light", pixelRatio?: number) => Promise<Page>;

/**
 * For one test: `open` answers its page of `theme` and `pixelRatio` (the same
 * page each time) with the drawing opened afresh, filled, at zoom 1 around
 * `mid`, nothing selected.
 */
function opener(onTestFinished: (fn: OnTestFinishedHandler) => void): Open {
  const mine = new Map<string, Page>();
  onTestFinished(async ({ task }) => {
    if (task.result?.state === "fail") {
      await Promise.all([...mine.values()].map((page) => page.context().close()));
      return;
    }
    for (const [key, page] of mine) idle.set(key, [...(idle.get(key) ?? []), page]);
  });
  return async (theme, pixelRatio = 1) => {
    const key = `${theme} ${pixelRatio}`;
    let page = mine.get(key) ?? idle.get(key)?.pop();
    if (!page) page = await load(theme, pixelRatio);
    mine.set(key, page);
    await reset(page, theme);
    return page;
  };
}

async function load(theme: "dark" | "light", pixelRatio: number): Promise<Page> {
  const page = await testPage.open(
    "canvas",
    (t: string) => {
      localStorage.setItem("zeft.theme.v1", JSON.stringify({ theme: t, ink: "file" }));
      localStorage.setItem("zeft.rulers.v1", JSON.stringify({ rulers: false }));
    },
    theme,
    { viewport, deviceScaleFactor: pixelRatio },
  );
  await page.waitForFunction(() => (window as unknown as { __engine?: { items(): unknown[] } }).__engine?.items().length === 3);
  await page.evaluate(async (limit) => {
    const w = window as unknown as { __engine: any; __frame: () => Promise<void>; __settled: (ahead: boolean) => Promise<void>; __probe: () => Probe; __drawn: number };
    const engine = w.__engine;
    // Nothing here is about the film checks: their quiet scan is held off.
    (window as unknown as { __holdFilmChecks: () => void }).__holdFilmChecks();
    w.__frame = () => new Promise<void>((done) => requestAnimationFrame(() => setTimeout(done, 0)));
    // Frame by frame until the painter has nothing left to paint of its own accord: the frame
    // painted in full once the nudges pause and, with `ahead`, the bands painted ahead of a nudge.
    w.__settled = async (ahead: boolean) => {
      const start = performance.now();
      for (;;) {
        const pending = engine.painter.pending as { fullFrame: boolean; ahead: boolean };
        if (!pending.fullFrame && !(ahead && pending.ahead)) return;
        if (performance.now() - start > limit) throw new Error(`the painter had work pending after ${limit} ms: ${JSON.stringify(pending)}`);
        await w.__frame();
      }
    };
    w.__probe = () => {
      const view = engine.scope.view;
      const canvas = view.element as HTMLCanvasElement;
      const shown = canvas.getContext("2d")!.getImageData(0, 0, canvas.width, canvas.height).data;
      const own = document.createElement("canvas");
      own.width = canvas.width;
      own.height = canvas.height;
      const ctx = own.getContext("2d")!;
      ctx.scale(view.pixelRatio, view.pixelRatio);
      const drawn = w.__drawn;
      engine.scope.project.draw(ctx, view.matrix, view.pixelRatio, view);
      w.__drawn = drawn;
      const painted = ctx.getImageData(0, 0, own.width, own.height).data;
      let differing = 0;
      let worst = 0;
      for (let i = 0; i < shown.length; i++) {
        const d = Math.abs(shown[i]! - painted[i]!);
        if (d > 0) differing++;
        worst = Math.max(worst, d);
      }
      return { differing, worst, partsDrawn: drawn };
    };
  }, settleLimit);
  return page;
}

/** Opens the drawing afresh on `page`, once the painter has finished what it had under way. */
async function reset(page: Page, theme: "dark" | "light"): Promise<void> {
  await page.evaluate(
    async ([text, theme]) => {
      const w = window as unknown as { __engine: any; __frame: () => Promise<void>; __settled: (ahead: boolean) => Promise<void>; __drawn: number };
      const engine = w.__engine;
      // What the test before left under way is finished first; its changes go with the drawing.
      await w.__settled(true);
      engine.setBlanks([], null);
      engine.setTheme(theme, "file");
      await engine.open(text);
      engine.setTool("select");
      // Filled, so that the order in which the parts are painted shows.
      engine.setShowFill(true);
      engine.paintParts();
      // The view stays put when the pointer nears its edge.
      engine.frameClock = { now: () => 0, request: () => 0, cancel: () => {} };
      engine.scope.view.zoom = 1;
      engine.scope.view.center = engine.items().find((p: { name: string }) => p.name === "mid").bounds.center;
      // Counts the parts paper.js draws.
      w.__drawn = 0;
      for (const part of engine.items()) {
        const draw = part.draw;
        part.draw = function (...args: unknown[]) {
          w.__drawn++;
          return draw.apply(this, args);
        };
      }
      await w.__frame();
    },
    [drawing, theme] as const,
  );
}

/**
 * Selects `names`, presses on `on` and drags by `steps` (view pixels each,
 * Alt held so that nothing snaps); answers the probe of the last frame, and
 * with `change`, changes a part that does not move before the last step;
 * with `pan`, scrolls the view by that many view pixels before the last step;
 * with `selected`, drags the selection as it stands (`names`) without selecting again.
 */
async function drag(page: Page, names: string[], on: [string, Side], steps: Array<[number, number]>, change?: string, pan?: [number, number], selected = false): Promise<Probe> {
  return page.evaluate(
    async ([names, on, steps, change, pan, selected]) => {
      const w = window as unknown as { __engine: any; __frame: () => Promise<void>; __probe: () => Probe; __drawn: number };
      const engine = w.__engine;
      const view = engine.scope.view;
      const part = (name: string) => engine.items().find((p: { name: string }) => p.name === name);
      if (!selected) {
        engine.setSelection(names.map(part));
        await w.__frame();
      }
      const before = new Map(engine.items().map((p: any) => [p.name, p.bounds.clone()]));
      const pressed = part(on[0]).getNearestPoint(part(on[0]).bounds[on[1]]);
      const start = view.projectToView(pressed);
      const at = (x: number, y: number) => ({ point: view.viewToProject(start.add([x, y])), button: 0, buttons: 1, altKey: true, viewX: start.x + x, viewY: start.y + y });
      engine.pointerDown(at(0, 0));
      let x = 0;
      let y = 0;
      for (let i = 0; i < steps.length; i++) {
        if (change && i === steps.length - 1) part(change).fillColor = "#00ffff";
        if (pan && i === steps.length - 1) {
          view.center = view.center.add([pan[0] / view.zoom, pan[1] / view.zoom]);
          engine.viewChanged();
        }
        x += steps[i]![0];
        y += steps[i]![1];
        w.__drawn = 0;
        engine.pointerDrag(at(x, y));
        await w.__frame();
      }
      const moved = engine.items().filter((p: any) => !p.bounds.equals(before.get(p.name))).map((p: any) => p.name);
      const shown = engine.items().filter((p: any) => p.bounds.intersects(view.bounds)).map((p: any) => p.name);
      return { ...w.__probe(), moved, shown };
    },
    [names, on, steps, change ?? null, pan ?? null, selected] as const,
  );
}

async function release(page: Page): Promise<Probe> {
  return page.evaluate(async () => {
    const w = window as unknown as { __engine: any; __frame: () => Promise<void>; __probe: () => Probe; __drawn: number };
    const engine = w.__engine;
    const view = engine.scope.view;
    const p = engine.selectionBounds().center;
    const v = view.projectToView(p);
    w.__drawn = 0;
    engine.pointerUp({ point: p, button: 0, buttons: 0, altKey: true, viewX: v.x, viewY: v.y });
    await w.__frame();
    const shown = engine.items().filter((p: any) => p.bounds.intersects(view.bounds)).map((p: any) => p.name);
    return { ...w.__probe(), shown };
  });
}

// Bitmaps put on the canvas may round a blended channel by one either way.
const blendRounding = 2;

describe.concurrent("frames painted during a drag", { timeout: 120_000 }, () => {
  // Each drag starts where the one before left the parts. Steps of whole
  // device pixels at every pixel ratio tried: a moving bitmap is placed on whole device pixels.
  const cases: Array<{ what: string; names: string[]; on: [string, Side]; steps: Array<[number, number]>; change?: string; pan?: [number, number]; shown?: string[]; repaints?: true }> = [
    { what: "the whole drawing", names: ["low", "mid", "top", "far"], on: ["mid", "bottomCenter"], steps: [[4, 0], [6, 2], [8, -4], [10, 10]] },
    { what: "a part under one part and over another", names: ["mid"], on: ["mid", "bottomCenter"], steps: [[4, 0], [20, 6], [30, -10], [26, 8]] },
    { what: "the lowest part, past the edge of the view", names: ["low"], on: ["low", "leftCenter"], steps: [[-6, 0], [-100, 0], [-200, 4], [-50, 50]], shown: ["mid", "top"] },
    { what: "a part while a part that stays changes", names: ["top"], on: ["top", "rightCenter"], steps: [[6, 6], [6, 6], [8, 8]], change: "mid" },
    { what: "a part that brings a far one into view", names: ["low", "far"], on: ["low", "topCenter"], steps: [[6, 0], [-450, 0], [-900, 0]], shown: ["mid", "top", "far"], repaints: true },
    // The view scrolls under the drag: what moves is painted for the new view, not shifted from the old one.
    { what: "parts while the view scrolls", names: ["mid", "top", "far"], on: ["top", "bottomCenter"], steps: [[4, 2], [6, 0], [8, 4]], pan: [-37, 23], repaints: true },
  ];
  for (const [theme, ratio] of [["dark", 1], ["light", 1], ["dark", 2], ["light", 1.5]] as const) {
    it(`show what paper.js paints, and paint only what changed (${theme}, ${ratio} device pixels a pixel)`, async ({ onTestFinished }) => {
      const open = opener(onTestFinished);
      const page = await open(theme, ratio);
      expect(await page.evaluate(() => (window as unknown as { __engine: any }).__engine.scope.view.pixelRatio)).toBe(ratio);
      for (const c of cases) {
        const during = await drag(page, c.names, c.on, c.steps, c.change, c.pan);
        expect(during.worst, c.what).toBeLessThanOrEqual(blendRounding);
        expect(during.moved, c.what).toEqual(c.names);
        if (c.shown) expect(during.shown, c.what).toEqual(c.shown);
        // The moving parts are not painted again in a frame that only moves them.
        if (!c.change && !c.repaints) expect(during.partsDrawn, c.what).toBe(0);
        const after = await release(page);
        expect(after.differing, `${c.what}, after the drag`).toBe(0);
        // Painted afresh: every part in view.
        expect(after.partsDrawn, c.what).toBe(after.shown!.length);
      }
    });
  }

  it("zoomed in, paints only the parts in view, as paper.js paints them, at rest and in a drag", async ({ onTestFinished }) => {
    const open = opener(onTestFinished);
    const page = await open("light");
    const atRest = await page.evaluate(async () => {
      const w = window as unknown as { __engine: any; __frame: () => Promise<void>; __probe: () => Probe; __drawn: number };
      const engine = w.__engine;
      const view = engine.scope.view;
      // A blank under the drawing, its edges and label partly out of view.
      engine.setBlanks([{ id: "b", atYIn: 0, widthIn: 40, heightIn: 10, origin: 4, material: "", materialRollId: null, thicknessIn: null, orientation: "landscape" }], "b");
      view.zoom = 3;
      // The top right corner of `low` under `mid`, with `top` at the right edge; `far` well away.
      view.center = engine.items().find((p: { name: string }) => p.name === "mid").bounds.topLeft.add([30, 20]);
      engine.setSelection(engine.items());
      w.__drawn = 0;
      await w.__frame();
      const shown = engine.items().filter((p: any) => p.bounds.intersects(view.bounds)).map((p: any) => p.name);
      return { ...w.__probe(), shown, sheet: engine.layers.sheet.children.length as number };
    });
    expect(atRest.shown).toEqual(["low", "mid", "top"]);
    expect(atRest.sheet).toBeGreaterThan(0);
    expect(atRest.differing).toBe(0);
    expect(atRest.partsDrawn).toBe(3);
    const during = await drag(page, ["low", "mid", "top", "far"], ["mid", "topCenter"], [[3, 0], [-5, 2], [-7, -4]]);
    expect(during.worst).toBeLessThanOrEqual(blendRounding);
    const after = await release(page);
    expect(after.differing).toBe(0);
    expect(after.partsDrawn).toBe(after.shown!.length);
    expect(after.shown!.length).toBeLessThan(4);
  });

  it("leaves a drag at a fraction of a pixel exactly as paper.js paints it", async ({ onTestFinished }) => {
    const open = opener(onTestFinished);
    const page = await open("dark");
    await page.evaluate(() => {
      (window as unknown as { __engine: any }).__engine.scope.view.zoom = 1.37;
    });
    await drag(page, ["mid", "top"], ["mid", "bottomCenter"], [[1, 1], [2, 3], [5, 1]]);
    const after = await release(page);
    expect(after.differing).toBe(0);
  });
});

/**
 * Selects `names` and waits until the painter has the bands of a nudge of
 * them ready; the view is zoomed so that a nudge (0.1 in) moves by 10 pixels.
 */
async function readyToNudge(page: Page, names: string[]): Promise<void> {
  await page.evaluate(async (names) => {
    const w = window as unknown as { __engine: any; __frame: () => Promise<void> };
    const engine = w.__engine;
    engine.scope.view.zoom = 10 / 9.6;
    const select = () => engine.setSelection(names.map((name: string) => engine.items().find((p: { name: string }) => p.name === name)));
    // A nudge there and back first: the status line under the canvas shows text from then on, and the canvas keeps its size.
    select();
    engine.handleKeyDown({ key: "ArrowRight" });
    engine.handleKeyDown({ key: "ArrowLeft" });
    await w.__frame();
  }, names);
  await page.waitForFunction(() => (window as unknown as { __engine: any }).__engine.painter.readyForNudge === true);
}

/**
 * Presses `key` (after `change`, or with `afterwards` between the key and
 * its frame, run in the page) and answers the probe of the frame that
 * follows, with the parts that moved.
 */
async function tap(page: Page, key = "ArrowRight", change?: string, afterwards = false): Promise<Probe> {
  return page.evaluate(
    async ([key, change, afterwards]) => {
      const w = window as unknown as { __engine: any; __frame: () => Promise<void>; __probe: () => Probe; __drawn: number };
      const engine = w.__engine;
      const before = new Map(engine.items().map((p: any) => [p.name, p.bounds.clone()]));
      if (change && !afterwards) new Function("engine", change)(engine);
      w.__drawn = 0;
      engine.handleKeyDown({ key });
      if (change && afterwards) new Function("engine", change)(engine);
      await w.__frame();
      const moved = engine.items().filter((p: any) => !p.bounds.equals(before.get(p.name))).map((p: any) => p.name);
      const probe = { ...w.__probe(), moved };
      // From here on the count is afterPause's.
      w.__drawn = 0;
      return probe;
    },
    [key, change ?? null, afterwards] as const,
  );
}

/**
 * Waits until the painter has painted the frame in full once the nudges
 * paused, and answers the probe of the frame that follows, with the parts the
 * view shows. Its parts drawn are counted from the probe of the tap or
 * selection before it: on a slow machine the pause can end before this call begins.
 */
async function afterPause(page: Page): Promise<Probe> {
  return page.evaluate(async () => {
    const w = window as unknown as { __engine: any; __frame: () => Promise<void>; __settled: (ahead: boolean) => Promise<void>; __probe: () => Probe; __drawn: number };
    const engine = w.__engine;
    const view = engine.scope.view;
    await w.__settled(false);
    await w.__frame();
    const shown = engine.items().filter((p: any) => p.bounds.intersects(view.bounds)).map((p: any) => p.name);
    return { ...w.__probe(), shown };
  });
}

/**
 * Selects `names` from no selection, as the only change before one frame, in
 * the view `readyToNudge` uses (its status line already showing); answers the
 * probe of that frame and whether the painter is ready for a nudge right after it.
 */
async function selectNow(page: Page, names: string[]): Promise<Probe & { ready: boolean }> {
  return page.evaluate(
    async (names) => {
      const w = window as unknown as { __engine: any; __frame: () => Promise<void>; __settled: (ahead: boolean) => Promise<void>; __probe: () => Probe; __drawn: number };
      const engine = w.__engine;
      engine.scope.view.zoom = 10 / 9.6;
      const part = (name: string) => engine.items().find((p: { name: string }) => p.name === name);
      engine.setSelection([part("far")]);
      engine.handleKeyDown({ key: "ArrowRight" });
      engine.handleKeyDown({ key: "ArrowLeft" });
      await w.__frame();
      engine.selectNone();
      // The frame painted once the nudges pause (with nothing selected, nothing is painted ahead).
      await w.__settled(false);
      await w.__frame();
      engine.setSelection(names.map(part));
      w.__drawn = 0;
      await w.__frame();
      const probe = { ...w.__probe(), ready: engine.painter.readyForNudge as boolean };
      // From here on the count is afterPause's.
      w.__drawn = 0;
      return probe;
    },
    names,
  );
}

describe.concurrent("frames of arrow-key nudges painted ahead", { timeout: 120_000 }, () => {
  for (const [theme, ratio] of [["dark", 1], ["light", 1], ["dark", 2], ["light", 1.5]] as const) {
    it(`put the bands together without painting a part, then paint as paper.js once the nudges pause (${theme}, ${ratio} device pixels a pixel)`, async ({ onTestFinished }) => {
      const open = opener(onTestFinished);
      const page = await open(theme, ratio);
      const cases: Array<{ what: string; names: string[]; keys: string[] }> = [
        { what: "the whole drawing", names: ["low", "mid", "top", "far"], keys: ["ArrowRight"] },
        { what: "a part under one part and over another, in a run of nudges", names: ["mid"], keys: ["ArrowDown", "ArrowRight", "ArrowRight", "ArrowUp"] },
        { what: "the lowest part", names: ["low"], keys: ["ArrowLeft", "ArrowLeft"] },
      ];
      for (const c of cases) {
        await readyToNudge(page, c.names);
        for (const [i, key] of c.keys.entries()) {
          const frame = await tap(page, key);
          expect(frame.moved, `${c.what}, nudge ${i}`).toEqual(c.names);
          expect(frame.worst, `${c.what}, nudge ${i}`).toBeLessThanOrEqual(blendRounding);
          expect(frame.partsDrawn, `${c.what}, nudge ${i}`).toBe(0);
        }
        const rest = await afterPause(page);
        expect(rest.differing, `${c.what}, after the pause`).toBe(0);
        expect(rest.partsDrawn, `${c.what}, after the pause`).toBe(rest.shown!.length);
      }
    });
  }

  // Each change comes after the bands were painted and before the nudge's frame: bands kept from before it would show the scene as it was.
  const changes: Array<{ what: string; change: string; moved: string[]; afterwards?: true }> = [
    { what: "a moving part's stroke", change: `engine.items().find((p) => p.name === "mid").strokeWidth = 6`, moved: ["mid", "top"] },
    { what: "a moving part's stroke, after the nudge", change: `engine.items().find((p) => p.name === "top").strokeWidth = 6`, moved: ["mid", "top"], afterwards: true },
    { what: "a still part's stroke", change: `engine.items().find((p) => p.name === "low").strokeWidth = 6`, moved: ["mid", "top"] },
    { what: "a still part's stroke, after the nudge", change: `engine.items().find((p) => p.name === "low").strokeWidth = 6`, moved: ["mid", "top"], afterwards: true },
    { what: "a still part moved", change: `engine.items().find((p) => p.name === "low").translate([0, 12])`, moved: ["low", "mid", "top"] },
    { what: "the selection", change: `engine.setSelection([engine.items().find((p) => p.name === "low")])`, moved: ["low"] },
    { what: "the zoom", change: `engine.scope.view.zoom = 1.25; engine.viewChanged()`, moved: ["mid", "top"] },
    { what: "the view's place", change: `engine.scope.view.translate([13, 7])`, moved: ["mid", "top"] },
    { what: "the theme", change: `engine.setTheme("light", "file")`, moved: ["mid", "top"] },
    { what: "the fill view", change: `engine.setShowFill(false)`, moved: ["mid", "top"] },
  ];
  for (const ratio of [1, 2]) {
    it(`paints what changed since the bands were painted ahead (${ratio} device pixels a pixel)`, async ({ onTestFinished }) => {
      const open = opener(onTestFinished);
      for (const c of changes) {
        const page = await open("dark", ratio);
        await readyToNudge(page, ["mid", "top"]);
        const frame = await tap(page, "ArrowRight", c.change, c.afterwards);
        // A moved still part is in the frame's parts that moved.
        expect(frame.moved, c.what).toEqual(c.moved);
        expect(frame.worst, c.what).toBeLessThanOrEqual(blendRounding);
        const rest = await afterPause(page);
        expect(rest.differing, `${c.what}, after the pause`).toBe(0);
      }
    });
  }

  it("drops the bands painted ahead when the selection goes, and paints none for a nudge that follows an undo", async ({ onTestFinished }) => {
    const open = opener(onTestFinished);
    const page = await open("light");
    await readyToNudge(page, ["top"]);
    const ready = await page.evaluate(async () => {
      const w = window as unknown as { __engine: any; __frame: () => Promise<void> };
      w.__engine.selectNone();
      await w.__frame();
      return w.__engine.painter.readyForNudge as boolean;
    });
    expect(ready).toBe(false);
    await readyToNudge(page, ["top"]);
    expect((await tap(page, "ArrowUp")).worst).toBeLessThanOrEqual(blendRounding);
    // The undo moves the part back by other means than a nudge: the next nudge's bands are stale.
    const frame = await tap(page, "ArrowUp", "engine.undo()");
    expect(frame.worst).toBeLessThanOrEqual(blendRounding);
    expect((await afterPause(page)).differing).toBe(0);
  });
  for (const [theme, ratio] of [["dark", 1], ["light", 1], ["dark", 2], ["light", 1.5]] as const) {
    it(`are ready from the frame that follows a selection: a nudge right after it paints no part, and the frame is paper.js's own once input pauses (${theme}, ${ratio} device pixels a pixel)`, async ({ onTestFinished }) => {
      const open = opener(onTestFinished);
      const page = await open(theme, ratio);
      const cases: Array<{ what: string; names: string[]; keys: string[] }> = [
        { what: "the whole drawing", names: ["low", "mid", "top", "far"], keys: ["ArrowRight"] },
        { what: "a part under one part and over another", names: ["mid"], keys: ["ArrowDown", "ArrowRight"] },
        { what: "the lowest part", names: ["low"], keys: ["ArrowLeft"] },
        { what: "no nudge: the selection's frame is painted again exactly", names: ["mid", "top"], keys: [] },
      ];
      for (const c of cases) {
        const what = `${c.what} (${theme}, ${ratio})`;
        const selected = await selectNow(page, c.names);
        expect(selected.ready, what).toBe(true);
        expect(selected.worst, what).toBeLessThanOrEqual(blendRounding);
        for (const [i, key] of c.keys.entries()) {
          const frame = await tap(page, key);
          expect(frame.moved, `${what}, nudge ${i}`).toEqual(c.names);
          expect(frame.worst, `${what}, nudge ${i}`).toBeLessThanOrEqual(blendRounding);
          expect(frame.partsDrawn, `${what}, nudge ${i}`).toBe(0);
        }
        const rest = await afterPause(page);
        expect(rest.differing, `${what}, after the pause`).toBe(0);
        expect(rest.partsDrawn, `${what}, after the pause`).toBe(rest.shown!.length);
        // The bands stay through the frame painted in full.
        expect(await page.evaluate(() => (window as unknown as { __engine: any }).__engine.painter.readyForNudge), what).toBe(true);
      }
    });
  }

  it("are made from a frame only when the selected parts changed: a scroll or zoom with the same selection is painted as paper.js paints it", async ({ onTestFinished }) => {
    const open = opener(onTestFinished);
    const page = await open("dark", 1.5);
    const moves: Array<{ what: string; move: "scroll" | "zoom" }> = [
      { what: "the view scrolled", move: "scroll" },
      { what: "the view zoomed", move: "zoom" },
    ];
    for (const m of moves) {
      expect((await selectNow(page, ["mid", "top"])).ready, m.what).toBe(true);
      const frame = await page.evaluate(async (move) => {
        const w = window as unknown as { __engine: any; __frame: () => Promise<void>; __probe: () => Probe; __drawn: number };
        const view = w.__engine.scope.view;
        if (move === "scroll") view.center = view.center.add([7, 3]);
        else view.zoom = view.zoom * 1.1;
        await w.__frame();
        return { ...w.__probe(), ready: w.__engine.painter.readyForNudge as boolean };
      }, m.move);
      expect(frame.differing, m.what).toBe(0);
      // Painted ahead later, while the editor is quiet, as before a selection.
      expect(frame.ready, m.what).toBe(false);
    }
  });

  for (const ratio of [1, 2]) {
    it(`paints what changed between the selection's frame and a nudge (${ratio} device pixels a pixel)`, async ({ onTestFinished }) => {
      const open = opener(onTestFinished);
      for (const c of changes) {
        const page = await open("dark", ratio);
        expect((await selectNow(page, ["mid", "top"])).ready, c.what).toBe(true);
        const frame = await tap(page, "ArrowRight", c.change, c.afterwards);
        expect(frame.moved, `${c.what} (${ratio})`).toEqual(c.moved);
        expect(frame.worst, `${c.what} (${ratio})`).toBeLessThanOrEqual(blendRounding);
        const rest = await afterPause(page);
        expect(rest.differing, `${c.what} (${ratio}), after the pause`).toBe(0);
      }
    });
  }
  for (const [theme, ratio] of [["dark", 1], ["light", 1.5], ["dark", 2]] as const) {
    it(`are taken by a drag that begins while they are ready: its first move paints no part (${theme}, ${ratio} device pixels a pixel)`, async ({ onTestFinished }) => {
      const open = opener(onTestFinished);
      const page = await open(theme, ratio);
      // Ready from the selection's frame, or moved by nudges since: the moving bitmaps are shifted by both.
      const cases: Array<{ what: string; names: string[]; on: [string, Side]; keys: string[]; steps: Array<[number, number]> }> = [
        { what: "the whole drawing", names: ["low", "mid", "top", "far"], on: ["mid", "bottomCenter"], keys: [], steps: [[4, 2]] },
        { what: "a part under one part and over another", names: ["mid"], on: ["mid", "bottomCenter"], keys: [], steps: [[-6, 4]] },
        { what: "two parts after two nudges", names: ["mid", "top"], on: ["top", "rightCenter"], keys: ["ArrowRight", "ArrowDown"], steps: [[4, 4]] },
        { what: "the lowest part after a nudge, past the edge of the view", names: ["low"], on: ["low", "leftCenter"], keys: ["ArrowLeft"], steps: [[-6, 0], [-150, 2]] },
      ];
      for (const c of cases) {
        const what = `${c.what} (${theme}, ${ratio})`;
        expect((await selectNow(page, c.names)).ready, what).toBe(true);
        for (const key of c.keys) expect((await tap(page, key)).partsDrawn, what).toBe(0);
        // One move: the drag's first frame; more: the bitmaps taken are no longer enough once the part goes past the view.
        const frame = await drag(page, c.names, c.on, c.steps, undefined, undefined, true);
        expect(frame.moved, what).toEqual(c.names);
        expect(frame.worst, what).toBeLessThanOrEqual(blendRounding);
        if (c.steps.length === 1) expect(frame.partsDrawn, `${what}, first move`).toBe(0);
        const after = await release(page);
        expect(after.differing, `${what}, after the drag`).toBe(0);
        expect(after.partsDrawn, what).toBe(after.shown!.length);
      }
    });
  }
});

/**
 * A drawing big enough that painting it in full takes many slices: `rows` x
 * `cols` wavy rings of `nodes` curves each, `pitch` units apart, overlapping;
 * 12 x 26 of them 30 apart reach well beyond the view at zoom 1, and lie
 * within it at zoom 0.5.
 */
function bigDrawing(rows: number, cols: number, nodes: number, pitch: number): string {
  const parts: string[] = [];
  for (let row = 0; row < rows; row++) {
    for (let col = 0; col < cols; col++) {
      const cx = pitch * (col + 2 / 3);
      const cy = pitch * (row + 2 / 3);
      const at = (k: number) => {
        const a = (2 * Math.PI * k) / nodes;
        const r = 0.6 * pitch * (1 + 0.12 * Math.sin(7 * a + row + col));
        return [cx + r * Math.cos(a), cy + r * Math.sin(a)] as const;
      };
      let d = `M${at(0).map((v) => v.toFixed(2)).join(" ")}`;
      for (let k = 1; k <= nodes; k++) {
        const [px, py] = at(k - 1);
        const [x, y] = at(k);
        d += `C${(px + (x - px) / 3 + 1).toFixed(2)} ${(py + (y - py) / 3).toFixed(2)} ${(px + (2 * (x - px)) / 3).toFixed(2)} ${(py + (2 * (y - py)) / 3 + 1).toFixed(2)} ${x.toFixed(2)} ${y.toFixed(2)}`;
      }
      const shade = (row * cols + col) % 3;
      parts.push(`<path id="p${row}-${col}" d="${d}z" stroke="#${["a00000", "0000a0", "006000"][shade]}" stroke-width="1" fill="#${["ffd0d0", "d0d0ff", "d0ffd0"][shade]}"/>`);
    }
  }
  return `<svg ${ns} width="40in" height="20in" viewBox="0 0 3840 1920" data-zeft-units-per-inch="96">${parts.join("")}</svg>`;
}

describe.concurrent("the frame painted in full once input pauses", { timeout: 180_000 }, () => {
  // Each input comes while the frame is being painted in full, between two of its slices.
  const inputs: Array<{ what: string; input: string; moved: string[] }> = [
    { what: "a nudge", input: `engine.handleKeyDown({ key: "ArrowRight" })`, moved: ["p3-4", "p3-5"] },
    { what: "a selection", input: `engine.setSelection([part("p5-2")])`, moved: [] },
    { what: "a scroll", input: `view.center = view.center.add([7, 3])`, moved: [] },
  ];
  // At zoom 1 the drawing reaches beyond the view; at 0.5 it lies within it, where a frame at rest is paper.js's own paint.
  const views: Array<{ ratio: number; zoom: number; center: [number, number] }> = [
    { ratio: 1, zoom: 1, center: [250, 166] },
    { ratio: 2, zoom: 1, center: [250, 166] },
    { ratio: 1, zoom: 0.5, center: [395, 185] },
  ];
  for (const { ratio, zoom, center } of views) {
    it(`is painted a few units at a time, gives way to input at once and never lands once stale (${ratio} device pixels a pixel, zoom ${zoom})`, async ({ onTestFinished }) => {
      const open = opener(onTestFinished);
      const page = await open("dark", ratio);
      await page.evaluate(
        async ([text, zoom, center]) => {
          const w = window as unknown as { __engine: any; __frame: () => Promise<void> };
          const engine = w.__engine;
          await engine.open(text);
          engine.setTool("select");
          engine.setShowFill(true);
          engine.paintParts();
          engine.scope.view.zoom = zoom;
          engine.scope.view.center = center;
          await w.__frame();
        },
        [bigDrawing(12, 26, 90, 30), zoom, center] as const,
      );
      for (const c of inputs) {
        const seen = await page.evaluate(
          async ([input, ratio, limit]) => {
            const w = window as unknown as { __engine: any; __frame: () => Promise<void>; __settled: (ahead: boolean) => Promise<void> };
            const engine = w.__engine;
            const view = engine.scope.view;
            const part = (name: string) => engine.items().find((p: { name: string }) => p.name === name);
            // The painter paints a few units at a time in background tasks: a background task
            // posted after one of them runs before the next (the scheduler keeps their order).
            const scheduler = (globalThis as { scheduler?: { postTask(task: () => void, options: { priority: string }): Promise<void> } }).scheduler;
            const nextTask = () => new Promise<void>((done) => (scheduler ? void scheduler.postTask(done, { priority: "background" }) : setTimeout(done, 0)));
            const canvas = view.element as HTMLCanvasElement;
            /** The canvas as paper.js paints the scene now. */
            const paperPaint = () => {
              const own = document.createElement("canvas");
              own.width = canvas.width;
              own.height = canvas.height;
              const ctx = own.getContext("2d")!;
              ctx.scale(ratio, ratio);
              engine.scope.project.draw(ctx, view.matrix, view.pixelRatio, view);
              return ctx.getImageData(0, 0, own.width, own.height).data;
            };
            /** Channels of the canvas that differ from `painted`. */
            const against = (painted: Uint8ClampedArray) => {
              const shown = canvas.getContext("2d")!.getImageData(0, 0, canvas.width, canvas.height).data;
              let differing = 0;
              for (let i = 0; i < shown.length; i++) if (shown[i] !== painted[i]) differing++;
              return differing;
            };
            engine.selectNone();
            await w.__settled(false);
            await w.__frame();
            // The selection's frame is put together from bitmaps; once the editor is quiet it is painted in full.
            engine.setSelection([part("p3-4"), part("p3-5")]);
            await w.__frame();
            const progress: Array<{ painted: number; of: number }> = [];
            let lastProgress: { painted: number; of: number } | null = null;
            const until = performance.now() + limit;
            while (performance.now() < until && progress.length < 1) {
              await nextTask();
              const p = engine.painter.exactProgress;
              lastProgress = p ?? lastProgress;
              if (p && p.painted > 0 && p.painted < p.of && p.painted !== progress[progress.length - 1]?.painted) progress.push(p);
            }
            const before = new Map(engine.items().map((p: any) => [p.name, p.bounds.clone()]));
            // What the frame being painted in full would show, were it put on the canvas after all.
            const stale = paperPaint();
            new Function("engine", "part", "view", input)(engine, part, view);
            await w.__frame();
            const moved = engine.items().filter((p: any) => !p.bounds.equals(before.get(p.name))).map((p: any) => p.name);
            const after = engine.painter.exactProgress;
            const frame = against(stale);
            // Every frame (a dozen at least) until the painter has nothing left to paint: the frame
            // painted in full has landed again, for the scene as it now stands, and the bands painted ahead.
            let closest = frame;
            let watched = 0;
            const end = performance.now() + limit;
            for (;;) {
              const pending = engine.painter.pending as { fullFrame: boolean; ahead: boolean };
              if (watched >= 12 && !pending.fullFrame && !pending.ahead) break;
              if (performance.now() > end) throw new Error(`${watched} frames watched; the painter had work pending after ${limit} ms: ${JSON.stringify(pending)}`);
              await w.__frame();
              closest = Math.min(closest, against(stale));
              watched++;
            }
            return { progress, lastProgress, moved, after, frame, closest, watched, last: against(paperPaint()) };
          },
          [c.input, ratio, settleLimit] as const,
        );
        expect(seen.progress.length, `${c.what}: the frame painted in full was seen between slices (last seen ${JSON.stringify(seen.lastProgress)})`).toBe(1);
        expect(seen.moved, c.what).toEqual(c.moved);
        // Its frame comes at once; what was being painted in full is dropped and never shows.
        expect(seen.after, c.what).toBeNull();
        expect(seen.frame, `${c.what}: its frame`).toBeGreaterThan(0);
        expect(seen.watched, c.what).toBeGreaterThan(10);
        expect(seen.closest, `${c.what}: every frame after it`).toBeGreaterThan(0);
        expect(seen.last, `${c.what}: once the editor is quiet`).toBe(0);
      }
    });
  }
});

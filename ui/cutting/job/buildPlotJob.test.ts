// @vitest-environment node
import { beforeAll, describe, expect, it, vi } from "vitest";
import type { MaterialBlank } from "../../editor/blanks/materialBlank";
import type { EditorEngine } from "../../editor/engine/EditorEngine";
import { loadGeometryEngine } from "../../editor/geometry/clipperEngine";
import { openEngine, ourFile, part } from "../../editor/testing/fixtures";
import { readDriverSummary } from "../bridge/readers";
import type { DriverSummary } from "../bridge/types";
import type { Machine } from "../machines/machine";
import { buildPlotJob, filmFigures, offFilmCheck, type JobInputs } from "./buildPlotJob";
import { readPlotDialogSettings } from "./dialogSettings";

vi.setConfig({ testTimeout: 20_000 });

const upi = 96;

beforeAll(async () => {
  await loadGeometryEngine();
});

function driver(raw: Record<string, unknown>): DriverSummary {
  return readDriverSummary({ source: "bundled", problem: null, send_gate: { kind: "allowed" }, revision: 3, ...raw });
}

const drivers = [
  driver({ id: "generic-hpgl", vendor: "Generic", across_datum: "bottom" }),
  driver({ id: "summa-hpgl", vendor: "Summa", revision: 7, across_datum: "top" }),
  driver({ id: "summa-s2", vendor: "Summa", problem: "ZEFT_PLOT_DRIVER_INVALID — broken" }),
];

function machine(extra: Partial<Machine> = {}): Machine {
  return { id: "m", name: "Bench", driverId: "generic-hpgl", destination: { kind: "tcp", host: "127.0.0.1", port: 9100 }, condition: 4, overcutIn: 0.02, proven: null, ...extra };
}

const blank24: MaterialBlank = {
  id: "b",
  atYIn: 10,
  widthIn: 100,
  heightIn: 24,
  origin: 4,
  material: "",
  materialRollId: null,
  thicknessIn: null,
  orientation: "landscape",
};

const rect = (id: string, x: number, y: number, w: number, h: number) =>
  `<path id="${id}" d="M${x * upi} ${y * upi}h${w * upi}v${h * upi}h${-w * upi}z" stroke="#000080" fill="none"/>`;

async function engineWith(body: string, blank: MaterialBlank = blank24): Promise<EditorEngine> {
  const engine = await openEngine(ourFile(body));
  engine.setBlanks([blank], blank.id);
  engine.selectAll();
  return engine;
}

function inputs(engine: EditorEngine, extra: Partial<JobInputs> = {}, stored: Record<string, unknown> = {}): JobInputs {
  return {
    editor: engine,
    machine: machine(),
    drivers,
    settings: readPlotDialogSettings(stored),
    segmented: { on: false, stepMm: 500 },
    scope: "selection",
    ...extra,
  };
}

const yRange = (points: ReadonlyArray<readonly [number, number]>) => [Math.min(...points.map(([, y]) => y)), Math.max(...points.map(([, y]) => y))];

describe("building the job", () => {
  it("gives a job 30 in tall on a 24 in blank a job blank 30.01 in high at the blank's place, laid against the datum", async () => {
    const engine = await engineWith(rect("tall", 5, -40, 4, 30));
    const built = buildPlotJob(inputs(engine))!;
    expect(built.job.blank).toEqual({ width_in: 100, height_in: 30.01, at_y_in: 10 });
    // Bottom datum: the parts' bottom goes to 10 + 30.01.
    expect(built.job.settings.move_offset_in).toEqual([-5, expect.closeTo(40.01 - -10, 9)]);
    expect(built.job).toMatchObject({ driver_id: "generic-hpgl", driver_revision: 3, tolerance_in: 0.005, calibration: false });
    expect(built.job.settings).toMatchObject({
      copies: 1,
      multi_cut: 1,
      sort: "nearest",
      start_point: "current",
      mirror: false,
      axis_swap: false,
      cut_by_colour: false,
      weed_border: null,
      tool_map: [],
      advance_in: null,
      cross_cut: false,
      condition: 4,
      overcut_in: 0.02,
      segment_in: null,
    });
  });

  it("at the drawn position moves a fitting selection 2 in down onto the film, while the blank's scope is stopped above the film", async () => {
    // 2 in above the blank's top edge and 2 in before the start of the roll: the tie names "above the film".
    const engine = await engineWith(rect("high", -2, 8, 3, 5));
    const atDrawn = inputs(engine, {}, { atDrawnPosition: true });
    expect(buildPlotJob(atDrawn)!.job.settings.move_offset_in).toEqual([2, 2]);
    expect(offFilmCheck(engine, "selection", true)).toEqual({ where: "above the film", byIn: 2, fits: true, blocks: false });
    expect(offFilmCheck(engine, "blank", true)).toEqual({ where: "above the film", byIn: 2, fits: true, blocks: true });
    expect(offFilmCheck(engine, "blank", false)!.blocks).toBe(false);
    expect(buildPlotJob({ ...atDrawn, scope: "blank" })!.job.settings.move_offset_in).toEqual([0, 0]);
  });

  it("cuts with a usable summa-hpgl when a Summa machine's own driver has a problem, and says so", async () => {
    const engine = await engineWith(rect("a", 0, 12, 2, 2));
    const built = buildPlotJob(inputs(engine, { machine: machine({ driverId: "summa-s2" }) }))!;
    expect([built.job.driver_id, built.job.driver_revision, built.substituted]).toEqual(["summa-hpgl", 7, true]);
    // summa-hpgl measures from the top: the parts' top goes to the blank's top.
    expect(built.job.settings.move_offset_in!.map((v) => v + 0)).toEqual([0, -2]);
  });

  it("scales by 1.01 about the minimum corner and mirrors across the blank; the intended contours stay as drawn", async () => {
    const engine = await engineWith(rect("a", 2, 12, 10, 4) + rect("b", 20, 14, 2, 6));
    const plain = buildPlotJob(inputs(engine))!;
    const built = buildPlotJob(inputs(engine, { machine: machine({ scale: 1.01, mirror: true }) }))!;
    const a = built.job.contours[0]!.points;
    // (2, 12)-(12, 16) scaled about (2, 12): (2, 12)-(12.1, 16.04); mirrored: y → 2 × 10 + 24 − y.
    expect(a.map(([x]) => x)).toEqual([2, expect.closeTo(12.1, 9), expect.closeTo(12.1, 9), 2]);
    expect(yRange(a)).toEqual([expect.closeTo(44 - 16.04, 9), 32]);
    expect(built.job.witness).toEqual({ width_in: expect.closeTo(20 * 1.01, 9), height_in: expect.closeTo(8 * 1.01, 9) });
    expect(built.intended.contours).toEqual(plain.job.contours.map((c) => expect.objectContaining({ points: c.points })));
    expect(built.intended.offset).toEqual(plain.job.settings.move_offset_in);
  });

  it.each([
    [{ copies: 1500 }, 999],
    [{ copies: "abc" }, 1],
    [{ copies: 2.6 }, 3],
  ])("stored %j goes out as %s copies", async (stored, copies) => {
    const engine = await engineWith(rect("a", 0, 12, 2, 2));
    expect(buildPlotJob(inputs(engine, {}, stored))!.job.settings.copies).toBe(copies);
    expect(buildPlotJob(inputs(engine, { settings: { ...readPlotDialogSettings({}), copies: 1500 } }))!.job.settings.copies).toBe(999);
  });

  it.each([
    [{ on: true, stepMm: 750 }, 29.52755905511811],
    [{ on: false, stepMm: 750 }, null],
  ])("segmented %j sends segment_in %s", async (segmented, want) => {
    const engine = await engineWith(rect("a", 0, 12, 2, 2));
    expect(buildPlotJob(inputs(engine, { segmented }))!.job.settings.segment_in).toBe(want);
  });

  it("without a machine sends no condition, no overcut and no arc rule, with the stored driver", async () => {
    const engine = await engineWith(rect("a", 0, 12, 2, 2));
    const built = buildPlotJob(inputs(engine, { machine: null }, { driverId: "generic-hpgl", crossCut: true }))!;
    expect(built.job.settings).toMatchObject({ condition: null, overcut_in: 0, arcs: null, cross_cut: false });
    expect(buildPlotJob(inputs(engine, { machine: null }))).toBeNull();
  });

  it("builds nothing without contours or a blank, and counts locked and empty parts", async () => {
    const engine = await engineWith(rect("a", 0, 12, 2, 2) + rect("locked", 5, 12, 1, 1) + '<path id="dot" d="M0 0"/>');
    part(engine, "locked").locked = true;
    engine.setSelection(engine.items());
    expect(buildPlotJob(inputs(engine))).toMatchObject({ lockedSkipped: 1, emptySkipped: 1 });
    engine.setSelection([part(engine, "dot")]);
    expect(buildPlotJob(inputs(engine))).toBeNull();
    engine.setBlanks([], null);
    engine.selectAll();
    expect(buildPlotJob(inputs(engine))).toBeNull();
  });

  it("figures the film: parts × copies, the size, yards and square feet", async () => {
    const engine = await engineWith(rect("a", 0, 12, 10, 10) + rect("b", 12, 12, 6, 10));
    const figures = filmFigures(engine, "selection", 2);
    expect(figures).toMatchObject({ parts: 4, sizeText: "18.00 × 10.00 in", feedIn: 36, yards: 1 });
    // The 2 in between them is more than the 1 in of gaps that count as film.
    expect(figures.areaSqft).toBe(Math.round((((10 * 10 + 6 * 10) * 2) / 144) * 100) / 100);
    expect(filmFigures(engine, "selection", 1, { previewFeedIn: 40 }).yards).toBe(1.111);
  });
});

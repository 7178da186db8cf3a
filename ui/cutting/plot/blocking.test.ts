// @vitest-environment node
import { describe, expect, it } from "vitest";
import { translate } from "../../foundation/translate";
import { lengthShown } from "../../foundation/shownUnits";
import { readDeviceSummary, readDriverSummary, readPlotPreview } from "../bridge/readers";
import type { Machine } from "../machines/machine";
import { blockingReason, type BlockingInput } from "./blocking";

const driver = readDriverSummary({
  id: "graphtec-ce6000",
  label: "Graphtec CE6000",
  source: "bundled",
  problem: null,
  send_gate: { kind: "allowed" },
  transports: [{ kind: "usb_print", supported: true, queue_match: ["ce6000"] }],
});
const queue = readDeviceSummary({ kind: "queue", queue: "Graphtec_CE6000", label: "Graphtec CE6000", detail: "usb://Graphtec/CE6000?serial=1" });
const machine: Machine = {
  id: "m",
  name: "",
  driverId: "graphtec-ce6000",
  destination: { kind: "queue", queue: "Graphtec_CE6000", detail: "usb://Graphtec/CE6000?serial=1" },
  condition: null,
  overcutIn: 0,
  proven: null,
};
const preview = readPlotPreview({ bytes_len: 10, sha256: "a".repeat(64), stats: { feed_in: 10 }, order: [], warnings: [], send_gate: { kind: "allowed" } });

/** Everything in order: nothing blocks. */
const clear: BlockingInput = {
  document: true,
  legal: [],
  scope: "blank",
  scopeCount: 3,
  driversError: null,
  machine,
  drivers: [driver],
  devices: [queue],
  hasBlank: true,
  offFilm: { where: null, byIn: 0, fits: true, blocks: false },
  preview,
  failure: null,
  pending: false,
};

type Cause = (i: BlockingInput) => BlockingInput;
const printerQueue = { ...queue, id: "Office_LaserJet", label: "Office LaserJet", detail: "usb://HP/LaserJet" };
const causes: Record<number, Cause> = {
  1: (i) => ({ ...i, document: false }),
  2: (i) => ({ ...i, legal: ["Terms of Service"] }),
  3: (i) => ({ ...i, scope: null }),
  4: (i) => ({ ...i, scopeCount: 0 }),
  5: (i) => ({ ...i, driversError: "the driver folder is gone" }),
  6: (i) => ({ ...i, machine: null }),
  7: (i) => ({ ...i, drivers: [{ ...driver, id: "other" }] }),
  8: (i) => ({ ...i, drivers: [{ ...driver, problem: "ZEFT_PLOT_DRIVER_INVALID — line 3: bad key" }] }),
  9: (i) => ({ ...i, devices: [] }),
  10: (i) => ({ ...i, devices: [{ ...queue, detail: "file:///tmp/out.plt" }] }),
  11: (i) => ({
    ...i,
    machine: { ...i.machine!, destination: { kind: "queue", queue: printerQueue.id, detail: printerQueue.detail } },
    devices: [...(i.devices ?? []), printerQueue],
  }),
  12: (i) => ({ ...i, drivers: (i.drivers ?? []).map((d) => ({ ...d, transports: d.transports.map((t) => ({ ...t, kind: "serial" })) })) }),
  13: (i) => ({ ...i, hasBlank: false }),
  14: (i) => ({ ...i, offFilm: { where: "above the film", byIn: 2, fits: true, blocks: true } }),
  15: (i) => ({ ...i, preview: i.preview && { ...i.preview, sendGate: { kind: "calibration-only", reason: "Never run on this machine." } } }),
  16: (i) => ({ ...i, preview: null, failure: { code: "ZEFT_PLOT_OVER_BLANK_WIDTH", message: "the job is 30 in across" } }),
  17: (i) => ({ ...i, preview: null }),
  18: (i) => ({ ...i, machine: { ...i.machine!, destination: undefined as never } }),
};

const texts: Record<number, string> = {
  1: translate("No document open."),
  2: translate("{titles} has not been accepted, so nothing can be cut. Sign in again to read and accept.", { titles: "Terms of Service" }),
  3: translate("Say what to cut — the parts on the blank, or the parts you selected."),
  4: translate("Nothing is lying on the active blank — nest the parts onto it first, or select the parts to cut."),
  5: "the driver folder is gone",
  6: translate("Looking for the plotter… Switch it on and plug it in."),
  7: translate("This machine was set up as {driver}, and no such model is installed any more. Set it up again in Cut → Cutting Devices.", {
    driver: "graphtec-ce6000",
  }),
  8: `${translate("This driver file is unusable.")} line 3: bad key`,
  9: translate("{queue} is not a print queue on this computer any more. Check it in Cut → Cutting Devices.", { queue: "Graphtec_CE6000" }),
  10: `${translate("This machine's queue now writes to a file rather than to the plotter ({where}).", { where: "file:///tmp/out.plt" })} ${translate(
    "Nothing will be sent — point the queue back at the machine in the system's printer settings. A cutting pattern is never written to disk.",
  )}`,
  11: translate(
    'This machine is set up on a print queue that looks like a printer rather than a plotter — its name says "{name}". A cutting file sent there prints pages of nonsense and no film moves. Point the machine at the plotter\'s own queue in Cut → Cutting Devices, or rename the queue in the system\'s printer settings if it really is the cutter.',
    { name: "laserjet" },
  ),
  12: translate("{model} does not declare a {kind} connection, so this machine cannot be sent to as it is set up.", {
    model: "Graphtec CE6000",
    kind: translate("USB"),
  }),
  13: translate("No material blank set — Layout → Material Blanks."),
  14:
    translate("These parts are not on the film — they sit {distance} {where}, and a plotter cuts from the material. ", {
      distance: lengthShown(2, "normal"),
      where: translate("above the film"),
    }) + translate("Move them onto the blank and this will cut."),
  15: translate("{reason} This driver cannot cut a production job yet.", { reason: "Never run on this machine." }),
  16:
    "the job is 30 in across" +
    translate(" If the roll really is wider than the blank says, Layout → Widen Blank to Fit sets it to what the job needs."),
  17: translate("The job could not be measured, so it cannot be sent."),
  18: translate("This machine has no destination recorded — set it up again."),
};

describe("the reason that stops a cut", () => {
  it("is none when everything is in order", () => {
    expect(blockingReason(clear)).toBeNull();
  });

  it.each([
    [1, 5],
    [2, 3],
    [3, 13],
    [4, 6],
    [5, 18],
    [6, 16],
    [7, 9],
    [8, 12],
    [9, 14],
    [10, 15],
    [11, 13],
    [12, 17],
    [13, 14],
    [14, 15],
    [15, 18],
    [16, 18],
    [17, 18],
  ])("with causes %i and %i, the first one wins", (first, second) => {
    const input = causes[second]!(causes[first]!(clear));
    expect(blockingReason(input)?.text).toBe(texts[first]);
    // Each cause on its own says its own reason.
    expect(blockingReason(causes[second]!(clear))?.text).toBe(texts[second]);
  });

  it("joins several legal titles and says they have not been accepted", () => {
    const titles = ["Terms of Service", "Privacy Policy"];
    expect(blockingReason({ ...clear, legal: titles })?.text).toBe(
      translate("{titles} have not been accepted, so nothing can be cut. Sign in again to read and accept.", {
        titles: `Terms of Service${translate(" and ")}Privacy Policy`,
      }),
    );
  });

  it.each([
    ["tcp", { kind: "tcp", host: "10.0.0.5", port: 9100 }, "network"],
    ["serial", { kind: "queue", queue: "com:/dev/ttyUSB0", detail: "/dev/ttyUSB0" }, "COM port"],
  ] as const)("names the %s connection the driver lacks", (_, destination, kind) => {
    const devices = [readDeviceSummary({ kind: "queue", queue: "com:/dev/ttyUSB0", label: "ttyUSB0", detail: "/dev/ttyUSB0" })];
    const text = blockingReason({ ...clear, machine: { ...machine, destination }, devices })?.text;
    expect(text).toBe(
      translate("{model} does not declare a {kind} connection, so this machine cannot be sent to as it is set up.", { model: "Graphtec CE6000", kind: translate(kind) }),
    );
  });

  it("offers the move only for parts that fit the film, and says a wider roll is needed otherwise", () => {
    const fits = blockingReason(causes[14]!(clear));
    expect(fits?.move).toBe(true);
    const wide = blockingReason({ ...clear, offFilm: { where: "below the film", byIn: 1, fits: false, blocks: true } });
    expect(wide?.move).toBe(false);
    expect(wide?.text.endsWith(translate("They are wider than this film, so they need a wider roll."))).toBe(true);
  });

  describe("judges the driver the job is built with", () => {
    const standard = readDriverSummary({
      id: "generic-hpgl",
      label: "Generic HP-GL cutter",
      source: "bundled",
      problem: null,
      send_gate: { kind: "allowed" },
      transports: [{ kind: "usb_print", supported: true }],
    });
    const broken = { ...driver, problem: "ZEFT_PLOT_DRIVER_INVALID — line 3: bad key" };
    const unusableStandard = { ...standard, sendGate: { kind: "calibration-only" as const, reason: "not calibrated" } };
    const missing = translate("This machine was set up as {driver}, and no such model is installed any more. Set it up again in Cut → Cutting Devices.", {
      driver: "graphtec-ce6000",
    });
    const unusable = `${translate("This driver file is unusable.")} line 3: bad key`;
    it.each([
      ["a broken driver file with the standard driver to stand in", [broken, standard], null],
      ["a removed driver with the standard driver to stand in", [standard], null],
      ["a broken driver file with nothing usable to stand in", [broken, unusableStandard], unusable],
      ["a removed driver with nothing usable to stand in", [unusableStandard], missing],
      ["a removed driver and no standard driver", [], missing],
    ] as Array<[string, BlockingInput["drivers"], string | null]>)("%s", (_, drivers, said) => {
      expect(blockingReason({ ...clear, drivers })?.text ?? null).toBe(said);
    });
  });

  it("does not judge the driver or the queue before their lists are read", () => {
    expect(blockingReason({ ...clear, drivers: null, devices: null })).toBeNull();
  });
});

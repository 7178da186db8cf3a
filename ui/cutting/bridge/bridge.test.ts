import { afterEach, describe, expect, it, vi } from "vitest";
import { clearHooks, installFakeShell, type Answerer, type FakeShell } from "../../foundation/testing/fakeShell";
import type { DeviceSummary, PlotJob } from "./types";

// Every case loads the modules afresh (and some run the real program), which takes a while on a busy machine.
vi.setConfig({ testTimeout: 30_000 });

type Bridge = typeof import("./index");
type Foundation = typeof import("../../foundation/bridge");
const g = globalThis as Record<string, unknown>;

/** The modules as a page would load them, after the shell (or none) is in place. */
async function load(): Promise<{ b: Bridge; f: Foundation }> {
  vi.resetModules();
  return { b: await import("./index"), f: await import("../../foundation/bridge") };
}

/** A fake shell that also takes the page's log lines; answers the log lines it holds. */
function shellWith(answers: Record<string, Answerer>): { shell: FakeShell; lines: () => Array<[number, string]> } {
  const shell = installFakeShell({ "log|log": () => null, ...answers });
  return {
    shell,
    lines: () =>
      shell.calls.filter(([n]) => n === "log|log").map(([, a]) => [a.level as number, a.message as string]),
  };
}

const commandsCalled = (shell: FakeShell) => shell.names().filter((n) => n !== "log|log");

const job = {
  driver_id: "generic-hpgl",
  driver_revision: 1,
  contours: [{ id: "a" }, { id: "b" }],
} as unknown as PlotJob;

const queue: DeviceSummary = {
  id: "Cutter",
  label: "Cutter",
  kind: "queue",
  duplex: false,
  host: null,
  port: null,
  detail: "socket://10.0.0.2",
};

afterEach(() => {
  clearHooks();
  vi.restoreAllMocks();
});

describe("failures of a plot call", () => {
  it.each([
    {
      name: "a command's error object keeps its code and a null subject, a refusal at Warn",
      command: "plot_send",
      rejection: { code: "ZEFT_PLOT_TIMEOUT", message: "The plotter stopped answering.", subject: null },
      code: "ZEFT_PLOT_TIMEOUT",
      message: "The plotter stopped answering.",
      subject: null,
      line: [4, "plot_send ← refused"],
    },
    {
      name: "a subject that is text is kept",
      command: "plot_preview",
      rejection: { code: "ZEFT_PLOT_NO_DRIVER", message: "No driver `x`.", subject: "x" },
      code: "ZEFT_PLOT_NO_DRIVER",
      message: "No driver `x`.",
      subject: "x",
      line: [4, "plot_preview ← refused"],
    },
    {
      name: "an error object with a code outside ours is a failure at Error",
      command: "plot_devices",
      rejection: { code: "EPIPE", message: "broken pipe", subject: 5 },
      code: "EPIPE",
      message: "broken pipe",
      subject: null,
      line: [5, "plot_devices ← failed"],
    },
    {
      name: "a shell without the command (unknown command)",
      command: "plot_x",
      rejection: "unknown command plot_x",
      code: "ZEFT_PLOT_UNAVAILABLE",
      message: "This build of the desktop app does not carry the plotter commands yet.",
      subject: null,
      line: [5, "plot_x ← failed"],
    },
    {
      name: "a shell without the command (not found)",
      command: "plot_drivers",
      rejection: "Command plot_drivers not found",
      code: "ZEFT_PLOT_UNAVAILABLE",
      message: "This build of the desktop app does not carry the plotter commands yet.",
      subject: null,
      line: [5, "plot_drivers ← failed"],
    },
    {
      name: "a shell that does not grant the command",
      command: "plot_send",
      rejection: "Command plot_send not allowed by ACL",
      code: "ZEFT_PLOT_UNAVAILABLE",
      message: "This build of the desktop app does not carry the plotter commands yet.",
      subject: null,
      line: [5, "plot_send ← failed"],
    },
    {
      name: "a missing command that is not a plot command stays a plain failure",
      command: "plot_send",
      rejection: "Command nest_parts not found",
      code: "ZEFT_PLOT_FAILED",
      message: "Command nest_parts not found",
      subject: null,
      line: [4, "plot_send ← refused"],
    },
    {
      name: "a coded text arrives whole as ZEFT_PLOT_FAILED",
      command: "plot_make_queue",
      rejection: "ZEFT_PLOT_NO_SUCH_DEVICE: no device usb://x",
      code: "ZEFT_PLOT_FAILED",
      message: "ZEFT_PLOT_NO_SUCH_DEVICE: no device usb://x",
      subject: null,
      line: [4, "plot_make_queue ← refused"],
    },
    {
      name: "a thrown Error gives its message",
      command: "plot_queue_state",
      rejection: new Error("socket closed"),
      code: "ZEFT_PLOT_FAILED",
      message: "socket closed",
      subject: null,
      line: [4, "plot_queue_state ← refused"],
    },
  ])("$name", async ({ command, rejection, code, message, subject, line }) => {
    const { lines } = shellWith({
      [command]: () => {
        throw rejection;
      },
    });
    const { b, f } = await load();
    const failure = await b
      .plotCall(command, () => undefined, () => f.invokeCommand(command))
      .catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(b.PlotFailure);
    expect(failure).toMatchObject({ name: "PlotFailure", code, message, subject });
    const logged = lines();
    expect(logged[0]?.[1]).toMatch(new RegExp(`^${command} → \\{.*"stubbed":false`));
    expect(logged[1]?.[0]).toBe(line[0]);
    expect(logged[1]?.[1]).toMatch(new RegExp(`^${line[1]} \\{"ms":\\d+,"code":"${code}","error":`));
    expect(logged).toHaveLength(2);
  });

  it("passes a PlotFailure through unchanged", async () => {
    const { b } = await load();
    const original = new b.PlotFailure("ZEFT_PLOT_BUSY", "busy", "Cutter");
    expect(b.toPlotFailure(original, "plot_send")).toBe(original);
  });

  it("logs the start with its fields and the success with the whole milliseconds", async () => {
    const { shell, lines } = shellWith({ plot_install_driver: () => ({ id: "x" }) });
    const { b } = await load();
    await b.plotInstallDriver("id = 'x'", true);
    expect(shell.calls.find(([n]) => n === "plot_install_driver")?.[1]).toEqual({ toml: "id = 'x'", trusted: true });
    expect(lines()[0]).toEqual([3, 'plot_install_driver → {"trusted":true,"stubbed":false}']);
    expect(lines()[1]?.[1]).toMatch(/^plot_install_driver ← ok \{"ms":\d+\}$/);
  });
});

describe("without a desktop shell", () => {
  it("refuses plotting, answers the quiet defaults without a call, and follows no progress", async () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    vi.spyOn(console, "info").mockImplementation(() => {});
    const { b } = await load();
    expect(b.plotAvailable()).toBe(false);
    const failure = await b.plotDrivers().catch((e: unknown) => e);
    expect(failure).toMatchObject({
      code: "ZEFT_PLOT_UNAVAILABLE",
      message: "Plotting runs in the desktop app — this build has no native shell behind it.",
    });
    // Not a refusal of the program: logged as a failure.
    expect(errors.mock.calls.map(([l]) => String(l))).toEqual([
      expect.stringMatching(/^plot_drivers ← failed .*"code":"ZEFT_PLOT_UNAVAILABLE"/),
    ]);
    errors.mockClear();
    expect(await b.plotUnqueued()).toEqual([]);
    expect(await b.plotDefaultPrinter()).toBeNull();
    expect(await b.plotQueueState("Cutter")).toBeNull();
    const stop = b.onPlotProgress(() => {});
    expect(typeof stop).toBe("function");
    stop();
  });

  it("lets an installed hook answer, and counts it as available", async () => {
    vi.spyOn(console, "info").mockImplementation(() => {});
    vi.spyOn(console, "error").mockImplementation(() => {});
    const { b } = await load();
    g.__plot = { defaultPrinter: () => "Office", unqueued: () => [{ target: "usb://a", label: "A" }] };
    expect(b.plotAvailable()).toBe(true);
    expect(await b.plotDefaultPrinter()).toBe("Office");
    expect(await b.plotUnqueued()).toEqual([{ target: "usb://a", label: "A" }]);
    // A method the hook lacks falls through to the (missing) shell.
    await expect(b.plotDevices()).rejects.toMatchObject({ code: "ZEFT_PLOT_UNAVAILABLE" });
  });
});

describe("the hook", () => {
  it("answers in place of the shell with the wrapper's arguments; a missing method reaches the shell", async () => {
    const { shell, lines } = shellWith({ plot_devices: () => [] });
    const { b } = await load();
    const send = vi.fn(() => ({ bytes_written: 12, transport: "tcp_raw (h:1)", delivery: "written" }));
    const testSquare = vi.fn(() => ({ bytes: 3 }));
    g.__plot = { send, testSquare };
    const tcp: DeviceSummary = { ...queue, id: "tcp:h:1", kind: "tcp", duplex: true, host: "h", port: 1, detail: null };
    expect(await b.plotSend(job, tcp, "0123456789abcdef")).toEqual({
      bytesWritten: 12,
      transport: "tcp_raw (h:1)",
      device: null,
      delivery: "written",
      spoolJob: null,
    });
    expect(send).toHaveBeenCalledWith(job, tcp, "0123456789abcdef");
    const blank = { width_in: 10, height_in: 5, at_y_in: 0 };
    await b.plotTestSquare("generic-hpgl", blank, queue, { condition: 7 });
    expect(testSquare).toHaveBeenCalledWith(
      "generic-hpgl",
      blank,
      { kind: "queue", queue: "Cutter", label: "Cutter", detail: "socket://10.0.0.2" },
      { condition: 7 },
    );
    await b.plotDevices();
    expect(commandsCalled(shell)).toEqual(["plot_devices"]);
    expect(lines().map(([, l]) => l)).toEqual([
      'plot_send → {"contours":2,"driver":"generic-hpgl","sha":"0123456789ab","device":"tcp","stubbed":true}',
      expect.stringMatching(/^plot_send ← ok/),
      'plot_test_square → {"driver":"generic-hpgl","device":"queue","tool":7,"stubbed":true}',
      expect.stringMatching(/^plot_test_square ← ok/),
      'plot_devices → {"stubbed":true}',
      expect.stringMatching(/^plot_devices ← ok/),
      "plot: 0 device(s) on this computer",
    ]);
  });

  it("a hook method that throws fails like the command would", async () => {
    shellWith({});
    const { b } = await load();
    g.__plot = {
      preview: () => {
        throw { code: "ZEFT_PLOT_DRIVER_INVALID", message: "bad", subject: null };
      },
    };
    await expect(b.plotPreview(job)).rejects.toMatchObject({ name: "PlotFailure", code: "ZEFT_PLOT_DRIVER_INVALID" });
  });
});

describe("the wrappers' commands and arguments", () => {
  const blank = { width_in: 12, height_in: 24, at_y_in: 0 };
  const record = {
    schema: 1,
    driver_id: "generic-hpgl",
    driver_revision: 3,
    measured_feed_in: 10,
    measured_across_in: 10,
    notch_feed_end: false,
    notch_across_far: false,
  };
  it.each([
    ["plotDrivers", (b: Bridge) => b.plotDrivers(), "plot_drivers", {}, "{}"],
    ["plotUnqueued", (b: Bridge) => b.plotUnqueued(), "plot_unqueued", {}, "{}"],
    ["plotMakeQueue", (b: Bridge) => b.plotMakeQueue("usb://G/1"), "plot_make_queue", { target: "usb://G/1" }, '{"target":"usb://G/1"}'],
    ["plotPreview", (b: Bridge) => b.plotPreview(job), "plot_preview", { job }, '{"contours":2,"driver":"generic-hpgl"}'],
    [
      "plotSend",
      (b: Bridge) => b.plotSend(job, queue, null),
      "plot_send",
      { job, device: { kind: "queue", queue: "Cutter", label: "Cutter", detail: "socket://10.0.0.2" }, expectSha256: null },
      '{"contours":2,"driver":"generic-hpgl","sha":"","device":"queue"}',
    ],
    [
      "plotCalibrate",
      (b: Bridge) => b.plotCalibrate("generic-hpgl", blank, queue),
      "plot_calibrate",
      { driverId: "generic-hpgl", blank, device: { kind: "queue", queue: "Cutter", label: "Cutter", detail: "socket://10.0.0.2" } },
      '{"driver":"generic-hpgl","device":"queue"}',
    ],
    [
      "plotTestSquare",
      (b: Bridge) => b.plotTestSquare("generic-hpgl", blank, queue, null),
      "plot_test_square",
      {
        driverId: "generic-hpgl",
        blank,
        device: { kind: "queue", queue: "Cutter", label: "Cutter", detail: "socket://10.0.0.2" },
        machine: null,
      },
      '{"driver":"generic-hpgl","device":"queue","tool":null}',
    ],
    ["plotDefaultPrinter", (b: Bridge) => b.plotDefaultPrinter(), "plot_default_printer", {}, "{}"],
    ["plotQueueState", (b: Bridge) => b.plotQueueState("Cutter"), "plot_queue_state", { queue: "Cutter" }, "{}"],
    [
      "plotApplyCalibration",
      (b: Bridge) => b.plotApplyCalibration(record),
      "plot_apply_calibration",
      { record },
      '{"driver":"generic-hpgl"}',
    ],
  ])("%s", async (_name, call, command, args, fields) => {
    const { shell, lines } = shellWith({ [command]: () => null });
    const { b } = await load();
    await call(b);
    expect(shell.calls.filter(([n]) => n !== "log|log")).toEqual([[command, args]]);
    expect(lines()[0]?.[1]).toBe(`${command} → ${fields.replace(/}$/, fields === "{}" ? '"stubbed":false}' : ',"stubbed":false}')}`);
  });
});

describe("reading replies", () => {
  it("reads an empty driver entry with every default", async () => {
    const { b } = await load();
    expect(b.readDriverSummary({})).toEqual({
      id: "",
      label: "",
      source: "shop",
      problem: null,
      vendor: "",
      model: "",
      revision: 0,
      status: "untested",
      verifiedOn: null,
      limits: { maxAcrossIn: null, maxFeedIn: null, guaranteedAcrossIn: null, pageLengthDefaultIn: null },
      sendGate: { kind: "allowed" },
      loadWarnings: [],
      conditions: [],
      setup: [],
      transports: [],
      tools: 1,
      crossCut: false,
      flipAcross: false,
      acrossDatum: null,
      endOfJobNote: null,
    });
  });

  it.each([
    ["id under driver_id, label from it", { driver_id: "g" }, { id: "g", label: "g" }],
    ["a problem without code or message", { id: "x", problem: {} }, { problem: "ZEFT_PLOT_DRIVER_INVALID — this driver file could not be read" }],
    [
      "a problem as the catalogue writes it",
      { id: "x", problem: { code: "ZEFT_PLOT_DRIVER_PARSE", message: "line 3: expected `=`", subject: null } },
      { problem: "ZEFT_PLOT_DRIVER_PARSE — line 3: expected `=`" },
    ],
    ["status in capitals", { status: "Verified" }, { status: "verified" }],
    ["an unknown status", { status: "golden" }, { status: "untested" }],
    ["a null status", { status: null }, { status: "untested" }],
    ["a source the catalogue does not write", { source: "vendor" }, { source: "shop" }],
    ["a bundled source", { source: "bundled" }, { source: "bundled" }],
    ["a gate not an object", { send_gate: "calibration-only" }, { sendGate: { kind: "allowed" } }],
    ["a gate without a reason", { send_gate: { kind: "calibration-only" } }, {
      sendGate: { kind: "calibration-only", reason: "This driver has never been run against the machine it describes." },
    }],
    ["a gate under type with its reason", { sendGate: { type: "blocked", reason: "Cut the square first." } }, {
      sendGate: { kind: "calibration-only", reason: "Cut the square first." },
    }],
    ["limits in snake case", { limits: { max_across_in: 24, page_length_default_in: null, maxFeedIn: 600 } }, {
      limits: { maxAcrossIn: 24, maxFeedIn: 600, guaranteedAcrossIn: null, pageLengthDefaultIn: null },
    }],
    ["warnings as texts and objects, empty ones dropped", { warnings: ["a", "", { message: "b" }, { text: "c" }, { error: "d" }, { code: "X" }, 7] }, {
      loadWarnings: ["a", "b", "c", "d"],
    }],
    ["empty notes read as none", { verified_on: "", end_of_job_note: "" }, { verifiedOn: null, endOfJobNote: null }],
    ["datum and flags in snake case", { across_datum: "centre", cross_cut: true, flip_across: "yes" }, {
      acrossDatum: "centre",
      crossCut: true,
      flipAcross: false,
    }],
    ["a datum outside the three", { acrossDatum: "middle" }, { acrossDatum: null }],
    [
      "a serial transport",
      { transports: [{ kind: "serial", queue_match: ["CE6000", 4], baud: [9600, 0, -1, 1.5, "19200", 38400], line: "8-N-1", supported: true }] },
      { transports: [{ kind: "serial", duplex: false, port: null, note: "", supported: true, queueMatch: ["CE6000"], baud: [9600, 38400], line: "8-N-1" }] },
    ],
    ["a transport without a kind", { transport: [{}] }, {
      transports: [{ kind: "unknown", duplex: false, port: null, note: "", supported: false, queueMatch: [], baud: [], line: null }],
    }],
    ["conditions and steps label themselves by key", { conditions: [{ key: "force" }], setup: [{ key: "lang", must_be: "HP-GL" }] }, {
      conditions: [{ key: "force", label: "force", where: "", range: "" }],
      setup: [{ key: "lang", label: "lang", mustBe: "HP-GL", where: "", why: "" }],
    }],
  ])("driver: %s", async (_name, reply, expected) => {
    const { b } = await load();
    expect(b.readDriverSummary(reply)).toMatchObject(expected);
  });

  it.each([
    ["four numbers", [0, -5, 100, 200], [0, -5, 100, 200]],
    ["three numbers", [0, 1, 2], null],
    ["five numbers", [0, 1, 2, 3, 4], null],
    ["a text among them", [0, 1, "2", 3], null],
    ["not a list", "0 1 2 3", null],
  ])("preview bounds: %s", async (_name, bounds, expected) => {
    const { b } = await load();
    expect(b.readPlotPreview({ stats: { bounds_plu: bounds } }).stats.boundsPlu).toEqual(expected);
  });

  it("reads a preview in snake case and fills the defaults of warnings and order entries", async () => {
    const { b } = await load();
    const preview = b.readPlotPreview({
      text: null,
      bytes_len: 120,
      sha256: "ab",
      stats: { contours: 2, feed_in: 3.5, copy_stride_in: 1.25, tool_changes: 1, lead_in_in: null },
      order: [{ id: "c1", copy: 1, reversed: true }, {}],
      warnings: [{ message: "wide" }, { code: "ZEFT_PLOT_OVER_PAGE_LENGTH", message: "long", subject: "job" }],
      send_gate: { kind: "allowed" },
    });
    expect(preview).toMatchObject({
      bytesLen: 120,
      sha256: "ab",
      stats: { contours: 2, points: 0, feedIn: 3.5, copyStrideIn: 1.25, toolChanges: 1, leadInIn: 0 },
      order: [{ id: "c1", copy: 1, reversed: true }, { id: "", copy: 0, reversed: false }],
      warnings: [
        { code: "ZEFT_PLOT_WARNING", message: "wide", subject: null },
        { code: "ZEFT_PLOT_OVER_PAGE_LENGTH", message: "long", subject: "job" },
      ],
      sendGate: { kind: "allowed" },
    });
    expect(b.readPlotPreview(null).sha256).toBe("");
  });

  it.each([
    ["a native reply", { bytes_written: 40, transport: "usb_print (CUPS/spooler queue `C`)", delivery: "queued", spool_job: "C-12" }, {
      bytesWritten: 40, transport: "usb_print (CUPS/spooler queue `C`)", device: null, delivery: "queued", spoolJob: "C-12",
    }],
    ["older names", { bytes: 5, kind: "serial", device_id: "com:/dev/ttyUSB0" }, {
      bytesWritten: 5, transport: "serial", device: "com:/dev/ttyUSB0", delivery: null, spoolJob: null,
    }],
    ["nothing", "done", { bytesWritten: 0, transport: "unknown", device: null, delivery: null, spoolJob: null }],
  ])("send result: %s", async (_name, reply, expected) => {
    const { b } = await load();
    expect(b.readSendResult(reply)).toEqual(expected);
  });

  it.each([
    ["a queue", { kind: "queue", queue: "Cutter", label: "Cutter", detail: "usb://Graphtec/CE6000" }, {
      id: "Cutter", label: "Cutter", kind: "queue", duplex: false, host: null, port: null, detail: "usb://Graphtec/CE6000",
    }],
    ["a serial port", { kind: "queue", queue: "com:/dev/ttyUSB0", label: "ttyUSB0", detail: "ttyUSB0" }, {
      id: "com:/dev/ttyUSB0", label: "ttyUSB0", kind: "queue", duplex: false, host: null, port: null, detail: "ttyUSB0",
    }],
    ["a network cutter under transport", { transport: "tcp", host: "10.0.0.9", port: 9100, note: "" }, {
      id: "tcp:10.0.0.9:9100", label: "tcp:10.0.0.9:9100", kind: "tcp", duplex: true, host: "10.0.0.9", port: 9100, detail: null,
    }],
    ["an entry under older names", { name: "Q", uri: "lpd://x/q" }, {
      id: "Q", label: "Q", kind: "queue", duplex: false, host: null, port: null, detail: "lpd://x/q",
    }],
  ])("device: %s", async (_name, reply, expected) => {
    const { b } = await load();
    expect(b.readDeviceSummary(reply)).toEqual(expected);
  });

  it.each([
    ["an array", [1, 2], [1, 2]],
    ["an object's first array", { count: 2, devices: [1], more: [2] }, [1]],
    ["neither", { count: 2 }, []],
    ["null", null, []],
  ])("list reply: %s", async (_name, reply, expected) => {
    const { b } = await load();
    expect(b.listReply(reply)).toEqual(expected);
  });
});

describe("plotDevices", () => {
  it("logs the device count only when it changed", async () => {
    const answers = [[queue, queue], { devices: [queue, queue] }, [queue, queue, queue]];
    const { lines } = shellWith({ plot_devices: () => answers.shift() });
    const { b } = await load();
    for (const n of [2, 2, 3]) expect(await b.plotDevices()).toHaveLength(n);
    expect(lines().filter(([, l]) => l.startsWith("plot: "))).toEqual([
      [3, "plot: 2 device(s) on this computer"],
      [3, "plot: 3 device(s) on this computer"],
    ]);
  });
});

describe("toPlotDevice", () => {
  const tcp: DeviceSummary = { id: "tcp:h:1", label: "h:1", kind: "tcp", duplex: true, host: "10.0.0.5", port: 9100, detail: null };
  it.each([
    ["a network cutter", tcp, { kind: "tcp", host: "10.0.0.5", port: 9100 }],
    ["a serial port with its speed", { ...queue, id: "com:/dev/cu.usbserial-1410", label: "cu.usbserial-1410", detail: null, baud: 9600 }, {
      kind: "queue", queue: "com:/dev/cu.usbserial-1410", label: "cu.usbserial-1410", detail: null, baud: 9600,
    }],
    ["a serial port without a speed", { ...queue, id: "com:/dev/ttyUSB0", baud: null }, {
      kind: "queue", queue: "com:/dev/ttyUSB0", label: "Cutter", detail: "socket://10.0.0.2",
    }],
    ["a print queue given a speed", { ...queue, baud: 9600 }, {
      kind: "queue", queue: "Cutter", label: "Cutter", detail: "socket://10.0.0.2",
    }],
  ])("%s", async (_name, device, expected) => {
    const { b } = await load();
    expect(b.toPlotDevice(device as DeviceSummary)).toEqual(expected);
  });

  it.each([
    ["port 0", { ...tcp, port: 0 }],
    ["no port", { ...tcp, port: null }],
    ["no host", { ...tcp, host: null }],
    ["an empty host", { ...tcp, host: "" }],
  ])("a network destination with %s fails before any call", async (_name, device) => {
    const { shell } = shellWith({ plot_send: () => ({}) });
    const { b } = await load();
    const expected = {
      code: "ZEFT_PLOT_NO_ADDRESS",
      message: "This destination has no address yet — type the plotter's IP and port first.",
    };
    expect(() => b.toPlotDevice(device)).toThrow(b.PlotFailure);
    await expect(b.plotSend(job, device, null)).rejects.toMatchObject(expected);
    await expect(b.plotCalibrate("generic-hpgl", { width_in: 1, height_in: 1, at_y_in: 0 }, device)).rejects.toMatchObject(expected);
    expect(shell.calls).toEqual([]);
  });
});

describe("the answers that never fail", () => {
  it.each([
    ["a rejection", () => { throw { code: "ZEFT_PLOT_UNKNOWN", message: "lpstat died", subject: null }; }, null, null],
    ["a blank printer name and a reply that is not an object", () => "  ", null, null],
    ["a printer and a queue state", () => ({ paused: true, offline: "yes", error: false, jobs: 2 }), null, {
      paused: true, offline: false, error: false, jobs: 2,
    }],
  ])("%s", async (_name, answer, printer, state) => {
    shellWith({ plot_default_printer: answer, plot_queue_state: answer });
    const { b } = await load();
    expect(await b.plotDefaultPrinter()).toBe(printer);
    expect(await b.plotQueueState("Cutter")).toEqual(state);
  });

  it("reads the default printer's name", async () => {
    shellWith({ plot_default_printer: () => "Office_Laser" });
    const { b } = await load();
    expect(await b.plotDefaultPrinter()).toBe("Office_Laser");
  });
});

describe("plotUnqueued and plotMakeQueue", () => {
  it("keeps only entries with a text target and label, and answers the queue's name", async () => {
    shellWith({
      plot_unqueued: () => [{ target: "usb://Graphtec/CE6000", label: "Graphtec CE6000" }, { target: "usb://x" }, { target: 1, label: "y" }, "z"],
      plot_make_queue: () => "ZEFT_plotter",
    });
    const { b } = await load();
    expect(await b.plotUnqueued()).toEqual([{ target: "usb://Graphtec/CE6000", label: "Graphtec CE6000" }]);
    expect(await b.plotMakeQueue("usb://Graphtec/CE6000")).toBe("ZEFT_plotter");
  });
});

describe("onPlotProgress", () => {
  it("follows the shell's progress events until stopped", async () => {
    shellWith({});
    const { b } = await load();
    const seen: unknown[] = [];
    const stop = b.onPlotProgress((p) => seen.push(p));
    window.dispatchEvent(new CustomEvent("plot://progress", { detail: { job: "ab", sent: 0, total: 10 } }));
    window.dispatchEvent(new CustomEvent("plot://progress", { detail: { job: "ab", sent: 10, total: 10 } }));
    stop();
    window.dispatchEvent(new CustomEvent("plot://progress", { detail: { job: "ab", sent: 10, total: 10 } }));
    expect(seen).toEqual([
      { job: "ab", sent: 0, total: 10 },
      { job: "ab", sent: 10, total: 10 },
    ]);
  });

  it("takes the hook's subscription when it has one", async () => {
    shellWith({});
    const { b } = await load();
    const unsubscribe = vi.fn();
    const onProgress = vi.fn(() => unsubscribe);
    g.__plot = { onProgress };
    const callback = () => {};
    b.onPlotProgress(callback)();
    expect(onProgress).toHaveBeenCalledWith(callback);
    expect(unsubscribe).toHaveBeenCalledOnce();
  });
});

// File queues as a real print system lists them. A private CUPS scheduler
// (tests/support/cups_test_server.bash) holds a queue made with
// `lpadmin -v file:/srv/plots/out.plt`, one with `file:///dev/null` and one
// pointed at a machine; the page lists them through the real program, and the
// page's checks and the program's send agree on which of them write to a file.
import { execFileSync, spawn, type ChildProcessWithoutNullStreams } from "node:child_process";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { translate } from "../../foundation/translate";
import { clearHooks } from "../../foundation/testing/fakeShell";
import { installInvokeBridge, makeInvokeEnvironment, type InvokeEnvironment } from "../../foundation/testing/invokeBridge";
import type { DeviceSummary } from "../bridge/types";
import type { Machine } from "../machines/machine";

// The scheduler's start and the real program's runs take a while on a busy machine.
vi.setConfig({ testTimeout: 60_000, hookTimeout: 120_000 });

const helper = resolve(dirname(fileURLToPath(import.meta.url)), "../../../tests/support/cups_test_server.bash");

/** The scheduler's socket; it runs until its shell's standard input ends. */
function startScheduler(): Promise<{ socket: string; shell: ChildProcessWithoutNullStreams }> {
  const script = 'source "$1"; cups_test_server_start >&2 || exit 1; echo "$CUPS_SERVER"; read -r _; cups_test_server_stop';
  const shell = spawn("bash", ["-c", script, "bash", helper]);
  return new Promise((resolveStart, reject) => {
    let out = "";
    let err = "";
    shell.stderr.on("data", (chunk: Buffer) => (err += chunk.toString()));
    shell.stdout.on("data", (chunk: Buffer) => {
      out += chunk.toString();
      if (out.includes("\n")) resolveStart({ socket: out.trim(), shell });
    });
    shell.once("exit", (code) => reject(new Error(`the private CUPS scheduler did not start (exit ${code}):\n${err}`)));
  });
}

let scheduler: { socket: string; shell: ChildProcessWithoutNullStreams };
let env: InvokeEnvironment;
let devices: DeviceSummary[];
let b: typeof import("../bridge/index");
let words: typeof import("./words");

const queues = [
  ["ToFile", "file:/srv/plots/out.plt"],
  ["ToNull", "file:///dev/null"],
  ["Cutter", "socket://127.0.0.1:9"],
] as const;

beforeAll(async () => {
  scheduler = await startScheduler();
  for (const [name, uri] of queues) {
    execFileSync("lpadmin", ["-p", name, "-E", "-v", uri], { env: { ...process.env, CUPS_SERVER: scheduler.socket }, timeout: 20_000 });
  }
  env = makeInvokeEnvironment({ CUPS_SERVER: scheduler.socket });
  installInvokeBridge(env.env);
  vi.resetModules();
  b = await import("../bridge/index");
  words = await import("./words");
  devices = (await b.plotDevices()).filter((d) => queues.some(([name]) => name === d.id));
});

afterAll(async () => {
  clearHooks();
  env?.cleanup();
  if (scheduler) {
    const ended = new Promise((done) => scheduler.shell.once("exit", done));
    scheduler.shell.stdin.end();
    await ended;
  }
});

describe("file queues as the print system lists them", () => {
  it("lists each queue's device as `lpstat -v` shows it", () => {
    expect(devices.map((d) => [d.id, d.detail])).toEqual([
      ["Cutter", "socket://127.0.0.1:9"],
      ["ToFile", "/srv/plots/out.plt"],
      ["ToNull", "///dev/null"],
    ]);
  });

  it("counts the two file queues as writing to a file on the page, and the machine's queue not", () => {
    expect(devices.map((d) => [d.id, words.writesToFile(d.id, d.detail)])).toEqual([
      ["Cutter", false],
      ["ToFile", true],
      ["ToNull", true],
    ]);
  });

  it("keeps them out of automatic set-up, marks a machine on them dead and blocks its cut", async () => {
    const { portCandidates, pickPlotterPort } = await import("./recognition");
    const { destinationHealth } = await import("./setUp");
    const { blockingReason } = await import("../plot/blocking");
    const drivers = await b.plotDrivers();
    const candidates = portCandidates(devices, drivers, []);
    expect(candidates.map((c) => [c.queue.id, c.toFile])).toEqual([
      ["Cutter", false],
      ["ToFile", true],
      ["ToNull", true],
    ]);
    expect(pickPlotterPort(candidates, null, devices).pick?.port.id).toBe("Cutter");

    for (const id of ["ToFile", "ToNull"]) {
      const listed = devices.find((d) => d.id === id)!;
      const machine: Machine = {
        id: "m",
        name: "",
        driverId: "generic-hpgl",
        destination: { kind: "queue", queue: id, detail: listed.detail },
        condition: null,
        overcutIn: 0,
        proven: null,
      };
      expect(destinationHealth(machine.destination, devices, drivers)).toBe("dead");
      const blocking = blockingReason({
        document: true,
        legal: [],
        scope: "blank",
        scopeCount: 1,
        driversError: null,
        machine,
        drivers,
        devices,
        hasBlank: true,
        offFilm: null,
        preview: null,
        failure: null,
        pending: false,
      });
      expect(blocking?.text).toBe(
        `${translate("This machine's queue now writes to a file rather than to the plotter ({where}).", { where: listed.detail! })} ${translate(
          "Nothing will be sent — point the queue back at the machine in the system's printer settings. A cutting pattern is never written to disk.",
        )}`,
      );
    }
  });

  it("is refused by the program's send for the same queues", async () => {
    for (const id of ["ToFile", "ToNull"]) {
      const device = devices.find((d) => d.id === id)!;
      const failure = await b.plotCalibrate("generic-hpgl", { width_in: 18, height_in: 24, at_y_in: 0 }, device).catch((e: unknown) => e);
      expect(failure, id).toBeInstanceOf(b.PlotFailure);
      expect(failure, id).toMatchObject({ code: "ZEFT_PLOT_DESTINATION_NOT_A_MACHINE" });
      expect((failure as Error).message, id).toContain(`(${device.detail})`);
    }
  });
});

// The plot bridge against the real plot commands, run one by one through
// build/tools/zeft-invoke in a fresh data folder and with no print service.
import { readFileSync } from "node:fs";
import { createServer, type AddressInfo } from "node:net";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { clearHooks } from "../../foundation/testing/fakeShell";
import type { DeviceSummary } from "./types";
import { installInvokeBridge, makeInvokeEnvironment, type InvokeBridge, type InvokeEnvironment } from "../../foundation/testing/invokeBridge";

// Every case loads the modules afresh (and some run the real program), which takes a while on a busy machine.
vi.setConfig({ testTimeout: 30_000 });

type Bridge = typeof import("./index");

const sixDrivers = ["generic-dmpl", "generic-dmpl-ecn", "generic-hpgl", "stm32-hpgl", "summa-dmpl", "summa-hpgl"];

function tcpDevice(port: number): DeviceSummary {
  return { id: `tcp:127.0.0.1:${port}`, label: `127.0.0.1:${port}`, kind: "tcp", duplex: true, host: "127.0.0.1", port, detail: null };
}

/** Runs `use` with the port of a loopback listener that takes one connection; answers its result and the bytes that arrived. */
async function listenOnce<T>(use: (port: number) => Promise<T>): Promise<{ result: T; bytes: number }> {
  let bytes = 0;
  let done: () => void = () => {};
  const closed = new Promise<void>((resolve) => (done = resolve));
  const server = createServer((socket) => {
    socket.on("data", (chunk) => (bytes += chunk.length));
    socket.on("close", () => done());
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  try {
    const result = await use((server.address() as AddressInfo).port);
    await closed;
    return { result, bytes };
  } finally {
    server.close();
  }
}

const shippedDrivers = resolve(dirname(fileURLToPath(import.meta.url)), "../../../resources/drivers") + "/";

let env: InvokeEnvironment;
let shell: InvokeBridge;
let b: Bridge;

beforeAll(async () => {
  env = makeInvokeEnvironment();
  shell = installInvokeBridge(env.env);
  vi.resetModules();
  b = await import("./index");
});

afterAll(() => {
  clearHooks();
  env.cleanup();
});

describe("the plot commands through the program", () => {
  it("lists the six shipped drivers, which take only the calibration figure until it is cut and measured", async () => {
    const fresh = await b.plotDrivers();
    expect(fresh.map((d) => d.id).sort()).toEqual(sixDrivers);
    for (const d of fresh) {
      expect(d).toMatchObject({ source: "bundled", problem: null, sendGate: { kind: "calibration-only" } });
      expect(d.sendGate.kind === "calibration-only" && d.sendGate.reason).toMatch(/^`[a-z0-9-]+` still infers /);
    }
    expect(shell.logs.map((l) => l.message)).toContain('plot_drivers → {"stubbed":false}');

    // The shop's road: cut the figure, measure it exactly as asked, apply.
    const received = await listenOnce(async (port) => {
      const cut = await b.plotCalibrate("generic-hpgl", { width_in: 18, height_in: 24, at_y_in: 0 }, tcpDevice(port));
      expect(cut).toMatchObject({ delivery: "written" });
      expect(cut.bytesWritten).toBeGreaterThan(0);
      return cut.bytesWritten;
    });
    expect(received.bytes).toBe(received.result);
    expect(shell.events.length).toBeGreaterThan(0);
    expect(shell.events.every(([name]) => name === "plot://progress")).toBe(true);
    const notes = await b.plotApplyCalibration({
      schema: 1,
      driver_id: "generic-hpgl",
      driver_revision: 1,
      measured_feed_in: 10,
      measured_across_in: 6,
      notch_feed_end: false,
      notch_across_far: false,
    });
    expect(Array.isArray(notes)).toBe(true);

    const after = await b.plotDrivers();
    expect(after.map((d) => d.id).sort()).toEqual(sixDrivers);
    expect(after.find((d) => d.id === "generic-hpgl")).toMatchObject({ status: "calibrated", sendGate: { kind: "allowed" } });
    expect(after.filter((d) => d.sendGate.kind === "allowed").map((d) => d.id)).toEqual(["generic-hpgl"]);
  });

  it("refuses to install a driver whose id is not usable, and writes nothing", async () => {
    const toml = readFileSync(`${shippedDrivers}generic-hpgl.toml`, "utf8").replace(
      /^id = "generic-hpgl"$/m,
      'id = "Shop_Cutter"',
    );
    expect(toml).toContain('id = "Shop_Cutter"');
    const failure = await b.plotInstallDriver(toml, false).catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(b.PlotFailure);
    expect(failure).toMatchObject({
      code: "ZEFT_PLOT_DRIVER_INVALID",
      message: "`Shop_Cutter` is not a usable driver id",
      subject: null,
    });
    expect(shell.logs.at(-1)).toEqual({ level: 4, message: expect.stringMatching(/^plot_install_driver ← refused /) });
    expect((await b.plotDrivers()).map((d) => d.id)).not.toContain("Shop_Cutter");
  });

  it("answers a queue request for a device the print system does not list with the back end's code in the text", async () => {
    const failure = await b.plotMakeQueue("usb://x").catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(b.PlotFailure);
    expect((failure as InstanceType<Bridge["PlotFailure"]>).code).toBe("ZEFT_PLOT_FAILED");
    expect((failure as Error).message).toMatch(/^ZEFT_PLOT_NO_SUCH_DEVICE:/);
  });
});

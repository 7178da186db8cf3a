// The plot bridge against the real plot commands, run one by one through
// build/tools/zeft-invoke in a fresh data folder and with no print service.
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { clearHooks } from "../../foundation/testing/fakeShell";
import { installInvokeBridge, makeInvokeEnvironment, type InvokeBridge, type InvokeEnvironment } from "../../foundation/testing/invokeBridge";

type Bridge = typeof import("./index");

const shippedDrivers = fileURLToPath(new URL("../../../resources/drivers/", import.meta.url));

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
  it("lists the six shipped drivers, the standard HP-GL one allowed to cut", async () => {
    const drivers = await b.plotDrivers();
    expect(drivers.map((d) => d.id).sort()).toEqual([
      "generic-dmpl",
      "generic-dmpl-ecn",
      "generic-hpgl",
      "stm32-hpgl",
      "summa-dmpl",
      "summa-hpgl",
    ]);
    const generic = drivers.find((d) => d.id === "generic-hpgl");
    expect(generic).toMatchObject({ source: "bundled", problem: null, sendGate: { kind: "allowed" } });
    expect(generic?.revision).toBeGreaterThan(0);
    expect(generic?.transports.length).toBeGreaterThan(0);
    expect(shell.logs.map((l) => l.message)).toContain('plot_drivers → {"stubbed":false}');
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

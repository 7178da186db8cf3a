// The catalogue update end to end: the stand-in's driver catalogue, the real
// plot commands through build/tools/zeft-invoke in a fresh data folder.
import { afterAll, beforeAll, describe, expect, inject, it, vi } from "vitest";
import { reset, type CallsSeed } from "../../../standin/testing/index";
import { clearHooks } from "../../foundation/testing/fakeShell";
import { installInvokeBridge, makeInvokeEnvironment, type InvokeBridge, type InvokeEnvironment } from "../../foundation/testing/invokeBridge";
import { MemoryLocks, MemoryStorage } from "../../service/testing/doubles";

const url = inject("standinUrl");
let seed: CallsSeed;
let env: InvokeEnvironment;
let shell: InvokeBridge;

beforeAll(async () => {
  seed = await reset(url, { seed: "calls" });
  env = makeInvokeEnvironment();
  shell = installInvokeBridge(env.env);
  vi.resetModules();
});

afterAll(() => {
  clearHooks();
  env?.cleanup();
});

describe("the driver catalogue update", () => {
  it("installs the catalogue's file as a ZEFT driver, and a second run installs nothing", async () => {
    const { updateDriversFromCatalogue } = await import("./catalogueUpdate");
    const { plotDrivers } = await import("../bridge/commands");
    const { createServiceClient } = await import("../../service/client");
    const client = createServiceClient({ url, anonKey: "", driver: "gateway", sessionStorage: new MemoryStorage(), locks: new MemoryLocks() });
    await client.auth.signIn(seed.accounts.alphaOwner.email, seed.password);

    const before = await plotDrivers();
    expect(before.map((d) => d.id)).not.toContain(seed.driver.id);
    const first = await updateDriversFromCatalogue(before, "1.0.76", client.plotters);
    expect(first).toEqual({ installed: [seed.driver.id], skipped: [], offline: false });
    expect(shell.calls.find(([name]) => name === "plot_install_driver")?.[1]).toMatchObject({ trusted: true });

    const after = await plotDrivers();
    expect(after.find((d) => d.id === seed.driver.id)).toMatchObject({ source: "zeft", revision: seed.driver.revision, label: "Catalogue HP-GL cutter" });

    const installs = shell.calls.filter(([name]) => name === "plot_install_driver").length;
    expect(await updateDriversFromCatalogue(after, "1.0.76", client.plotters)).toEqual({ installed: [], skipped: [], offline: false });
    expect(shell.calls.filter(([name]) => name === "plot_install_driver")).toHaveLength(installs);
  });
});

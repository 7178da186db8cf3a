// The Calibrate dialog against the real plot commands, run through
// build/tools/zeft-invoke in a fresh data folder: the figure goes to a loopback
// listener of this test, and the measurements pass the native readers.
import { createServer, type AddressInfo, type Server } from "node:net";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { clearHooks } from "../../foundation/testing/fakeShell";
import { installInvokeBridge, makeInvokeEnvironment, type InvokeBridge, type InvokeEnvironment } from "../../foundation/testing/invokeBridge";
import type { Machine } from "../machines/machine";

vi.setConfig({ testTimeout: 60_000 });

let env: InvokeEnvironment;
let shell: InvokeBridge;
let server: Server;
let port = 0;
let received = 0;

beforeAll(async () => {
  env = makeInvokeEnvironment();
  shell = installInvokeBridge(env.env);
  vi.resetModules();
  server = createServer((socket) => socket.on("data", (chunk) => (received += chunk.length)));
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  port = (server.address() as AddressInfo).port;
});

afterAll(async () => {
  const { cleanup } = await import("@testing-library/react");
  cleanup();
  clearHooks();
  await new Promise((resolve) => server?.close(resolve));
  env?.cleanup();
});

describe("calibrating generic-hpgl through the program", () => {
  it("cuts the figure at the listener, saves 10 by 6, and the driver is then calibrated", async () => {
    const { act, fireEvent, render, screen } = await import("@testing-library/react");
    const { CalibrateDialog } = await import("./CalibrateDialog");
    const { plotDrivers } = await import("../bridge/commands");
    const machine: Machine = {
      id: "bench",
      name: "Bench",
      driverId: "generic-hpgl",
      destination: { kind: "tcp", host: "127.0.0.1", port },
      condition: null,
      overcutIn: 0,
      proven: null,
    };
    const driver = (await plotDrivers()).find((d) => d.id === "generic-hpgl")!;
    expect(driver.sendGate.kind).toBe("calibration-only");
    const onDone = vi.fn();
    render(<CalibrateDialog machine={machine} driver={driver} blank={null} onDone={onDone} onClose={() => {}} />);

    await act(async () => {
      fireEvent.click(screen.getByTestId("calibrate-send"));
    });
    await vi.waitFor(() => expect(screen.queryByTestId("calibrate-feed-in")).not.toBeNull(), { timeout: 30_000 });
    expect(screen.queryByTestId("calibrate-problem")).toBeNull();
    await vi.waitFor(() => expect(received).toBeGreaterThan(0));
    expect(shell.calls.find(([name]) => name === "plot_calibrate")?.[1]).toMatchObject({
      driverId: "generic-hpgl",
      blank: { width_in: 18, height_in: 58, at_y_in: 0 },
      device: { kind: "tcp", host: "127.0.0.1", port },
    });

    fireEvent.change(screen.getByTestId("calibrate-feed-in"), { target: { value: "10" } });
    fireEvent.change(screen.getByTestId("calibrate-across-in"), { target: { value: "6" } });
    await act(async () => {
      fireEvent.click(screen.getByTestId("calibrate-save"));
    });
    await vi.waitFor(() => expect(screen.queryByTestId("calibrate-done")).not.toBeNull(), { timeout: 30_000 });
    expect(screen.queryByTestId("calibrate-problem")).toBeNull();
    expect(onDone).toHaveBeenCalledTimes(1);

    const after = (await plotDrivers()).find((d) => d.id === "generic-hpgl")!;
    expect(after.status).toBe("calibrated");
    expect(after.sendGate.kind).toBe("allowed");
  });
});

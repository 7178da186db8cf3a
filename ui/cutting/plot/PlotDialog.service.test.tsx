// A cut from the Cutting dialog end to end: signed in to the stand-in as a
// shop member, the real plot commands through build/tools/zeft-invoke in a
// fresh data folder, a loopback TCP listener as the plotter and a fixture
// pattern on a blank. The listener holds exactly the previewed stream, the
// stand-in holds the cut record, closed as done with the dialog; a second cut
// of the same stream asks first and opens a second record.
import { createHash } from "node:crypto";
import { createServer, type AddressInfo, type Server } from "node:net";
import { afterAll, beforeAll, describe, expect, inject, it, vi } from "vitest";
import { reset, type RecordsSeed } from "../../../standin/testing/index";
import { clearHooks } from "../../foundation/testing/fakeShell";
import { installInvokeBridge, makeInvokeEnvironment, type InvokeBridge, type InvokeEnvironment } from "../../foundation/testing/invokeBridge";
import { MemoryLocks, MemoryStorage } from "../../service/testing/doubles";

vi.setConfig({ testTimeout: 120_000 });

const url = inject("standinUrl");
let seed: RecordsSeed;
let env: InvokeEnvironment;
let shell: InvokeBridge;
let server: Server;
let port = 0;
/** Each connection's bytes, in the order they came. */
const received: Buffer[][] = [];
let connectionsEnded = 0;

beforeAll(async () => {
  seed = await reset(url, { seed: "records" });
  env = makeInvokeEnvironment();
  shell = installInvokeBridge(env.env);
  vi.resetModules();
  server = createServer((socket) => {
    const chunks: Buffer[] = [];
    received.push(chunks);
    socket.on("data", (chunk: Buffer) => chunks.push(chunk));
    socket.on("end", () => {
      connectionsEnded += 1;
      socket.end();
    });
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  port = (server.address() as AddressInfo).port;
});

afterAll(async () => {
  const { cleanup } = await import("@testing-library/react");
  cleanup();
  const { resetServiceClientForTests } = await import("../../service/client");
  resetServiceClientForTests(null);
  clearHooks();
  await new Promise((resolve) => server?.close(resolve));
  env?.cleanup();
});

const sha256 = (chunks: Buffer[]) => createHash("sha256").update(Buffer.concat(chunks)).digest("hex");

describe("a cut from the Cutting dialog to a TCP plotter", () => {
  it("sends exactly the previewed stream, books one record per cut and closes it as done", async () => {
    const { act, cleanup, fireEvent, render, screen } = await import("@testing-library/react");
    const { PlotDialog } = await import("./PlotDialog");
    const { plotApplyCalibration, plotCalibrate } = await import("../bridge/commands");
    const { machinesStore } = await import("../machines/machinesStore");
    const { resetServiceClientForTests, serviceClient } = await import("../../service/client");
    const { sessionStore } = await import("../../service/session");
    const { translate } = await import("../../foundation/translate");
    const { EditorEngine } = await import("../../editor/engine/EditorEngine");
    const paper = (await import("paper")).default;
    const { loadGeometryEngine } = await import("../../editor/geometry/clipperEngine");

    resetServiceClientForTests({ url, driver: "gateway", sessionStorage: new MemoryStorage(), locks: new MemoryLocks() });
    const client = serviceClient()!;
    await client.auth.signIn(seed.accounts.alphaMember.email, seed.password);
    sessionStore.setState({ legalBlocking: [], fingerprint: "bench-computer" });
    // The standard driver cuts production jobs once its calibration figure was cut and measured.
    const bench = { id: `tcp:127.0.0.1:${port}`, label: "bench", kind: "tcp" as const, duplex: true, host: "127.0.0.1", port, detail: null };
    await plotCalibrate("generic-hpgl", { width_in: 18, height_in: 24, at_y_in: 0 }, bench);
    await vi.waitFor(() => expect(connectionsEnded).toBe(1));
    await plotApplyCalibration({
      schema: 1,
      driver_id: "generic-hpgl",
      driver_revision: 1,
      measured_feed_in: 10,
      measured_across_in: 6,
      notch_feed_end: false,
      notch_across_far: false,
    });
    machinesStore.setState({
      machines: [
        {
          id: "bench",
          name: "Bench",
          driverId: "generic-hpgl",
          destination: { kind: "tcp", host: "127.0.0.1", port },
          condition: null,
          overcutIn: 0,
          proven: null,
        },
      ],
      activeId: "bench",
    });
    await loadGeometryEngine();
    // The fixture pattern: a hood with rounded corners and a mirror cap, 96 units to the inch.
    const engine = new EditorEngine({ width: 800, height: 600 });
    engine.activate();
    const content = new paper.Group();
    engine.layers.art.addChild(content);
    engine.content = content;
    const hood = new paper.Path.Rectangle({ point: [96, 96], size: [14 * 96, 8 * 96], radius: 96 });
    const cap = new paper.Path.Circle({ center: [20 * 96, 5 * 96], radius: 3 * 96 });
    for (const [name, item] of [["hood", hood], ["cap", cap]] as const) {
      item.name = name;
      item.strokeColor = new paper.Color("#000080");
      content.addChild(item);
    }
    engine.setBlanks(
      [{ id: "b", atYIn: 0, widthIn: 48, heightIn: 24, origin: 4, material: "", materialRollId: null, thicknessIn: null, orientation: "landscape" }],
      "b",
    );
    engine.setSelection([]);

    const notes: string[] = [];
    const watch = new MutationObserver(() => {
      const note = document.querySelector("[data-testid=plot-sending]")?.textContent;
      if (note && notes.at(-1) !== note) notes.push(note);
    });
    watch.observe(document.body, { subtree: true, childList: true, characterData: true });
    const cutButton = () => screen.getByTestId("plot-cut") as HTMLButtonElement;
    const dialog = () => render(<PlotDialog engine={engine} tab={{ title: "Golf hood", projectId: null }} onClose={() => {}} onSetUp={() => {}} />);

    dialog();
    await vi.waitFor(() => expect(cutButton().disabled).toBe(false), { timeout: 60_000 });
    await act(async () => {
      fireEvent.click(cutButton());
    });
    await vi.waitFor(() => expect(screen.queryByTestId("plot-sent")).not.toBeNull(), { timeout: 60_000 });
    expect(screen.queryByTestId("plot-outcome")).toBeNull();
    expect(notes.at(-1)).toBe(translate("Sending to the plotter… {pct} %", { pct: 100 }));

    const send = shell.calls.find(([name]) => name === "plot_send")![1];
    expect(send.device).toEqual({ kind: "tcp", host: "127.0.0.1", port });
    await vi.waitFor(() => expect(connectionsEnded).toBe(2));
    expect(sha256(received[1]!)).toBe(send.expectSha256);

    let rows = await client.jobs.list();
    expect(rows).toHaveLength(1);
    expect(rows[0]).toMatchObject({ status: "started", action: "cut" });
    fireEvent.click(screen.getByTestId("plot-close"));
    await vi.waitFor(async () => expect((await client.jobs.list())[0]).toMatchObject({ status: "done", confirmed: false }), { timeout: 15_000 });
    cleanup();

    // Opened again: the same stream asks first, and "Cut it again" is a second record.
    dialog();
    await vi.waitFor(() => expect(cutButton().disabled).toBe(false), { timeout: 60_000 });
    await act(async () => {
      fireEvent.click(cutButton());
    });
    await vi.waitFor(() => expect(screen.queryByTestId("plot-repeat")).not.toBeNull(), { timeout: 60_000 });
    expect(await client.jobs.list()).toHaveLength(1);
    await act(async () => {
      fireEvent.click(screen.getByTestId("plot-repeat-yes"));
    });
    await vi.waitFor(() => expect(screen.queryByTestId("plot-sent")).not.toBeNull(), { timeout: 60_000 });
    await vi.waitFor(() => expect(connectionsEnded).toBe(3));
    expect(sha256(received[2]!)).toBe(send.expectSha256);
    rows = await client.jobs.list();
    expect(rows).toHaveLength(2);
    expect(rows.map((r) => r.status).sort()).toEqual(["done", "started"]);
    watch.disconnect();
  });
});
